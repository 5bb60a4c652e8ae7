/*
 * Checks that constructing clnLines loads a collection from the LINEL records. It keeps only
 * records in use whose line number is below 1000, keyed by the line's decimal text, in record
 * order. Each test writes the host through LinesTest's WriteHost and then queries the collection
 * by key and by 1-based position. The tests also check the error numbers for missing keys,
 * duplicate keys, and an absent data layer or LINEL link.
 */
#include "lines/cln_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lines_fixture.h"

namespace brimvale {
namespace {

using testing::LinesTest;

// Returns the line numbers in collection order, which follows record number.
std::vector<int32_t> LoadedLines(const clnLines& lines) {
  std::vector<int32_t> numbers;
  for (const auto& line : lines) numbers.push_back(line->Line);
  return numbers;
}

TEST_F(LinesTest, EmptyFileGivesAnEmptyCollection) {
  WriteHost({});
  clnLines lines;
  EXPECT_EQ(lines.Count(), 0);
}

TEST_F(LinesTest, LoadsLiveLinesBelowOneThousandKeyedByNumber) {
  WriteHost({{1, LineRecord(5)},
             {3, LineRecord(999)},
             {4, LineRecord(1000)},
             {5, LineRecord(3, 0)},   // never used
             {6, LineRecord(4, -2)},  // marker below zero
             {7, LineRecord(12)},
             {8, LineRecord(40000)},  // a live line above 32767 is simply not loaded
             {9, LineRecord(65535)},
             {11, LineRecord(0)}},
            {2, 10});  // deleted: the end of the free list holds -1 at 3-6
  clnLines lines;
  EXPECT_EQ(LoadedLines(lines), (std::vector<int32_t>{5, 999, 12, 0}));
  EXPECT_EQ(lines.Count(), 4);
  EXPECT_EQ(lines.Item("12")->RecNo, 7);
  EXPECT_EQ(lines.Item("999")->RecNo, 3);
  EXPECT_EQ(lines.Item("0")->RecNo, 11);
  EXPECT_EQ(lines.Item(1)->Line, 5);
  // Keys must match the exact decimal text, so padded or zero-led forms are not found.
  EXPECT_EQ(ErrorNumber([&] { lines.Item("012"); }), kErrInvalidCall);
  EXPECT_EQ(ErrorNumber([&] { lines.Item(" 12"); }), kErrInvalidCall);
  // Positions are 1-based, and 5 is past the count of 4.
  EXPECT_EQ(ErrorNumber([&] { lines.Item(5); }), kErrSubscript);
}

TEST_F(LinesTest, DuplicateLineNumbersEndTheLoad) {
  WriteHost({{1, LineRecord(5)}, {2, LineRecord(5)}});
  EXPECT_EQ(ErrorNumber([] { clnLines lines; }), kErrDuplicateKey);
}

TEST_F(LinesTest, AddItemAndRemove) {
  WriteHost({{1, LineRecord(5)}, {2, LineRecord(12)}});
  clnLines lines;
  auto extra = std::make_shared<clsLines>();
  EXPECT_EQ(lines.Add(extra, ""), extra);
  EXPECT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Item(3), extra);  // reachable by position only
  // A duplicate key is refused without adding the item, so the count stays 3.
  EXPECT_EQ(ErrorNumber([&] { lines.Add(std::make_shared<clsLines>(), "5"); }), kErrDuplicateKey);
  EXPECT_EQ(lines.Count(), 3);
  lines.Remove("5");
  EXPECT_EQ(lines.Item(1)->Line, 12);
  lines.Remove(2);
  EXPECT_EQ(lines.Count(), 1);
}

TEST_F(LinesTest, LoadNeedsTheInstanceAndLinel) {
  WriteHost({{1, LineRecord(5)}});
  // Without a data layer instance the load cannot start.
  Process().data_layer.reset();
  EXPECT_EQ(ErrorNumber([] { clnLines lines; }), kErrObjectNotSet);
  // With a fresh instance but only ELINEL linked, LINEL cannot be found, and the load still
  // reports kErrObjectNotSet.
  host().WriteLinksFile({{":D1:ELINEL", "D1:FILE12"}});
  Process().data_layer = cBusinessBasic::Create();
  EXPECT_EQ(ErrorNumber([] { clnLines lines; }), kErrObjectNotSet);
}

}  // namespace
}  // namespace brimvale
