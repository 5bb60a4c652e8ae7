// Damaged index files fail with the engine's one error naming the file and the block, never
// crash, hang or read outside a block.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "codec/host_formats.h"
#include "keyed/index_corruption.h"
#include "keyed/key_search.h"
#include "keyed_fixture.h"

namespace brimvale::testing {
namespace {

using host_format::Put2;
using host_format::Put4;
using hostbuilder::IndexEntry;
using hostbuilder::IndexImage;
using hostbuilder::IndexOptions;

constexpr int32_t kPosition = 2;

enum class Op { kFindMiddle, kFindLast, kWalkForward, kWalkBack, kLast, kCount };

struct Damage {
  const char* name;
  // Changes the image; returns the block the error must name.
  std::function<int32_t(IndexImage&)> apply;
  Op op;
  const char* source;
  int32_t leaf_fill = 3;
  int32_t interior_fill = 3;
};

// Returned by apply when the block named depends on the tree's numbering.
constexpr int32_t kAnyBlock = -1;

char* Block(IndexImage& image, int32_t n) { return image.bytes.data() + image.BlockOffset(n); }
int32_t Leaf(const IndexImage& image, size_t i) { return image.leaves.at(i); }
// Slot k's pointer inside block n.
char* Pointer(IndexImage& image, int32_t n, int32_t k) {
  return Block(image, n) + host_format::SlotPointerOffset(image.slot_size, k);
}

void PrintTo(const Damage& damage, std::ostream* os) { *os << damage.name; }

class DamagedIndexTest : public KeyedTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedIndexTest, FailsWithTheEngineError) {
  const Damage& damage = GetParam();
  std::vector<IndexEntry> entries;
  for (int i = 0; i < 200; ++i) {
    char key[8];
    std::snprintf(key, sizeof(key), "k%03d", i);
    entries.push_back({key, i + 1});
  }
  IndexOptions options;
  options.key_length = 4;
  options.leaf_fill = damage.leaf_fill;
  options.interior_fill = damage.interior_fill;
  options.check = false;
  IndexImage image = hostbuilder::BuildIndex(entries, options);
  int32_t block = damage.apply(image);
  hostbuilder::PlaceIndex(Data(), "IDX", kPosition, image);
  auto index = Open("IDX");

  std::string buff, key;
  std::string before;  // Buff before the last KNext of a forward walk
  int32_t rec = 0;
  bool orb = true;
  BBError e = ErrorOf([&] {
    switch (damage.op) {
      case Op::kFindMiddle:
        key = "k100";
        KFind(index, buff, key, rec, orb);
        break;
      case Op::kFindLast:
        key = "k199";
        KFind(index, buff, key, rec, orb);
        break;
      case Op::kWalkForward:
        key = "";
        KFind(index, buff, key, rec, orb);
        for (int i = 0; i < 1000; ++i) {
          before = buff;
          KNext(index, buff, key, rec, orb);
        }
        break;
      case Op::kWalkBack:
        // Forward through the chain to the end, then back: every climb meets the damage.
        key = "";
        KFind(index, buff, key, rec, orb);
        for (rec = 1; rec != 0;) KNext(index, buff, key, rec, orb);
        for (int i = 0; i < 1000; ++i) KPrev(index, buff, key, rec, orb);
        break;
      case Op::kLast:
        KLast(index, buff, key, rec, orb);
        break;
      case Op::kCount:
        KCount(index, orb);
        break;
    }
  });
  EXPECT_EQ(e.number(), kErrIndexDamaged);
  EXPECT_EQ(e.source(), damage.source);
  const std::string prefix = "Index is damaged.  File: IDX Block: ";
  if (block == kAnyBlock) {
    EXPECT_EQ(e.description().substr(0, prefix.size()), prefix);
  } else {
    EXPECT_EQ(e.description(), prefix + SignedBlank(block));
  }
  // A failed step leaves the cursor where it was, so the caller may go on from it.
  if (damage.op == Op::kWalkForward) {
    EXPECT_EQ(buff, before);
  }
}

const Damage kDamages[] = {
    {"SlotSizeBelow5",
     [](IndexImage& i) {
       Put2(i.bytes.data(), 4);
       return 0;
     },
     Op::kFindMiddle, "KFind"},
    {"SlotSizeAbove512",
     [](IndexImage& i) {
       Put2(i.bytes.data(), 513);
       return 0;
     },
     Op::kCount, "KCount"},
    {"SlotCountPastTheBlock",
     [](IndexImage& i) {
       Put2(Block(i, i.root), 64);  // 64 slots of 8 bytes do not fit 508
       return i.root;
     },
     Op::kLast, "KLast"},
    {"SlotCountZero",
     [](IndexImage& i) {
       Put2(Block(i, Leaf(i, 33)), 0);  // the leaf holding k100
       return Leaf(i, 33);
     },
     Op::kFindMiddle, "KFind"},
    {"LeafSlotCountPastTheBlockInTheChain",
     [](IndexImage& i) {
       Put2(Block(i, Leaf(i, 4)), 0xFFFF);
       return Leaf(i, 4);
     },
     Op::kWalkForward, "KNext"},
    {"TreeDeeperThanSevenInKFind", [](IndexImage&) { return kAnyBlock; }, Op::kFindMiddle, "KFind",
     1, 2},
    {"TreeDeeperThanSevenInKLast", [](IndexImage&) { return kAnyBlock; }, Op::kLast, "KLast", 1, 2},
    {"TreeDeeperThanSevenInKCount", [](IndexImage&) { return kAnyBlock; }, Op::kCount, "KCount", 1,
     2},
    {"ChildPointerZero",
     [](IndexImage& i) {
       Put4(Pointer(i, i.root, 1), 0);
       return i.root;
     },
     Op::kCount, "KCount"},
    {"ChildPointerNegative",
     [](IndexImage& i) {
       int32_t count = host_format::Get2(Block(i, i.root));
       Put4(Pointer(i, i.root, count), -7);
       return i.root;
     },
     Op::kLast, "KLast"},
    {"ChildPointerAboveTheFileInKLast",
     [](IndexImage& i) {
       int32_t count = host_format::Get2(Block(i, i.root));
       Put4(Pointer(i, i.root, count), i.blocks + 1);
       return i.root;
     },
     Op::kLast, "KLast"},
    {"LeafChainLoopsBack",
     [](IndexImage& i) {
       Put2(Block(i, Leaf(i, 6)) + 2, Leaf(i, 2));
       return Leaf(i, 6);
     },
     Op::kCount, "KCount"},
    {"LeafChainLoopsOnItself",
     [](IndexImage& i) {
       Put2(Block(i, Leaf(i, 3)) + 2, Leaf(i, 3));
       return Leaf(i, 3);
     },
     Op::kWalkForward, "KNext"},
    {"LeafChainTurnsBackInKNext",
     [](IndexImage& i) {
       Put2(Block(i, Leaf(i, 6)) + 2, Leaf(i, 2));
       return Leaf(i, 2);
     },
     Op::kWalkForward, "KNext"},
    {"LeafChainOutsideTheFile",
     [](IndexImage& i) {
       Put2(Block(i, Leaf(i, 5)) + 2, i.blocks + 3);
       return Leaf(i, 5);
     },
     Op::kWalkForward, "KNext"},
    {"LeafChainReachesAnInteriorBlock",
     [](IndexImage& i) {
       Put2(Block(i, Leaf(i, 5)) + 2, i.root);
       return i.root;
     },
     Op::kCount, "KCount"},
    {"InteriorKeysAllBelowTheKey",
     [](IndexImage& i) {
       int32_t count = host_format::Get2(Block(i, i.root));
       std::memcpy(Block(i, i.root) + host_format::SlotKeyOffset(i.slot_size, count), "k000", 4);
       return i.root;
     },
     Op::kFindLast, "KFind"},
    {"ParentSlotKeyDiffers",
     [](IndexImage& i) {
       // The second leaf's slot in its parent carries another key: KPrev from that leaf's first
       // slot finds no slot for it, not even on a path rebuilt from the root.
       int32_t parent = i.levels[i.levels.size() - 2][0];
       std::memcpy(Block(i, parent) + host_format::SlotKeyOffset(i.slot_size, 2), "k006", 4);
       return parent;
     },
     Op::kWalkBack, "KPrev"},
    {"ParentSlotNamesAnotherChild",
     [](IndexImage& i) {
       // Descending on the left reaches a leaf that does not chain to the one KPrev came from.
       int32_t parent = i.levels[i.levels.size() - 2][0];
       Put4(Pointer(i, parent, 2), Leaf(i, 0));
       return Leaf(i, 0);
     },
     Op::kWalkBack, "KPrev"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndexTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(KeyedTest, CursorThatIsNoPositionIsRefused) {
  std::vector<IndexEntry> entries{{"abcd", 1}, {"abce", 2}};
  IndexOptions options;
  options.key_length = 4;
  hostbuilder::PlaceIndex(Data(), "IDX", 1, hostbuilder::BuildIndex(entries, options));
  auto index = Open("IDX");
  std::string buff(544, '\0'), key;
  int32_t rec = 0;
  bool orb = true;
  Put2(buff.data(), 8);  // a slot size, but depth 0
  BBError e = ErrorOf([&] { KNext(index, buff, key, rec, orb); });
  EXPECT_EQ(e.number(), kErrIndexDamaged);
  EXPECT_EQ(e.description(), "Index is damaged.  File: IDX Block:  0");
  std::string short_buff = "x";
  EXPECT_EQ(ErrorOf([&] { KPrev(index, short_buff, key, rec, orb); }).number(), kErrInvalidCall);
}

// KLength walks nothing: it reports the header's slot size minus 4 as it reads it, whatever the
// rest of the index holds.
TEST_F(KeyedTest, KLengthReportsTheSlotSizeAsRead) {
  std::vector<IndexEntry> entries{{"abcd", 1}, {"abce", 2}};
  IndexOptions options;
  options.key_length = 4;
  hostbuilder::PlaceIndex(Data(), "IDX", 1, hostbuilder::BuildIndex(entries, options));
  auto index = Open("IDX");
  const struct {
    int32_t slot_size;
    int32_t key_length;
  } cases[] = {{8, 4}, {0, -4}, {3, -1}, {600, 596}, {65535, 65531}};
  for (const auto& c : cases) {
    std::string slot_size(2, '\0');
    Put2(slot_size.data(), c.slot_size);
    Patch(index, host_format::kBlockSize, slot_size);
    bool orb = true;
    EXPECT_EQ(KLength(index, orb), c.key_length) << c.slot_size;
    EXPECT_FALSE(orb);
  }
}

// KNext crosses from the last leaf under one parent to the first leaf under the next, so the
// cursor's path still names the old parent. KPrev then rebuilds the path from the root, climbs,
// and meets a damaged pointer on the way down: the error leaves Buff exactly as it was.
TEST_F(KeyedTest, KPrevFailingAfterAPathRebuildLeavesBuffUntouched) {
  std::vector<IndexEntry> entries;
  for (int i = 0; i < 24; ++i) {
    char key[8];
    std::snprintf(key, sizeof(key), "k%03d", i);
    entries.push_back({key, i + 1});
  }
  IndexOptions options;
  options.key_length = 4;
  options.leaf_fill = 3;
  options.interior_fill = 3;
  IndexImage image = hostbuilder::BuildIndex(entries, options);
  ASSERT_EQ(image.depth, 3);
  const int32_t first_parent = image.levels[1][0];
  const int32_t second_parent = image.levels[1][1];
  const int32_t leaf = image.leaves[static_cast<size_t>(options.interior_fill)];
  hostbuilder::PlaceIndex(Data(), "IDX", kPosition, image);
  auto index = Open("IDX");

  std::string buff, key;
  int32_t rec = 0;
  bool orb = true;
  KFind(index, buff, key, rec, orb);
  while (host_format::Get2(buff.data() + host_format::CursorPathPos(3) - 1) != leaf) {
    KNext(index, buff, key, rec, orb);
    ASSERT_NE(rec, 0);
  }
  ASSERT_EQ(host_format::Get2(buff.data() + host_format::CursorPathPos(2) - 1), first_parent);
  ASSERT_NE(first_parent, second_parent);

  // The first parent's last slot now names the first leaf, which does not chain to this one.
  std::string pointer(4, '\0');
  Put4(pointer.data(), image.leaves[0]);
  Patch(index,
        (kPosition + first_parent) * host_format::kBlockSize +
            host_format::SlotPointerOffset(image.slot_size, options.interior_fill),
        pointer);
  const std::string before = buff;
  const std::string key_before = key;
  BBError e = ErrorOf([&] { KPrev(index, buff, key, rec, orb); });
  EXPECT_EQ(e.number(), kErrIndexDamaged);
  EXPECT_EQ(e.source(), "KPrev");
  EXPECT_EQ(buff, before);
}

}  // namespace
}  // namespace brimvale::testing
