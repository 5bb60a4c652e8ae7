#include "codec/host_formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace brimvale::host_format {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

// Key order must be memcmp's over unsigned bytes for every key length, the word-wise 4- and
// 8-byte paths included: keys sharing long prefixes, and bytes 0, 127, 128 and 255 where the
// order of signed and unsigned bytes differs.
TEST(KeyOrder, AgreesWithUnsignedByteOrderForEveryLength) {
  std::mt19937 random(7);
  const unsigned char bytes[] = {0, 1, 127, 128, 254, 255, 'A', 'a'};
  for (size_t n = 1; n <= 12; ++n) {
    for (int trial = 0; trial < 2000; ++trial) {
      std::string a(n, '\0');
      std::string b(n, '\0');
      for (size_t i = 0; i < n; ++i) {
        a[i] = static_cast<char>(bytes[random() % sizeof bytes]);
        b[i] = random() % 3 == 0 ? static_cast<char>(bytes[random() % sizeof bytes]) : a[i];
      }
      ASSERT_EQ(Sign(CompareKeys(a.data(), b.data(), n)), Sign(std::memcmp(a.data(), b.data(), n)))
          << "length " << n;
    }
  }
}

}  // namespace
}  // namespace brimvale::host_format
