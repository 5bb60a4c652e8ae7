/*
 * Opens a path below a folder descriptor. It first asks openat2 with RESOLVE_BENEATH, retrying on
 * EINTR and EAGAIN up to eight times. It falls back to a name-by-name walk only when the kernel
 * answers ENOSYS. Both routes pass failures through Missing, so a refused resolution reads as
 * ENOENT.
 */
#include "platform/posix/open_beneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace brimvale {

namespace {

// What a refused resolution reports to the caller: the file is not there.
UniqueFd Missing(int error) {
  // RESOLVE_BENEATH reports an escape as EXDEV, and a refused link gives ELOOP. Turning both into
  // ENOENT makes callers treat them exactly as a missing file.
  errno = (error == EXDEV || error == ELOOP) ? ENOENT : error;
  return UniqueFd();
}

}  // namespace

// Each middle name is opened O_PATH relative to the previous one, and folder keeps only the
// current step's descriptor alive. For "a/b/c", a is opened in base, b in a, then c with the
// caller's flags.
UniqueFd OpenBeneathByWalk(int base, const std::string& relative, int flags, unsigned mode) {
  UniqueFd folder;
  int at = base;
  std::string::size_type start = 0;
  while (true) {
    const std::string::size_type slash = relative.find('/', start);
    const std::string name =
        relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // ".." is refused at any position, even where it would stay inside, because the walk cannot
    // tell where it leads.
    if (name == "..") return Missing(EXDEV);
    if (slash == std::string::npos) {
      int fd;
      do {
        // An empty last name (relative "" or a trailing '/') opens the current folder itself.
        fd = ::openat(at, name.empty() ? "." : name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) return Missing(errno);
      return UniqueFd(fd);
    }
    int next = ::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A middle name that is not a directory, a link included since it is not followed, fails here
    // and reads as missing.
    if (next < 0) return Missing(errno == ENOTDIR ? ENOENT : errno);
    folder = UniqueFd(next);
    at = folder.get();
    start = slash + 1;
  }
}

UniqueFd OpenBeneath(int base, const std::string& relative, int flags, unsigned mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  // openat2 rejects a nonzero mode without O_CREAT, so the mode is passed only when creating.
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const char* path = relative.empty() ? "." : relative.c_str();
  // EAGAIN: a rename elsewhere raced with a ".." in the path; a few tries, then it is refused.
  for (int tries = 0; tries < 8; ++tries) {
    const long fd = ::syscall(SYS_openat2, base, path, &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    // ENOSYS means the kernel has no openat2, so the walk is used instead. Any other error ends
    // the retries at once.
    if (errno == ENOSYS) return OpenBeneathByWalk(base, relative, flags, mode);
    if (errno != EINTR && errno != EAGAIN) break;
  }
  return Missing(errno);
}

}  // namespace brimvale
