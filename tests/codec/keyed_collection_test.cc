#include "codec/keyed_collection.h"
#include "support/errors.h"

#include <gtest/gtest.h>

namespace brimvale {
namespace {

using testing::Bytes;
using testing::Caught;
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

}  // namespace
}  // namespace brimvale
