#ifndef BRIMVALE_KEYED_LOCKS_H_
#define BRIMVALE_KEYED_LOCKS_H_

// The lock requests. This system's lock facility grants nothing: every request answers 0, the
// value that means "no lock", and nothing is locked in this process or on the host. A positive
// number would name a granted lock for ReleaseLock.

#include <cstdint>
#include <memory>
#include <string>

#include "logical/c_logical_file.h"

namespace brimvale {

// Lock LockLength bytes at byte offset Position of FileName. Returns 0; never fails.
int32_t PhysicalLock(const std::string& FileName, int32_t Position, int32_t LockLength);

// Lock record RecordNumber of a logical file (not checked against LastRecord; 0 is the header):
// asks PhysicalLock for the logical FileName, offset RecordNumber * RecordLength + Position * 512
// and length RecordLength, and returns its answer (0). Raises -10 "iLreadFile" "LogicalFile
// parameter is undefined" for nullptr and 6 when the offset overflows 32 bits.
int32_t LogicalLock(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber);

// Releases a lock by number. Returns 0; never fails.
int32_t ReleaseLock(int32_t LockNumber);

}  // namespace brimvale

#endif  // BRIMVALE_KEYED_LOCKS_H_
