#include "logical/logical_open.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "codec/host_formats.h"
#include "logical/c_links.h"
#include "logical/c_logical_files.h"
#include "physical/c_open_files.h"
#include "physical/read_snapshot.h"
#include "platform/platform_wrapper.h"
#include "platform/testing/fault_injection_platform.h"
#include "support/share_fixture.h"

namespace brimvale {
namespace {

using hostbuilder::LogicalFileEntry;

// Counts the calls that reach the file system.
class CountingPlatform : public testing::TestPlatform {
 public:
  int opens = 0;
  int stats = 0;
  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override {
    ++opens;
    return TestPlatform::Open(path, mode);
  }
  std::optional<FileAttributes> Stat(const std::string& path) override {
    ++stats;
    return TestPlatform::Stat(path);
  }
};

class LogicalOpenTest : public testing::ShareTest {
 protected:
  void SetUp() override {
    ShareTest::SetUp();
    Process().platform = &counting_;
    UseSystem();
    host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"},
                           {":D1:COMODI", "D1:FILE12"},
                           {":D1:FLAGGED", "D1:FILE12"},
                           {":D1:GHOST", "D1:NOFILE12"}});
    auto& data = host().DataFile("D1:FILE12");
    data.AddLogical({"LINEL", 'L', 2, 100, 9, 0});
    data.AddLogical({"COMODI", 'I', 5, host_format::kBlockSize, 3, 0});
    data.AddLogical({"FLAGGED", 'L', 9, 10, 1, 1});
    data.Place(2 * host_format::kBlockSize,
               std::string("\xFF\xFE\xFF\xFF\xFF\xFF\x00\x00\x00\x07\x00\x00\x00\x05", 14));
    data.Place(10 * host_format::kBlockSize - 1, std::string(1, '\0'));
    data.Write();
    Process().links = cLinks::Load();
    Process().open_files = std::make_shared<cOpenFiles>();
    Process().logical_files = std::make_shared<cLogicalFiles>();
  }

  CountingPlatform counting_;
};

TEST_F(LogicalOpenTest, BareNameFindsTheEntryAndTheDataFile) {
  auto file = LogicalOpen("LINEL");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->FileName, "LINEL");
  EXPECT_EQ(file->FileType, "L");
  EXPECT_EQ(file->Position, 2);
  EXPECT_EQ(file->RecordLength, 100);
  EXPECT_EQ(file->LastRecord, 9);
  EXPECT_EQ(file->Flags, 0);
  ASSERT_NE(file->OpenFile, nullptr);
  EXPECT_EQ(file->OpenFile->Path, "\\\\host1\\KELDLNK\\D1\\FILEDB");
  EXPECT_EQ(Process().logical_files->Item("linel"), file);
  EXPECT_FALSE(Process().files.IsOpen(2)) << "the directory file is closed again";
}

TEST_F(LogicalOpenTest, LinkKeyFormIsASecondIndependentEntry) {
  auto bare = LogicalOpen("LINEL");
  auto keyed = LogicalOpen(":D1:LINEL");
  ASSERT_NE(keyed, nullptr);
  EXPECT_NE(bare, keyed);
  EXPECT_EQ(keyed->FileName, ":D1:LINEL");
  EXPECT_EQ(Process().logical_files->Count(), 2);
  EXPECT_EQ(bare->OpenFile->vbFileNumber, keyed->OpenFile->vbFileNumber);
}

TEST_F(LogicalOpenTest, RepeatedOpensDoNoIo) {
  auto first = LogicalOpen("LINEL");
  const int opens = counting_.opens;
  const int stats = counting_.stats;
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(LogicalOpen(i % 2 ? "LINEL" : "linel"), first);
  EXPECT_EQ(counting_.opens, opens);
  EXPECT_EQ(counting_.stats, stats);
}

TEST_F(LogicalOpenTest, FlagsInsideTheNameFieldBreakTheMatch) {
  EXPECT_EQ(LogicalOpen("FLAGGED"), nullptr);
}

TEST_F(LogicalOpenTest, NoMatchingEntryLeavesTheDataFileOpen) {
  host().WriteLinksFile({{":D1:MISSING", "D1:FILE12"}});
  Process().links = cLinks::Load();
  EXPECT_EQ(LogicalOpen("MISSING"), nullptr);
  EXPECT_EQ(Process().logical_files->Count(), 0);
  EXPECT_NE(Process().open_files->Find("\\\\host1\\KELDLNK\\D1\\FILEDB"), nullptr);
}

TEST_F(LogicalOpenTest, MissingThingsGiveNoObject) {
  EXPECT_EQ(LogicalOpen("NOLINK"), nullptr);
  EXPECT_EQ(LogicalOpen(""), nullptr);
  // The link names a directory file that does not exist: it is created empty, nothing matches.
  EXPECT_EQ(LogicalOpen("GHOST"), nullptr);
  EXPECT_TRUE(std::filesystem::exists(share_root_ / "host1" / "KELDLNK" / "D1" / "NOFILE12"));
}

TEST_F(LogicalOpenTest, LinkKeyNeedsTheSystemValues) {
  Process().system.reset();
  EXPECT_EQ(ErrorNumber([] { LogicalOpen("LINEL"); }), kErrObjectNotSet);
  Process().logical_files.reset();
  EXPECT_EQ(ErrorNumber([] { LogicalOpen("LINEL"); }), kErrObjectNotSet);
}

TEST_F(LogicalOpenTest, ResolutionClimbingOutOfTheShareFindsNothing) {
  std::filesystem::create_directories(base_ / "outside");
  host().WriteLinksFile({{":D1:EVIL", "..:..:..:outside:FILE12"}, {":D1:ABS", ":tmp:FILE12"}});
  Process().links = cLinks::Load();
  EXPECT_EQ(LogicalOpen("EVIL"), nullptr);
  EXPECT_EQ(LogicalOpen("ABS"), nullptr);
  EXPECT_TRUE(std::filesystem::is_empty(base_ / "outside"));
}

TEST_F(LogicalOpenTest, HeaderCountsOfDirectFilesOnly) {
  auto direct = LogicalOpen("LINEL");
  ASSERT_NE(direct, nullptr);
  EXPECT_EQ(direct->HighUsedRecord(), 7);
  bool orb = true;
  EXPECT_EQ(direct->ActiveCount(orb), 5);
  EXPECT_FALSE(orb);
  auto index = LogicalOpen("COMODI");
  ASSERT_NE(index, nullptr);
  orb = true;
  EXPECT_EQ(index->ActiveCount(orb), 0);
  EXPECT_TRUE(orb) << "an index file is not read";
  direct->Position = 4194304;  // * 512 does not fit in 32 bits
  EXPECT_EQ(ErrorNumber([&] { direct->ActiveCount(); }), kErrOverflow);
}

TEST_F(LogicalOpenTest, PhysLogicalOpenComputesLastRecord) {
  host().WriteFile("KELDLNK", "D1\\PHYS", std::string(5120, 'x'));
  std::string name = "PHYS";
  int32_t last = 0;
  auto file = PhysLogicalOpen(name, "L", host_format::kBlockSize, last);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(name, "\\\\host1\\KELDLNK\\D1\\PHYS");
  EXPECT_EQ(last, 9);
  EXPECT_EQ(file->LastRecord, 9);
  EXPECT_EQ(file->Position, 0);
  int32_t kept = 4;
  std::string again = "PHYS";
  auto second = PhysLogicalOpen(again, "L", host_format::kBlockSize, kept);
  EXPECT_EQ(kept, 4);
  EXPECT_NE(second, file) << "every call adds an entry without a key";
  EXPECT_EQ(Process().logical_files->Count(), 2);

  std::string missing = "NOPE";
  int32_t zero = 0;
  EXPECT_EQ(PhysLogicalOpen(missing, "L", host_format::kBlockSize, zero), nullptr);
  std::string phys = "PHYS";
  EXPECT_EQ(ErrorNumber([&] { PhysLogicalOpen(phys, "L", 0, zero); }), kErrDivisionByZero);
}

TEST_F(LogicalOpenTest, HostileDirectoryEntriesNeverCrash) {
  auto& data = host().DataFile("D1:HOSTILE12");
  std::string entry = hostbuilder::DirectoryEntry({"BIG", 'L', 0xFFFFFF, 0xFFFF, -1, 0});
  data.AddRawEntry(entry).AddRawEntry(std::string(17, 'Z'));  // a partial trailing entry
  data.Write();
  host().WriteLinksFile({{":D1:BIG", "D1:HOSTILE12"}, {":D1:ZZZZZZZZZZ", "D1:HOSTILE12"}});
  Process().links = cLinks::Load();
  auto big = LogicalOpen("BIG");
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->Position, 0xFFFFFF);
  EXPECT_EQ(big->LastRecord, -1);
  EXPECT_EQ(ErrorNumber([&] { big->ActiveCount(); }), kErrOverflow);
  // The partial trailing entry reads as if padded with zero bytes.
  auto partial = LogicalOpen("ZZZZZZZZZZ");
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(partial->FileType, "Z");
  EXPECT_EQ(partial->LastRecord, 0x5A000000);
}

// A directory file is read until the entry is found, and no further than its limit: a sparse one
// of any length still finds the entries at its start, and a name past the limit raises naming
// the file, in reads of bounded size.
TEST_F(LogicalOpenTest, ADirectoryFileIsReadNoFurtherThanItsLimit) {
  constexpr uint64_t kLimit = uint64_t{4} << 20;
  host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"}, {":D1:ABSENT", "D1:FILE12"}});
  Process().links = cLinks::Load();
  FaultInjectionPlatform recorder(counting_);
  Process().platform = &recorder;
  const std::filesystem::path directory = host().LocalPath("\\\\host1\\KELDLNK\\D1\\FILE12");
  for (const uint64_t length : {kLimit, kLimit + 1, uint64_t{256} << 20}) {
    SCOPED_TRACE(length);
    std::filesystem::resize_file(directory, length);
    Process().logical_files = std::make_shared<cLogicalFiles>();
    EXPECT_NE(LogicalOpen("LINEL"), nullptr);
    recorder.Reset();
    if (length == kLimit) {
      EXPECT_EQ(LogicalOpen("ABSENT"), nullptr);
    } else {
      const BBError error = testing::ErrorOf([] { LogicalOpen("ABSENT"); });
      EXPECT_EQ(error.number(), kErrPathFileAccess);
      EXPECT_EQ(error.source(), "Read");
      EXPECT_EQ(error.description(),
                "Path/File access error: \\\\host1\\KELDLNK\\D1\\FILE12 is longer than 4194304 "
                "bytes, the most a directory file may hold");
    }
    uint64_t asked = 0;
    for (const IoRecord& record : recorder.records()) {
      if (record.call != IoCall::kRead) continue;
      EXPECT_LE(record.length, 64u * 1024);
      asked += record.length;
    }
    EXPECT_LE(asked, kLimit + 1);
  }
  ResetProcess();  // the tables hold files opened through the recorder
}

// Files that tell their length at the open, as a network share's do.
class StatusAtOpenPlatform : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;
  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override {
    class Told : public RandomAccessFile {
     public:
      explicit Told(std::unique_ptr<RandomAccessFile> file) : file_(std::move(file)) {
        status_ = OpenStatus{FileAttributes{}, file_->Size()};
      }
      size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
        return file_->ReadAt(offset, n, buf);
      }
      void WriteAt(uint64_t offset, const char* data, size_t n) override {
        file_->WriteAt(offset, data, n);
      }
      uint64_t Size() override { return file_->Size(); }
      std::optional<OpenStatus> StatusAtOpen() override { return status_; }

     private:
      std::unique_ptr<RandomAccessFile> file_;
      OpenStatus status_;
    };
    return std::make_unique<Told>(PlatformWrapper::Open(path, mode));
  }
};

// Under a read snapshot, directory files read whole are kept for later opens, but never more than
// a bound together, however many directory files the links name.
TEST_F(LogicalOpenTest, DirectoryFilesKeptForASnapshotStayWithinABound) {
  StatusAtOpenPlatform told(counting_);
  Process().platform = &told;
  constexpr size_t kFiles = 20;  // of 64 kB each: more than the bound
  std::vector<std::pair<std::string, std::string>> links;
  for (size_t i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(i);
    const std::string resolution = "D1:" + name + "X12";
    links.push_back({":D1:" + name, resolution});
    auto& data = host().DataFile(resolution);
    data.AddRawEntry(std::string(32 * 2047, '\0'));
    data.AddLogical({name, 'L', 1, 10, 1, 0});
    data.Write();
  }
  host().WriteLinksFile(links);
  Process().links = cLinks::Load();
  const ReadSnapshot snapshot;
  for (size_t i = 0; i < kFiles; ++i) EXPECT_NE(LogicalOpen("F" + std::to_string(i)), nullptr) << i;
  EXPECT_GT(Process().snapshot_directory_bytes, 0u);
  EXPECT_LE(Process().snapshot_directory_bytes, size_t{1} << 20);
  size_t held = 0;
  for (const auto& [path, bytes] : Process().snapshot_directory_files) held += bytes.size();
  EXPECT_EQ(held, Process().snapshot_directory_bytes);
  ResetProcess();  // the tables hold files opened through the platform above
}

}  // namespace
}  // namespace brimvale
