#ifndef BRIMVALE_PLATFORM_POSIX_POSIX_FILE_H_
#define BRIMVALE_PLATFORM_POSIX_POSIX_FILE_H_

// Local file access on POSIX: descriptor ownership, byte-addressed files, text reading, copying,
// and the mapping of errno values onto the platform's error numbers. Paths here are local
// file-system paths; `shown` is the path as the caller named it (UNC form for share paths) and is
// what error descriptions contain.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_errors.h"
#include "platform/platform.h"

namespace brimvale {

// 53 for a missing file or directory, 70 for a refused access, 61 for a full disk or quota,
// 57 for a device error, 75 for everything else.
int32_t ErrnoToNumber(int error);

// Raises the number for `error` with source and "<standard description>: <shown>".
[[noreturn]] void RaiseErrno(int error, const std::string& source, const std::string& shown);

// Raises for a failed open or create of the local path `local`: 76 "Path not found" when the
// file's folder does not exist (or is not a folder), otherwise as RaiseErrno.
[[noreturn]] void RaiseOpenErrno(int error, const std::string& source, const std::string& local,
                                 const std::string& shown);

// Raises 76 "Path not found: <shown>" with source.
[[noreturn]] void RaisePathNotFound(const std::string& source, const std::string& shown);

// Owns one descriptor; closes it on destruction. Move-only.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int Release();
  void Reset();

 private:
  int fd_ = -1;
};

// Opens a local regular file. kReadWrite creates it when missing, kExisting requires it, kOutput
// empties or creates it, kReadOnly requires it and opens it for reading only (its writes raise
// 70). A file that may be read but not written (permissions, read-only mount) opened in any other
// mode raises 70: it is never opened for reading only behind the caller's back. Directories are
// refused (75). A file it creates gets mode 0600, and in the creating modes a symbolic link in
// the file's place is refused (75) instead of followed. Raises with source "Open".
std::unique_ptr<RandomAccessFile> OpenLocalFile(const std::string& local, OpenMode mode,
                                                const std::string& shown);

// A text reader over a local file; nullptr when it cannot be opened or is a directory. Its read
// errors name shown.
std::unique_ptr<TextReader> OpenLocalText(const std::string& local, const std::string& shown);

// Attributes of a local path; nothing when it does not exist.
std::optional<FileAttributes> StatLocal(const std::string& local);

// Entry names of a local directory ("." and ".." left out); empty when it cannot be listed.
std::vector<std::string> ListLocal(const std::string& local);

// Copies a local file onto a local target, replacing it: the bytes go to a temporary file beside
// the target, which is then renamed over it, so a failed copy leaves the old target intact.
// Raises with source "FileCopy", naming shown_from or shown_to.
void CopyLocalFile(const std::string& from, const std::string& to, const std::string& shown_from,
                   const std::string& shown_to);

// The pieces the calls above are made of, for a caller that opened the file or folder itself
// (below a share's folder, say).

// open(2) flags for mode, as OpenLocalFile uses them.
int OpenFlags(OpenMode mode);
// The file open as fd, as OpenLocalFile returns it; raises 75 for a directory.
std::unique_ptr<RandomAccessFile> FileFromFd(UniqueFd fd, bool writable, const std::string& shown);
// A text reader over the file open as fd; nullptr for a directory.
std::unique_ptr<TextReader> TextFromFd(UniqueFd fd, const std::string& shown);
// Attributes of the file or folder open as fd (any descriptor, O_PATH too) whose name is name.
std::optional<FileAttributes> AttributesOf(int fd, const std::string& name);
// Entry names of the folder open as fd (a descriptor opened for reading).
std::vector<std::string> ListFd(UniqueFd fd);
// CopyLocalFile onto name in the folder open as folder (a directory or O_PATH descriptor). The
// temporary file is a new name that no link can stand in for (created exclusively, links not
// followed) and the rename replaces the directory entry itself: a link planted under the target's
// name is replaced, never followed.
void CopyIntoFolder(const std::string& from, int folder, const std::string& name,
                    const std::string& shown_from, const std::string& shown_to);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_POSIX_POSIX_FILE_H_
