#include "platform/share_path.h"

#include <cstdint>

namespace brimvale {

bool IsSharePath(std::string_view path) {
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

namespace {

bool IsPort(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

bool IsHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t label = 0;
  for (char c : host) {
    if (c == '.') {
      if (label == 0) return false;
      label = 0;
      continue;
    }
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_';
    if (!plain) return false;
    ++label;
  }
  return label != 0;
}

}  // namespace

bool IsServerName(std::string_view server) {
  if (!server.empty() && server[0] == '[') {
    const size_t close = server.find(']');
    if (close == std::string_view::npos || close < 3) return false;
    for (char c : server.substr(1, close - 1)) {
      const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
      if (!hex && c != ':' && c != '.') return false;
    }
    const std::string_view after = server.substr(close + 1);
    return after.empty() || (after[0] == ':' && IsPort(after.substr(1)));
  }
  const size_t colon = server.find(':');
  if (colon != std::string_view::npos && !IsPort(server.substr(colon + 1))) return false;
  return IsHostName(server.substr(0, colon));
}

namespace {

// Calls visit(part) for the server, the share and every further component in order, skipping
// empty components past the share name. False, with the walk cut short, when ParseSharePath would
// refuse the path.
template <class Visit>
bool ForEachPart(std::string_view path, Visit&& visit) {
  if (!IsSharePath(path)) return false;
  size_t count = 0;
  size_t start = 2;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty()) {
      // An empty server (a third backslash) or share ("\\server\\share") is refused; further
      // empty components are skipped.
      if (count < 2) return false;
      continue;
    }
    if (part == "." || part == "..") return false;
    if (count == 0 && !IsServerName(part)) return false;
    if (part.find('\0') != std::string_view::npos || part.find('/') != std::string_view::npos) {
      return false;
    }
    visit(part);
    ++count;
  }
  return count >= 2;
}

}  // namespace

std::optional<SharePath> ParseSharePath(std::string_view path) {
  SharePath result;
  size_t count = 0;
  const bool accepted = ForEachPart(path, [&](std::string_view part) {
    if (count == 0) {
      result.server = part;
    } else if (count == 1) {
      result.share = part;
    } else {
      result.rest.emplace_back(part);
    }
    ++count;
  });
  if (!accepted) return std::nullopt;
  return result;
}

std::optional<std::string> JoinSharePath(std::string_view path, char separator) {
  std::string joined;
  joined.reserve(path.size());
  const bool accepted = ForEachPart(path, [&](std::string_view part) {
    if (!joined.empty()) joined += separator;
    joined.append(part);
  });
  if (!accepted) return std::nullopt;
  return joined;
}

std::optional<std::string_view> JoinedSharePathView(std::string_view path) {
  // The joined form is as long as the path less its two leading backslashes only when no empty
  // component was skipped.
  size_t joined = 0;
  const bool accepted = ForEachPart(
      path, [&](std::string_view part) { joined += (joined == 0 ? 0 : 1) + part.size(); });
  if (!accepted || joined != path.size() - 2) return std::nullopt;
  return path.substr(2);
}

std::optional<std::string> MapSharePath(std::string_view root, std::string_view path) {
  // Without a root the mapping would land at the top of the local file system.
  if (root.empty()) return std::nullopt;
  auto joined = JoinSharePath(path, '/');
  if (!joined) return std::nullopt;
  std::string mapped(root);
  while (!mapped.empty() && mapped.back() == '/') mapped.pop_back();
  mapped += '/';
  mapped += *joined;
  return mapped;
}

}  // namespace brimvale
