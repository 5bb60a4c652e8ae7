#ifndef BRIMVALE_PLATFORM_POSIX_LOCAL_SHARE_BACKEND_H_
#define BRIMVALE_PLATFORM_POSIX_LOCAL_SHARE_BACKEND_H_

// Share paths mapped onto a local directory tree: "\\server\share\rest" is
// ROOT/server/share/rest, each backslash turned into '/'. The root is the one set with
// SetRoot(); without one, the environment variable BRIMVALE_SHARE_ROOT, read at each call so that
// a test or a wrapper script can change it. With neither, no share path is reachable.

#include <optional>
#include <string>

#include "platform/share_backend.h"

namespace brimvale {

class LocalShareBackend : public ShareBackend {
 public:
  // An explicit root wins over the environment variable; nothing (or "") goes back to the
  // variable.
  void SetRoot(std::optional<std::string> root) { root_ = std::move(root); }

  // The root in force: the explicit one, else the variable's value; "" when there is none.
  std::string Root() const;

  // The local path of a share path; nothing when there is no root or the path is refused, and
  // when symbolic links would lead it out of its share's directory (root/server/share, which may
  // itself be a link). A name that does not exist yet is judged by its directory; a dangling link
  // is refused. The check is made at each call, so a host that swaps a directory for a link
  // between this check and the open is not covered.
  std::optional<std::string> Map(const std::string& unc) const;

  // Whether a path that Map refuses names a file in a folder of a reachable share that does not
  // exist (an open or copy then raises 76 "Path not found" instead of 53).
  bool FolderMissing(const std::string& unc) const;

  std::optional<FileAttributes> Stat(const std::string& unc) override;
  std::unique_ptr<RandomAccessFile> Open(const std::string& unc, OpenMode mode) override;
  std::unique_ptr<TextReader> OpenText(const std::string& unc) override;
  std::vector<std::string> List(const std::string& unc) override;
  void CopyFromLocal(const std::string& local, const std::string& unc) override;

 private:
  std::optional<std::string> root_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_POSIX_LOCAL_SHARE_BACKEND_H_
