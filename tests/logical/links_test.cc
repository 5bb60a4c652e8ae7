#include <gtest/gtest.h>

#include "logical/c_links.h"
#include "support/share_fixture.h"

namespace brimvale {
namespace {

using hostbuilder::LinksRecord;

class LinksTest : public testing::ShareTest {
 protected:
  LinksTest() : ShareTest(testing::Shares::kInMemory) {}

  void SetUp() override {
    ShareTest::SetUp();
    UseSystem();
  }
};

TEST_F(LinksTest, LoadsTrimmedRecordsAndListsThem) {
  std::string nul_padded = " " + std::string(":D1:LINEL") + std::string(70, '\0') + " " +
                           hostbuilder::Fixed("D1:FILE1", 79);
  host().WriteFile("KELDLNK", "LINKSFILE", nul_padded + LinksRecord(":D1:COMODI", "D1:FILE2"));
  auto links = cLinks::Load();
  ASSERT_EQ(links->Count(), 2);
  EXPECT_EQ(links->Item(":d1:linel")->ResolutionFile, "D1:FILE1");
  EXPECT_EQ(links->Item(2)->LinkFile, ":D1:COMODI");
  EXPECT_EQ(Lines(ListId::kList2),
            (std::vector<std::string>{"    :D1:LINEL\tD1:FILE1", "    :D1:COMODI\tD1:FILE2"}));
}

TEST_F(LinksTest, SkipsNamelessRecordsAndKeepsTheFirstOfEqualNames) {
  std::string blank_name = " " + std::string(40, ' ') + std::string(39, '\0') + " " +
                           hostbuilder::Fixed("D1:IGNORED", 79);
  host().WriteFile("KELDLNK", "LINKSFILE",
                   LinksRecord(":D1:X", "D1:FIRST") + blank_name +
                       LinksRecord(":d1:x", "D1:SECOND") + LinksRecord("  :D1:Y", "D1:Y"));
  auto links = cLinks::Load();
  EXPECT_EQ(links->Count(), 2);
  EXPECT_EQ(links->Item(":D1:X")->ResolutionFile, "D1:FIRST");
  EXPECT_EQ(links->Find(":D1:Y"), nullptr) << "leading blanks are part of the name";
  EXPECT_NE(links->Find("  :D1:Y"), nullptr);
  EXPECT_EQ(Lines(ListId::kList2),
            (std::vector<std::string>{"    :D1:X\tD1:FIRST", "    :d1:x\tD1:SECOND",
                                      "      :D1:Y\tD1:Y"}));
}

TEST_F(LinksTest, ShortFinalRecordYieldsShortFields) {
  // 200 bytes: the second record is 40 bytes, its name bytes 162-200 and no resolution.
  std::string second = " " + hostbuilder::Fixed(":D1:SHORT", 39);
  host().WriteFile("KELDLNK", "LINKSFILE", LinksRecord(":D1:A", "D1:A") + second);
  auto links = cLinks::Load();
  ASSERT_EQ(links->Count(), 2);
  EXPECT_EQ(links->Item(":D1:SHORT")->ResolutionFile, "");
}

TEST_F(LinksTest, MissingFileIsCreatedEmpty) {
  auto links = cLinks::Load();
  EXPECT_EQ(links->Count(), 0);
  EXPECT_TRUE(Lines(ListId::kList2).empty());
  EXPECT_EQ(shares_.ReadFile("\\\\host1\\KELDLNK\\LINKSFILE"), "");
  EXPECT_FALSE(Process().files.IsOpen(1)) << "the links file is closed after loading";
}

TEST_F(LinksTest, UnreachableShareRaises) {
  UseSystem("");  // no server: "\\\KELDLNK\LINKSFILE" names nothing
  EXPECT_NE(ErrorNumber([] { cLinks::Load(); }), 0);
  EXPECT_FALSE(Process().files.IsOpen(1));
}

TEST_F(LinksTest, HostileBytesNeverCrash) {
  std::string junk;
  for (int i = 0; i < 1000; ++i) junk += static_cast<char>((i * 37 + 11) & 0xFF);
  host().WriteFile("KELDLNK", "LINKSFILE", junk);
  auto links = cLinks::Load();
  EXPECT_LE(links->Count(), 7);
}

}  // namespace
}  // namespace brimvale
