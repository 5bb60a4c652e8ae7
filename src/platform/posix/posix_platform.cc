/*
 * Implements the Platform interface for the local POSIX system. File calls go to the posix_file
 * helpers, with the path itself as the name shown in errors. Environment, host name and address
 * lookups use the C library and resolver directly. TempPath builds a private per-user folder when
 * TEMP is unset. UntrustedReason judges a file by the owner and write bits of the file and of the
 * folder that holds it. CriticalMessage goes to an installed hook, or else to stderr.
 */
#include "platform/posix/posix_platform.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "platform/ini_reader.h"
#include "platform/posix/posix_file.h"

namespace brimvale {

namespace {

// An unset variable and one set to the empty string both give an empty string.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

int32_t FromNetworkBytes(const in_addr& address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
  uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                   static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

}  // namespace

std::string PosixPlatform::TempPath() {
  // A non-empty TEMP is used as given; only a trailing slash is added.
  std::string path = Variable("TEMP");
  if (path.empty()) {
    // Never a folder other users share (/tmp): the user's own configuration folder, made private.
    std::string config = Variable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored in favour of HOME, and then the home folder from the
    // password entry.
    if (config.empty() || config[0] != '/') {
      std::string home = Variable("HOME");
      if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid())) home = user->pw_dir;
      }
      // With no home found the result is empty, the only case that does not end in '/'.
      if (home.empty()) return std::string();
      config = home + "/.config";
    }
    ::mkdir(config.c_str(), 0700);  // already there, or not to be made: the open says so later
    path = config + "/brimvale";
    ::mkdir(path.c_str(), 0700);
  }
  // path cannot be empty here: either TEMP was non-empty or "/brimvale" was appended.
  if (path.back() != '/') path += '/';
  return path;
}

std::string PosixPlatform::LongPathForm(const std::string& path) { return path; }

std::optional<FileAttributes> PosixPlatform::Stat(const std::string& path) {
  return StatLocal(path);
}

std::vector<std::string> PosixPlatform::ListDirectory(const std::string& path) {
  return ListLocal(path);
}

std::string PosixPlatform::ReadIniString(const std::string& file, const std::string& section,
                                         const std::string& key) {
  return ReadIniValue(*this, file, section, key);
}

std::string PosixPlatform::ComputerName() {
  char name[256] = {};
  // One byte is held back, so a name cut short at the buffer's end still ends in the zero the
  // array was filled with.
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  return std::string(name);
}

// A dotted IPv4 literal is converted without a lookup; otherwise the first IPv4 result of name
// resolution is used. An empty name, a failed lookup or no IPv4 result gives -1.
int32_t PosixPlatform::HostAddress(const std::string& name) {
  if (name.empty()) return -1;
  in_addr address{};
  if (::inet_pton(AF_INET, name.c_str(), &address) == 1) return FromNetworkBytes(address);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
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

std::string PosixPlatform::EnvironmentString(int32_t index) {
  // index is 1-based: index 1 returns environ[0] as "NAME=value". With three entries, index 3
  // returns environ[2] and index 4 ends the loop with an empty string.
  if (index < 1 || environ == nullptr) return std::string();
  for (int32_t i = 1; environ[i - 1] != nullptr; ++i) {
    if (i == index) return std::string(environ[i - 1]);
  }
  return std::string();
}

std::string PosixPlatform::Environment(const std::string& name) { return Variable(name.c_str()); }

std::unique_ptr<RandomAccessFile> PosixPlatform::Open(const std::string& path, OpenMode mode) {
  return OpenLocalFile(path, mode, path);
}

std::unique_ptr<TextReader> PosixPlatform::OpenText(const std::string& path) {
  return OpenLocalText(path, path);
}

void PosixPlatform::CopyFile(const std::string& from, const std::string& to) {
  CopyLocalFile(from, to, from, to);
}

std::optional<std::string> PosixPlatform::VolumeName(const std::string&) { return std::nullopt; }

std::string PosixPlatform::UntrustedReason(const std::string& path) {
  struct stat file {};
  // A path that cannot be stat'ed gives an empty reason, the same as a file that passes every
  // check.
  if (::stat(path.c_str(), &file) != 0) return std::string();
  const uid_t me = ::geteuid();
  // A file owned by root passes the owner check just as the user's own file does.
  if (file.st_uid != me && file.st_uid != 0) return "it belongs to another user";
  if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "other users may change it";
  const std::string::size_type slash = path.rfind('/');
  // The folder is the text before the last '/': "a/b/x" gives "a/b", "/x" gives "/", and a bare
  // "x" gives ".".
  const std::string folder_path =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat folder {};
  if (::stat(folder_path.c_str(), &folder) != 0) return std::string();
  if (folder.st_uid != me && folder.st_uid != 0) return "its folder belongs to another user";
  if ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // A shared folder such as /tmp: others may not replace the file, but they may have put it
    // there.
    if ((folder.st_mode & S_ISVTX) == 0) return "other users may change its folder";
    if (file.st_uid != me) return "it is in a folder other users share and is not this user's own";
  }
  return std::string();
}

void PosixPlatform::CriticalMessage(const std::string& text, const std::string& title) {
  // With a hook set, every message goes to it and nothing reaches stderr.
  if (hook_) return hook_(text, title);
  std::cerr << title << ": " << text << std::endl;
}

}  // namespace brimvale
