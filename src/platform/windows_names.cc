#include "platform/windows_names.h"

#include <array>

#include "platform/share_path.h"

namespace brimvale {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

// The device a name opens whatever its extension: "CON", "con.txt", "NUL .x" all name a device.
bool IsReservedDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> kDevices = {"CON", "PRN",    "AUX",
                                                               "NUL", "CONIN$", "CONOUT$"};
  for (std::string_view device : kDevices) {
    if (SameLetters(stem, device)) return true;
  }
  if (stem.size() == 4 &&
      (SameLetters(stem.substr(0, 3), "COM") || SameLetters(stem.substr(0, 3), "LPT"))) {
    const auto digit = static_cast<unsigned char>(stem[3]);
    // 0xB9, 0xB2, 0xB3: the superscript one, two and three, which Windows takes as digits here.
    return (digit >= '0' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

}  // namespace

bool IsPlainWindowsName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return false;
    if (std::string_view(":\\/*?\"<>|").find(c) != std::string_view::npos) return false;
  }
  if (name.back() == '.' || name.back() == ' ') return false;
  return !IsReservedDeviceName(name);
}

std::optional<std::string> CheckedWindowsSharePath(std::string_view unc) {
  const std::optional<SharePath> parsed = ParseSharePath(unc);
  if (!parsed) return std::nullopt;
  if (!IsPlainWindowsName(parsed->server) || !IsPlainWindowsName(parsed->share)) {
    return std::nullopt;
  }
  for (const std::string& part : parsed->rest) {
    if (!IsPlainWindowsName(part)) return std::nullopt;
  }
  return std::string(unc);
}

std::optional<std::string> MapWindowsSharePath(std::string_view root, std::string_view unc) {
  if (root.empty() || !CheckedWindowsSharePath(unc)) return std::nullopt;
  const SharePath parsed = *ParseSharePath(unc);
  std::string mapped(root);
  if (mapped.back() == '\\' || mapped.back() == '/') mapped.pop_back();
  mapped += '\\' + parsed.server + '\\' + parsed.share;
  for (const std::string& part : parsed.rest) mapped += '\\' + part;
  return mapped;
}

}  // namespace brimvale
