/*
 * Carries out file access through the wide-character Win32 calls. Each path arrives in
 * Windows-1252 and is widened to UTF-16 for the call, and every Win32 failure goes through
 * Win32ErrorToNumber into the platform's error numbers. Opened handles are wrapped in WindowsFile,
 * which reads and writes at explicit offsets. OpenWindowsFile and LeadsInside both use FinalPath
 * and FinalPathOf, which follow links and lower-case the result so that being inside a folder can
 * be tested as a string prefix. Opening, stat, listing and copying all check a path for wildcard
 * characters before their first Win32 call.
 */
#include "platform/windows/windows_file.h"

// clang-format off
#include <windows.h>
// clang-format on
#undef CopyFile  // the Platform member, not the Win32 macro

#include <algorithm>
#include <cwctype>
#include <limits>

#include "platform/cp1252.h"
#include "platform/error.h"
#include "platform/file_line_reader.h"

namespace brimvale {

// Copying char16_t into wchar_t one unit at a time keeps every unit, because wchar_t holds 16 bits
// on Windows.
std::wstring WidePath(const std::string& text) {
  const std::u16string wide = Cp1252ToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string NarrowText(const std::wstring& text, bool* lossy) {
  return Utf16ToCp1252(std::u16string(text.begin(), text.end()), lossy);
}

// Any code not listed, such as the ERROR_NEGATIVE_SEEK that ReadAt raises, falls to the default
// and becomes kErrPathFileAccess (75).
int32_t Win32ErrorToNumber(unsigned long error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
      return kErrPathNotFound;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return kErrFileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_NETWORK_ACCESS_DENIED:
      return kErrPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      return kErrDiskFull;
    case ERROR_CRC:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_NETNAME_DELETED:
    case ERROR_SEM_TIMEOUT:
    case ERROR_IO_DEVICE:
      return kErrDeviceIo;
    default:
      return kErrPathFileAccess;
  }
}

void RaiseWin32(unsigned long error, const std::string& source, const std::string& shown) {
  RaiseFileError(Win32ErrorToNumber(error), source, shown);
}

namespace {

// Owns one handle; closes it on destruction.
class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  ~UniqueHandle() {
    if (valid()) ::CloseHandle(handle_);
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  HANDLE get() const { return handle_; }
  // Both INVALID_HANDLE_VALUE and nullptr count as no handle, so the destructor closes neither of
  // them.
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// One ReadFile or WriteFile moves at most this much.
constexpr size_t kMaxTransfer = size_t{1} << 30;

// Splits a 64-bit offset into the two DWORD halves that OVERLAPPED carries, so each call names its
// own position. For example, 0x100000010 gives Offset 0x10 and OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED overlapped{};
  overlapped.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return overlapped;
}

class WindowsFile : public RandomAccessFile {
 public:
  WindowsFile(HANDLE handle, bool writable, std::string shown)
      : handle_(handle), writable_(writable), shown_(std::move(shown)) {}

  // Loops because a single ReadFile moves at most kMaxTransfer bytes and may move fewer; a 3 GiB
  // request takes three calls. End of file, reported either as ERROR_HANDLE_EOF or as a successful
  // read of zero bytes, ends the loop, so the count returned is short only at the end of the file.
  size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
    size_t done = 0;
    while (done < n) {
      // Positions past INT64_MAX are refused before the call, and ERROR_NEGATIVE_SEEK reaches the
      // caller as 75.
      if (offset + done > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        RaiseWin32(ERROR_NEGATIVE_SEEK, "Read", shown_);
      }
      OVERLAPPED overlapped = At(offset + done);
      const auto want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
      DWORD got = 0;
      if (!::ReadFile(handle_.get(), buf + done, want, &got, &overlapped)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_HANDLE_EOF) break;
        RaiseWin32(error, "Read", shown_);
      }
      if (got == 0) break;  // end of file
      done += got;
    }
    return done;
  }

  // A handle opened with kReadOnly raises 70 here, before any byte is written.
  void WriteAt(uint64_t offset, const char* data, size_t n) override {
    if (!writable_) RaiseWin32(ERROR_ACCESS_DENIED, "Write", shown_);
    size_t done = 0;
    while (done < n) {
      if (offset + done > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        // ERROR_FILE_TOO_LARGE maps to kErrDiskFull (61).
        RaiseWin32(ERROR_FILE_TOO_LARGE, "Write", shown_);
      }
      OVERLAPPED overlapped = At(offset + done);
      const auto want = static_cast<DWORD>(std::min(n - done, kMaxTransfer));
      DWORD put = 0;
      if (!::WriteFile(handle_.get(), data + done, want, &put, &overlapped)) {
        RaiseWin32(::GetLastError(), "Write", shown_);
      }
      // A successful write that moved nothing would otherwise repeat forever, so it raises as a
      // device failure (57).
      if (put == 0) RaiseWin32(ERROR_IO_DEVICE, "Write", shown_);
      done += put;
    }
  }

  uint64_t Size() override {
    LARGE_INTEGER size{};
    // A failed size query raises with source "FileLength".
    if (!::GetFileSizeEx(handle_.get(), &size)) RaiseWin32(::GetLastError(), "FileLength", shown_);
    return static_cast<uint64_t>(size.QuadPart);
  }

  // Combines the volume serial number with the 64-bit file index from both halves. There is no
  // identity when the query fails or when the index is 0.
  std::optional<FileIdentity> Identity() override {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle_.get(), &information)) return std::nullopt;
    const uint64_t index =
        (uint64_t{information.nFileIndexHigh} << 32) | uint64_t{information.nFileIndexLow};
    // A server that numbers no files answers 0.
    if (index == 0) return std::nullopt;
    return FileIdentity{information.dwVolumeSerialNumber, index};
  }

 private:
  UniqueHandle handle_;
  bool writable_;
  std::string shown_;
};

// Other processes may read and write the file while it is open, but without FILE_SHARE_DELETE they
// cannot delete or rename it.
constexpr DWORD kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Every open says that the other end may only identify the program, never act as its user: a
// path that turns out to be a named pipe then cannot impersonate it.
constexpr DWORD kIdentifyOnly = SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;

HANDLE OpenHandle(const std::wstring& path, DWORD access, DWORD disposition) {
  return ::CreateFileW(path.c_str(), access, kShareReadWrite, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | kIdentifyOnly, nullptr);
}

// A path that does not exist also answers false.
bool IsFolder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Only '*' and '?' count as wildcards.
bool HasWildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

// The path without trailing separators, as a directory search wants it.
std::wstring Trimmed(std::wstring path) {
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return path;
}

// Only the directory, hidden, system and read-only bits are carried over; every other attribute is
// dropped.
FileAttributes FromWin32(DWORD attributes) {
  FileAttributes result;
  result.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  result.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
  result.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
  result.read_only = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
  return result;
}

// Where an open handle really leads, links and junctions followed, in one spelling for
// comparisons.
std::optional<std::wstring> FinalPathOf(HANDLE handle) {
  // Tries a buffer of MAX_PATH first. When that is too small, the call returns the size it needs
  // including the NUL, so the buffer is resized and the call retried once. Zero, or a second
  // answer that still does not fit, gives nothing.
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(handle, final_path.data(),
                                             static_cast<DWORD>(final_path.size()), 0);
  if (length >= final_path.size()) {
    final_path.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(handle, final_path.data(),
                                         static_cast<DWORD>(final_path.size()), 0);
  }
  if (length == 0 || length >= final_path.size()) return std::nullopt;
  final_path.resize(length);
  // Lower-casing and removing trailing separators make "C:\Share\" and "c:\share" compare equal.
  for (wchar_t& c : final_path) c = static_cast<wchar_t>(::towlower(c));
  while (!final_path.empty() && final_path.back() == L'\\') final_path.pop_back();
  return final_path;
}

// Where a path really leads.
std::optional<std::wstring> FinalPath(const std::wstring& path) {
  // Opens with no access rights and FILE_FLAG_BACKUP_SEMANTICS so that folders can be opened as
  // well as files. All sharing modes are granted so this open does not get in the way of other
  // opens.
  UniqueHandle handle(
      ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | kIdentifyOnly, nullptr));
  if (!handle.valid()) return std::nullopt;
  return FinalPathOf(handle.get());
}

}  // namespace

std::unique_ptr<RandomAccessFile> OpenWindowsFile(const std::string& path, OpenMode mode,
                                                  const std::string& shown,
                                                  const std::string* inside) {
  const std::wstring wide = WidePath(path);
  // A wildcard is raised as ERROR_INVALID_NAME, so it reaches the caller as 53.
  if (HasWildcard(path)) RaiseWin32(ERROR_INVALID_NAME, "Open", shown);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  // A folder raises 75 before any open is attempted.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    RaiseFileError(kErrPathFileAccess, "Open", shown);
  }
  const bool writable = mode != OpenMode::kReadOnly;
  // A file that grants only reading is refused in the writing modes by its attribute alone, as
  // Windows itself does (a server, or an emulation running with more rights, may not).
  if (writable && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    RaiseWin32(ERROR_ACCESS_DENIED, "Open", shown);
  }
  // An open that must stay inside a folder empties the file only once the check has passed.
  DWORD disposition = OPEN_EXISTING;
  // kExisting and kReadOnly keep OPEN_EXISTING. kOutput uses CREATE_ALWAYS, which empties the file
  // at once, unless inside is given; then it uses OPEN_ALWAYS, and SetEndOfFile empties the file
  // after the check.
  if (mode == OpenMode::kReadWrite) disposition = OPEN_ALWAYS;
  if (mode == OpenMode::kOutput) disposition = inside != nullptr ? OPEN_ALWAYS : CREATE_ALWAYS;
  DWORD access = writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  // DELETE access is needed so that a file created by this open can be marked for removal if the
  // folder check fails.
  if (inside != nullptr && disposition == OPEN_ALWAYS) access |= DELETE;
  HANDLE handle = OpenHandle(wide, access, disposition);
  if (handle == INVALID_HANDLE_VALUE) RaiseWin32(::GetLastError(), "Open", shown);
  // Must be read straight after CreateFileW: a successful OPEN_ALWAYS leaves ERROR_ALREADY_EXISTS
  // when the file was already there. With CREATE_ALWAYS, created stays false, but inside is null
  // in that case.
  const bool created = disposition == OPEN_ALWAYS && ::GetLastError() != ERROR_ALREADY_EXISTS;
  // The handle belongs to the file from here on, so every raise below closes it when the file is
  // destroyed.
  auto file = std::make_unique<WindowsFile>(handle, writable, shown);
  if (inside != nullptr) {
    const std::optional<std::wstring> folder = FinalPath(WidePath(*inside));
    const std::optional<std::wstring> reached = FinalPathOf(handle);
    // Either path failing to resolve counts as outside. The added backslash stops "c:\share2\x"
    // from passing as inside "c:\share".
    if (!folder || !reached || (*reached != *folder && reached->rfind(*folder + L"\\", 0) != 0)) {
      if (created) {
        // Marks the file for deletion; it goes away when the handle closes as the raise destroys
        // file.
        FILE_DISPOSITION_INFO remove{TRUE};
        ::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove);
      }
      RaiseFileError(kErrFileNotFound, "Open", shown);
    }
    // The file is emptied only after the handle has been shown to lead inside the folder.
    if (mode == OpenMode::kOutput && !::SetEndOfFile(handle)) {
      RaiseWin32(::GetLastError(), "Open", shown);
    }
  }
  return file;
}

// Refusals give nullptr instead of raising, and the system path itself is what the reader shows.
std::unique_ptr<TextReader> OpenWindowsText(const std::string& path) {
  if (HasWildcard(path)) return nullptr;
  const std::wstring wide = WidePath(path);
  if (IsFolder(wide)) return nullptr;
  HANDLE handle = OpenHandle(wide, GENERIC_READ, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return nullptr;
  return MakeFileLineReader(std::make_unique<WindowsFile>(handle, false, path));
}

// Searches for the entry itself, with trailing separators removed, so the search reports the
// attributes a folder listing would show for it.
std::optional<FileAttributes> StatWindows(const std::string& path) {
  if (path.empty() || HasWildcard(path)) return std::nullopt;
  const std::wstring wide = WidePath(path);
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(Trimmed(wide).c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    ::FindClose(search);
    return FromWin32(found.dwFileAttributes);
  }
  // A drive or share root is no entry of any folder: a search does not find it.
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  // The GetFileAttributesW fallback handles the roots, which the search misses.
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return FromWin32(attributes);
}

std::vector<std::string> ListWindows(const std::string& path) {
  std::vector<std::string> names;
  if (path.empty() || HasWildcard(path)) return names;
  WIN32_FIND_DATAW found{};
  // Searches the folder's contents with "\*". Names come in the order the search returns them and
  // are narrowed, so a character the code page lacks becomes '?'.
  HANDLE search = ::FindFirstFileW((Trimmed(WidePath(path)) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(NarrowText(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return names;
}

void CopyWindowsFile(const std::string& from, const std::string& to, const std::string& shown_from,
                     const std::string& shown_to) {
  if (HasWildcard(from)) RaiseWin32(ERROR_INVALID_NAME, "FileCopy", shown_from);
  if (HasWildcard(to)) RaiseWin32(ERROR_INVALID_NAME, "FileCopy", shown_to);
  const std::wstring wide_from = WidePath(from);
  // Checking the source first means a missing source raises naming shown_from, while a CopyFileW
  // failure names shown_to.
  if (::GetFileAttributesW(wide_from.c_str()) == INVALID_FILE_ATTRIBUTES) {
    RaiseWin32(::GetLastError(), "FileCopy", shown_from);
  }
  if (IsFolder(wide_from)) RaiseFileError(kErrPathFileAccess, "FileCopy", shown_from);
  // FALSE lets the copy replace an existing target.
  if (!::CopyFileW(wide_from.c_str(), WidePath(to).c_str(), FALSE)) {
    RaiseWin32(::GetLastError(), "FileCopy", shown_to);
  }
}

// An existing path is resolved directly. A missing one is resolved through its parent with the
// last name added, lower-cased. For example, a missing "C:\s\a\New.txt" whose parent resolves to
// "c:\s\a" becomes "c:\s\a\new.txt", which is inside the folder "c:\s".
bool LeadsInside(const std::string& path, const std::string& folder) {
  const std::optional<std::wstring> inside = FinalPath(WidePath(folder));
  if (!inside) return false;
  const std::wstring wide = Trimmed(WidePath(path));
  std::optional<std::wstring> target;
  if (::GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
    target = FinalPath(wide);  // nothing for a link that leads nowhere
  } else {
    const size_t separator = wide.find_last_of(L"\\/");
    // A bare name with no separator has no folder to judge it by, so it is not inside.
    if (separator == std::wstring::npos) return false;
    target = FinalPath(wide.substr(0, separator));
    if (target) {
      std::wstring name = wide.substr(separator + 1);
      for (wchar_t& c : name) c = static_cast<wchar_t>(::towlower(c));
      *target += L"\\" + name;
    }
  }
  if (!target) return false;
  return *target == *inside || target->rfind(*inside + L"\\", 0) == 0;
}

std::optional<std::string> WindowsVolumeName(const std::string& root) {
  const std::wstring wide = WidePath(root);
  // The name buffer holds 256 characters, and 255 is passed as its size.
  wchar_t name[256] = {};
  wchar_t file_system[MAX_PATH + 1] = {};
  DWORD serial = 0;
  DWORD longest = 0;
  DWORD flags = 0;
  if (::GetVolumeInformationW(wide.c_str(), name, 255, &serial, &longest, &flags, file_system,
                              MAX_PATH + 1)) {
    return NarrowText(name);
  }
  // Some SMB clients refuse a share root here (ERROR_DIR_NOT_ROOT) although the share answers;
  // the same query through a handle to the root asks the share itself.
  UniqueHandle handle(
      ::CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | kIdentifyOnly, nullptr));
  // If the root cannot be opened either, there is no name.
  if (!handle.valid()) return std::nullopt;
  if (!::GetVolumeInformationByHandleW(handle.get(), name, 255, &serial, &longest, &flags,
                                       file_system, MAX_PATH + 1)) {
    return std::nullopt;
  }
  return NarrowText(name);
}

}  // namespace brimvale
