#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "logical/c_links.h"
#include "platform/testing/fault_injection_platform.h"
#include "support/share_fixture.h"

namespace brimvale {
namespace {

using hostbuilder::LinksRecord;

constexpr uint64_t kLimit = uint64_t{4} << 20;  // the most a links file may hold
constexpr size_t kPiece = size_t{256} << 10;    // the most one read of it asks for
const char* const kTooLong =
    "Path/File access error: \\\\host1\\KELDLNK\\LINKSFILE is longer than 4194304 bytes, "
    "the most a links file may hold";

// Forwards to another platform; the files it opens report the length it claims for them (a host
// that reports far more than it holds), and it remembers the largest read asked of them.
class ClaimingPlatform : public PlatformWrapper {
 public:
  using PlatformWrapper::PlatformWrapper;

  std::optional<uint64_t> claimed;
  size_t largest_read = 0;

  std::unique_ptr<RandomAccessFile> Open(const std::string& path, OpenMode mode) override {
    return std::make_unique<File>(*this, PlatformWrapper::Open(path, mode));
  }

 private:
  class File : public RandomAccessFile {
   public:
    File(ClaimingPlatform& platform, std::unique_ptr<RandomAccessFile> target)
        : platform_(platform), target_(std::move(target)) {}
    size_t ReadAt(uint64_t offset, size_t n, char* buf) override {
      platform_.largest_read = std::max(platform_.largest_read, n);
      return target_->ReadAt(offset, n, buf);
    }
    void WriteAt(uint64_t offset, const char* data, size_t n) override {
      target_->WriteAt(offset, data, n);
    }
    uint64_t Size() override { return platform_.claimed.value_or(target_->Size()); }

   private:
    ClaimingPlatform& platform_;
    std::unique_ptr<RandomAccessFile> target_;
  };
};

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

// The host's file never decides how much is read: the length it reports bounds the reading but
// is never taken whole, and a file that holds more than the limit raises naming it.
TEST_F(LinksTest, ALinksFileIsReadInPiecesUpToItsLimit) {
  const std::string three =
      LinksRecord(":D1:A", "D1:A") + LinksRecord(":D1:B", "D1:B") + LinksRecord(":D1:C", "D1:C");
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<uint64_t> claimed;
    int32_t links;  // -1: raises
  };
  const Case cases[] = {
      {"three links", three, std::nullopt, 3},
      {"three links claiming 256 MiB", three, uint64_t{256} << 20, 3},
      {"the limit's worth", three + std::string(kLimit - three.size(), ' '), std::nullopt, 3},
      {"a byte past the limit", three + std::string(kLimit - three.size() + 1, ' '), std::nullopt,
       -1},
      {"past the limit claiming 256 MiB", three + std::string(kLimit, ' '), uint64_t{256} << 20,
       -1},
  };
  ClaimingPlatform claiming(platform_);
  Process().platform = &claiming;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host().WriteFile("KELDLNK", "LINKSFILE", c.bytes);
    claiming.claimed = c.claimed;
    claiming.largest_read = 0;
    if (c.links < 0) {
      const BBError error = testing::ErrorOf([] { cLinks::Load(); });
      EXPECT_EQ(error.number(), kErrPathFileAccess);
      EXPECT_EQ(error.source(), "Read");
      EXPECT_EQ(error.description(), kTooLong);
    } else {
      EXPECT_EQ(cLinks::Load()->Count(), c.links);
    }
    EXPECT_LE(claiming.largest_read, kPiece);
    EXPECT_FALSE(Process().files.IsOpen(1));
  }
}

// A sparse links file of 256 MiB on disk: refused once the reading passes the limit, in reads of
// bounded size, without reading (or taking memory for) the length it reports.
class LinksOnDiskTest : public testing::ShareTest {
 protected:
  LinksOnDiskTest() : ShareTest(testing::Shares::kOnDisk) {}

  void SetUp() override {
    ShareTest::SetUp();
    UseSystem();
    Process().platform = &recorder_;
  }

  FaultInjectionPlatform recorder_{platform_};
};

TEST_F(LinksOnDiskTest, ASparseLinksFileRaisesWithoutReadingItsLength) {
  host().WriteFile("KELDLNK", "LINKSFILE", LinksRecord(":D1:A", "D1:A"));
  std::filesystem::resize_file(host().LocalPath("\\\\host1\\KELDLNK\\LINKSFILE"),
                               uint64_t{256} << 20);
  const BBError error = testing::ErrorOf([] { cLinks::Load(); });
  EXPECT_EQ(error.number(), kErrPathFileAccess);
  EXPECT_EQ(error.description(), kTooLong);
  uint64_t asked = 0;
  for (const IoRecord& record : recorder_.records()) {
    if (record.call != IoCall::kRead) continue;
    EXPECT_LE(record.length, kPiece);
    asked += record.length;
  }
  EXPECT_LE(asked, kLimit + 1);
}

}  // namespace
}  // namespace brimvale
