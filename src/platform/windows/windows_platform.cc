#include "platform/windows/windows_platform.h"

// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// clang-format on
#undef CopyFile  // the Platform member, not the Win32 macro

#include <cwchar>
#include <iostream>
#include <mutex>

#include "platform/error.h"
#include "platform/file_errors.h"
#include "platform/ini_reader.h"
#include "platform/share_path.h"
#include "platform/windows/windows_file.h"
#include "platform/windows_names.h"

namespace brimvale {

namespace {

int32_t FromNetworkBytes(const in_addr& address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address.s_addr);
  uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                   static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return static_cast<int32_t>(value);
}

// WinSock for the process, started once, asking for version 1.1; never shut down.
void StartWinSock() {
  static std::once_flag started;
  std::call_once(started, [] {
    WSADATA data{};
    ::WSAStartup(257, &data);
  });
}

}  // namespace

std::string WindowsPlatform::ShareRoot() {
  if (root_ && !root_->empty()) return *root_;
  return Environment(kShareRootVariable);
}

std::optional<std::string> WindowsPlatform::SharePathOnSystem(const std::string& unc) {
  const std::string root = ShareRoot();
  if (root.empty()) return CheckedWindowsSharePath(unc);
  const std::optional<std::string> mapped = MapWindowsSharePath(root, unc);
  if (!mapped) return std::nullopt;
  // Links and junctions inside a share may not lead out of it: one pointing at another share or
  // at the rest of this computer would hand its files to the program. (The share's own folder may
  // be a link: that is where the share is kept.)
  const SharePath parsed = *ParseSharePath(unc);
  const auto share = MapWindowsSharePath(root, "\\\\" + parsed.server + "\\" + parsed.share);
  if (!share || !LeadsInside(*mapped, *share)) return std::nullopt;
  return mapped;
}

std::string WindowsPlatform::TempPath() {
  // TEMP, as the system has always named it; where it is unset, what Windows gives (TMP first).
  std::wstring path(261, L'\0');
  DWORD length = ::GetEnvironmentVariableW(L"TEMP", path.data(), 261);
  if (length == 0 || length > 260) length = ::GetTempPathW(261, path.data());
  if (length == 0 || length > 260) return std::string();
  path.resize(length);
  if (path.back() != L'\\') path += L'\\';
  bool lossy = false;
  std::string narrow = NarrowText(path, &lossy);
  if (!lossy) return narrow;
  // A folder name the code page cannot hold: its short name is plain ASCII.
  wchar_t short_form[261] = {};
  const DWORD short_length = ::GetShortPathNameW(path.c_str(), short_form, 261);
  if (short_length == 0 || short_length > 260) return narrow;
  return NarrowText(std::wstring(short_form, short_length));
}

std::string WindowsPlatform::LongPathForm(const std::string& path) {
  const std::wstring wide = WidePath(path);
  const DWORD needed = ::GetLongPathNameW(wide.c_str(), nullptr, 0);
  if (needed == 0) return path;
  std::wstring long_form(needed, L'\0');
  const DWORD length = ::GetLongPathNameW(wide.c_str(), long_form.data(), needed);
  if (length == 0 || length >= needed) return path;
  long_form.resize(length);
  bool lossy = false;
  std::string result = NarrowText(long_form, &lossy);
  return lossy ? path : result;
}

std::optional<FileAttributes> WindowsPlatform::Stat(const std::string& path) {
  if (!IsSharePath(path)) return StatWindows(path);
  const auto on_system = SharePathOnSystem(path);
  if (!on_system) return std::nullopt;
  return StatWindows(*on_system);
}

std::vector<std::string> WindowsPlatform::ListDirectory(const std::string& path) {
  if (!IsSharePath(path)) return ListWindows(path);
  const auto on_system = SharePathOnSystem(path);
  if (!on_system) return {};
  return ListWindows(*on_system);
}

std::string WindowsPlatform::ReadIniString(const std::string& file, const std::string& section,
                                           const std::string& key) {
  return ReadIniValue(*this, file, section, key);
}

std::string WindowsPlatform::ComputerName() {
  wchar_t name[80] = {};
  DWORD size = 80;
  if (!::GetComputerNameW(name, &size)) return std::string();
  return NarrowText(std::wstring(name, size));
}

int32_t WindowsPlatform::HostAddress(const std::string& name) {
  StartWinSock();
  if (name.empty()) return -1;
  in_addr address{};
  if (::inet_pton(AF_INET, name.c_str(), &address) == 1) return FromNetworkBytes(address);
  ADDRINFOW hints{};
  hints.ai_family = AF_INET;
  ADDRINFOW* found = nullptr;
  if (::GetAddrInfoW(WidePath(name).c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return -1;
  }
  int32_t result = -1;
  for (ADDRINFOW* item = found; item != nullptr; item = item->ai_next) {
    if (item->ai_family == AF_INET && item->ai_addr != nullptr) {
      result = FromNetworkBytes(reinterpret_cast<const sockaddr_in*>(item->ai_addr)->sin_addr);
      break;
    }
  }
  ::FreeAddrInfoW(found);
  return result;
}

std::string WindowsPlatform::EnvironmentString(int32_t index) {
  if (index < 1) return std::string();
  wchar_t* block = ::GetEnvironmentStringsW();
  if (block == nullptr) return std::string();
  std::string result;
  int32_t i = 0;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    if (*entry == L'=') continue;
    if (++i == index) {
      result = NarrowText(entry);
      break;
    }
  }
  ::FreeEnvironmentStringsW(block);
  return result;
}

std::string WindowsPlatform::Environment(const std::string& name) {
  const std::wstring wide = WidePath(name);
  std::wstring value(256, L'\0');
  while (true) {
    const DWORD length =
        ::GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::string();
    if (length < value.size()) {
      value.resize(length);
      return NarrowText(value);
    }
    value.resize(length);  // too small: length is the size needed, its NUL included
  }
}

std::string WindowsPlatform::ReachableSharePath(const std::string& unc, const char* source) {
  if (auto on_system = SharePathOnSystem(unc)) return *on_system;
  // Below a share root, a folder missing on the way inside a share that is there is a path not
  // found, as on Linux; anything else refused is no file.
  const std::string root = ShareRoot();
  const auto parsed = ParseSharePath(unc);
  if (!root.empty() && parsed) {
    const auto mapped = MapWindowsSharePath(root, unc);
    const auto share = MapWindowsSharePath(root, "\\\\" + parsed->server + "\\" + parsed->share);
    const auto share_folder = share ? StatWindows(*share) : std::nullopt;
    if (mapped && share_folder && share_folder->directory && *mapped != *share) {
      const auto folder = StatWindows(mapped->substr(0, mapped->find_last_of('\\')));
      if (!folder || !folder->directory) RaiseFileError(kErrPathNotFound, source, unc);
    }
  }
  RaiseFileError(kErrFileNotFound, source, unc);
}

std::unique_ptr<RandomAccessFile> WindowsPlatform::Open(const std::string& path, OpenMode mode) {
  if (!IsSharePath(path)) return OpenWindowsFile(path, mode, path);
  const std::string on_system = ReachableSharePath(path, "Open");
  const std::string root = ShareRoot();
  if (root.empty()) return OpenWindowsFile(on_system, mode, path);
  // Below a share root the check above is made again on the handle the open gets.
  const SharePath parsed = *ParseSharePath(path);
  const std::string share =
      *MapWindowsSharePath(root, "\\\\" + parsed.server + "\\" + parsed.share);
  return OpenWindowsFile(on_system, mode, path, &share);
}

std::unique_ptr<TextReader> WindowsPlatform::OpenText(const std::string& path) {
  if (!IsSharePath(path)) return OpenWindowsText(path);
  const auto on_system = SharePathOnSystem(path);
  if (!on_system) return nullptr;
  return OpenWindowsText(*on_system);
}

void WindowsPlatform::CopyFile(const std::string& from, const std::string& to) {
  const std::string system_from = IsSharePath(from) ? ReachableSharePath(from, "FileCopy") : from;
  const std::string system_to = IsSharePath(to) ? ReachableSharePath(to, "FileCopy") : to;
  CopyWindowsFile(system_from, system_to, from, to);
}

std::optional<std::string> WindowsPlatform::VolumeName(const std::string& root) {
  const auto parsed = ParseSharePath(root);
  if (!parsed || !parsed->rest.empty()) return std::nullopt;
  const auto on_system = SharePathOnSystem(root);
  if (!on_system) return std::nullopt;
  if (ShareRoot().empty()) return WindowsVolumeName(*on_system);
  // Below a share root the share is a folder: it answers when the folder is there.
  const auto attributes = StatWindows(*on_system);
  if (!attributes || !attributes->directory) return std::nullopt;
  return parsed->share;
}

void WindowsPlatform::CriticalMessage(const std::string& text, const std::string& title) {
  if (hook_) return hook_(text, title);
  std::cerr << title << ": " << text << std::endl;
}

void ShowMessageBox(void* window, const std::string& text, const std::string& title) {
  ::MessageBoxW(static_cast<HWND>(window), WidePath(text).c_str(), WidePath(title).c_str(),
                MB_OK | MB_ICONERROR);
}

}  // namespace brimvale
