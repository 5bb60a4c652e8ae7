#include "codec/keyed_collection.h"

#include <cstdint>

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
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : key) {
    hash ^= FoldByte(c);
    hash *= 1099511628211ull;
  }
  return static_cast<size_t>(hash);
}

bool FoldedKeyEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldByte(a[i]) != FoldByte(b[i])) return false;
  }
  return true;
}

}  // namespace brimvale
