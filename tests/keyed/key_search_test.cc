#include "keyed/key_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "codec/host_formats.h"
#include "keyed/record_access.h"
#include "keyed_fixture.h"

namespace brimvale::testing {
namespace {

using hostbuilder::IndexEntry;
using hostbuilder::IndexImage;
using hostbuilder::IndexOptions;

constexpr int32_t kKeyLength = 4;
const std::string kSentinelKey(kKeyLength, '\xFF');

// Keys of 4 bytes drawn from bytes that include 0 and 255, sorted, with runs of duplicates long
// enough to cross leaves; records are numbered in key order from 1.
std::vector<IndexEntry> MakeEntries(size_t distinct, uint32_t seed) {
  const char alphabet[] = {'\0', '\x01', 'A', '\x7F', '\x80', '\xFE', '\xFF'};
  std::mt19937 random(seed);
  std::vector<std::string> keys;
  while (keys.size() < distinct) {
    std::string key;
    for (int i = 0; i < kKeyLength; ++i) key += alphabet[random() % sizeof(alphabet)];
    if (key == kSentinelKey) continue;
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<IndexEntry> entries;
  for (size_t i = 0; i < keys.size(); ++i) {
    size_t copies = i % 7 == 3 ? 6 : 1 + i % 2;
    for (size_t c = 0; c < copies; ++c) {
      entries.push_back({keys[i], static_cast<int32_t>(entries.size()) + 1});
    }
  }
  return entries;
}

struct Shape {
  const char* name;
  size_t distinct;
  int32_t leaf_fill;
  int32_t interior_fill;
  bool root_first;
  int32_t depth;
};

void PrintTo(const Shape& shape, std::ostream* os) { *os << shape.name; }

class KeySearchTest : public KeyedTest, public ::testing::WithParamInterface<Shape> {
 protected:
  void SetUp() override {
    KeyedTest::SetUp();
    const Shape& shape = GetParam();
    entries_ = MakeEntries(shape.distinct, 7);
    IndexOptions options;
    options.key_length = kKeyLength;
    options.leaf_fill = shape.leaf_fill;
    options.interior_fill = shape.interior_fill;
    options.root_first = shape.root_first;
    image_ = hostbuilder::BuildIndex(entries_, options);
    ASSERT_EQ(image_.depth, shape.depth);
    hostbuilder::PlaceIndex(Data(), "IDX", 2, image_);
    index_ = Open("IDX");
  }

  // Position of the first entry whose key is not below key (entries_.size() when none).
  size_t LowerBound(const std::string& key) const {
    return static_cast<size_t>(
        std::lower_bound(entries_.begin(), entries_.end(), key,
                         [](const IndexEntry& e, const std::string& k) { return e.key < k; }) -
        entries_.begin());
  }

  std::vector<IndexEntry> entries_;
  IndexImage image_;
  std::shared_ptr<cLogicalFile> index_;
};

TEST_P(KeySearchTest, KFindFindsExactBetweenAboveShorterAndLonger) {
  std::string buff, key;
  int32_t rec = 99;
  bool orb = true;
  for (size_t i = 0; i < entries_.size(); ++i) {
    key = entries_[i].key;
    KFind(index_, buff, key, rec, orb);
    size_t first = LowerBound(entries_[i].key);
    EXPECT_EQ(rec, entries_[first].record) << i;  // the first of equal keys
    EXPECT_EQ(key, entries_[i].key);
    EXPECT_EQ(buff.size(), 544u);
  }
  EXPECT_FALSE(orb);

  // Every 4-byte probe over a small alphabet, most of them between keys.
  const char probe_bytes[] = {'\0', '\x01', '\x02', 'B', '\xFE', '\xFF'};
  for (char a : probe_bytes) {
    for (char b : probe_bytes) {
      for (char c : probe_bytes) {
        std::string probe = std::string{a, b, c} + (a == '\xFF' ? '\xFE' : '\x03');
        key = probe;
        KFind(index_, buff, key, rec, orb);
        size_t at = LowerBound(probe);
        if (at == entries_.size()) {
          EXPECT_EQ(rec, 0);
          EXPECT_EQ(key, kSentinelKey);
        } else if (entries_[at].key == probe) {
          EXPECT_EQ(rec, entries_[at].record);
          EXPECT_EQ(key, probe);
        } else {
          EXPECT_EQ(rec, -entries_[at].record);
          EXPECT_EQ(key, entries_[at].key);
        }
      }
    }
  }

  // Shorter keys are padded with zero bytes, longer ones cut.
  for (const IndexEntry& entry :
       {entries_.front(), entries_[entries_.size() / 2], entries_.back()}) {
    key = entry.key + "tail";
    KFind(index_, buff, key, rec, orb);
    EXPECT_EQ(key, entry.key);
    EXPECT_EQ(rec, entries_[LowerBound(entry.key)].record);

    key = entry.key.substr(0, 2);
    std::string padded = key + std::string(2, '\0');
    KFind(index_, buff, key, rec, orb);
    size_t at = LowerBound(padded);
    EXPECT_EQ(key, entries_[at].key);
    EXPECT_EQ(rec, entries_[at].key == padded ? entries_[at].record : -entries_[at].record);
  }
  key = "";
  buff = "short";
  KFind(index_, buff, key, rec, orb);
  EXPECT_EQ(buff.size(), 544u);
  EXPECT_EQ(key, entries_.front().key);

  key = kSentinelKey;  // above every key: the sentinel itself
  KFind(index_, buff, key, rec, orb);
  EXPECT_EQ(rec, 0);
  EXPECT_EQ(key, kSentinelKey);
}

TEST_P(KeySearchTest, WalksForwardAndBackOverTheWholeIndex) {
  std::string buff, key;
  int32_t rec = 0;
  bool orb = true;
  KFind(index_, buff, key, rec, orb);
  std::vector<IndexEntry> seen{{key, rec < 0 ? -rec : rec}};
  for (;;) {
    KNext(index_, buff, key, rec, orb);
    if (rec == 0) break;
    seen.push_back({key, rec});
    ASSERT_LE(seen.size(), entries_.size());
  }
  EXPECT_EQ(key, kSentinelKey);
  ASSERT_EQ(seen.size(), entries_.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].key, entries_[i].key);
    EXPECT_EQ(seen[i].record, entries_[i].record);
  }
  // Past the end KNext keeps answering 0 and leaves the cursor alone.
  std::string at_end = buff;
  KNext(index_, buff, key, rec, orb);
  EXPECT_EQ(rec, 0);
  EXPECT_EQ(buff, at_end);

  // Back from the sentinel to the first key: every climb starts from a leaf that KNext reached
  // through the chain, under parents the cursor's path did not name.
  for (size_t i = entries_.size(); i-- > 0;) {
    KPrev(index_, buff, key, rec, orb);
    ASSERT_EQ(rec, entries_[i].record) << i;
    EXPECT_EQ(key, entries_[i].key);
  }
  std::string at_start = buff;
  KPrev(index_, buff, key, rec, orb);
  EXPECT_EQ(rec, 0);
  EXPECT_EQ(buff, at_start);

  // KLast and backwards again.
  KLast(index_, buff, key, rec, orb);
  EXPECT_EQ(rec, entries_.back().record);
  EXPECT_EQ(key, entries_.back().key);
  for (size_t i = entries_.size() - 1; i-- > 0;) {
    KPrev(index_, buff, key, rec, orb);
    ASSERT_EQ(rec, entries_[i].record) << i;
  }
  EXPECT_EQ(KCount(index_, orb), static_cast<int32_t>(entries_.size()));
  EXPECT_EQ(KLength(index_, orb), kKeyLength);
}

TEST_P(KeySearchTest, RandomZigZagAgreesWithTheSortedInput) {
  std::mt19937 random(11);
  std::string buff, key;
  int32_t rec = 0;
  bool orb = true;
  for (int round = 0; round < 20; ++round) {
    size_t pos = random() % entries_.size();
    key = entries_[pos].key;
    KFind(index_, buff, key, rec, orb);
    pos = LowerBound(key);
    for (int step = 0; step < 150; ++step) {
      if (random() % 2 == 0) {
        KNext(index_, buff, key, rec, orb);
        if (pos + 1 == entries_.size() || pos == entries_.size()) {
          ASSERT_EQ(rec, 0);
          pos = entries_.size();  // on the sentinel
        } else {
          ++pos;
          ASSERT_EQ(rec, entries_[pos].record);
        }
      } else {
        std::string before = buff;
        KPrev(index_, buff, key, rec, orb);
        if (pos == 0) {
          ASSERT_EQ(rec, 0);
          ASSERT_EQ(buff, before);
        } else {
          --pos;
          ASSERT_EQ(rec, entries_[pos].record);
          ASSERT_EQ(key, entries_[pos].key);
        }
      }
    }
  }
}

TEST_P(KeySearchTest, StepsInsideALeafReadNothing) {
  std::string buff, key = entries_.front().key;
  int32_t rec = 0;
  bool orb = true;
  KFind(index_, buff, key, rec, orb);
  EXPECT_FALSE(orb);
  // The first leaf has at least two real keys in every shape; moving within it reads nothing.
  orb = true;
  KNext(index_, buff, key, rec, orb);
  KPrev(index_, buff, key, rec, orb);
  EXPECT_TRUE(orb);
  EXPECT_EQ(rec, entries_.front().record);
  // A Key the caller has cut or grown between steps takes the next key whole.
  for (std::string changed : {std::string(), std::string(600, 'z')}) {
    key = changed;
    KNext(index_, buff, key, rec, orb);
    EXPECT_EQ(key, entries_[1].key);
    EXPECT_EQ(rec, entries_[1].record);
    KPrev(index_, buff, key, rec, orb);
  }
  EXPECT_TRUE(orb);
}

INSTANTIATE_TEST_SUITE_P(Shapes, KeySearchTest,
                         ::testing::Values(Shape{"Depth1", 12, 0, 0, true, 1},
                                           Shape{"Depth2", 30, 5, 16, true, 2},
                                           Shape{"Depth3", 40, 6, 4, true, 3},
                                           Shape{"Depth3LeavesFirst", 40, 6, 4, false, 3},
                                           Shape{"Depth6", 20, 2, 2, true, 6}),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                           return std::string(info.param.name);
                         });

class EmptyIndexTest : public KeyedTest {};

TEST_F(EmptyIndexTest, InitFileMakesAnIndexWithOnlyTheSentinel) {
  Data().AddLogical({"NEWIDX", 'I', 3, host_format::kBlockSize, 20});
  auto index = Open("NEWIDX");
  bool orb = true;
  InitFile(index, 4, true, 50, orb);
  std::string buff, key = "ABCD";
  int32_t rec = 5;
  KFind(index, buff, key, rec, orb);
  EXPECT_EQ(rec, 0);
  EXPECT_EQ(key, kSentinelKey);
  EXPECT_EQ(KCount(index, orb), 0);
  EXPECT_EQ(KLength(index, orb), 4);
  key = "keep";
  rec = 5;
  KLast(index, buff, key, rec, orb);
  EXPECT_EQ(rec, 0);
  EXPECT_EQ(key, "keep");
  KNext(index, buff, key, rec, orb);
  EXPECT_EQ(rec, 0);
  KPrev(index, buff, key, rec, orb);
  EXPECT_EQ(rec, 0);
}

TEST_F(EmptyIndexTest, KLastFindsTheLastKeyLeftOfALoneSentinelLeaf) {
  // 5 keys + sentinel in leaves of 3 and 3 ... with fill 2 the sentinel sits alone on the right.
  std::vector<IndexEntry> entries;
  for (int i = 0; i < 5; ++i) entries.push_back({std::string(3, 'a') + char('a' + i), i + 10});
  IndexOptions options;
  options.key_length = 4;
  options.leaf_fill = 2;
  options.interior_fill = 2;
  IndexImage image = hostbuilder::BuildIndex(entries, options);
  hostbuilder::PlaceIndex(Data(), "IDX", 1, image);
  auto index = Open("IDX");
  std::string buff, key;
  int32_t rec = 0;
  bool orb = true;
  KLast(index, buff, key, rec, orb);
  EXPECT_EQ(rec, 14);
  EXPECT_EQ(key, "aaae");
  KNext(index, buff, key, rec, orb);
  EXPECT_EQ(rec, 0);
  EXPECT_EQ(key, kSentinelKey);
}

TEST_F(EmptyIndexTest, KFindOutOfRangeShowsTheMessageAndReturnsZero) {
  std::vector<IndexEntry> entries;
  for (int i = 0; i < 30; ++i) entries.push_back({"k" + std::to_string(100 + i), i + 1});
  IndexOptions options;
  options.key_length = 4;
  options.leaf_fill = 5;
  IndexImage image = hostbuilder::BuildIndex(entries, options);
  ASSERT_EQ(image.root, 1);
  hostbuilder::PlaceIndex(Data(), "IDX", 1, image);
  auto index = Open("IDX");
  index->LastRecord = 1;  // the root's children lie beyond it
  std::string buff, key = "k110";
  int32_t rec = 3;
  bool orb = true;
  KFind(index, buff, key, rec, orb);
  EXPECT_EQ(rec, 0);
  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_EQ(platform_.messages[0].first,
            "Index is returning information out of Range.  File: IDX LastRec:  1");
  EXPECT_EQ(platform_.messages[0].second, "Brimvale");
}

// Interior pointers are 4 bytes wide: the root at 65535, the interior blocks beyond it and the
// first leaf at a number whose low 2 bytes name another leaf are all within LastRecord, and every
// operation finds the keys in order. Buff's 2-byte path keeps only the low bytes of such numbers;
// KPrev finds the real ones again from the root.
TEST_F(EmptyIndexTest, BlockNumbersBeyond65535WithinLastRecord) {
  std::vector<IndexEntry> entries;
  for (int i = 0; i < 40; ++i) entries.push_back({"k" + std::to_string(100 + i), i + 1});
  IndexOptions options;
  options.key_length = 4;
  options.leaf_fill = 4;
  options.interior_fill = 4;
  IndexImage image = hostbuilder::BuildIndex(entries, options);
  ASSERT_EQ(image.depth, 3);

  // Where each moved block goes: the root to 65535, the interior blocks above 65535, the first
  // leaf to 131072 + the second leaf's number.
  std::map<int32_t, int32_t> moved{{image.root, 65535}};
  for (size_t j = 0; j < image.levels[1].size(); ++j) {
    moved[image.levels[1][j]] = 65536 + 100 * static_cast<int32_t>(j) + 7;
  }
  moved[image.leaves[0]] = 131072 + image.leaves[1];
  auto target = [&](int32_t block) {
    auto found = moved.find(block);
    return found == moved.end() ? block : found->second;
  };
  auto block_bytes = [&](int32_t block) { return image.bytes.data() + image.BlockOffset(block); };
  for (int32_t interior : image.levels[0]) {
    for (int32_t k = 1; k <= host_format::Get2(block_bytes(interior)); ++k) {
      char* pointer = block_bytes(interior) + host_format::SlotPointerOffset(image.slot_size, k);
      host_format::Put4(pointer, target(host_format::Get4(pointer)));
    }
  }
  for (int32_t interior : image.levels[1]) {
    for (int32_t k = 1; k <= host_format::Get2(block_bytes(interior)); ++k) {
      char* pointer = block_bytes(interior) + host_format::SlotPointerOffset(image.slot_size, k);
      host_format::Put4(pointer, target(host_format::Get4(pointer)));
    }
  }
  host_format::Put2(image.bytes.data() + host_format::kRootBlockPos - 1, 65535);
  constexpr int32_t kPosition = 1;
  hostbuilder::PlaceIndex(Data(), "IDX", kPosition, image);
  auto index = Open("IDX");
  int32_t last = 0;
  for (const auto& [from, to] : moved) {
    const std::string bytes(block_bytes(from), host_format::kBlockSize);
    Patch(index, host_format::BlockOffset(kPosition, to), bytes);
    // Nothing left behind.
    Patch(index, host_format::BlockOffset(kPosition, from),
          std::string(host_format::kBlockSize, '\0'));
    last = std::max(last, to);
  }
  index->LastRecord = last;

  bool orb = true;
  EXPECT_EQ(KCount(index, orb), 40);
  std::string buff, key;
  int32_t rec = 0;
  for (const IndexEntry& entry : entries) {
    key = entry.key;
    KFind(index, buff, key, rec, orb);
    EXPECT_EQ(rec, entry.record) << entry.key;
  }
  key.clear();
  KFind(index, buff, key, rec, orb);
  std::vector<int32_t> forward{-rec};  // the empty key lies below the first key
  for (KNext(index, buff, key, rec, orb); rec != 0; KNext(index, buff, key, rec, orb)) {
    forward.push_back(rec);
  }
  std::vector<int32_t> backward;
  KLast(index, buff, key, rec, orb);
  for (; rec != 0; KPrev(index, buff, key, rec, orb)) backward.push_back(rec);
  std::vector<int32_t> expected;
  for (const IndexEntry& entry : entries) expected.push_back(entry.record);
  EXPECT_EQ(forward, expected);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, expected);
  EXPECT_TRUE(platform_.messages.empty());
}

}  // namespace
}  // namespace brimvale::testing
