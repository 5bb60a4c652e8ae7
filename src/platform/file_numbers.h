#ifndef BRIMVALE_PLATFORM_FILE_NUMBERS_H_
#define BRIMVALE_PLATFORM_FILE_NUMBERS_H_

// The process's numbered file table: file numbers 1 to 255, shared by the open-file table, the
// links and directory file readers and the activity log (which always uses number 1).
//
// Every open gets a serial number that is never reused. A descriptor that remembers the serial it
// was opened under (cOpenFile) is refused once its file is closed, even when the same number has
// since been given to another file.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace brimvale {

inline constexpr int32_t kMaxFileNumber = 255;

class FileNumberTable {
 public:
  FileNumberTable() = default;
  FileNumberTable(const FileNumberTable&) = delete;
  FileNumberTable& operator=(const FileNumberTable&) = delete;

  // The lowest number not in use; raises 67 "Too many files" when all are taken.
  int32_t FreeFile() const;

  // Opens path under number through platform. Raises 52 for a number outside 1-255, 55 when the
  // number is in use, or the platform's error when the file cannot be opened. Returns the serial.
  uint64_t Open(Platform& platform, int32_t number, const std::string& path, OpenMode mode);

  // Closes number; closing a number that is not open is no error.
  void Close(int32_t number);
  void CloseAll();

  bool IsOpen(int32_t number) const;
  uint64_t Serial(int32_t number) const;  // 0 when not open

  // The file open under number. With a serial, it must also be the same open: a descriptor of a
  // closed file never reaches a file opened later under its number. Raises 52 "Bad file name or
  // number" otherwise.
  RandomAccessFile& File(int32_t number) const;
  RandomAccessFile& File(int32_t number, uint64_t serial) const;
  // The same test without raising: nullptr when number is not that open (every read asks).
  RandomAccessFile* FileIfOpen(int32_t number, uint64_t serial) const {
    if (number < 1 || number > kMaxFileNumber || serial == 0) return nullptr;
    const Slot& slot = slots_[static_cast<size_t>(number)];
    return slot.serial == serial ? slot.file.get() : nullptr;
  }

 private:
  struct Slot {
    std::unique_ptr<RandomAccessFile> file;
    uint64_t serial = 0;
  };
  std::array<Slot, kMaxFileNumber + 1> slots_;  // index 0 unused
  uint64_t next_serial_ = 1;
  int32_t open_count_ = 0;  // slots holding a file
};

// Closes a file number of a table on every way out of a scope.
class ScopedFileNumber {
 public:
  ScopedFileNumber(FileNumberTable& table, int32_t number) : table_(table), number_(number) {}
  ~ScopedFileNumber() { table_.Close(number_); }
  ScopedFileNumber(const ScopedFileNumber&) = delete;
  ScopedFileNumber& operator=(const ScopedFileNumber&) = delete;

 private:
  FileNumberTable& table_;
  int32_t number_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_FILE_NUMBERS_H_
