#include "physical/scoped_host_file.h"

#include "platform/error.h"
#include "state/process_state.h"

namespace brimvale {

ScopedHostFile::ScopedHostFile(const std::string& path) : number_(Process().files.FreeFile()) {
  FileNumberTable& files = Process().files;
  files.Open(CurrentPlatform(), number_, path, HostOpenMode(OpenMode::kReadWrite));
  try {
    file_ = &files.File(number_);
    opened_ = file_->StatusAtOpen();
  } catch (...) {
    files.Close(number_);
    throw;
  }
}

ScopedHostFile::~ScopedHostFile() { Process().files.Close(number_); }

void RaiseLongerThan(const std::string& path, uint64_t limit, const char* kind) {
  Raise(kErrPathFileAccess, "Read",
        StandardDescription(kErrPathFileAccess) + ": " + path + " is longer than " +
            std::to_string(limit) + " bytes, the most a " + kind + " may hold");
}

}  // namespace brimvale
