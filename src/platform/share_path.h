#ifndef BRIMVALE_PLATFORM_SHARE_PATH_H_
#define BRIMVALE_PLATFORM_SHARE_PATH_H_

// Share paths "\\server\share\rest" and their mapping onto a local directory tree.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimvale {

// The environment variable that names the folder share paths are mapped below, when no program
// option names one: "\\server\share\rest" is ROOT/server/share/rest.
inline constexpr const char* kShareRootVariable = "BRIMVALE_SHARE_ROOT";

struct SharePath {
  std::string server;
  std::string share;
  std::vector<std::string> rest;  // components below the share; empty for the share root
};

// Whether text names a server as a share path may: a host name (letters, digits, '-' and '_' in
// dot-separated labels, 253 characters at most) or an IPv4 address, or an IPv6 address in brackets,
// each with an optional
// ":port" (1 to 65535). Nothing else: no backslash that would name a share of the caller's
// choosing, no "@" that would turn the path into another protocol, no "." or "?" of a device
// namespace.
bool IsServerName(std::string_view server);

// True for a path that starts with two backslashes.
bool IsSharePath(std::string_view path);

// Splits a share path into its parts. Nothing when the server is not a server name (IsServerName),
// the share name is empty, or when
// any component is "." or "..", or holds a NUL byte or a '/' (which would escape the mapping).
// Empty components between backslashes ("a\\b") are skipped; a trailing backslash names the
// directory itself.
std::optional<SharePath> ParseSharePath(std::string_view path);

// The parts ParseSharePath gives, joined by separator into one string ("server<sep>share<sep>a");
// nothing when ParseSharePath refuses the path. Builds no parts on the way: callers that only need
// the joined form (a tree key, a mapped path) ask for it on every file access.
std::optional<std::string> JoinSharePath(std::string_view path, char separator);

// What JoinSharePath(path, '\\') gives, as a view into path itself, when path is already in that
// form ("\\server\share\a", no empty component and no trailing backslash: how the system writes
// share paths); nothing when it is not, or when ParseSharePath refuses it.
std::optional<std::string_view> JoinedSharePathView(std::string_view path);

// "\\server\share\rest" -> root + "/server/share/rest"; nothing when ParseSharePath refuses it or
// root is empty.
std::optional<std::string> MapSharePath(std::string_view root, std::string_view path);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_SHARE_PATH_H_
