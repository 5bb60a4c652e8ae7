#ifndef BRIMVALE_PLATFORM_WINDOWS_WINDOWS_FILE_H_
#define BRIMVALE_PLATFORM_WINDOWS_WINDOWS_FILE_H_

// File access through the wide-character Win32 calls: byte-addressed files, text reading,
// attributes, listings, copies, and the mapping of Win32 error codes onto the platform's error
// numbers. Paths here are Windows paths in Windows-1252 (converted to UTF-16 at each call);
// `shown` is the path as the caller named it and is what error descriptions contain.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_errors.h"
#include "platform/platform.h"

namespace brimvale {

// UTF-16 of a Windows-1252 path or text, and back (a character the code page lacks becomes '?';
// lossy, when given, tells whether that happened).
std::wstring WidePath(const std::string& text);
std::string NarrowText(const std::wstring& text, bool* lossy = nullptr);

// 53 for a missing file, server or share, 76 for a missing folder on the way to a file, 70 for a
// refused or shared-away access, 61 for a full disk, 57 for a device or network failure, 75 for
// everything else.
int32_t Win32ErrorToNumber(unsigned long error);

// Raises the number for a Win32 error code with source and "<standard description>: <shown>".
[[noreturn]] void RaiseWin32(unsigned long error, const std::string& source,
                             const std::string& shown);

// Opens a file, shared for reading and writing with other processes. kReadWrite creates it when
// missing, kExisting and kReadOnly require it, kOutput empties or creates it; kReadOnly opens for
// reading only and its writes raise 70. A read-only file is refused in the writing modes (70);
// folders are refused (75). Raises with source "Open". With inside (a folder), the file the handle
// actually reached must lie in it, links and junctions followed, checked on the open handle before
// anything is emptied: a host that swaps a folder for a link after an earlier check gains nothing
// (the file is then missing, 53, and a file the open made out there is removed again).
std::unique_ptr<RandomAccessFile> OpenWindowsFile(const std::string& path, OpenMode mode,
                                                  const std::string& shown,
                                                  const std::string* inside = nullptr);

// A text reader over a file; nullptr when it cannot be opened or is a folder.
std::unique_ptr<TextReader> OpenWindowsText(const std::string& path);

// Attributes of a file or folder as a directory search reports them; nothing when it does not
// exist, and for a path holding a wildcard.
std::optional<FileAttributes> StatWindows(const std::string& path);

// Entry names of a folder ("." and ".." left out); empty when it cannot be listed.
std::vector<std::string> ListWindows(const std::string& path);

// Copies a file, replacing the target. Raises with source "FileCopy", naming shown_from or
// shown_to.
void CopyWindowsFile(const std::string& from, const std::string& to, const std::string& shown_from,
                     const std::string& shown_to);

// Whether path, with every link and junction on the way followed, leads to folder or below it
// (folder may itself be reached through a link). A path that does not exist yet is judged by its
// folder; a link that leads nowhere (a create would follow it), and a path or folder that cannot
// be resolved, lead nowhere inside.
bool LeadsInside(const std::string& path, const std::string& folder);

// The volume name of a share root "\\server\share\" or a drive root: GetVolumeInformationW, and
// where that refuses the root, the same query through a handle to the root. Nothing when neither
// answers.
std::optional<std::string> WindowsVolumeName(const std::string& root);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_WINDOWS_WINDOWS_FILE_H_
