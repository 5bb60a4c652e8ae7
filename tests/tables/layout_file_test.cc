#include "tables/layout_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "hostbuilder/customer_file.h"
#include "lines/line_properties.h"
#include "platform/error.h"
#include "tables/layout_choice.h"
#include "tables/line_layout.h"

namespace brimvale {
namespace {

std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), 5);
    EXPECT_EQ(e.source(), "Layout");
    return e.description();
  }
  return "(nothing raised)";
}

TEST(LayoutFileTest, ReadsEveryKindOfField) {
  const Layout layout = ParseLayout(hostbuilder::kCustomerLayout, "CUSTL.layout");
  EXPECT_EQ(layout.file, "CUSTL");
  EXPECT_EQ(layout.index, "CUSTK");
  ASSERT_EQ(layout.fields.size(), 7u);
  const LayoutField& number = layout.fields[0];
  EXPECT_TRUE(number.key);
  EXPECT_EQ(layout.KeyField(), &number);
  EXPECT_EQ(number.Bytes(), 4);
  EXPECT_EQ(number.line, 4);
  EXPECT_EQ(layout.fields[1].kind, FieldKind::kText);
  EXPECT_TRUE(layout.fields[1].trim);
  EXPECT_EQ(layout.fields[2].kind, FieldKind::kPacked);
  EXPECT_EQ(layout.fields[2].Bytes(), 8);  // 12 characters, 3 to 2 bytes
  EXPECT_EQ(layout.fields[3].Bytes(), 2);  // day number
  EXPECT_EQ(layout.fields[4].scale, 2);
  EXPECT_EQ(layout.fields[5].kind, FieldKind::kFlag);
  EXPECT_EQ(layout.fields[6].Bytes(), 3);  // MMDDYY
  // Words are case-blind, comments and blank lines are skipped, CR LF ends a line too.
  const Layout lower =
      ParseLayout("\r\n# x\r\nFILE custl  # the file\r\n  Field  a  1  Integer  c\r\n", "f");
  ASSERT_EQ(lower.fields.size(), 1u);
  EXPECT_EQ(lower.fields[0].code, 'C');
}

TEST(LayoutFileTest, RefusesAnUnusableLayoutWithItsFileLineAndReason) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"file A\nrecord X 1 integer L\n", "bad.layout:2: unknown word \"record\""},
      {"file A\nfield X 1\n", "bad.layout:2: a field needs a name, a position and a kind"},
      {"file A\nfield X 0 integer L\n", "bad.layout:2: the position \"0\" is not a number"},
      {"file A\nfield X 1 integer Q\n", "bad.layout:2: unknown integer code \"Q\""},
      {"file A\nfield X 1 text\n", "bad.layout:2: a text field needs a width"},
      {"file A\nfield X 1 money L 5\n", "bad.layout:2: the decimals \"5\" are not a number"},
      {"file A\nfield X 1 date Z\n", "bad.layout:2: unknown date form \"Z\""},
      {"file A\nfield X 1 blob 3\n", "bad.layout:2: unknown kind \"blob\""},
      {"file A\nfield 9X 1 flag\n", "bad.layout:2: the field name \"9X\" is not a name"},
      {"file A\nfield Deleted 1 flag\n", "bad.layout:2: the field name \"Deleted\" is kept"},
      {"file A\nfield X 1 flag\nfield x 2 flag\n",
       "bad.layout:3: the field \"x\" is declared twice"},
      {"file A\nfield X 1 flag key\nfield Y 2 flag key\n",
       "bad.layout:3: more than one field is marked key"},
      {"file A\nfield X 1 text 3 trim key extra\n", "bad.layout:2: unexpected \"extra\""},
      {"file A\nfile B\n", "bad.layout:2: file is given twice"},
      {"file A B\n", "bad.layout:1: file takes one logical file name"},
      {"field X 1 flag\n", "bad.layout:1: the layout names no file"},
      {"file A\n", "bad.layout:1: the layout declares no field"},
      {"file A\nindex K\nfield X 1 flag\n", "bad.layout:3: an index is named but no field"},
      {"file A\nfield \x1B[2J 1 flag\n", "bad.layout:2: the field name \"\\x1B[2J\""},
  };
  for (const Case& c : cases) {
    EXPECT_NE(ErrorOf([&] { ParseLayout(c.text, "bad.layout"); }).find(c.expected),
              std::string::npos)
        << c.text << "\n"
        << ErrorOf([&] { ParseLayout(c.text, "bad.layout"); });
  }
}

TEST(LayoutFileTest, AFieldBeyondTheRecordIsRefusedWhenTheLayoutMeetsTheFile) {
  const Layout layout = ParseLayout(hostbuilder::kCustomerLayout, "CUSTL.layout");
  EXPECT_NO_THROW(CheckLayoutFits(layout, hostbuilder::kCustomerRecordLength));
  EXPECT_EQ(ErrorOf([&] { CheckLayoutFits(layout, 53); }),
            "CUSTL.layout:10: the field LAST_ORDER ends at byte 54, beyond the record's 53 bytes");
}

TEST(LayoutFileTest, TheLineLayoutIsTheLineRecordFieldForField) {
  std::vector<std::string> columns;
  for (const Column& column : LineColumns()) columns.push_back(column.name);
  EXPECT_EQ(columns, LinePropertyNames());
  const Layout line = LineLayout();
  EXPECT_EQ(line.extension, "ELINEL");
  // The last field ends at 222 of the joined record.
  EXPECT_NO_THROW(CheckLayoutFits(line, 222));
  EXPECT_NE(ErrorOf([&] { CheckLayoutFits(line, 221); }).find("EOY_Freight_Cost"),
            std::string::npos);
}

class LayoutFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        std::filesystem::temp_directory_path() /
        ("brimvale-layouts-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
  }
  std::filesystem::path folder_;
};

TEST_F(LayoutFolderTest, ALayoutIsChosenByItsFileName) {
  Write("CUSTL.layout", hostbuilder::kCustomerLayout);
  Write("VENDL.layout", "file CUSTL\nfield X 1 flag\n");
  EXPECT_EQ(ChooseLayout("CUSTL", std::nullopt, folder_)->fields.size(), 7u);
  // LINEL keeps its own layout unless the folder has one; other files have none.
  EXPECT_TRUE(ChooseLayout("LINEL", std::nullopt, folder_)->line_record);
  EXPECT_FALSE(ChooseLayout("ORDHL", std::nullopt, folder_).has_value());
  // A host name never reaches outside the folder.
  EXPECT_FALSE(ChooseLayout("../CUSTL", std::nullopt, folder_).has_value());
  EXPECT_NE(ErrorOf([&] {
              ChooseLayout("VENDL", std::nullopt, folder_);
            }).find("describes \"CUSTL\", not \"VENDL\""),
            std::string::npos);
  // A layout file given by name must describe the file exported.
  EXPECT_NE(ErrorOf([&] {
              ChooseLayout("PRODL", folder_ / "CUSTL.layout", std::nullopt);
            }).find("not \"PRODL\""),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] {
              ChooseLayout("CUSTL", folder_ / "none.layout", std::nullopt);
            }).find("none.layout: cannot be read"),
            std::string::npos);
}

#ifndef _WIN32
TEST(LayoutFileTest, TheExampleLayoutIsTheOneTheTestsRead) {
  std::ifstream in(BRIMVALE_SOURCE_DIR "/examples/layouts/CUSTL.layout", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, hostbuilder::kCustomerLayout);
}
#endif

}  // namespace
}  // namespace brimvale
