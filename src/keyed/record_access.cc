/*
 * Turns record numbers into byte offsets from a file's Position and RecordLength and passes them
 * to the physical reads and writes. Each public operation resolves LogicalFile first, and those
 * that write refuse read-only mode next. InitFile lays out empty index or direct files, and DelRec
 * pushes a record onto a direct file's free list, writing the record before the header.
 */
#include "keyed/record_access.h"

#include <algorithm>

#include "codec/field_codec.h"
#include "codec/host_formats.h"
#include "keyed/locks.h"
#include "keyed/logical_file_argument.h"
#include "physical/global_connectivity.h"
#include "platform/error.h"

namespace brimvale {

namespace {

using namespace host_format;

// Out of line and cold, so the per-read check stays small; the number shows in signed-blank
// decimal.
[[noreturn, gnu::cold, gnu::noinline]] void RaiseIllegalRecord(const cLogicalFile& file,
                                                               int32_t record_number,
                                                               const char* source) {
  Raise(kErrIllegalRecord, source,
        "Illegal Record Number for File: " + file.FileName +
            " and Record: " + SignedBlank(record_number));
}

// The message is built out of line: this check runs for every record read.
inline void CheckRecordNumber(const cLogicalFile& file, int32_t record_number, const char* source) {
  // Record 0 is the header; with LastRecord 0 every number raises.
  if (record_number > file.LastRecord || record_number < 1) {
    RaiseIllegalRecord(file, record_number, source);
  }
}

// Int() of the platform: the largest integer not above numerator / denominator.
int32_t FloorDiv(int32_t numerator, int32_t denominator) {
  if (denominator == 0) RaiseStandard(kErrDivisionByZero);
  // Division truncates toward zero, so a nonzero remainder with operands of opposite sign steps
  // the quotient down: -7 / 2 gives -3, then -4, while 7 / 2 stays 3. The 64-bit quotient holds
  // INT32_MIN / -1, which Checked32 refuses.
  int64_t q = int64_t{numerator} / denominator;
  if ((int64_t{numerator} % denominator != 0) && ((numerator < 0) != (denominator < 0))) --q;
  return Checked32(q);
}

void InitIndexFile(const cLogicalFile& file, int32_t key_length, bool duplicate_keys,
                   int32_t blocking_factor, bool& Orb) {
  // The slot holds the key then the 4-byte pointer. Key length 8 gives slot 12 and Int(508 / 12) =
  // 42 slots; a BlockingFactor of 100 gives fill 1 * 42 = 42, while 50 gives 0.
  int32_t slot_size = CheckedAdd32(key_length, kPointerWidth);
  int32_t slots = FloorDiv(kSlotRoom, slot_size);
  int32_t fill = CheckedMul32(FloorDiv(blocking_factor, 100), slots);
  int32_t header_offset = BlockOffset(file.Position, 0);
  int32_t root_offset = BlockOffset(file.Position, kNewRootBlock);

  std::string header(kBlockSize, '\0');
  Pack("C", header, slot_size, kSlotSizePos);
  Pack("C", header, slots, kSlotsPerBlockPos);
  Pack("C", header, file.LastRecord, kBlockLimitPos);
  Pack("C", header, kNewNextBlock, kNextBlockPos);
  Pack("C", header, kNewRootBlock, kRootBlockPos);
  Pack("C", header, fill, kFillCountPos);
  Pack("C", header, duplicate_keys ? kDuplicateKeysTrue : 0, kDuplicateKeysPos);
  iWriteFile(file.OpenFile, header, header_offset, Orb);

  // Every byte of the root starts as the sentinel byte, so its first slot carries an all-255 key
  // and pointer; the count of 1 makes that the only slot.
  std::string root(kBlockSize, static_cast<char>(kSentinelKeyByte));
  Pack("C", root, 1, kSlotCountPos);
  iWriteFile(file.OpenFile, root, root_offset, Orb);
}

void InitDirectFile(const std::shared_ptr<cLogicalFile>& LogicalFile, bool& Orb) {
  const cLogicalFile& file = *LogicalFile;
  std::string header(kBlockSize, '\0');
  Pack("J", header, kNewDirectMarker, kDirectMarkerPos);
  Pack("L", header, kEmptyFreeList, kFreeHeadPos);
  iWriteFile(file.OpenFile, header, BlockOffset(file.Position, 0), Orb);

  // A negative RecordLength sizes an empty record, which LwriteFile then refuses by length; each
  // write runs LwriteFile's checks, and a failure leaves earlier records zeroed.
  const std::string zero(static_cast<size_t>(std::max(file.RecordLength, 0)), '\0');
  for (int32_t n = 1; n <= file.LastRecord; ++n) LwriteFile(LogicalFile, n, zero, Orb);
}

}  // namespace

std::string LreadFile(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber,
                      bool& Orb) {
  std::string record;
  LreadFileInto(LogicalFile, RecordNumber, record, Orb);
  return record;
}

void LreadFileInto(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber,
                   std::string& Record, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  CheckRecordNumber(file, RecordNumber, "iLreadFile");
  int32_t offset = RecordOffset(file.Position, file.RecordLength, RecordNumber);
  iReadFileInto(file.OpenFile, file.RecordLength, offset, Orb, Record);
}

void LwriteFile(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber,
                const std::string& Data, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kWriteSource);
  RefuseWriteWhenReadOnly(file.FileName, "iLwriteFile");
  CheckRecordNumber(file, RecordNumber, "iLwriteFile");
  if (static_cast<int64_t>(Data.size()) != file.RecordLength) {
    Raise(kErrRecordLength, "iLwriteFile",
          "Illegal Data length for this record.  Size is: " +
              SignedBlank(static_cast<int64_t>(Data.size())) + " and should be " +
              SignedBlank(file.RecordLength));
  }
  int32_t offset = RecordOffset(file.Position, file.RecordLength, RecordNumber);
  // A negative position would make the physical layer write at its stored position instead.
  if (offset < 0) RaiseStandard(kErrBadRecordNumber);
  iWriteFile(file.OpenFile, Data, offset, Orb);
}

void InitFile(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t KeyLength,
              bool DuplicateKeys, int32_t BlockingFactor, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kWriteSource);
  RefuseWriteWhenReadOnly(file.FileName, "iLwriteFile");
  if (file.FileType == "I") {
    // Checked per known type, so an unknown FileType neither raises here nor writes.
    if (BlockOffset(file.Position, 0) < 0) RaiseStandard(kErrBadRecordNumber);
    InitIndexFile(file, KeyLength, DuplicateKeys, BlockingFactor, Orb);
  } else if (file.FileType == "L") {
    if (BlockOffset(file.Position, 0) < 0) RaiseStandard(kErrBadRecordNumber);
    InitDirectFile(LogicalFile, Orb);
  }
}

void GetRec(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t& RecordNumber, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  (void)RecordNumber;
  (void)Orb;
  // Record zero is the header that holds the free list; LogicalLock answers 0, so the Raise below
  // always runs.
  int32_t lock = LogicalLock(LogicalFile, 0);
  if (lock <= 0) {
    Raise(kErrDeviceIo, "iGetRec", "Could not obtain a Lock on Record Zero of " + file.FileName);
  }
  // A granted lock would lead to the allocation from the free list; this system's lock facility
  // never grants one, so there is nothing more to do (and nothing to release).
  ReleaseLock(lock);
}

void DelRec(const std::shared_ptr<cLogicalFile>& LogicalFile, int32_t RecordNumber, bool& Orb) {
  const cLogicalFile& file = RequireLogicalFile(LogicalFile, kReadSource);
  RefuseWriteWhenReadOnly(file.FileName, "DelRec");
  int32_t header_offset = BlockOffset(file.Position, 0);
  if (header_offset < 0) RaiseStandard(kErrBadRecordNumber);
  // Only the header's first kDirectHeaderSize bytes are read and written back; head and count are
  // taken before the record read, which may raise.
  std::string header = iReadFile(file.OpenFile, kDirectHeaderSize, header_offset, Orb);
  int32_t head = Unpack("L", header, kFreeHeadPos);
  int32_t active = Unpack("L", header, kActiveCountPos);

  std::string record = LreadFile(LogicalFile, RecordNumber, Orb);
  // A freed record reads 0 here; refusing it keeps a record from being pushed twice, which would
  // close the free list into a loop.
  if (Unpack("J", record, kInUsePos) <= 0) {
    Raise(kErrIllegalRecord, "DelRec", "Attempt to delete a deleted record");
  }

  // Zero bytes set the in-use marker to 0; the old head becomes this record's link, so the list
  // runs RecordNumber, then the former head.
  std::string freed(record.size(), '\0');
  Pack("L", freed, head, kNextDeletedPos);
  LwriteFile(LogicalFile, RecordNumber, freed, Orb);

  Pack("L", header, RecordNumber, kFreeHeadPos);
  // Clamped at 0: a count of 5 becomes 4, and 0 or less becomes 0.
  Pack("L", header, Checked32(std::max<int64_t>(0, int64_t{active} - 1)), kActiveCountPos);
  iWriteFile(file.OpenFile, header, header_offset, Orb);
}

}  // namespace brimvale
