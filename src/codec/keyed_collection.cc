#include "codec/keyed_collection.h"

#include <cstdint>
#include <functional>

namespace brimvale {

std::string FoldKey(std::string_view key) {
  std::string folded(key);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

namespace {
unsigned char FoldByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}
}  // namespace

size_t FoldedKeyHash::operator()(std::string_view key) const noexcept {
  // Folded into a stack buffer for the short keys of every table; longer keys fold into a copy.
  char folded[64];
  if (key.size() <= sizeof(folded)) {
    for (size_t i = 0; i < key.size(); ++i) folded[i] = static_cast<char>(FoldByte(key[i]));
    return std::hash<std::string_view>()(std::string_view(folded, key.size()));
  }
  return std::hash<std::string>()(FoldKey(key));
}

bool FoldedKeyEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldByte(a[i]) != FoldByte(b[i])) return false;
  }
  return true;
}

}  // namespace brimvale
