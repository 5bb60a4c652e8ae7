/*
 * Bridges POSIX calls to the program's error numbers and file objects. Errno values become error
 * numbers that are raised with a shown name, which may differ from the local path. UniqueFd owns
 * descriptors, and PosixFile reads and writes one at absolute offsets. The Fd-taking helpers are
 * shared by local-path callers and by callers holding descriptors opened elsewhere. Copies go to a
 * temporary file in the target folder and only replace the target by a final rename.
 */
#include "platform/posix/posix_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/error.h"
#include "platform/file_line_reader.h"
#include "platform/share_backend.h"

namespace brimvale {

// Unlisted errors fall to the general code; EISDIR, for example, gives kErrPathFileAccess.
int32_t ErrnoToNumber(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      return kErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskFull;
    case EIO:
      return kErrDeviceIo;
    default:
      return kErrPathFileAccess;
  }
}

void RaiseErrno(int error, const std::string& source, const std::string& shown) {
  RaiseFileError(ErrnoToNumber(error), source, shown);
}

namespace {

// Whether the folder that would hold local is missing (or is not a folder).
bool FolderMissing(const std::string& local) {
  // "dir/f" checks "dir", "/f" checks "/", and a bare "f" is never reported missing.
  std::string::size_type slash = local.find_last_of('/');
  if (slash == std::string::npos) return false;  // the working directory
  std::string folder = slash == 0 ? std::string("/") : local.substr(0, slash);
  struct stat st {};
  return ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

}  // namespace

void RaisePathNotFound(const std::string& source, const std::string& shown) {
  Raise(kErrPathNotFound, source, StandardDescription(kErrPathNotFound) + ": " + shown);
}

void RaiseOpenErrno(int error, const std::string& source, const std::string& local,
                    const std::string& shown) {
  // Opening "/nope/f" with /nope absent raises path not found. Opening "/tmp/absent" falls through
  // to file not found.
  if ((error == ENOENT || error == ENOTDIR) && FolderMissing(local)) {
    RaisePathNotFound(source, shown);
  }
  RaiseErrno(error, source, shown);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // The self-check keeps a self-move from closing the descriptor it is about to keep.
  if (this != &other) {
    Reset();
    fd_ = other.Release();
  }
  return *this;
}

int UniqueFd::Release() {
  int fd = fd_;
  // After this, the caller owns the descriptor; this object no longer closes it.
  fd_ = -1;
  return fd;
}

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);  // nothing useful can be done about a failing close
  fd_ = -1;
}

namespace {

// Offsets beyond this cannot be passed to pread or pwrite without turning negative once cast to
// off_t.
constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

class PosixFile : public RandomAccessFile {
 public:
  PosixFile(UniqueFd fd, bool writable, std::string shown)
      : fd_(std::move(fd)), writable_(writable), shown_(std::move(shown)) {}

  size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
    size_t done = 0;
    // pread may return fewer bytes than asked, so it loops. A short result means end of file:
    // ReadAt(8, 5) on a 10-byte file returns 2.
    while (done < n) {
      if (offset + done > kMaxOffset) RaiseErrno(EINVAL, "Read", shown_);
      ssize_t got = ::pread(fd_.get(), buf + done, n - done, static_cast<off_t>(offset + done));
      if (got < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, "Read", shown_);
      }
      if (got == 0) break;  // end of file
      done += static_cast<size_t>(got);
    }
    return done;
  }

  void WriteAt(uint64_t offset, const char* data, size_t n) override {
    // Refused before any syscall, and reported as permission denied.
    if (!writable_) RaiseErrno(EACCES, "Write", shown_);
    size_t done = 0;
    while (done < n) {
      if (offset + done > kMaxOffset) RaiseErrno(EFBIG, "Write", shown_);
      ssize_t put = ::pwrite(fd_.get(), data + done, n - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, "Write", shown_);
      }
      // A zero-byte write would loop forever, so it is raised as a device error.
      if (put == 0) RaiseErrno(EIO, "Write", shown_);
      done += static_cast<size_t>(put);
    }
  }

  // Read from fstat at each call, so it reflects writes made since the open.
  uint64_t Size() override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) RaiseErrno(errno, "FileLength", shown_);
    return static_cast<uint64_t>(st.st_size);
  }

  std::optional<FileIdentity> Identity() override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return std::nullopt;
    // Device and inode name the file itself, whatever path reached it.
    return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  }

 private:
  UniqueFd fd_;
  bool writable_;
  std::string shown_;
};

UniqueFd OpenFd(const std::string& local, int flags, mode_t mode = 0666) {
  int fd;
  do {
    // Callers read errno right after this on failure, so nothing may run in between.
    fd = ::open(local.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return UniqueFd(fd);
}

bool IsDirectory(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int OpenFlags(OpenMode mode) {
  // kReadOnly gives O_RDONLY, kReadWrite adds O_CREAT, kOutput adds O_CREAT|O_TRUNC, and any other
  // mode opens read-write without creating.
  int flags = mode != OpenMode::kReadOnly ? O_RDWR : O_RDONLY;
  if (mode == OpenMode::kReadWrite) flags |= O_CREAT;
  if (mode == OpenMode::kOutput) flags |= O_CREAT | O_TRUNC;
  return flags;
}

std::unique_ptr<RandomAccessFile> FileFromFd(UniqueFd fd, bool writable, const std::string& shown) {
  // open(2) succeeds on a directory with O_RDONLY, so a directory is caught here instead.
  if (IsDirectory(fd.get())) RaiseErrno(EISDIR, "Open", shown);
  return std::make_unique<PosixFile>(std::move(fd), writable, shown);
}

std::unique_ptr<TextReader> TextFromFd(UniqueFd fd, const std::string& shown) {
  // A failed open or a directory yields nullptr rather than an error.
  if (!fd.valid() || IsDirectory(fd.get())) return nullptr;
  return MakeFileLineReader(std::make_unique<PosixFile>(std::move(fd), false, shown));
}

std::unique_ptr<RandomAccessFile> OpenLocalFile(const std::string& local, OpenMode mode,
                                                const std::string& shown) {
  int flags = OpenFlags(mode);
  // A local file this program makes (the activity log) is its user's alone, and a link planted
  // under its name is not followed.
  if ((flags & O_CREAT) != 0) flags |= O_NOFOLLOW;
  // 0600 applies only when the file is created; an existing file keeps its mode.
  UniqueFd fd = OpenFd(local, flags, 0600);
  if (!fd.valid()) RaiseOpenErrno(errno, "Open", local, shown);
  return FileFromFd(std::move(fd), mode != OpenMode::kReadOnly, shown);
}

std::unique_ptr<TextReader> OpenLocalText(const std::string& local, const std::string& shown) {
  return TextFromFd(OpenFd(local, O_RDONLY), shown);
}

std::optional<FileAttributes> AttributesOf(int fd, const std::string& name) {
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return std::nullopt;
  FileAttributes attributes;
  attributes.directory = S_ISDIR(st.st_mode);
  // No write bit for anyone: 0444 counts as read-only, 0644 does not.
  attributes.read_only = (st.st_mode & 0222) == 0;
  attributes.hidden = !name.empty() && name[0] == '.' && name != "." && name != "..";
  return attributes;
}

std::optional<FileAttributes> StatLocal(const std::string& local) {
  if (local.empty()) return std::nullopt;
  std::string name;
  // Trailing slashes are skipped: for "/a/b/", end is 3 and slash is 2, so name is "b". For "/",
  // name stays "".
  std::string::size_type end = local.find_last_not_of('/');
  if (end != std::string::npos) {
    std::string::size_type slash = local.rfind('/', end);
    std::string::size_type first = slash == std::string::npos ? 0 : slash + 1;
    name = local.substr(first, end - first + 1);
  }
  // O_PATH follows links, so the target's attributes are reported. The temporary descriptor lives
  // until AttributesOf returns.
  return AttributesOf(OpenFd(local, O_PATH).get(), name);
}

std::vector<std::string> ListFd(UniqueFd fd) {
  std::vector<std::string> names;
  if (!fd.valid()) return names;
  DIR* dir = ::fdopendir(fd.get());
  // When fdopendir fails, fd still owns the descriptor and closes it.
  if (dir == nullptr) return names;
  fd.Release();  // closedir closes it
  // Names come in readdir order, unsorted, and a read error ends the list as the end of the
  // directory would.
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  return names;
}

std::vector<std::string> ListLocal(const std::string& local) {
  return ListFd(OpenFd(local, O_RDONLY | O_DIRECTORY));
}

namespace {

// A new file beside name in folder, created exclusively without following links; its name is
// returned in temp. A name already taken (by a planted link, say) is passed over for another.
UniqueFd CreateTemporary(int folder, const std::string& name, std::string& temp) {
  // At most 16 names are tried. Errors other than EEXIST stop at once, with errno left for the
  // caller.
  for (int tries = 0; tries < 16; ++tries) {
    temp = CopyTemporaryName(name);
    int fd;
    do {
      fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EEXIST) return UniqueFd(fd);
  }
  return UniqueFd();
}

}  // namespace

// The target name is touched only by the final renameat, so any earlier failure leaves an existing
// target as it was.
void CopyIntoFolder(const std::string& from, int folder, const std::string& name,
                    const std::string& shown_from, const std::string& shown_to) {
  UniqueFd in = OpenFd(from, O_RDONLY);
  if (!in.valid()) RaiseOpenErrno(errno, "FileCopy", from, shown_from);
  if (IsDirectory(in.get())) RaiseErrno(EISDIR, "FileCopy", shown_from);

  std::string temp;
  UniqueFd out = CreateTemporary(folder, name, temp);
  if (!out.valid()) RaiseErrno(errno, "FileCopy", shown_to);

  auto fail = [&](int error, const std::string& shown) {
    // The descriptor is closed before the temporary is unlinked.
    out.Reset();
    ::unlinkat(folder, temp.c_str(), 0);
    RaiseErrno(error, "FileCopy", shown);
  };
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno, shown_from);
    }
    if (got == 0) break;
    ssize_t done = 0;
    while (done < got) {
      ssize_t put = ::write(out.get(), buffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        fail(errno, shown_to);
      }
      done += put;
    }
  }
  // EINVAL means the file does not support syncing and is ignored.
  if (::fsync(out.get()) != 0 && errno != EINVAL) fail(errno, shown_to);
  // close can report a delayed write error. Release makes sure out never closes the descriptor a
  // second time.
  if (::close(out.Release()) != 0) fail(errno, shown_to);
  // renameat replaces the entry itself, so a link under name is replaced, not followed.
  if (::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) fail(errno, shown_to);
}

void CopyLocalFile(const std::string& from, const std::string& to, const std::string& shown_from,
                   const std::string& shown_to) {
  const std::string::size_type slash = to.rfind('/');
  // "out.txt" splits into "." and "out.txt", "/x" into "/" and "x", and "dir/" into "dir" and "",
  // which is refused as a directory once the folder opens.
  const std::string folder_path =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : to.substr(0, slash));
  const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
  UniqueFd folder = OpenFd(folder_path, O_PATH | O_DIRECTORY);
  if (!folder.valid()) RaiseOpenErrno(errno, "FileCopy", to, shown_to);
  if (name.empty()) RaiseErrno(EISDIR, "FileCopy", shown_to);
  CopyIntoFolder(from, folder.get(), name, shown_from, shown_to);
}

}  // namespace brimvale
