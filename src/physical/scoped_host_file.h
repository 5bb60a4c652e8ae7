#ifndef BRIMVALE_PHYSICAL_SCOPED_HOST_FILE_H_
#define BRIMVALE_PHYSICAL_SCOPED_HOST_FILE_H_

// A host file read in one pass (the links file, a directory file): opened on a free file number
// in the host open mode, read-write as the host's runtime opens it (a missing file is created
// empty), or for reading only in read-only mode (a missing file then raises 53 naming it); closed
// when the object goes out of scope.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace brimvale {

class ScopedHostFile {
 public:
  // Raises the errors of the open.
  explicit ScopedHostFile(const std::string& path);
  ~ScopedHostFile();
  ScopedHostFile(const ScopedHostFile&) = delete;
  ScopedHostFile& operator=(const ScopedHostFile&) = delete;

  RandomAccessFile& file() const { return *file_; }
  // What the open learnt of the file, where it learnt it (one round trip less over a network).
  const std::optional<OpenStatus>& opened() const { return opened_; }
  // The length from the open, else asked of the file.
  uint64_t Length() const { return opened_ ? opened_->length : file_->Size(); }

 private:
  int32_t number_;
  RandomAccessFile* file_ = nullptr;
  std::optional<OpenStatus> opened_;
};

// Raises 75 "Path/File access error" (source "Read") naming the host file at path and the limit
// its reading passed: no real `kind` ("links file") holds more than limit bytes.
[[noreturn]] void RaiseLongerThan(const std::string& path, uint64_t limit, const char* kind);

}  // namespace brimvale

#endif  // BRIMVALE_PHYSICAL_SCOPED_HOST_FILE_H_
