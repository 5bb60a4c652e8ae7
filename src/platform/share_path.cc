#include "platform/share_path.h"

namespace brimvale {

bool IsSharePath(std::string_view path) {
  return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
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
