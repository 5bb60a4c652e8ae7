#include "codec/keyed_collection.h"

#include <gtest/gtest.h>

#include "support/errors.h"

namespace brimvale {
namespace {

using testing::Bytes;
using testing::ErrorOf;
using testing::RaisedNumber;

struct Thing {
  int value;
};

std::shared_ptr<Thing> Make(int v) { return std::make_shared<Thing>(Thing{v}); }

TEST(KeyedCollection, KeysIgnoreCaseAndKeepInsertionOrder) {
  KeyedCollection<Thing> col;
  col.Add(Make(1), "Alpha");
  col.Add(Make(2), "");  // no key: reachable by position only
  col.Add(Make(3), "beta");
  EXPECT_EQ(col.Count(), 3);
  EXPECT_EQ(col.Item("ALPHA")->value, 1);
  EXPECT_EQ(col.Item("Beta")->value, 3);
  EXPECT_EQ(col.Item(2)->value, 2);
  std::vector<int> order;
  for (const auto& t : col) order.push_back(t->value);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(KeyedCollection, FailuresRaiseAndChangeNothing) {
  KeyedCollection<Thing> col;
  col.Add(Make(1), "a");
  EXPECT_EQ(RaisedNumber([&] { col.Add(Make(2), "A"); }), kErrDuplicateKey);
  EXPECT_EQ(RaisedNumber([&] { col.Item("zz"); }), kErrInvalidCall);
  EXPECT_EQ(RaisedNumber([&] { col.Item(0); }), kErrSubscript);
  EXPECT_EQ(RaisedNumber([&] { col.Item(2); }), kErrSubscript);
  EXPECT_EQ(RaisedNumber([&] { col.Remove("zz"); }), kErrInvalidCall);
  EXPECT_EQ(RaisedNumber([&] { col.Remove(5); }), kErrSubscript);
  EXPECT_EQ(col.Count(), 1);
  EXPECT_EQ(col.Item("a")->value, 1);
}

TEST(KeyedCollection, RemoveByKeyAndPosition) {
  KeyedCollection<Thing> col;
  col.Add(Make(1), "a");
  col.Add(Make(2), "b");
  col.Add(Make(3), "c");
  col.Remove("B");
  EXPECT_EQ(col.Count(), 2);
  EXPECT_FALSE(col.Contains("b"));
  col.Remove(1);
  EXPECT_EQ(col.Item(1)->value, 3);
  EXPECT_EQ(col.Find("a"), nullptr);
  col.Add(Make(4), "a");  // the key is free again
  EXPECT_EQ(col.Item("a")->value, 4);
}

// Many keys (the index grows several times), then removals that shift every later position:
// each key must still find its own item, by any letter case, and positions follow the order.
TEST(KeyedCollection, LookupsStayRightAcrossGrowthAndRemovals) {
  KeyedCollection<Thing> col;
  std::vector<std::pair<std::string, int>> model;
  for (int i = 0; i < 300; ++i) {
    // Short names and long share paths (hashed in several words).
    std::string key = i % 7 == 0   ? std::string()
                      : i % 2 == 0 ? "file" + std::to_string(i)
                                   : "\\\\host\\share\\data\\file" + std::to_string(i);
    col.Add(Make(i), key);
    model.emplace_back(key, i);
  }
  for (int i = 0; i < 120; ++i) {
    const size_t at = (static_cast<size_t>(i) * 37) % model.size();
    if (i % 2 == 0 || model[at].first.empty()) {
      col.Remove(static_cast<int32_t>(at + 1));
    } else {
      col.Remove(FoldKey(model[at].first));
    }
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
  }
  ASSERT_EQ(col.Count(), static_cast<int32_t>(model.size()));
  for (size_t at = 0; at < model.size(); ++at) {
    EXPECT_EQ(col.Item(static_cast<int32_t>(at + 1))->value, model[at].second);
    if (model[at].first.empty()) continue;
    EXPECT_EQ(col.Item(FoldKey(model[at].first))->value, model[at].second);
  }
  for (int i = 0; i < 300; ++i) {
    bool present = false;
    std::string key;
    for (const auto& entry : model) {
      if (entry.second == i) {
        present = !entry.first.empty();
        key = FoldKey(entry.first);
      }
    }
    if (key.empty()) {  // removed, or never keyed: its name is not found
      key = i % 2 == 0 ? "FILE" + std::to_string(i)
                       : "\\\\HOST\\SHARE\\DATA\\FILE" + std::to_string(i);
    }
    EXPECT_EQ(col.Contains(key), present) << key;
  }
}

// A few keys are found by comparing them in turn and many through a table: removals that take
// the count back below the switch, and additions that pass it again, keep every key found.
TEST(KeyedCollection, LookupsStayRightAcrossTheSwitchToATable) {
  KeyedCollection<Thing> col;
  for (int i = 0; i < 12; ++i) col.Add(Make(i), "k" + std::to_string(i));
  for (int i = 0; i < 9; ++i) col.Remove(1);  // k0 .. k8 gone; k9 .. k11 shift to 1 .. 3
  ASSERT_EQ(col.Count(), 3);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(col.Contains("K" + std::to_string(i)), i >= 9) << i;
  for (int i = 20; i < 40; ++i) col.Add(Make(i), "k" + std::to_string(i));
  EXPECT_EQ(col.Item("K10")->value, 10);
  EXPECT_EQ(col.Item("K39")->value, 39);
  EXPECT_EQ(col.Item(4)->value, 20);
  EXPECT_EQ(RaisedNumber([&] { col.Add(Make(0), "k25"); }), kErrDuplicateKey);
  EXPECT_FALSE(col.Contains("k8"));
}

}  // namespace
}  // namespace brimvale
