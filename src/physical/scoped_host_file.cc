#include "physical/scoped_host_file.h"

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

}  // namespace brimvale
