/*
 * Keeps one slot per file number, index 0 unused, each holding the open file and the serial of the
 * open that filled it. Open fills an empty slot and takes the next serial from a counter that only
 * grows; Close empties the slot and zeroes its serial. open_count_ counts filled slots so that
 * CloseAll can stop early. File and FileIfOpen compare a caller's serial with the slot's, so a
 * number closed and reopened since is refused.
 */
#include "platform/file_numbers.h"

#include "platform/error.h"

namespace brimvale {

namespace {

bool InRange(int32_t number) { return number >= 1 && number <= kMaxFileNumber; }
}  // namespace

int32_t FileNumberTable::FreeFile() const {
  for (int32_t n = 1; n <= kMaxFileNumber; ++n) {
    if (!slots_[static_cast<size_t>(n)].file) return n;
  }
  // Reached only when every one of the 255 slots holds a file.
  RaiseStandard(kErrTooManyFiles);
}

uint64_t FileNumberTable::Open(Platform& platform, int32_t number, const std::string& path,
                               OpenMode mode) {
  if (!InRange(number)) RaiseStandard(kErrBadFileNumber);
  Slot& slot = slots_[static_cast<size_t>(number)];
  if (slot.file) RaiseStandard(kErrFileAlreadyOpen);
  // When platform.Open raises, nothing below runs: the slot stays empty and neither the serial
  // counter nor the count moves.
  slot.file = platform.Open(path, mode);
  slot.serial = next_serial_++;
  ++open_count_;
  return slot.serial;
}

void FileNumberTable::Close(int32_t number) {
  if (!InRange(number)) return;
  Slot& slot = slots_[static_cast<size_t>(number)];
  if (!slot.file) return;
  slot.file.reset();
  // A zero serial matches no serial a descriptor can hold, since FileIfOpen turns serial 0 away
  // before comparing.
  slot.serial = 0;
  --open_count_;
}

void FileNumberTable::CloseAll() {
  // Stops at the last open file: a reset of the process usually finds one or two.
  for (int32_t n = 1; n <= kMaxFileNumber && open_count_ > 0; ++n) Close(n);
}

bool FileNumberTable::IsOpen(int32_t number) const {
  return InRange(number) && slots_[static_cast<size_t>(number)].file != nullptr;
}

uint64_t FileNumberTable::Serial(int32_t number) const {
  return IsOpen(number) ? slots_[static_cast<size_t>(number)].serial : 0;
}

RandomAccessFile& FileNumberTable::File(int32_t number) const {
  if (!IsOpen(number)) RaiseStandard(kErrBadFileNumber);
  return *slots_[static_cast<size_t>(number)].file;
}

RandomAccessFile& FileNumberTable::File(int32_t number, uint64_t serial) const {
  if (!IsOpen(number) || slots_[static_cast<size_t>(number)].serial != serial) {
    RaiseStandard(kErrBadFileNumber);
  }
  return *slots_[static_cast<size_t>(number)].file;
}

}  // namespace brimvale
