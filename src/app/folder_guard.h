#ifndef BRIMVALE_APP_FOLDER_GUARD_H_
#define BRIMVALE_APP_FOLDER_GUARD_H_

// Removes a folder when the process ends, however it ends: a normal exit, Ctrl+C, SIGTERM, a
// crash or an abort. Destructors do not run on a signal, and a signal handler cannot safely walk
// a directory tree, so a small child process does it: it waits until the write end of a pipe that
// only this process holds is closed (which the kernel does when the process ends), then removes
// the folder and exits.

#include <sys/types.h>

#include <filesystem>

namespace brimvale {

class FolderGuard {
 public:
  // Starts the child. Call while the process has a single thread (before the window toolkit
  // starts), as after a fork only the calling thread lives on. If no child can be started, the
  // folder is removed only by the destructor.
  explicit FolderGuard(const std::filesystem::path& folder);
  // Removes the folder, lets the child go and waits for it.
  ~FolderGuard();

  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;

 private:
  std::filesystem::path folder_;
  int pipe_write_ = -1;
  pid_t child_ = -1;
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_FOLDER_GUARD_H_
