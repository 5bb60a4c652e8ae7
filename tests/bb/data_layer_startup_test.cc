/*
 * Tests the data layer start-up that cBusinessBasic::Create runs. Each step writes a line to List1
 * and the links file is listed in List2. The results land in Process().system and the links,
 * open-file and logical-file tables. SetUp writes a links file with one link, and each test writes
 * its own terminal map or leaves it out. An unreachable share ends start-up early without tables,
 * and a missing or failing map raises to the creator. A second instance replaces the tables, and a
 * release by either instance removes them.
 */
#include "bb/data_layer_startup.h"

#include <gtest/gtest.h>

#include "bb/c_business_basic.h"
#include "logical/c_links.h"
#include "logical/c_logical_files.h"
#include "physical/c_open_files.h"
#include "physical/global_connectivity.h"
#include "support/share_fixture.h"

namespace brimvale {
namespace {

class StartupTest : public testing::ShareTest {
 protected:
  StartupTest() : ShareTest(testing::Shares::kInMemory) {}

  void SetUp() override {
    ShareTest::SetUp();
    UseSystem();
    host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"}});
  }

  // These are the lines every start-up that reaches the terminal map writes, ending with the map's
  // path on the share root. Tests append what follows.
  std::vector<std::string> ExpectedUntilTtymap() const {
    return {"   cBusinessBasic.Initialize",     "    Starting WinSock",
            "    calling GetVolumeInformation", "      VolumeName=KELDLNK",
            "    getting computer name",        "     computer name=PC01",
            "    getting system IP address",    "     system IP address=192.168.0.10",
            "    getting terminal ID",          "    looking for \\\\host1\\KELDLNK\\ttymap"};
  }
};

TEST_F(StartupTest, CompleteStartupReportsEveryStep) {
  // Two lines match PC01 in different case. The first wins and gives 12, and whatever follows the
  // comma and the blank is ignored.
  host().WriteTtymap({"OTHER 3", "pc01 12,4 extra", "PC01 99"});
  // The alphabet is set to another value beforehand, to show that start-up restores
  // kDefaultCodeAlphabet.
  Process().code_alphabet = "XXXX0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  auto bb = cBusinessBasic::Create();
  std::vector<std::string> expected = ExpectedUntilTtymap();
  expected.insert(expected.end(), {"     terminal id=12", "    setting cLinks",
                                   "    setting cOpenFiles", "    setting cLogicalFiles"});
  EXPECT_EQ(Lines(ListId::kList1), expected);
  EXPECT_EQ(Lines(ListId::kList2), (std::vector<std::string>{"    :D1:LINEL\tD1:FILE12"}));
  EXPECT_EQ(Process().code_alphabet, kDefaultCodeAlphabet);
  EXPECT_EQ(Process().system->ComputerName, "PC01");
  EXPECT_EQ(Process().system->IP, "192.168.0.10");
  EXPECT_EQ(Process().system->TerminalID, "12");
  EXPECT_NE(Process().links, nullptr);
  EXPECT_NE(Process().open_files, nullptr);
  EXPECT_NE(Process().logical_files, nullptr);
}

TEST_F(StartupTest, TerminalMapMatching) {
  struct Case {
    std::vector<std::string> map;
    std::string terminal;
  };
  const Case cases[] = {
      {{"192.168.0.10 7"}, "7"},                // the address matches exactly
      {{"PC01", "", "pc01 5", "PC01 6"}, "5"},  // short lines skipped, first match wins
      {{"PC011 4", "192.168.0.1 3"}, "0"},      // no match
      {{"   PC01    8,1   "}, "8"},             // runs of blanks are one separator
      {{"PC01 ,,,"}, "0"},                      // a match naming no terminal
  };
  for (const Case& c : cases) {
    host().WriteTtymap(c.map);
    // Each Create rereads the map, so every case overwrites TerminalID.
    auto bb = cBusinessBasic::Create();
    EXPECT_EQ(Process().system->TerminalID, c.terminal) << c.map.front();
  }
}

TEST_F(StartupTest, FailedAddressLookupShowsAllOnes) {
  host().WriteTtymap({});
  // An address of -1 has all 32 bits set and is shown as 255.255.255.255.
  platform_.address = -1;
  auto bb = cBusinessBasic::Create();
  EXPECT_EQ(Process().system->IP, "255.255.255.255");
}

TEST_F(StartupTest, UnreachableShareEndsEarlyWithoutTables) {
  // With this system, the volume name comes back empty and connecting fails with error 91.
  // Start-up exits before the computer name step, so ComputerName stays empty and no tables are
  // made.
  UseSystem("");
  auto bb = cBusinessBasic::Create();
  EXPECT_EQ(Lines(ListId::kList1),
            (std::vector<std::string>{"   cBusinessBasic.Initialize", "    Starting WinSock",
                                      "    calling GetVolumeInformation", "      VolumeName=",
                                      "      error 91 attempting to connect to: \\\\\\KELDLNK\\",
                                      "      exit cBusinessBasic.Initialize"}));
  EXPECT_EQ(Process().links, nullptr);
  EXPECT_EQ(Process().system->ComputerName, "");
}

TEST_F(StartupTest, MissingTerminalMapRaises91) {
  // The creator gets kErrObjectNotSet after "ttymap not found" is written, and no tables are made.
  EXPECT_EQ(ErrorNumber([] { cBusinessBasic::Create(); }), kErrObjectNotSet);
  std::vector<std::string> expected = ExpectedUntilTtymap();
  expected.push_back("    ttymap not found");
  EXPECT_EQ(Lines(ListId::kList1), expected);
  EXPECT_EQ(Process().links, nullptr);
}

// A terminal map whose reads fail after the first line: only the opening is silent.
class FailingMapPlatform : public testing::TestPlatform {
 public:
  using TestPlatform::TestPlatform;
  std::unique_ptr<TextReader> OpenText(const std::string& path) override {
    auto reader = TestPlatform::OpenText(path);
    // An unopened map still gives null, so the missing-map path is unchanged.
    if (!reader) return nullptr;
    return std::make_unique<FailingReader>(std::move(reader));
  }

 private:
  class FailingReader : public TextReader {
   public:
    explicit FailingReader(std::unique_ptr<TextReader> target) : target_(std::move(target)) {}
    bool AtEndOfStream() override {
      // The check runs before the target's, so the end test after the first line passes and any
      // later one raises.
      if (lines_ > 1) Fail();
      return target_->AtEndOfStream();
    }
    std::string ReadLine() override {
      // With two lines, the sequence goes: end test, read 1, end test, read 2. The second read
      // raises.
      if (++lines_ > 1) Fail();
      return target_->ReadLine();
    }

   private:
    [[noreturn]] static void Fail() { Raise(kErrDeviceIo, "Read", "Device I/O error: ttymap"); }
    std::unique_ptr<TextReader> target_;
    int lines_ = 0;
  };
};

TEST_F(StartupTest, ReadErrorOfAnOpenedTerminalMapPassesToTheCreator) {
  host().WriteTtymap({"OTHER 3", "PC01 12"});
  // routing_ is passed on so the failing platform sees the same share. It is installed as the
  // process platform only for this test.
  FailingMapPlatform failing(routing_);
  Process().platform = &failing;
  BBError e = testing::ErrorOf([] { cBusinessBasic::Create(); });
  EXPECT_EQ(e.number(), kErrDeviceIo);
  EXPECT_EQ(e.description(), "Device I/O error: ttymap");
  // The error passes to the creator without a terminal id line, and no tables are built.
  EXPECT_EQ(Lines(ListId::kList1), ExpectedUntilTtymap());
  EXPECT_EQ(Process().links, nullptr);
}

TEST_F(StartupTest, SecondInstanceReplacesTablesAndEitherReleaseRemovesThem) {
  host().WriteTtymap({"PC01 1"});
  auto first = cBusinessBasic::Create();
  auto first_links = Process().links;
  auto second = cBusinessBasic::Create();
  EXPECT_NE(Process().links, first_links);
  // Both start-ups listed the one-line links file, which makes two List2 lines.
  EXPECT_EQ(Lines(ListId::kList2).size(), 2u) << "each start-up lists the links file";
  first.reset();
  EXPECT_EQ(Process().links, nullptr);
  EXPECT_EQ(Process().open_files, nullptr);
  EXPECT_EQ(Process().logical_files, nullptr);
  second.reset();  // nothing left to release; no error
  auto third = cBusinessBasic::Create();
  EXPECT_NE(Process().links, nullptr);
}

TEST_F(StartupTest, ReleasingTheOpenFileTableClosesItsFiles) {
  host().WriteTtymap({"PC01 1"});
  host().WriteFile("KELDLNK", "D1\\FOO", "abc");
  auto bb = cBusinessBasic::Create();
  std::string name = "FOO";
  // iOpenFile registers FOO in Process().files through the open-file table that start-up made.
  auto file = iOpenFile(name);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(Process().files.IsOpen(file->vbFileNumber));
  // Releasing the instance releases the table, which closes the file number it held.
  bb.reset();
  EXPECT_FALSE(Process().files.IsOpen(file->vbFileNumber));
  bool orb = true;
  EXPECT_NE(ErrorNumber([&] { iReadFile(file, 1, 0, orb); }), 0)
      << "a descriptor of a released table is refused";
}

}  // namespace
}  // namespace brimvale
