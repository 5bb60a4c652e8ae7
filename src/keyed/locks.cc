/*
 * Answers every lock request with 0; LogicalLock still resolves its argument and computes the
 * record's byte offset, so it raises on nullptr or overflow before asking PhysicalLock.
 */
#include "keyed/locks.h"

#include "codec/host_formats.h"
#include "keyed/logical_file_argument.h"

namespace brimvale {

int32_t PhysicalLock(const std::string&, int32_t, int32_t) { return 0; }

int32_t LogicalLock(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  int32_t offset = host_format::RecordOffset(file.Position, file.RecordLength, RecordNumber);
  return PhysicalLock(file.FileName, offset, file.RecordLength);
}

int32_t ReleaseLock(int32_t) { return 0; }

}  // namespace brimvale
