/*
 * Implements Platform on POSIX: each path call tests for a share path and sends it to the current
 * share backend, and sends any other path to the local POSIX file helpers. Backend() chooses the
 * backend at every call, so a share root set or cleared later applies at once. local_backend_ is a
 * raw pointer to the LocalShareBackend that backend_ owns; SetShareBackend clears it because the
 * replacement frees that object. The default platform is built once, is never freed, and gets the
 * SMB backend for unmapped shares when the build has it.
 */
#include "platform/linux_platform.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "platform/error.h"
#include "platform/ini_reader.h"
#include "platform/posix_file.h"
#include "platform/share_path.h"
#if BRIMVALE_HAVE_SMB
#include "platform/smb_share_backend.h"
#endif

namespace brimvale {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// s_addr holds the octets in network order in memory; taking them lowest first gives 0x0A01A8C0
// for 192.168.1.10. A last octet of 128 or more makes the result negative.
int32_t FromNetworkBytes(const in_addr& address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
  uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                   static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

}  // namespace

LinuxPlatform::LinuxPlatform() {
  auto local = std::make_unique<LocalShareBackend>();
  local_backend_ = local.get();
  backend_ = std::move(local);
}

void LinuxPlatform::SetShareRoot(std::optional<std::string> root) {
  if (local_backend_ != nullptr) local_backend_->SetRoot(std::move(root));
}

void LinuxPlatform::SetShareBackend(std::unique_ptr<ShareBackend> backend) {
  local_backend_ = nullptr;
  backend_ = std::move(backend);
}

void LinuxPlatform::SetUnmappedShareBackend(std::unique_ptr<ShareBackend> backend) {
  unmapped_backend_ = std::move(backend);
}

ShareBackend& LinuxPlatform::Backend() {
  // The unmapped backend takes share paths only while the local mapping is still the backend and
  // Root() finds neither a set root nor the variable.
  if (unmapped_backend_ && local_backend_ != nullptr && local_backend_->Root().empty()) {
    return *unmapped_backend_;
  }
  return *backend_;
}

void LinuxPlatform::SetCriticalMessageHook(CriticalMessageHook hook) { hook_ = std::move(hook); }

std::string LinuxPlatform::TempPath() {
  std::string path = Variable("TEMP");
  if (path.empty()) path = Variable("TMPDIR");
  if (path.empty()) path = "/tmp";
  // path cannot be empty here, since "/tmp" is the last fallback.
  if (path.back() != '/') path += '/';
  return path;
}

std::string LinuxPlatform::LongPathForm(const std::string& path) { return path; }

std::optional<FileAttributes> LinuxPlatform::Stat(const std::string& path) {
  if (IsSharePath(path)) return Backend().Stat(path);
  return StatLocal(path);
}

std::vector<std::string> LinuxPlatform::ListDirectory(const std::string& path) {
  if (IsSharePath(path)) return Backend().List(path);
  return ListLocal(path);
}

std::string LinuxPlatform::ReadIniString(const std::string& file, const std::string& section,
                                         const std::string& key) {
  return ReadIniValue(*this, file, section, key);
}

std::string LinuxPlatform::ComputerName() {
  char name[256] = {};
  // The buffer is zeroed and its last byte is never written, so the name is terminated even when
  // gethostname truncates it.
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return std::string(name);
}

int32_t LinuxPlatform::HostAddress(const std::string& name) {
  if (name.empty()) return -1;
  in_addr address{};
  // A dotted-decimal text is converted as it stands, with no lookup.
  if (::inet_pton(AF_INET, name.c_str(), &address) == 1) return FromNetworkBytes(address);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  // Only IPv4 results are asked for; the first one with an address wins, and the list is freed on
  // every path past this point.
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return -1;
  int32_t result = -1;
  for (addrinfo* item = found; item != nullptr; item = item->ai_next) {
    if (item->ai_family == AF_INET && item->ai_addr != nullptr) {
      result = FromNetworkBytes(reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr);
      break;
    }
  }
  ::freeaddrinfo(found);
  return result;
}

std::string LinuxPlatform::EnvironmentString(int32_t index) {
  if (index < 1 || environ == nullptr) return std::string();
  // i is 1-based while environ[i - 1] is its entry, so index 3 returns environ[2]; an index past
  // the last entry ends the loop and gives "".
  for (int32_t i = 1; environ[i - 1] != nullptr; ++i) {
    if (i == index) return std::string(environ[i - 1]);
  }
  return std::string();
}

std::string LinuxPlatform::Environment(const std::string& name) { return Variable(name.c_str()); }

std::unique_ptr<RandomAccessFile> LinuxPlatform::Open(const std::string& path, OpenMode mode) {
  if (IsSharePath(path)) return Backend().Open(path, mode);
  return OpenLocalFile(path, mode, path);
}

std::unique_ptr<TextReader> LinuxPlatform::OpenText(const std::string& path) {
  if (IsSharePath(path)) return Backend().OpenText(path);
  return OpenLocalText(path, path);
}

void LinuxPlatform::CopyFile(const std::string& from, const std::string& to) {
  bool from_share = IsSharePath(from);
  bool to_share = IsSharePath(to);
  // Local to local copies directly and local to share goes to the backend; a copy whose source is
  // a share goes through CopyThroughFiles on this platform, whatever the target.
  if (!from_share && !to_share) return CopyLocalFile(from, to, from, to);
  if (!from_share) return Backend().CopyFromLocal(from, to);
  CopyThroughFiles(*this, from, to);
}

std::optional<std::string> LinuxPlatform::VolumeName(const std::string& root) {
  // A local path has no volume name here.
  if (!IsSharePath(root)) return std::nullopt;
  return Backend().VolumeName(root);
}

void LinuxPlatform::CriticalMessage(const std::string& text, const std::string& title) {
  // A set hook replaces the stderr line entirely.
  if (hook_) return hook_(text, title);
  std::cerr << title << ": " << text << std::endl;
}

Platform& DefaultPlatform() { return DefaultLinuxPlatform(); }

LinuxPlatform& DefaultLinuxPlatform() {
  // Never destroyed: files may still be closed through it during static destruction.
  static LinuxPlatform* platform = [] {
    auto* made = new LinuxPlatform();
#if BRIMVALE_HAVE_SMB
    made->SetUnmappedShareBackend(std::make_unique<SmbShareBackend>());
#endif
    return made;
  }();
  return *platform;
}

void SetShareRoot(std::optional<std::string> root) {
  DefaultLinuxPlatform().SetShareRoot(std::move(root));
}

void SetCriticalMessageHook(CriticalMessageHook hook) {
  DefaultLinuxPlatform().SetCriticalMessageHook(std::move(hook));
}

}  // namespace brimvale
