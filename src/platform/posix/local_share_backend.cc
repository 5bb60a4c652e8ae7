#include "platform/posix/local_share_backend.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/posix/open_beneath.h"
#include "platform/posix/posix_file.h"
#include "platform/share_path.h"

namespace brimvale {

std::string LocalShareBackend::Root() const {
  if (root_ && !root_->empty()) return *root_;
  const char* value = std::getenv(kShareRootVariable);
  return value != nullptr ? std::string(value) : std::string();
}

namespace {

std::optional<std::string> RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return std::nullopt;
  return std::string(resolved);
}

// Where a path really leads, symbolic links followed; for a name that does not exist yet (a file
// about to be created) its resolved directory and the name. Nothing when it cannot be resolved,
// or when the name is a dangling link (creating the file would follow it).
std::optional<std::string> RealLocation(const std::string& path) {
  if (auto real = RealPath(path)) return real;
  if (errno != ENOENT) return std::nullopt;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return std::nullopt;
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return std::nullopt;
  auto parent = RealPath(path.substr(0, slash));
  if (!parent) return std::nullopt;
  return *parent + path.substr(slash);
}

}  // namespace

namespace {

// The local directory of a share path's share: root/server/share.
std::string ShareDirectory(const std::string& root, const SharePath& parsed) {
  std::string share_dir = root;
  while (!share_dir.empty() && share_dir.back() == '/') share_dir.pop_back();
  return share_dir + '/' + parsed.server + '/' + parsed.share;
}

}  // namespace

std::optional<std::string> LocalShareBackend::Map(const std::string& unc) const {
  std::string root = Root();
  if (root.empty()) return std::nullopt;
  auto mapped = MapSharePath(root, unc);
  if (!mapped) return std::nullopt;
  // Symbolic links inside a share may not lead out of it: a link on the host pointing at another
  // share or at the rest of this computer's file system would hand its files to the program.
  // (The share's own directory may itself be a link: that is where the share is mounted.)
  auto share_real = RealPath(ShareDirectory(root, *ParseSharePath(unc)));
  auto real = RealLocation(*mapped);
  if (!share_real || !real) return std::nullopt;
  if (*real != *share_real && real->rfind(*share_real + "/", 0) != 0) return std::nullopt;
  return mapped;
}

bool LocalShareBackend::FolderMissing(const std::string& unc) const {
  std::string root = Root();
  if (root.empty()) return false;
  auto mapped = MapSharePath(root, unc);
  if (!mapped || !RealPath(ShareDirectory(root, *ParseSharePath(unc)))) return false;
  const std::string::size_type slash = mapped->rfind('/');
  struct stat st {};
  return ::stat(mapped->substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode);
}

namespace {

// A share path as the folder of its share, open, and the path below it ("" for the share itself).
// The share's folder may be a link (that is where the share is mounted); below it, every open goes
// through OpenBeneath, so the check that a path stays in its share and the open are one step.
struct BelowShare {
  UniqueFd share;
  std::string relative;
  std::string name;  // the last name of the path; "" for the share itself
};

std::optional<BelowShare> Locate(const std::string& root, const std::string& unc) {
  if (root.empty()) return std::nullopt;
  auto parsed = ParseSharePath(unc);
  if (!parsed || !MapSharePath(root, unc)) return std::nullopt;
  BelowShare below;
  int fd;
  do {
    fd = ::open(ShareDirectory(root, *parsed).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::nullopt;
  below.share = UniqueFd(fd);
  for (const std::string& name : parsed->rest) {
    if (!below.relative.empty()) below.relative += '/';
    below.relative += name;
  }
  if (!parsed->rest.empty()) below.name = parsed->rest.back();
  return below;
}

}  // namespace

std::optional<FileAttributes> LocalShareBackend::Stat(const std::string& unc) {
  auto below = Locate(Root(), unc);
  if (!below) return std::nullopt;
  UniqueFd fd = OpenBeneath(below->share.get(), below->relative, O_PATH);
  return AttributesOf(fd.get(), below->name);
}

std::unique_ptr<RandomAccessFile> LocalShareBackend::Open(const std::string& unc, OpenMode mode) {
  auto below = Locate(Root(), unc);
  if (!below && FolderMissing(unc)) RaisePathNotFound("Open", unc);
  if (!below) RaiseErrno(ENOENT, "Open", unc);
  const int flags = OpenFlags(mode);
  // A file that is there is opened through links that stay in the share; a new one is created as
  // a new name only, so that no link (a dangling one, say) decides where it is made.
  UniqueFd fd = OpenBeneath(below->share.get(), below->relative, flags & ~O_CREAT);
  if (!fd.valid() && errno == ENOENT && (flags & O_CREAT) != 0) {
    fd = OpenBeneath(below->share.get(), below->relative, flags | O_EXCL | O_NOFOLLOW);
    if (!fd.valid() && errno == EEXIST) errno = ENOENT;
  }
  if (!fd.valid()) {
    const int error = errno;
    if (error == ENOENT && FolderMissing(unc)) RaisePathNotFound("Open", unc);
    RaiseErrno(error, "Open", unc);
  }
  return FileFromFd(std::move(fd), mode != OpenMode::kReadOnly, unc);
}

std::unique_ptr<TextReader> LocalShareBackend::OpenText(const std::string& unc) {
  auto below = Locate(Root(), unc);
  if (!below) return nullptr;
  return TextFromFd(OpenBeneath(below->share.get(), below->relative, O_RDONLY), unc);
}

std::vector<std::string> LocalShareBackend::List(const std::string& unc) {
  auto below = Locate(Root(), unc);
  if (!below) return {};
  return ListFd(OpenBeneath(below->share.get(), below->relative, O_RDONLY | O_DIRECTORY));
}

void LocalShareBackend::CopyFromLocal(const std::string& local, const std::string& unc) {
  auto below = Locate(Root(), unc);
  if (below && below->name.empty()) RaiseErrno(EISDIR, "FileCopy", unc);
  if (!below && FolderMissing(unc)) RaisePathNotFound("FileCopy", unc);
  if (!below) RaiseErrno(ENOENT, "FileCopy", unc);
  const std::string parent = below->relative.substr(
      0, below->relative.size() - below->name.size() - (below->relative == below->name ? 0 : 1));
  UniqueFd folder = OpenBeneath(below->share.get(), parent, O_PATH | O_DIRECTORY);
  if (!folder.valid()) {
    if (FolderMissing(unc)) RaisePathNotFound("FileCopy", unc);
    RaiseErrno(ENOENT, "FileCopy", unc);
  }
  CopyIntoFolder(local, folder.get(), below->name, local, unc);
}

}  // namespace brimvale
