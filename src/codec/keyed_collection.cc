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

}  // namespace brimvale
