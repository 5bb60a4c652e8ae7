#include "app/tab_columns.h"

#include <gtest/gtest.h>

#include <vector>

namespace brimvale {
namespace {

TEST(TabColumnsTest, ColumnsWidenToTheirWidestFieldAndStopsFollow) {
  TabColumns columns;
  EXPECT_TRUE(columns.Widen({30, 10}));
  EXPECT_FALSE(columns.Widen({20, 10}));     // nothing wider: no stop moves
  EXPECT_TRUE(columns.Widen({20, 15, 40}));  // a wider field and a new column
  EXPECT_EQ(columns.widths(), (std::vector<int>{30, 15, 40}));
  // A gap of two average characters after each column.
  EXPECT_EQ(columns.Stops(6), (std::vector<int>{0, 42, 69}));
  columns.Clear();
  EXPECT_TRUE(columns.Stops(6).empty());
}

}  // namespace
}  // namespace brimvale
