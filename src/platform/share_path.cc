#include "platform/share_path.h"

namespace brimvale {

bool IsSharePath(std::string_view path) {
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

std::optional<SharePath> ParseSharePath(std::string_view path) {
  if (!IsSharePath(path)) return std::nullopt;
  std::vector<std::string> parts;
  size_t start = 2;
  bool first = true;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    if (first) {
      // The server name: may not be empty (a third backslash), nothing may be skipped here.
      parts.emplace_back(part);
      first = false;
    } else if (!part.empty()) {
      parts.emplace_back(part);
    } else if (parts.size() == 1) {
      return std::nullopt;  // "\\server\\share": empty share name
    }
    start = end + 1;
  }
  if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) return std::nullopt;
  for (const std::string& part : parts) {
    if (part == "." || part == "..") return std::nullopt;
    if (part.find('\0') != std::string::npos || part.find('/') != std::string::npos) {
      return std::nullopt;
    }
  }
  SharePath result;
  result.server = parts[0];
  result.share = parts[1];
  result.rest.assign(parts.begin() + 2, parts.end());
  return result;
}

std::optional<std::string> MapSharePath(std::string_view root, std::string_view path) {
  // Without a root the mapping would land at the top of the local file system.
  if (root.empty()) return std::nullopt;
  auto parsed = ParseSharePath(path);
  if (!parsed) return std::nullopt;
  std::string mapped(root);
  while (!mapped.empty() && mapped.back() == '/') mapped.pop_back();
  mapped += '/' + parsed->server + '/' + parsed->share;
  for (const std::string& part : parsed->rest) mapped += '/' + part;
  return mapped;
}

}  // namespace brimvale
