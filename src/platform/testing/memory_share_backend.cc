#include "platform/testing/memory_share_backend.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include "platform/error.h"
#include "platform/file_line_reader.h"
#include "platform/share_path.h"

namespace brimvale {

namespace {

// A file may not grow past this: a damaged offset far beyond the data would otherwise claim
// gigabytes of memory. A write beyond it fails as on a full disk.
constexpr uint64_t kMaxFileSize = uint64_t{256} << 20;

[[noreturn]] void RaiseFile(int32_t number, const std::string& source, const std::string& shown) {
  Raise(number, source, StandardDescription(number) + ": " + shown);
}

class MemoryFile : public RandomAccessFile {
 public:
  MemoryFile(std::shared_ptr<std::string> bytes, bool writable, std::string shown)
      : bytes_(std::move(bytes)), writable_(writable), shown_(std::move(shown)) {}

  size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
    if (offset >= bytes_->size()) return 0;
    const size_t count = std::min<uint64_t>(n, bytes_->size() - offset);
    std::memcpy(buf, bytes_->data() + offset, count);
    return count;
  }

  void WriteAt(uint64_t offset, const char* data, size_t n) override {
    if (!writable_) RaiseFile(kErrPermissionDenied, "Write", shown_);
    if (offset > kMaxFileSize || n > kMaxFileSize - offset) {
      RaiseFile(kErrDiskFull, "Write", shown_);
    }
    if (offset + n > bytes_->size()) bytes_->resize(offset + n, '\0');
    std::memcpy(bytes_->data() + offset, data, n);
  }

  uint64_t Size() override { return bytes_->size(); }

  // The node's bytes: shared by every open of the node, and never another node's while one holds
  // them.
  std::optional<FileIdentity> Identity() override {
    return FileIdentity{0, reinterpret_cast<uintptr_t>(bytes_.get())};
  }

 private:
  std::shared_ptr<std::string> bytes_;
  bool writable_;
  std::string shown_;
};

}  // namespace

MemoryShareBackend::MemoryShareBackend() : tree_(std::make_shared<Tree>()) {}

std::optional<std::string_view> MemoryShareBackend::LookupKey(const std::string& unc,
                                                              std::string& joined) {
  if (auto view = JoinedSharePathView(unc)) return view;
  auto key = JoinSharePath(unc, '\\');
  if (!key) return std::nullopt;
  joined = std::move(*key);
  return joined;
}

std::string MemoryShareBackend::Key(const std::string& unc, const char* fixture_call) {
  auto key = JoinSharePath(unc, '\\');
  if (!key) {
    throw std::invalid_argument(std::string("MemoryShareBackend::") + fixture_call +
                                ": not a share path: " + unc);
  }
  return *key;
}

std::string_view MemoryShareBackend::ParentKey(std::string_view key) {
  const std::string_view::size_type slash = key.rfind('\\');
  return slash == std::string_view::npos ? std::string_view() : key.substr(0, slash);
}

void MemoryShareBackend::MakeDirectories(std::string_view key) {
  auto& nodes = tree_->nodes;
  for (std::string_view::size_type at = key.find('\\');; at = key.find('\\', at + 1)) {
    // Looked up as a view first: the folders of a path are there far more often than not.
    const std::string_view folder = key.substr(0, at);
    auto found = nodes.find(folder);
    if (found == nodes.end()) found = nodes.emplace(std::string(folder), Node{}).first;
    found->second.directory = true;
    found->second.bytes.reset();
    if (at == std::string::npos) break;
  }
}

MemoryShareBackend::Node* MemoryShareBackend::Find(std::string_view key) {
  auto found = tree_->nodes.find(key);
  return found == tree_->nodes.end() ? nullptr : &found->second;
}

void MemoryShareBackend::WriteFile(const std::string& unc, const std::string& bytes) {
  const std::string key = Key(unc, "WriteFile");
  // A file that is there is rewritten in place, as writing it on disk would: files open on it
  // see the new bytes. Its folders are there already.
  if (auto found = tree_->nodes.find(key);
      found != tree_->nodes.end() && !found->second.directory && found->second.bytes) {
    *found->second.bytes = bytes;
    return;
  }
  MakeDirectories(ParentKey(key));
  Node& node = tree_->nodes[key];
  node.directory = false;
  node.bytes = std::make_shared<std::string>(bytes);
}

std::optional<std::string> MemoryShareBackend::ReadFile(const std::string& unc) const {
  auto found = tree_->nodes.find(Key(unc, "ReadFile"));
  if (found == tree_->nodes.end() || found->second.directory) return std::nullopt;
  return *found->second.bytes;
}

void MemoryShareBackend::MakeDirectory(const std::string& unc) {
  MakeDirectories(Key(unc, "MakeDirectory"));
}

bool MemoryShareBackend::Remove(const std::string& unc) {
  const std::string key = Key(unc, "Remove");
  auto& nodes = tree_->nodes;
  auto found = nodes.find(key);
  if (found == nodes.end()) return false;
  const std::string below = key + '\\';
  auto end = nodes.lower_bound(below);
  while (end != nodes.end() && end->first.compare(0, below.size(), below) == 0) ++end;
  nodes.erase(found, end);
  return true;
}

void MemoryShareBackend::SetReadOnly(const std::string& unc, bool read_only) {
  Node* node = Find(Key(unc, "SetReadOnly"));
  if (node == nullptr) throw std::invalid_argument("MemoryShareBackend::SetReadOnly: no " + unc);
  node->read_only = read_only;
}

MemoryShareBackend::Snapshot MemoryShareBackend::Save() const {
  Snapshot snapshot;
  for (const auto& [key, node] : tree_->nodes) {
    Node& saved = snapshot.nodes[key];
    saved.directory = node.directory;
    saved.read_only = node.read_only;
    if (node.bytes) saved.bytes = std::make_shared<std::string>(*node.bytes);
  }
  return snapshot;
}

void MemoryShareBackend::Restore(const Snapshot& snapshot) {
  // Both maps in name order, side by side.
  auto& nodes = tree_->nodes;
  auto at = nodes.begin();
  for (const auto& [key, saved] : snapshot.nodes) {
    while (at != nodes.end() && at->first < key) at = nodes.erase(at);
    if (at == nodes.end() || at->first != key) at = nodes.emplace_hint(at, key, Node{});
    Node& node = at->second;
    node.directory = saved.directory;
    node.read_only = saved.read_only;
    if (!saved.bytes) {
      node.bytes.reset();
    } else if (!node.bytes) {
      node.bytes = std::make_shared<std::string>(*saved.bytes);
    } else if (*node.bytes != *saved.bytes) {
      *node.bytes = *saved.bytes;
    }
    ++at;
  }
  nodes.erase(at, nodes.end());
}

std::vector<std::string> MemoryShareBackend::Paths() const {
  std::vector<std::string> paths;
  for (const auto& [key, node] : tree_->nodes) {
    if (key.find('\\') != std::string::npos) paths.push_back("\\\\" + key);
  }
  return paths;
}

std::optional<FileAttributes> MemoryShareBackend::Stat(const std::string& unc) {
  std::string joined;
  auto key = LookupKey(unc, joined);
  if (!key) return std::nullopt;
  const Node* node = Find(*key);
  if (node == nullptr) return std::nullopt;
  FileAttributes attributes;
  attributes.directory = node->directory;
  const std::string_view::size_type slash = key->rfind('\\');
  attributes.hidden = (*key)[slash + 1] == '.';
  attributes.read_only = node->read_only;
  return attributes;
}

std::unique_ptr<RandomAccessFile> MemoryShareBackend::Open(const std::string& unc, OpenMode mode) {
  std::string joined;
  auto key = LookupKey(unc, joined);
  if (!key) RaiseFile(kErrFileNotFound, "Open", unc);
  Node* node = Find(*key);
  if (node == nullptr) {
    // Created only where its folder exists, as an open on a file system creates it.
    RaiseIfNoFolder(*key, "Open", unc);
    if (mode == OpenMode::kExisting || mode == OpenMode::kReadOnly) {
      RaiseFile(kErrFileNotFound, "Open", unc);
    }
    node = &tree_->nodes.try_emplace(std::string(*key)).first->second;
    node->bytes = std::make_shared<std::string>();
  }
  if (node->directory) RaiseFile(kErrPathFileAccess, "Open", unc);
  const bool writable = mode != OpenMode::kReadOnly;
  if (node->read_only && writable) RaiseFile(kErrPermissionDenied, "Open", unc);
  if (mode == OpenMode::kOutput) node->bytes->clear();
  return std::make_unique<MemoryFile>(node->bytes, writable, unc);
}

std::unique_ptr<TextReader> MemoryShareBackend::OpenText(const std::string& unc) {
  std::string joined;
  auto key = LookupKey(unc, joined);
  if (!key) return nullptr;
  const Node* node = Find(*key);
  if (node == nullptr || node->directory) return nullptr;
  return MakeFileLineReader(std::make_unique<MemoryFile>(node->bytes, false, unc));
}

std::vector<std::string> MemoryShareBackend::List(const std::string& unc) {
  std::string joined;
  auto key = LookupKey(unc, joined);
  if (!key) return {};
  const Node* node = Find(*key);
  if (node == nullptr || !node->directory) return {};
  const std::string below = std::string(*key) + '\\';
  std::vector<std::string> names;
  for (auto it = tree_->nodes.lower_bound(below);
       it != tree_->nodes.end() && it->first.compare(0, below.size(), below) == 0; ++it) {
    std::string name = it->first.substr(below.size());
    if (name.find('\\') == std::string::npos) names.push_back(std::move(name));
  }
  return names;
}

void MemoryShareBackend::RaiseIfNoFolder(std::string_view key, const char* source,
                                         const std::string& unc) {
  const std::string_view parent = ParentKey(key);
  const Node* folder = Find(parent);
  if (folder != nullptr && folder->directory) return;
  // A missing share is a missing file, as for the other backends; a missing folder inside a
  // share is a missing path.
  const bool share_exists = parent.find('\\') != std::string_view::npos && Find(ShareKey(key));
  RaiseFile(share_exists ? kErrPathNotFound : kErrFileNotFound, source, unc);
}

std::string_view MemoryShareBackend::ShareKey(std::string_view key) {
  const std::string_view::size_type first = key.find('\\');
  const std::string_view::size_type second = key.find('\\', first + 1);
  return key.substr(0, second);
}

void MemoryShareBackend::CopyFromLocal(const std::string& local, const std::string& unc) {
  std::ifstream in(local, std::ios::binary);
  if (!in) {
    const bool folder = std::filesystem::is_directory(std::filesystem::path(local).parent_path());
    RaiseFile(folder ? kErrFileNotFound : kErrPathNotFound, "FileCopy", local);
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) RaiseFile(kErrDeviceIo, "FileCopy", local);

  std::string joined;
  auto key = LookupKey(unc, joined);
  if (!key) RaiseFile(kErrFileNotFound, "FileCopy", unc);
  RaiseIfNoFolder(*key, "FileCopy", unc);
  Node& node = tree_->nodes.try_emplace(std::string(*key)).first->second;
  if (node.directory) RaiseFile(kErrPathFileAccess, "FileCopy", unc);
  if (node.read_only) RaiseFile(kErrPermissionDenied, "FileCopy", unc);
  // A new body, as a copy renamed over the target leaves files already open on the old one.
  node.bytes = std::make_shared<std::string>(std::move(bytes));
}

}  // namespace brimvale
