/*
 * Copies a key with its ASCII letters upper-cased; every other byte is kept unchanged.
 */
#include "codec/keyed_collection.h"

namespace brimvale {

std::string FoldKey(std::string_view key) {
  std::string folded(key);
  for (char& c : folded) c = static_cast<char>(FoldByte(c));
  return folded;
}

}  // namespace brimvale
