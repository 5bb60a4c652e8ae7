#ifndef BRIMVALE_PLATFORM_WINDOWS_NAMES_H_
#define BRIMVALE_PLATFORM_WINDOWS_NAMES_H_

// What Windows makes of a share path's names. Windows reads more into a path than POSIX does: a
// drive letter or a stream after a colon ("C:", "name:stream"), the device namespaces "\\?\" and
// "\\.\", reserved device names in any folder ("CON", "nul.txt", "COM1 "), trailing dots and blanks
// that it strips ("..." would become ".."), and wildcards that a directory search expands. A share
// path from the host or the configuration is only ever handed to Windows when none of these can
// take it elsewhere. Pure text rules, so every build can test them.

#include <optional>
#include <string>
#include <string_view>

namespace brimvale {

// True for a name Windows takes as a plain file or folder name of its own: not empty, not "." or
// "..", no ':' '\' '/' '*' '?' '"' '<' '>' '|' or control character, not ending in '.' or ' ',
// and not a reserved device name (CON, PRN, AUX, NUL, COM0-COM9, LPT0-LPT9, CONIN$, CONOUT$, also
// with an extension or blanks before it, in any letter case; COM and LPT also with the superscript
// digits ¹ ² ³ of Windows-1252).
bool IsPlainWindowsName(std::string_view name);

// The share path when ParseSharePath accepts it and the server, the share and every component
// below are plain Windows names; nothing otherwise. The result keeps the path's own spelling
// (empty components included), as Windows resolves it.
std::optional<std::string> CheckedWindowsSharePath(std::string_view unc);

// "\\server\share\rest" -> root + "\server\share\rest" for a checked share path, as MapSharePath
// maps it on Linux: empty components and a trailing backslash dropped, a root ending in '\' or '/'
// given no second separator. Nothing when the path is refused or root is empty.
std::optional<std::string> MapWindowsSharePath(std::string_view root, std::string_view unc);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_WINDOWS_NAMES_H_
