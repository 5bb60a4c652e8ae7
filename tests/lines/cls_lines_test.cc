/*
 * Checks clsLines, which reads a 256-byte joined LINE record from LINEL and ELINEL by record
 * number and decodes it into typed properties. Pack and Unpack move those properties to and from a
 * record string by 1-based field positions. The tests build records with Put, Packed and the
 * codec's Pack, write them with WriteHost, and compare the decoded values through PropertyMap or
 * the members directly. They pin down money rounding, year-to-date values stored apart from the
 * month, the rules for line type and the recalculate flag, short records, overlapping fields, and
 * how Comodities is gathered by walking the COMODI index.
 */
#include "lines/cls_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "codec/dates.h"
#include "codec/host_formats.h"
#include "codec/text_helpers.h"
#include "lines/line_properties.h"
#include "lines_fixture.h"
#include "state/process_state.h"

namespace brimvale {
namespace {

using testing::LinesTest;

// Collects the names and values from LineProperties into a map, so a test can look up any one of
// them by name.
std::map<std::string, Variant> PropertyMap(const clsLines& lines) {
  std::map<std::string, Variant> map;
  for (auto& [name, value] : LineProperties(lines)) map.emplace(name, value);
  return map;
}

Variant::List Codes(std::initializer_list<const char*> codes) {
  Variant::List list;
  for (const char* code : codes) list.emplace_back(code);
  return list;
}

// Writes bytes at a 1-based position, matching how field positions are given.
void Put(std::string& record, int32_t position, const std::string& bytes) {
  record.replace(static_cast<size_t>(position - 1), bytes.size(), bytes);
}

// Encodes the text with Crm, then zero-pads or cuts the result to the field's byte width.
std::string Packed(std::string text, size_t width) {
  std::string packed = Crm(text, kDefaultCodeAlphabet);
  packed.resize(width, '\0');
  return packed;
}

struct BinaryCase {
  int32_t position;
  const char* code;
  int32_t value;
  const char* property;
};

// One field of every type code, at both ends of the record and at the signed limits.
const BinaryCase kBinaryCases[] = {
    {29, "B", 200, "Distributor_Number"},
    {33, "C", 65000, "Stock_Depth"},
    {53, "J", -5, "Price_Def_1_Perc"},
    {73, "J", -32768, "Price_Def_6_Perc"},
    {131, "C", 1234, "SerPol_List_Perc_1"},
    {143, "L", -123456, "Unit_Counter"},
    {147, "B", 3, "A_P_Company"},
    {156, "K", -2, "MTD_Pieces_Ordered"},
    {170, "K", 8388607, "YTD_Items_Ordered"},
    {193, "L", 2147483647, "Primary_Vendor"},
    {198, "B", 255, "Seas_percentage"},
    {219, "L", -1, "EOY_Freight_Cost"},
};

// Line 100 with a value in every kind of field.
std::string FullRecord() {
  std::string record = testing::LinesTest::LineRecord(100);
  Put(record, 5, Packed("A1/", 2));
  Put(record, 7, Packed("ACME TOOLS, INC.", 20));
  Put(record, 27, "YC");
  Put(record, 39, std::string("AB\0CD ", 6));
  Put(record, 45, "\xE9t\xE9   ");
  for (const BinaryCase& c : kBinaryCases) Pack(c.code, record, c.value, c.position);
  Pack("L", record, 123, 75);    // Cost_of_Mdse 1.23
  Pack("L", record, -5, 79);     // Cost_of_Freight -0.05
  Pack("L", record, 5, 83);      // MTD_No_Sales
  Pack("L", record, 250, 87);    // MTD_Sales 2.50
  Pack("L", record, 75, 91);     // MTD_COGS 0.75
  Pack("L", record, 10, 95);     // YTD_No_Sales stored without the month
  Pack("L", record, 1000, 99);   // YTD_Sales stored 10.00
  Pack("L", record, -100, 103);  // YTD_COGS stored -1.00
  Put(record, 121, "T");
  Put(record, 124, "Y");
  Put(record, 127, Packed("DB1", 2));
  Put(record, 142, "R");
  Put(record, 197, "S");
  PackDate("J", record, 205, DateTime(2026, 12, 5));
  return record;
}

TEST_F(LinesTest, ReadDecodesEveryFieldKind) {
  WriteHost({{4, FullRecord()}});
  clsLines lines;
  bool orb = true;
  lines.Read(4, orb);
  EXPECT_FALSE(orb);
  std::map<std::string, Variant> p = PropertyMap(lines);
  EXPECT_EQ(p["Line"], Variant(100));
  EXPECT_EQ(p["Alpha_Line"], Variant("A1/"));
  // Twenty packed bytes decode to 30 characters, so the 16-character name comes back padded with
  // blanks.
  EXPECT_EQ(p["Line_Name"], Variant("ACME TOOLS, INC.              "));
  EXPECT_EQ(p["Auto_Order"], Variant("Y"));
  EXPECT_EQ(p["Comodity"], Variant("C"));
  // With no COMODI keys, the list holds only the record's own code from position 28.
  EXPECT_EQ(p["Comodities"], Variant(Codes({"C"})));
  EXPECT_EQ(p["AlternateAlpha"], Variant());
  EXPECT_EQ(p["Sequencing_ANAN"], Variant(std::string("AB\0CD ", 6)));
  EXPECT_EQ(p["Sequencing_Prior"], Variant("\xE9t\xE9   "));
  for (const BinaryCase& c : kBinaryCases) EXPECT_EQ(p[c.property], Variant(c.value)) << c.property;
  // Money is stored in hundredths: stored 123 means 1.23, which is scaled as 12300.
  EXPECT_EQ(lines.Cost_of_Mdse, Money::FromScaled(12300));
  EXPECT_EQ(lines.Cost_of_Freight, Money::FromScaled(-500));
  EXPECT_EQ(lines.MTD_No_Sales, 5);
  // Year-to-date values include the month: 10 + 5 = 15, 1000 + 250 = 1250 hundredths, and -100 +
  // 75 = -25.
  EXPECT_EQ(lines.YTD_No_Sales, 15);
  EXPECT_EQ(lines.YTD_Sales, Money::FromScaled(125000));
  EXPECT_EQ(lines.YTD_COGS, Money::FromScaled(-2500));
  EXPECT_EQ(p["Taxable"], Variant("T"));
  EXPECT_EQ(p["ReCalculateMax"], Variant(true));
  EXPECT_EQ(p["DataBase_Name"], Variant("DB1"));
  EXPECT_EQ(p["Line_Type"], Variant("R"));
  EXPECT_EQ(p["Order_Type_Switch"], Variant("S"));
  EXPECT_EQ(lines.Seas_Date_Last_Gen, DateTime(2026, 12, 5));
  EXPECT_EQ(p["RecNo"], Variant(4));
  // The count covers every property, so adding or dropping one changes it.
  EXPECT_EQ(p.size(), 83u);
}

TEST_F(LinesTest, PackWritesBackWhatUnpackRead) {
  WriteHost({{1, FullRecord()}});
  clsLines read;
  read.Read(1);
  // Filling with 0xEE shows which bytes Pack leaves alone.
  std::string rec(kJoined, '\xEE');
  read.Pack(rec);
  std::string expected = FullRecord();
  // Positions that are not fields keep their bytes.
  for (int32_t position : {1, 2, 30, 31, 32, 192, 199, 200, 201, 202}) {
    EXPECT_EQ(rec[static_cast<size_t>(position - 1)], '\xEE') << position;
    expected[static_cast<size_t>(position - 1)] = '\xEE';
  }
  EXPECT_EQ(rec.substr(0, 222), expected.substr(0, 222));
  EXPECT_EQ(rec.substr(222), std::string(kJoined - 222, '\xEE'));

  clsLines again;
  again.Unpack(rec);
  // RecNo is not stored in the record, so it is copied over before comparing.
  again.RecNo = read.RecNo;
  EXPECT_EQ(LineProperties(again), LineProperties(read));
}

TEST_F(LinesTest, MoneyIsStoredInHundredthsRoundedHalfToEven) {
  WriteHost({});
  struct Case {
    int64_t scaled;
    int32_t stored;
  };
  const Case cases[] = {
      {12300, 123}, {12350, 124}, {12450, 124}, {12550, 126}, {-12350, -124},
      {50, 0},      {150, 2},     {12349, 123}, {-1, 0},      {214748364700, 2147483647}};
  clsLines lines;
  for (const Case& c : cases) {
    std::string rec(kJoined, '\0');
    lines.Cost_of_Mdse = Money::FromScaled(c.scaled);
    lines.Pack(rec);
    EXPECT_EQ(Unpack("L", rec, 75), c.stored) << c.scaled;
  }
  // An amount beyond 32 bits of hundredths: the step is skipped, the bytes stay.
  std::string rec(kJoined, '\x11');
  // 30000000 units are 3000000000 hundredths, which is above 2147483647.
  lines.Cost_of_Mdse = Money::FromUnits(30000000);
  lines.Pack(rec);
  EXPECT_EQ(rec.substr(74, 4), std::string(4, '\x11'));
}

TEST_F(LinesTest, YearToDateIsStoredWithoutTheMonth) {
  WriteHost({});
  clsLines lines;
  std::string rec = LineRecord(1);
  // Stored year 10 and month 5 decode to 15, and Pack stores year minus month, which gives 10
  // back.
  Pack("L", rec, 10, 95);
  Pack("L", rec, 5, 83);
  lines.Unpack(rec);
  EXPECT_EQ(lines.YTD_No_Sales, 15);
  std::string out(kJoined, '\0');
  lines.Pack(out);
  EXPECT_EQ(Unpack("L", out, 95), 10);
  EXPECT_EQ(Unpack("L", out, 83), 5);

  lines.MTD_Sales = Money::FromScaled(25000);  // 2.50
  lines.YTD_Sales = Money::FromScaled(125000);
  lines.MTD_COGS = Money::FromScaled(-10000);
  lines.YTD_COGS = Money::FromScaled(0);
  lines.Pack(out);
  EXPECT_EQ(Unpack("L", out, 87), 250);
  EXPECT_EQ(Unpack("L", out, 99), 1000);
  // Year sales 12.50 minus month 2.50 stores 1000, and year COGS 0 minus month -1.00 stores 100.
  EXPECT_EQ(Unpack("L", out, 103), 100);
  // A record that ends right after the year field: the month decoded just before is added.
  clsLines short_one;
  short_one.MTD_Sales = Money::FromUnits(1);
  std::string head = out.substr(0, 102);
  Pack("L", head, 700, 99);
  // The month at 87–90 is decoded again and replaces the 1 unit, so the year becomes 700 + 250 =
  // 950 hundredths.
  short_one.Unpack(head);
  EXPECT_EQ(short_one.MTD_Sales, Money::FromScaled(25000));  // 87-90 lies inside
  EXPECT_EQ(short_one.YTD_Sales, Money::FromScaled(95000));
}

TEST_F(LinesTest, LineTypeAndRecalculateRules) {
  WriteHost({});
  struct Case {
    char type_byte;
    const char* type;
    char flag_byte;
    bool flag;
  };
  // Only 'U' and 'R' keep their type, and anything else, lower case included, becomes "P"; only an
  // upper-case 'Y' sets the flag, and Pack writes 'Y' or 'N'.
  const Case cases[] = {{'U', "U", 'Y', true},    {'R', "R", 'y', false}, {'X', "P", 'N', false},
                        {'\0', "P", '\0', false}, {'u', "P", ' ', false}, {'P', "P", 'Y', true}};
  clsLines lines;
  for (const Case& c : cases) {
    std::string rec = LineRecord(1);
    // Index 141 is position 142, the line type, and index 123 is position 124, the flag.
    rec[141] = c.type_byte;
    rec[123] = c.flag_byte;
    lines.Unpack(rec);
    EXPECT_EQ(lines.Line_Type, c.type) << static_cast<int>(c.type_byte);
    EXPECT_EQ(lines.ReCalculateMax, c.flag) << static_cast<int>(c.flag_byte);
    std::string out(kJoined, '\0');
    lines.Pack(out);
    EXPECT_EQ(out[123], c.flag ? 'Y' : 'N');
    EXPECT_EQ(out[141], c.type[0]);
  }
}

TEST_F(LinesTest, ShortRecordKeepsTheFieldsItDoesNotReach) {
  WriteHost({});
  clsLines lines;
  // The full record is decoded first so every field holds a value, and then a 100-byte record is
  // decoded over it.
  lines.Unpack(FullRecord());
  std::string rec = FullRecord().substr(0, 100);
  Pack("C", rec, 7, 3);
  Pack("L", rec, 999, 95);  // YTD_No_Sales ends at 98: still inside
  lines.Unpack(rec);
  // Past the end, number and money fields keep their earlier values, while text, the flag, the
  // type and the date go back to empty or default values.
  EXPECT_EQ(lines.Line, 7);
  // 999 plus the month count 5 read from position 83 gives 1004.
  EXPECT_EQ(lines.YTD_No_Sales, 1004);
  EXPECT_EQ(lines.YTD_Sales, Money::FromScaled(125000));  // 99-102 runs past the end: kept
  EXPECT_EQ(lines.PYTD_No_Sales, 0);
  EXPECT_EQ(lines.Unit_Counter, -123456);
  EXPECT_EQ(lines.EOY_Freight_Cost, -1);
  EXPECT_EQ(lines.Taxable, "");  // text beyond the end becomes empty
  EXPECT_EQ(lines.DataBase_Name, "");
  EXPECT_EQ(lines.Sequencing_Prior, "\xE9t\xE9   ");
  EXPECT_FALSE(lines.ReCalculateMax);
  EXPECT_EQ(lines.Line_Type, "P");
  EXPECT_EQ(lines.Seas_Date_Last_Gen, DateTime(1968, 1, 1));
  EXPECT_EQ(lines.Seas_ReOrder_Codes, "");

  // A text field that starts inside a record is shortened.
  clsLines cut;
  cut.Unpack(FullRecord().substr(0, 41));
  // Sequencing_ANAN at 39–44 gets only the three bytes up to position 41.
  EXPECT_EQ(cut.Sequencing_ANAN, std::string("AB\0", 3));
  EXPECT_EQ(cut.Line_Name, "ACME TOOLS, INC.              ");
  // Pack into a short string writes what fits and skips the rest.
  std::string out(100, '\0');
  // Pack on a 100-byte string writes the fields that fit and never grows the string.
  cut.Pack(out);
  EXPECT_EQ(Unpack("C", out, 3), 100);
  EXPECT_EQ(out.size(), 100u);
}

TEST_F(LinesTest, SeasonalCodesOverlapTheDateAndTheCost) {
  WriteHost({});
  clsLines lines;
  // The five codes at 203–207 overlap the two-byte date at 205 and the cost at 207–210.
  lines.Seas_ReOrder_Codes = "ABCDE";
  lines.Seas_Date_Last_Gen = DateTime(1968, 1, 4);  // day number 4
  lines.EOM_Mdse_Cost = 0x41020304;
  std::string rec(kJoined, '\0');
  lines.Pack(rec);
  // Only "AB" of the codes survives, because the date's day number 4 and then the cost overwrite
  // the rest.
  EXPECT_EQ(rec.substr(202, 8), std::string("AB\0\x04\x41\x02\x03\x04", 8));
  clsLines back;
  back.Unpack(rec);
  // Unpack reads each field over the same bytes, so the codes come back mixed with the date and
  // cost bytes.
  EXPECT_EQ(back.Seas_ReOrder_Codes, std::string("AB\0\x04\x41", 5));
  EXPECT_EQ(back.Seas_Date_Last_Gen, DateTime(1968, 1, 4));
  EXPECT_EQ(back.EOM_Mdse_Cost, 0x41020304);
}

TEST_F(LinesTest, PackPadsThePackedTextProperties) {
  WriteHost({});
  clsLines lines;
  lines.Alpha_Line = "AB";
  lines.Line_Name = "acme";  // lower case packs as blanks
  lines.DataBase_Name = "TOOLONG";
  std::string rec(kJoined, '\xEE');
  lines.Pack(rec);
  // Pack pads each packed text property in place to a multiple of three characters: 2 becomes 3, 4
  // becomes 6 and 7 becomes 9.
  EXPECT_EQ(lines.Alpha_Line, "AB ");
  EXPECT_EQ(lines.Line_Name, "acme  ");
  EXPECT_EQ(lines.DataBase_Name, "TOOLONG  ");
  EXPECT_EQ(rec.substr(4, 2), std::string("\x59\xD8", 2));
  EXPECT_EQ(rec.substr(6, 20), std::string(20, '\0'));
  clsLines back;
  back.Unpack(rec);
  // The two-byte DataBase_Name field holds three characters, so only "TOO" comes back.
  EXPECT_EQ(back.DataBase_Name, "TOO");
}

struct ComodiCase {
  int32_t line;
  char comodity;
  std::vector<const char*> expected;
};

class ComoditiesTest : public LinesTest {
 protected:
  void Check(int32_t leaf_fill) {
    const ComodiCase cases[] = {
        {7, 'C', {"C", "D"}},       // own code found, the walk starts after it
        {7, 'B', {"B", "D"}},       // first key found (C) is passed over by the first KNext
        {7, 'A', {"A", "C", "D"}},  // keys in key order
        {7, 'D', {"D"}},            // the next key belongs to line 8
        {8, 'A', {"A"}},            // the next key is the sentinel
        {9, 'Z', {"Z"}},            // above every key
        {6, 'A', {"A"}},            // KNext lands on line 7's second key
    };
    WriteHost({}, {}, {ComodiKey(7, 'A'), ComodiKey(7, 'C'), ComodiKey(7, 'D'), ComodiKey(8, 'A')},
              -1, leaf_fill);
    for (const ComodiCase& c : cases) {
      clsLines lines;
      std::string rec = LineRecord(c.line);
      rec[27] = c.comodity;
      lines.Unpack(rec);
      Variant::List expected;
      for (const char* code : c.expected) expected.emplace_back(code);
      EXPECT_EQ(lines.Comodities, Variant(expected)) << "line " << c.line << " code " << c.comodity;
    }
  }
};

TEST_F(ComoditiesTest, WalkFromTheSearchKeyInOneLeaf) { Check(0); }

// Leaves of one key each: every step crosses to the next leaf.
TEST_F(ComoditiesTest, WalkFromTheSearchKeyAcrossLeaves) { Check(2); }

TEST_F(LinesTest, ComoditiesWithoutAnIndexHoldTheOwnCode) {
  host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"}, {":D1:ELINEL", "D1:FILE12"}});
  // COMODI is neither placed nor linked, so only the own code is listed.
  WriteHost({}, {}, {}, -1, 0, false);
  clsLines lines;
  std::string rec = LineRecord(7);
  rec[27] = 'Q';
  lines.Unpack(rec);
  EXPECT_EQ(lines.Comodities, Variant(Codes({"Q"})));
  // Without a data layer instance the walk cannot run either.
  Process().data_layer.reset();
  lines.Unpack(rec);
  EXPECT_EQ(lines.Comodities, Variant(Codes({"Q"})));
}

TEST_F(LinesTest, ComoditiesWalkEndsWhereTheIndexFails) {
  const std::vector<std::string> keys = {ComodiKey(7, 'A'), ComodiKey(7, 'B'), ComodiKey(7, 'C'),
                                         ComodiKey(7, 'D'), ComodiKey(7, 'E')};
  hostbuilder::IndexImage image = WriteHost({}, {}, keys, -1, 3);
  // The first leaf's link names a block beyond the index: crossing to the next leaf fails.
  auto& data = host().DataFile("D1:FILE12");
  // COMODI starts at block 400, and bytes 2–3 of the first leaf hold its link, which is pointed
  // here past the index.
  data.Place((400 + static_cast<uint64_t>(image.leaves.front())) * host_format::kBlockSize + 2,
             std::string("\xEA\x60", 2));
  data.Write();
  clsLines lines;
  std::string rec = LineRecord(7);
  rec[27] = 'A';
  lines.Unpack(rec);
  // Only the three keys of the first leaf are found before the walk stops.
  EXPECT_EQ(lines.Comodities, Variant(Codes({"A", "B", "C"})));
}

// A damaged COMODI whose leaf chain turns back to its first leaf among equal keys: each crossing
// looks sound (the keys do not decrease), so only the walk's own bound ends it.
TEST_F(LinesTest, ComoditiesWalkEndsOnALeafChainThatCircles) {
  const std::vector<std::string> keys(6, ComodiKey(7, 'A'));
  hostbuilder::IndexImage image = WriteHost({}, {}, keys, -1, 2);
  ASSERT_GE(image.leaves.size(), 4u);
  const int32_t first = image.leaves.front();
  const int32_t third = image.leaves[2];
  auto& data = host().DataFile("D1:FILE12");
  data.Place((400 + static_cast<uint64_t>(third)) * host_format::kBlockSize + 2,
             std::string{static_cast<char>(first >> 8), static_cast<char>(first & 0xFF)});
  data.Write();
  clsLines lines;
  std::string rec = LineRecord(7);
  rec[27] = 'A';
  lines.Unpack(rec);
  const Variant::List& found = lines.Comodities.AsList();
  EXPECT_GT(found.size(), keys.size());
  // The walk goes round more than once but stops within a bound tied to the index's block count.
  EXPECT_LE(found.size(), 1u + (static_cast<size_t>(image.blocks) + 1) * 101u);
}

TEST_F(LinesTest, ReadChecksTheRecordNumberAgainstLinel) {
  WriteHost({{1, LineRecord(5)}, {2, LineRecord(6)}});
  clsLines lines;
  lines.Read(2);
  for (int32_t number : {0, 3, -1}) {
    try {
      // 0, one past LastRecord and -1 are all refused, and the values from the earlier read stay.
      lines.Read(number);
      ADD_FAILURE() << number;
    } catch (const BBError& e) {
      EXPECT_EQ(e.number(), kErrIllegalRecord);
      EXPECT_EQ(e.description(), "Illegal Record Number");
    }
  }
  EXPECT_EQ(lines.Line, 6);
  EXPECT_EQ(lines.RecNo, 2);
}

TEST_F(LinesTest, MissingFilesAndInstance) {
  host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"}});
  WriteHost({{1, LineRecord(5)}});
  clsLines lines;
  try {
    // Only LINEL is linked, so opening ELINEL fails and RecNo is never set.
    lines.Read(1);
    ADD_FAILURE();
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrFileArgument);
    EXPECT_EQ(e.source(), "LogicalOpen");
    EXPECT_EQ(e.description(), "File not Found: \"ELINEL\"");
  }
  EXPECT_EQ(lines.RecNo, 0);
  Process().data_layer.reset();
  // Constructing clsLines needs the data layer instance.
  EXPECT_EQ(ErrorNumber([] { clsLines none; }), kErrObjectNotSet);
}

}  // namespace
}  // namespace brimvale
