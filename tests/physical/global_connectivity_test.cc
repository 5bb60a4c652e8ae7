#include "physical/global_connectivity.h"

#include <gtest/gtest.h>

#include <string>

#include "codec/host_formats.h"
#include "physical/c_open_files.h"
#include "state/process_state.h"
#include "support/share_fixture.h"

namespace brimvale {
namespace {

class GlobalConnectivityTest : public testing::ShareTest {
 protected:
  GlobalConnectivityTest() : ShareTest(testing::Shares::kInMemory) {}

  void SetUp() override {
    // The previous test's TEMP names a directory that is gone by now.
    ::unsetenv("TEMP");
    ShareTest::SetUp();
    UseSystem("host1", "D1");
    Process().open_files = std::make_shared<cOpenFiles>();
  }

  cOpenFiles& Table() { return *Process().open_files; }

  // Opens a data file of D1 holding content.
  std::shared_ptr<cOpenFile> OpenWith(const std::string& name, const std::string& content) {
    host().WriteFile("KELDLNK", "D1\\" + name, content);
    std::string path = name;
    auto file = iOpenFile(path);
    EXPECT_NE(file, nullptr) << name;
    return file;
  }
};

TEST_F(GlobalConnectivityTest, BareNamesResolveIntoTheDataDirectory) {
  host().WriteFile("KELDLNK", "D1\\FOO", "0123456789");
  std::string name = "FOO";
  auto first = iOpenFile(name);
  EXPECT_EQ(name, "\\\\host1\\KELDLNK\\D1\\FOO");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->vbFileNumber, 1);
  EXPECT_EQ(first->Path, name);
  EXPECT_EQ(first->Position, 0);
  ASSERT_EQ(Table().Count(), 1);

  // The table keeps its own descriptor with equal values.
  auto in_table = Table().Item(1);
  EXPECT_NE(in_table.get(), first.get());
  EXPECT_EQ(in_table->vbFileNumber, first->vbFileNumber);
  EXPECT_EQ(in_table->Path, first->Path);
  EXPECT_EQ(in_table->serial, first->serial);

  // Another letter case finds the table's descriptor and opens nothing.
  std::string upper = "\\\\HOST1\\keldlnk\\d1\\foo";
  auto second = iOpenFile(upper);
  EXPECT_EQ(second.get(), in_table.get());
  EXPECT_EQ(upper, "\\\\HOST1\\keldlnk\\d1\\foo");
  EXPECT_EQ(Table().Count(), 1);
  EXPECT_FALSE(Process().files.IsOpen(2));

  // A full path is used unchanged.
  host().WriteFile("OTHER", "FOO", "x");
  std::string other = "\\\\host1\\OTHER\\FOO";
  auto third = iOpenFile(other);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(other, "\\\\host1\\OTHER\\FOO");
  EXPECT_EQ(third->vbFileNumber, 2);
}

TEST_F(GlobalConnectivityTest, NothingToOpenGivesNoDescriptor) {
  host().WriteFile("KELDLNK", "D1\\SUB\\X", "x");
  host().WriteFile("KELDLNK", "D1\\.HIDDEN", "x");
  host().WriteFile("KELDLNK", "SECRET", "x");
  for (std::string name : {"MISSING", "\\\\host1\\KELDLNK\\D1\\SUB", ".HIDDEN",
                           "\\\\host1\\KELDLNK\\D1\\..\\SECRET", "\\\\\\KELDLNK\\D1\\X"}) {
    EXPECT_EQ(iOpenFile(name), nullptr) << name;
  }
  EXPECT_EQ(Table().Count(), 0);
  EXPECT_FALSE(Process().files.IsOpen(1));
}

// Without an open-file table nothing is opened (no table could own the file) and nothing is
// raised; without system values the path cannot be made.
TEST_F(GlobalConnectivityTest, NoTableOpensNothingAndNoSystemRaises) {
  host().WriteFile("KELDLNK", "D1\\FOO", "x");
  std::string name = "FOO";
  Process().open_files.reset();
  EXPECT_EQ(iOpenFile(name), nullptr);
  EXPECT_EQ(name, "\\\\host1\\KELDLNK\\D1\\FOO");
  EXPECT_FALSE(Process().files.IsOpen(1));
  Process().system.reset();
  name = "FOO";
  EXPECT_EQ(ErrorNumber([&] { iOpenFile(name); }), 91);
  EXPECT_EQ(name, "FOO");
}

TEST_F(GlobalConnectivityTest, ReadsAtOffsetsAndByBlock) {
  std::string content;
  for (int i = 0; i < 1600; ++i) content += static_cast<char>('A' + i % 26);
  auto file = OpenWith("DATA", content);
  bool orb = true;
  EXPECT_EQ(iReadFile(file, 0, 0, orb), "");
  EXPECT_FALSE(orb);
  EXPECT_EQ(iReadFile(file, 10, 0, orb), content.substr(0, 10));
  EXPECT_EQ(iReadFile(file, 5, 1598, orb), content.substr(1598) + "   ");  // blanks past the end
  orb = true;
  EXPECT_EQ(iBlockReadFile(file, 2, orb), content.substr(1024, host_format::kBlockSize));
  EXPECT_FALSE(orb);
  EXPECT_EQ(iBlockReadFile(file, 4, orb), std::string(host_format::kBlockSize, ' '));
  EXPECT_EQ(file->Position, 0);

  char dest[8];
  std::fill(dest, dest + 8, 'z');
  iReadFileInto(file, 6, 1597, orb, dest);
  EXPECT_EQ(std::string(dest, 8), content.substr(1597) + "   zz");
  EXPECT_EQ(iFileLength(file), 1600);
}

TEST_F(GlobalConnectivityTest, ReadArgumentErrors) {
  auto file = OpenWith("DATA", "abc");
  bool orb = true;
  EXPECT_EQ(ErrorNumber([&] { iReadFile(nullptr, 1, 0, orb); }), 91);
  EXPECT_FALSE(orb);
  EXPECT_EQ(ErrorNumber([&] { iReadFile(file, -1, 0, orb); }), 5);
  EXPECT_EQ(ErrorNumber([&] { iReadFile(file, 1, -1, orb); }), 63);
  EXPECT_EQ(ErrorNumber([&] { iBlockReadFile(file, 4194304, orb); }), 6);
  EXPECT_EQ(ErrorNumber([&] { iBlockReadFile(file, -1, orb); }), 63);
}

TEST_F(GlobalConnectivityTest, WritesFollowThePositionRules) {
  auto file = OpenWith("DATA", std::string(200, '.'));
  bool orb = true;
  iWriteFile(file, "AB", -1, orb);  // fresh descriptor: offset 0
  EXPECT_FALSE(orb);
  iWriteFile(file, "CD", 100, orb);
  EXPECT_EQ(file->Position, 100);
  iWriteFile(file, "EF", -1, orb);  // lands on 100 again
  std::string expected = std::string(200, '.');
  expected.replace(0, 2, "AB");
  expected.replace(100, 2, "EF");
  EXPECT_EQ(host().ReadFile("KELDLNK", "D1\\DATA"), expected);

  // The table's descriptor keeps its own position.
  EXPECT_EQ(Table().Item(1)->Position, 0);

  try {
    iWriteFile(nullptr, "x", 0, orb);
    FAIL();
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrFileArgument);
    EXPECT_EQ(e.source(), "iwriteFile");
    EXPECT_EQ(e.description(), "OpenFile parameter is undefined");
  }
}

TEST_F(GlobalConnectivityTest, BlockWritesAreNotPadded) {
  auto file = OpenWith("DATA", "");
  bool orb = true;
  iBlockWriteFile(file, 1, std::string(100, 'R'), orb);
  EXPECT_FALSE(orb);
  EXPECT_EQ(host().ReadFile("KELDLNK", "D1\\DATA"),
            std::string(host_format::kBlockSize, '\0') + std::string(100, 'R'));
  EXPECT_EQ(ErrorNumber([&] { iBlockWriteFile(file, 4194304, "x", orb); }), 6);
  EXPECT_EQ(ErrorNumber([&] { iBlockWriteFile(file, -1, "x", orb); }), 63);
  EXPECT_EQ(iFileLength(file), 612);
}

TEST_F(GlobalConnectivityTest, CloseAndReopen) {
  auto file = OpenWith("FOO", "first");
  iCloseFile("\\\\host1\\KELDLNK\\D1\\NOTOPEN");  // nothing happens
  EXPECT_EQ(Table().Count(), 1);
  iCloseFile("\\\\HOST1\\KELDLNK\\D1\\FOO");
  EXPECT_EQ(Table().Count(), 0);
  EXPECT_FALSE(Process().files.IsOpen(1));

  std::string name = "FOO";
  auto again = iOpenFile(name);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again.get(), file.get());
  bool orb = true;
  EXPECT_EQ(iReadFile(again, 5, 0, orb), "first");
}

TEST_F(GlobalConnectivityTest, StaleDescriptorIsRefusedAfterItsNumberIsReused) {
  auto old_file = OpenWith("OLD", "old data");
  iCloseFile(old_file->Path);
  auto new_file = OpenWith("NEW", "new data");
  ASSERT_EQ(new_file->vbFileNumber, old_file->vbFileNumber);

  bool orb = true;
  try {
    iReadFile(old_file, 3, 0, orb);
    FAIL();
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrBadFileNumber);
    EXPECT_NE(e.description().find(old_file->Path), std::string::npos);
  }
  EXPECT_EQ(ErrorNumber([&] { iWriteFile(old_file, "XXX", 0, orb); }), 52);
  EXPECT_EQ(ErrorNumber([&] { iBlockWriteFile(old_file, 0, "XXX", orb); }), 52);
  EXPECT_EQ(ErrorNumber([&] { iFileLength(old_file); }), 52);
  EXPECT_EQ(host().ReadFile("KELDLNK", "D1\\NEW"), "new data");
  EXPECT_EQ(iReadFile(new_file, 3, 0, orb), "new");
}

TEST_F(GlobalConnectivityTest, ReleasingTheTableClosesItsFiles) {
  auto a = OpenWith("A", "a");
  auto b = OpenWith("B", "b");
  Process().open_files.reset();
  EXPECT_FALSE(Process().files.IsOpen(a->vbFileNumber));
  EXPECT_FALSE(Process().files.IsOpen(b->vbFileNumber));
  bool orb = true;
  EXPECT_EQ(ErrorNumber([&] { iReadFile(a, 1, 0, orb); }), 52);
}

TEST_F(GlobalConnectivityTest, ReleasingATableLeavesNumbersItNoLongerOwns) {
  auto a = OpenWith("A", "a");
  auto stale_table = Process().open_files;
  // A number closed directly and given to another file must survive the old table's release.
  Process().files.Close(a->vbFileNumber);
  Process().open_files = std::make_shared<cOpenFiles>();
  auto b = OpenWith("B", "b");
  ASSERT_EQ(b->vbFileNumber, a->vbFileNumber);
  stale_table.reset();
  EXPECT_TRUE(Process().files.IsOpen(b->vbFileNumber));
}

}  // namespace
}  // namespace brimvale
