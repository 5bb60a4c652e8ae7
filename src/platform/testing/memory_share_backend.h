#ifndef BRIMVALE_PLATFORM_TESTING_MEMORY_SHARE_BACKEND_H_
#define BRIMVALE_PLATFORM_TESTING_MEMORY_SHARE_BACKEND_H_

// Share trees kept in memory: "\\server\share\rest" names a node of a tree held by this object,
// with no disk underneath. It keeps every contract of ShareBackend as the local mapping does
// (paths the parser refuses are missing, short reads at the end of a file, files created by an
// open where the directory exists, text reading, directory listing, the volume query of a share
// root, copies), so tests and fuzz targets that do not exist to test the disk run on it, and the
// fault-injecting platform wraps it like any other backend.
//
// Copies of a MemoryShareBackend are handles on the same tree: a test keeps one to build and
// inspect the host while the platform owns another. Names compare exactly, as on the host's
// file systems. An open file keeps its bytes when the file is removed, as on POSIX.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/share_backend.h"

namespace brimvale {

class MemoryShareBackend : public ShareBackend {
 public:
  MemoryShareBackend();

  // Building and inspecting the tree. Each takes a share path; one that the share-path parser
  // refuses throws std::invalid_argument (a fixture error, not a host condition).
  // Writes a whole file, creating its directories; a file of that name is rewritten in place.
  void WriteFile(const std::string& unc, const std::string& bytes);
  // The bytes of a file; nothing for a directory or a missing name.
  std::optional<std::string> ReadFile(const std::string& unc) const;
  // Creates a directory and its parents (a server's share root is "\\server\share").
  void MakeDirectory(const std::string& unc);
  // Removes a file, or a directory with everything below it. False when nothing was there.
  bool Remove(const std::string& unc);
  // A read-only file opens for reading only: opening it to write raises 70.
  void SetReadOnly(const std::string& unc, bool read_only);
  // Every file and directory, as share paths, in name order.
  std::vector<std::string> Paths() const;

  // The whole tree at one moment, every file's bytes copied.
  class Snapshot;
  Snapshot Save() const;
  // Puts the tree back as it was saved. Only what differs is changed: a file that still holds its
  // saved bytes is left alone, a changed one is rewritten in place (files open on it see the
  // saved bytes), and a name added since is removed. Putting back a tree that changed little costs
  // no copy of what it kept.
  void Restore(const Snapshot& snapshot);

  std::optional<FileAttributes> Stat(const std::string& unc) override;
  std::unique_ptr<RandomAccessFile> Open(const std::string& unc, OpenMode mode) override;
  std::unique_ptr<TextReader> OpenText(const std::string& unc) override;
  std::vector<std::string> List(const std::string& unc) override;
  void CopyFromLocal(const std::string& local, const std::string& unc) override;

 private:
  struct Node {
    bool directory = false;
    bool read_only = false;
    std::shared_ptr<std::string> bytes;  // files only; shared with the files opened on it
  };
  // Keyed by the path below the server: "server\share\a\b".
  using Nodes = std::map<std::string, Node, std::less<>>;
  struct Tree {
    Nodes nodes;
  };

  // The tree key of a share path: a view into unc itself when it is already in the joined form (as
  // the system writes share paths), else into joined, which it fills. Nothing when the parser
  // refuses the path.
  static std::optional<std::string_view> LookupKey(const std::string& unc, std::string& joined);
  static std::string Key(const std::string& unc, const char* fixture_call);
  // The key of the directory holding a key ("" for a server's share root).
  static std::string_view ParentKey(std::string_view key);
  // The key of the share a key lies in ("server\share").
  static std::string_view ShareKey(std::string_view key);
  // Raises as an open or copy of a missing name in a missing folder does: 76, or 53 when the
  // share itself is missing. Returns when the folder exists.
  void RaiseIfNoFolder(std::string_view key, const char* source, const std::string& unc);
  void MakeDirectories(std::string_view key);
  Node* Find(std::string_view key);

  std::shared_ptr<Tree> tree_;
};

class MemoryShareBackend::Snapshot {
 private:
  friend class MemoryShareBackend;
  Nodes nodes;  // bytes owned by the snapshot alone
};

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_TESTING_MEMORY_SHARE_BACKEND_H_
