#include "tables/record_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/money.h"
#include "lines/cls_lines.h"
#include "lines/line_properties.h"
#include "platform/error.h"
#include "tables/index_table.h"
#include "tables/layout_file.h"
#include "tables/line_layout.h"
#include "tables/table_rows.h"
#include "tables/tables_fixture.h"
#include "tables/value_text.h"

namespace brimvale {
namespace {

using testing::TablesTest;

std::string KeyOf(int32_t number) {
  std::string key(4, '\0');
  Pack("L", key, number, 1);
  return key;
}

class RecordTableTest : public TablesTest {
 protected:
  cBusinessBasic& bb() { return *Process().data_layer; }
  static Layout Customers() { return ParseLayout(hostbuilder::kCustomerLayout, "CUSTL.layout"); }
};

TEST_F(RecordTableTest, EveryKindOfFieldReadsBackAsWritten) {
  WriteTablesHost();
  RecordTable table(bb(), "CUSTL", Customers());
  ASSERT_EQ(table.columns().size(), 7u);
  EXPECT_EQ(table.columns()[4].type, ColumnType::kMoney);
  std::vector<Variant> values;
  for (size_t i = 0; i < customers_.size(); ++i) {
    const hostbuilder::Customer& c = customers_[i];
    ASSERT_TRUE(table.Read(CustomerRecordNumber(i), values)) << i;
    EXPECT_EQ(values[0], Variant(c.number));
    EXPECT_EQ(values[1], Variant(c.name));  // trailing blanks trimmed
    EXPECT_EQ(values[2], Variant(c.city + std::string(12 - c.city.size(), ' ')));
    EXPECT_EQ(values[3], Variant(c.opened));
    EXPECT_EQ(values[4], Variant(Money::FromHundredths(c.balance)));
    EXPECT_EQ(values[5], Variant(c.taxable));
    EXPECT_EQ(values[6], Variant(c.last_order));
  }
  // Deleted records are read but not live.
  EXPECT_FALSE(table.Read(5, values));
  EXPECT_FALSE(table.Read(11, values));
}

TEST_F(RecordTableTest, RowsComeInRecordOrderLiveOnlyUnlessAskedFor) {
  WriteTablesHost(12);
  RecordTable table(bb(), "CUSTL", Customers());
  std::vector<int32_t> live;
  ForEachRecordRow(table, false, [&](int32_t record, bool is_live, const std::vector<Variant>&) {
    EXPECT_TRUE(is_live);
    live.push_back(record);
  });
  EXPECT_EQ(live, (std::vector<int32_t>{1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 13, 14}));
  int32_t dead = 0, all = 0;
  ForEachRecordRow(table, true, [&](int32_t, bool is_live, const std::vector<Variant>&) {
    ++all;
    dead += !is_live;
  });
  EXPECT_EQ(all, 14);
  EXPECT_EQ(dead, 2);
}

TEST_F(RecordTableTest, WithoutALayoutARowIsTheRecordsBytes) {
  WriteTablesHost(3);
  RecordTable table(bb(), "CUSTL", std::nullopt);
  std::vector<Variant> values;
  ASSERT_TRUE(table.Read(2, values));
  const std::string record = hostbuilder::CustomerRecord(customers_[1]);
  EXPECT_EQ(values[0], Variant(record));
  EXPECT_EQ(values[1], Variant(HexOf(record)));
}

TEST_F(RecordTableTest, TheLineTableIsWhatTheLineRecordReads) {
  WriteTablesHost(3);
  RecordTable table(bb(), "LINEL", LineLayout());
  std::vector<int32_t> live;
  ForEachRecordRow(table, false, [&](int32_t record, bool, const std::vector<Variant>& values) {
    live.push_back(record);
    clsLines line;
    line.Read(record, true);
    std::vector<Variant> expected;
    for (auto& [name, value] : LineProperties(line)) expected.push_back(value);
    EXPECT_EQ(values, expected) << record;
  });
  // Record 2 is in use but holds line 2000, which is no line; record 3 is deleted.
  EXPECT_EQ(live, (std::vector<int32_t>{1, 4}));
}

TEST_F(RecordTableTest, AnExtensionContinuesTheRecord) {
  WriteTablesHost(3);
  // The second half of the joined LINE record holds the commodity flag at 28 and zeros after.
  const Layout layout =
      ParseLayout("file LINEL\nextension ELINEL\nfield CODE 28 text 1\nfield TAIL 250 integer L\n",
                  "joined.layout");
  RecordTable table(bb(), "LINEL", layout);
  std::vector<Variant> values;
  ASSERT_TRUE(table.Read(4, values));
  EXPECT_EQ(values[0], Variant("C"));
  EXPECT_EQ(values[1], Variant(0));
  // The same field is beyond a record of LINEL alone.
  const Layout alone = ParseLayout("file LINEL\nfield TAIL 250 integer L\n", "alone.layout");
  try {
    RecordTable too_short(bb(), "LINEL", alone);
    ADD_FAILURE() << "a field beyond the record was accepted";
  } catch (const BBError& e) {
    EXPECT_EQ(e.description(),
              "alone.layout:2: the field TAIL ends at byte 253, beyond the record's 128 bytes");
  }
}

TEST_F(RecordTableTest, AnIndexCursorStartsAtTheFirstKeyNotBelowTheOneGiven) {
  WriteTablesHost();
  ASSERT_GE(custk_depth_, 3);
  IndexTable index(bb(), "CUSTK");
  EXPECT_EQ(index.key_length(), 4);
  IndexTable::Cursor exact(index, KeyOf(1011));
  ASSERT_TRUE(exact.Valid());
  EXPECT_EQ(exact.key(), KeyOf(1011));
  EXPECT_EQ(exact.record(), CustomerRecordNumber(5));
  IndexTable::Cursor between(index, KeyOf(1012));
  ASSERT_TRUE(between.Valid());
  EXPECT_EQ(between.key(), KeyOf(1013));
  int keys = 0;
  for (IndexTable::Cursor all(index, std::string()); all.Valid(); all.Next()) ++keys;
  EXPECT_EQ(keys, 40);
  IndexTable::Cursor beyond(index, KeyOf(99999));
  EXPECT_FALSE(beyond.Valid());
  // A key row shows the bytes, and the text only where the key is text.
  EXPECT_EQ(KeyRow(KeyOf(1011), 6), (std::vector<Variant>{"000003F3", Variant(), 6}));
  EXPECT_EQ(KeyRow(std::string("AB\0\0", 4), 2), (std::vector<Variant>{"41420000", "AB", 2}));
}

TEST_F(RecordTableTest, FilesThatAreNotWhatTheTableNeedsAreRefused) {
  WriteTablesHost(3);
  EXPECT_EQ(ErrorNumber([&] { IndexTable index(bb(), "CUSTL"); }), 5);
  EXPECT_EQ(ErrorNumber([&] { RecordTable table(bb(), "NOSUCH", std::nullopt); }), -10);
}

}  // namespace
}  // namespace brimvale
