/*
 * Serves share paths from a local directory tree: each call maps the share path below the root
 * with MapSharePath and hands the local path to the POSIX helpers. Root is looked up on every
 * call, the set root first and the environment variable after it. With no root, every share path
 * is treated as missing.
 */
#include "platform/local_share_backend.h"

#include <cerrno>
#include <cstdlib>

#include "platform/posix_file.h"
#include "platform/share_path.h"

namespace brimvale {

std::string LocalShareBackend::Root() const {
  // An empty set root counts as unset, so the variable still applies.
  if (root_ && !root_->empty()) return *root_;
  const char* value = std::getenv(kShareRootVariable);
  return value != nullptr ? std::string(value) : std::string();
}

std::optional<std::string> LocalShareBackend::Map(const std::string& unc) const {
  std::string root = Root();
  if (root.empty()) return std::nullopt;
  return MapSharePath(root, unc);
}

std::optional<FileAttributes> LocalShareBackend::Stat(const std::string& unc) {
  auto local = Map(unc);
  if (!local) return std::nullopt;
  return StatLocal(*local);
}

std::unique_ptr<RandomAccessFile> LocalShareBackend::Open(const std::string& unc, OpenMode mode) {
  auto local = Map(unc);
  // A path that does not map raises as ENOENT, with the share path named.
  if (!local) RaiseErrno(ENOENT, "Open", unc);
  return OpenLocalFile(*local, mode, unc);
}

std::unique_ptr<TextReader> LocalShareBackend::OpenText(const std::string& unc) {
  auto local = Map(unc);
  // nullptr, as Platform::OpenText gives for a file that cannot be opened.
  if (!local) return nullptr;
  return OpenLocalText(*local);
}

std::vector<std::string> LocalShareBackend::List(const std::string& unc) {
  auto local = Map(unc);
  if (!local) return {};
  return ListLocal(*local);
}

std::optional<std::string> LocalShareBackend::VolumeName(const std::string& unc_root) {
  auto parsed = ParseSharePath(unc_root);
  // Only a share root itself, with nothing after the share name, has a volume name, and that name
  // is the share name when the mapped directory exists.
  if (!parsed || !parsed->rest.empty()) return std::nullopt;
  auto attributes = Stat(unc_root);
  if (!attributes || !attributes->directory) return std::nullopt;
  return parsed->share;
}

void LocalShareBackend::CopyFromLocal(const std::string& local, const std::string& unc) {
  auto target = Map(unc);
  // The error names the share path, not the local target it would map to.
  if (!target) RaiseErrno(ENOENT, "FileCopy", unc);
  CopyLocalFile(local, *target, local, unc);
}

}  // namespace brimvale
