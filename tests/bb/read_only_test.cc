// The data layer's read-only mode (for inspectors) and how the normal mode treats host files that
// grant only reading.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bb/c_business_basic.h"
#include "bb/facade_host.h"
#include "hostbuilder/direct_file_builder.h"
#include "hostbuilder/index_builder.h"
#include "platform/testing/fault_injection_platform.h"
#include "state/process_state.h"
#include "support/share_fixture.h"

namespace brimvale {
namespace {

namespace fs = std::filesystem;
namespace hb = hostbuilder;

// Host files below a prefix grant only reading: every writing open of them is refused as the
// platform refuses such a file (70), reading only works.
class ReadOnlyFilesPlatform : public testing::TestPlatform {
 public:
  std::vector<std::string> read_only;  // path prefixes

  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override {
    for (const std::string& prefix : read_only) {
      if (mode != OpenMode::kReadOnly && path.rfind(prefix, 0) == 0) {
        Raise(kErrPermissionDenied, "Open", "Permission denied: " + path);
      }
    }
    return TestPlatform::Open(path, mode);
  }
};

// A host with a terminal map, links, a direct file LINEL (16-byte records), an index COMODI and a
// plain file LOOSE in D1:FILE12 -> FILEDB.
class ReadOnlyTest : public testing::ShareTest {
 protected:
  static constexpr int32_t kRecordLength = 16;

  void SetUp() override {
    ShareTest::SetUp();
    Process().platform = &files_;
    UseSystem();
    host().WriteTtymap({"PC01 12"});
    host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"},
                           {":D1:COMODI", "D1:FILE12"},
                           {":D1:NODIR", "D1:NOFILE12"},
                           {":D1:NODATA", "D1:OTHER12"}});
    auto& data = host().DataFile("D1:FILE12");
    testing::PlaceFacadeFiles(data, kRecordLength, 20);
    data.Write();
    // A directory file whose data file is missing.
    host().DataFile("D1:OTHER12").AddLogical({"NODATA", 'L', 1, 16, 2, 0}).Write();
    fs::remove(share_root_ / "host1" / "KELDLNK" / "D1" / "OTHERDB");
    host().WriteFile("KELDLNK", "D1\\LOOSE", std::string(2048, 'x'));
  }

  void TearDown() override {
    bb_.reset();
    ShareTest::TearDown();
  }

  // Every file below the share root with its bytes.
  std::map<std::string, std::string> Shares() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(share_root_)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      files[entry.path().string()].assign(std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>());
    }
    return files;
  }

  fs::path Local(const std::string& rest) const { return share_root_ / "host1" / "KELDLNK" / rest; }

  ReadOnlyFilesPlatform files_;
  std::shared_ptr<cBusinessBasic> bb_;
};

// Read-only mode: every host file the data layer opens is opened for reading only, the reads work,
// and nothing on the shares changes.
TEST_F(ReadOnlyTest, EveryHostFileIsOpenedForReadingOnly) {
  FaultInjectionPlatform recorder(files_);
  Process().platform = &recorder;
  Process().read_only = true;
  const auto before = Shares();
  bb_ = cBusinessBasic::Create();

  auto linel = bb_->LogicalOpen("LINEL");
  ASSERT_NE(linel, nullptr);
  ASSERT_NE(linel->OpenFile, nullptr);
  EXPECT_EQ(bb_->LreadFile("LINEL", 3).substr(4, 5), "THIRD");
  EXPECT_EQ(bb_->KCount("COMODI"), 20);
  std::string buff, key = hb::BigEndian(30, 4);
  int32_t rec = 0;
  bb_->KFind("COMODI", buff, key, rec);
  EXPECT_EQ(rec, 3);
  EXPECT_EQ(bb_->ReadFile("LOOSE", 3, 0), "xxx");
  EXPECT_EQ(bb_->LogicalOpen("NODIR"), nullptr);

  int opens = 0;
  for (const IoRecord& record : recorder.records()) {
    if (record.call == IoCall::kWrite) ADD_FAILURE() << "written: " << record.path;
    if (record.call != IoCall::kOpen) continue;
    ++opens;
    EXPECT_EQ(record.mode, OpenMode::kReadOnly) << record.path;
  }
  EXPECT_GE(opens, 4);  // links, directory, data, loose
  bb_.reset();
  EXPECT_EQ(Shares(), before);
}

// Read-only mode: a missing links, directory or data file is reported as missing, not created.
// The normal mode creates the links and directory files empty.
TEST_F(ReadOnlyTest, MissingFilesAreReportedNotCreated) {
  fs::remove(Local("LINKSFILE"));
  Process().read_only = true;
  BBError e = testing::ErrorOf([] { cBusinessBasic::Create(); });
  EXPECT_EQ(e.number(), kErrFileNotFound);
  EXPECT_EQ(e.description(), "File not found: \\\\host1\\KELDLNK\\LINKSFILE");
  EXPECT_FALSE(fs::exists(Local("LINKSFILE")));

  host().WriteLinksFile({{":D1:NODIR", "D1:NOFILE12"}, {":D1:NODATA", "D1:OTHER12"}});
  bb_ = cBusinessBasic::Create();
  EXPECT_EQ(bb_->LogicalOpen("NODIR"), nullptr);
  EXPECT_FALSE(fs::exists(Local("D1/NOFILE12")));
  auto no_data = bb_->LogicalOpen("NODATA");
  ASSERT_NE(no_data, nullptr);
  EXPECT_EQ(no_data->OpenFile, nullptr);
  EXPECT_FALSE(fs::exists(Local("D1/OTHERDB")));

  bb_.reset();
  Process().read_only = false;
  fs::remove(Local("LINKSFILE"));
  bb_ = cBusinessBasic::Create();
  EXPECT_TRUE(fs::exists(Local("LINKSFILE")));
}

// Read-only mode: every write is refused before it touches anything, naming the file.
TEST_F(ReadOnlyTest, EveryWriteIsRefused) {
  Process().read_only = true;
  bb_ = cBusinessBasic::Create();
  const auto before = Shares();
  auto loose = bb_->OpenFile("LOOSE");
  ASSERT_NE(loose, nullptr);
  const std::string loose_path = "\\\\host1\\KELDLNK\\D1\\LOOSE";
  struct Case {
    const char* name;
    std::function<void()> call;
    const char* source;
    std::string file;
  };
  const std::string record(kRecordLength, 'w');
  const Case cases[] = {
      {"WriteFile by name", [&] { bb_->WriteFile("LOOSE", "w", 0); }, "iwriteFile", loose_path},
      {"WriteFile", [&] { bb_->WriteFile(loose, "w", -1); }, "iwriteFile", loose_path},
      {"BlockWriteFile", [&] { bb_->BlockWriteFile(loose, 1, "w"); }, "iwriteFile", loose_path},
      {"LwriteFile", [&] { bb_->LwriteFile("LINEL", 1, record); }, "iLwriteFile", "LINEL"},
      {"LwriteFile out of range", [&] { bb_->LwriteFile("LINEL", 9, "short"); }, "iLwriteFile",
       "LINEL"},
      {"InitFile", [&] { bb_->InitFile("COMODI", 4); }, "iLwriteFile", "COMODI"},
      {"DelRec", [&] { bb_->DelRec("LINEL", 1); }, "DelRec", "LINEL"},
  };
  for (const Case& c : cases) {
    BBError e = testing::ErrorOf(c.call);
    EXPECT_EQ(e.number(), kErrPermissionDenied) << c.name;
    EXPECT_EQ(e.source(), c.source) << c.name;
    EXPECT_EQ(e.description(), "The data layer is read-only: " + c.file + " is not written")
        << c.name;
  }
  int32_t number = 0;
  EXPECT_EQ(testing::RaisedNumber([&] { bb_->GetRec("LINEL", number); }), kErrDeviceIo);
  EXPECT_EQ(Shares(), before);
}

// Normal mode: a host file that grants only reading is a file that cannot be opened. The data
// file gives no descriptor (the logical file comes back without one), a directory file finds
// nothing, and a links file ends the start-up with its error. Read-only mode reads them all.
TEST_F(ReadOnlyTest, FilesGrantingOnlyReadingCannotBeOpenedForTheConnectionTest) {
  files_.read_only = {"\\\\host1\\KELDLNK\\D1\\FILEDB", "\\\\host1\\KELDLNK\\D1\\LOOSE"};
  bb_ = cBusinessBasic::Create();
  EXPECT_EQ(bb_->OpenFile("LOOSE"), nullptr);
  auto linel = bb_->LogicalOpen("LINEL");
  ASSERT_NE(linel, nullptr);
  EXPECT_EQ(linel->OpenFile, nullptr);
  EXPECT_EQ(testing::RaisedNumber([&] { bb_->LreadFile("LINEL", 1); }), kErrObjectNotSet);

  files_.read_only = {"\\\\host1\\KELDLNK\\D1\\FILE12"};
  bb_ = cBusinessBasic::Create();
  EXPECT_EQ(bb_->LogicalOpen("LINEL"), nullptr);

  files_.read_only = {"\\\\host1\\KELDLNK\\LINKSFILE"};
  bb_.reset();
  EXPECT_EQ(testing::RaisedNumber([] { cBusinessBasic::Create(); }), kErrPermissionDenied);

  Process().read_only = true;
  files_.read_only = {"\\\\host1\\KELDLNK\\"};
  bb_ = cBusinessBasic::Create();
  EXPECT_EQ(bb_->LreadFile("LINEL", 1).substr(4, 5), "FIRST");
  EXPECT_EQ(bb_->ReadFile("LOOSE", 1, 0), "x");
}

}  // namespace
}  // namespace brimvale
