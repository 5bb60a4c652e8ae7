#include "platform/posix/local_share_backend.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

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

std::optional<FileAttributes> LocalShareBackend::Stat(const std::string& unc) {
  auto local = Map(unc);
  if (!local) return std::nullopt;
  return StatLocal(*local);
}

std::unique_ptr<RandomAccessFile> LocalShareBackend::Open(const std::string& unc, OpenMode mode) {
  auto local = Map(unc);
  if (!local && FolderMissing(unc)) RaisePathNotFound("Open", unc);
  if (!local) RaiseErrno(ENOENT, "Open", unc);
  return OpenLocalFile(*local, mode, unc);
}

std::unique_ptr<TextReader> LocalShareBackend::OpenText(const std::string& unc) {
  auto local = Map(unc);
  if (!local) return nullptr;
  return OpenLocalText(*local, unc);
}

std::vector<std::string> LocalShareBackend::List(const std::string& unc) {
  auto local = Map(unc);
  if (!local) return {};
  return ListLocal(*local);
}

void LocalShareBackend::CopyFromLocal(const std::string& local, const std::string& unc) {
  auto target = Map(unc);
  if (!target && FolderMissing(unc)) RaisePathNotFound("FileCopy", unc);
  if (!target) RaiseErrno(ENOENT, "FileCopy", unc);
  CopyLocalFile(local, *target, local, unc);
}

}  // namespace brimvale
