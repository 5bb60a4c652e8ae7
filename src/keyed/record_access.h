#ifndef BRIMVALE_KEYED_RECORD_ACCESS_H_
#define BRIMVALE_KEYED_RECORD_ACCESS_H_

// Record-level operations on an open logical file (layout in codec/host_formats.h). Every operation
// hands Orb to the physical reads and writes, which clear it; it never changes a result.
//
// Common failures: nullptr for LogicalFile raises -10 "LogicalFile parameter is undefined"
// (source "iLwriteFile" for LwriteFile and InitFile, "iLreadFile" for the others); offset
// arithmetic that leaves signed 32 bits raises 6; errors of the physical layer and of the field
// codec pass through unchanged. Numbers inside descriptions are in signed-blank decimal.
// In read-only mode LwriteFile, InitFile and DelRec raise 70 "The data layer is read-only:
// <FileName> is not written" (source "iLwriteFile", or "DelRec") before anything else.

#include <cstdint>
#include <memory>
#include <string>

#include "logical/c_logical_file.h"

namespace brimvale {

// Returns the RecordLength bytes of record RecordNumber (bytes past the end of the physical file
// read as blanks). Raises 81 "iLreadFile" "Illegal Record Number for File: <FileName> and
// Record: <n>" unless 1 <= RecordNumber <= LastRecord.
std::string LreadFile(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber,
                      bool& Orb);

// LreadFile into Record, whose storage is reused: a walk over a file's records allocates once.
// Same errors; Record is unspecified when it raises.
void LreadFileInto(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber,
                   std::string& Record, bool& Orb);

// Replaces record RecordNumber with Data. Raises, writing nothing: 81 "iLwriteFile" (as
// LreadFile) for a number out of range; 36 "iLwriteFile" "Illegal Data length for this record.
// Size is: <len> and should be <RecordLength>" when Data is not RecordLength bytes long; 63
// (bad record number) when the offset is negative (a damaged Position), which would otherwise
// write at an unrelated place.
void LwriteFile(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber,
                const std::string& Data, bool& Orb);

// Creates an empty file in place by FileType (exact "I" or "L"; any other type writes nothing):
// "I" writes the index header (slot size KeyLength + 4, Int(508 / S) slots per block, block limit
// LastRecord, next block 2, root 1, fill Int(BlockingFactor / 100) * Int(508 / S), duplicate keys
// 65535 or 0) and block 1, a leaf holding only the sentinel; raises 11 when KeyLength + 4 is 0.
// "L" writes the direct-file header (-2, free list -1, counts 0) and LastRecord zero records
// through LwriteFile.
void InitFile(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t KeyLength,
              bool DuplicateKeys, int32_t BlockingFactor, bool& Orb);

// Allocates a record of a direct file under a lock on record zero. The lock facility grants no
// locks, so this always raises 57 "iGetRec" "Could not obtain a Lock on Record Zero of
// <FileName>" and leaves RecordNumber and the file unchanged.
void GetRec(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t& RecordNumber, bool& Orb);

// Puts record RecordNumber of a direct file on the free list: the record becomes zero bytes
// holding the old free-list head at positions 3-6, then the header's head becomes RecordNumber
// and its active count max(0, count - 1). Raises 81 from LreadFile for a number out of range, and
// 81 "DelRec" "Attempt to delete a deleted record" (nothing written) when the record's in-use
// marker is 0 or less.
void DelRec(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber, bool& Orb);

}  // namespace brimvale

#endif  // BRIMVALE_KEYED_RECORD_ACCESS_H_
