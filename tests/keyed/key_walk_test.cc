#include "keyed/key_walk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "codec/host_formats.h"
#include "keyed/key_search.h"
#include "keyed_fixture.h"

namespace brimvale::testing {
namespace {

using hostbuilder::IndexEntry;
using hostbuilder::IndexImage;
using hostbuilder::IndexOptions;

class KeyWalkTest : public KeyedTest {
 protected:
  // An index of keys "k000" .. with records 1 .. in small leaves; damage changes the image.
  std::shared_ptr<cLogicalFile> Index(const std::vector<std::string>& keys,
                                      void (*damage)(IndexImage&) = nullptr) {
    std::vector<IndexEntry> entries;
    for (size_t i = 0; i < keys.size(); ++i) {
      entries.push_back({keys[i], static_cast<int32_t>(i + 1)});
    }
    IndexOptions options;
    options.key_length = 4;
    options.leaf_fill = 3;
    IndexImage image = hostbuilder::BuildIndex(entries, options);
    if (damage) damage(image);
    hostbuilder::PlaceIndex(Data(), "IDX", 2, image);
    return Open("IDX");
  }

  static std::vector<std::string> Keys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, "k%03d", i);
      keys.push_back(key);
    }
    return keys;
  }
};

// Forward from the first key and backward from the last, every record once, in key order.
TEST_F(KeyWalkTest, WalksEveryKeyBothWaysAndEndsAtTheEnd) {
  auto index = Index(Keys(40));
  std::string buff, key = "k000";
  int32_t rec = 0;
  bool orb = true;
  std::vector<int32_t> forward;
  KFind(index, buff, key, rec, orb);
  KeyWalk walk(index, buff, key, rec, orb);
  for (; walk.Valid(); walk.Next()) forward.push_back(rec);
  EXPECT_FALSE(walk.Bounded());

  std::vector<int32_t> backward;
  KLast(index, buff, key, rec, orb);
  KeyWalk back(index, buff, key, rec, orb, KeyWalk::Direction::kBackward);
  for (; back.Valid(); back.Next()) backward.insert(backward.begin(), rec);
  EXPECT_FALSE(back.Bounded());

  std::vector<int32_t> expected;
  for (int32_t r = 1; r <= 40; ++r) expected.push_back(r);
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
}

// A leaf chain that turns back to the first leaf among equal keys: every step looks sound, and
// the walk stops at the index's slot bound instead of running for ever.
TEST_F(KeyWalkTest, StopsAtTheSlotBoundOnAChainThatCircles) {
  auto index = Index(std::vector<std::string>(9, "same"), [](IndexImage& image) {
    char* link =
        image.bytes.data() + image.BlockOffset(image.leaves[2]) + host_format::kLinkPos - 1;
    host_format::Put2(link, image.leaves.front());
  });
  std::string buff, key = "same";
  int32_t rec = 0;
  bool orb = true;
  KFind(index, buff, key, rec, orb);
  KeyWalk walk(index, buff, key, rec, orb);
  int64_t handed = 0;
  for (; walk.Valid(); walk.Next()) ++handed;
  EXPECT_TRUE(walk.Bounded());
  EXPECT_EQ(handed, KeyWalk::MostKeys(*index));
  EXPECT_NE(CursorLeaf(buff), 0);
}

}  // namespace
}  // namespace brimvale::testing
