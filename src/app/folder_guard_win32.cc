// FolderGuard on Windows. There is no fork to leave a watcher behind; instead a console control
// handler removes the guarded folders when Ctrl+C or Ctrl+Break ends the program or its console
// window is closed, and the destructor removes the folder on every other way out that runs it.
// (A crash leaves the folder below the temporary directory, where Windows' disk clean-up finds
// it.)

// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <mutex>
#include <system_error>
#include <vector>

#include "app/folder_guard.h"

namespace brimvale {

namespace {

std::mutex& FoldersLock() {
  static std::mutex lock;
  return lock;
}

std::vector<std::filesystem::path>& Folders() {
  static std::vector<std::filesystem::path> folders;
  return folders;
}

// Runs on a thread of its own; the process ends when it returns FALSE.
BOOL WINAPI OnConsoleEvent(DWORD) {
  std::lock_guard<std::mutex> hold(FoldersLock());
  for (const std::filesystem::path& folder : Folders()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return FALSE;
}

}  // namespace

FolderGuard::FolderGuard(const std::filesystem::path& folder) : folder_(folder) {
  std::lock_guard<std::mutex> hold(FoldersLock());
  Folders().push_back(folder_);
  static const bool installed = ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  (void)installed;
}

FolderGuard::~FolderGuard() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
  std::lock_guard<std::mutex> hold(FoldersLock());
  auto& folders = Folders();
  folders.erase(std::remove(folders.begin(), folders.end(), folder_), folders.end());
}

}  // namespace brimvale
