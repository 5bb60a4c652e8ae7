// Symbolic links in a locally mapped share: followed while they stay inside the share, refused
// (the path is missing) when they lead out of it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/error.h"
#include "platform/posix/local_share_backend.h"
#include "support/errors.h"

namespace brimvale {
namespace {

namespace fs = std::filesystem;

class ShareSymlinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("brimvale-symlink-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    share_ = base_ / "root" / "host1" / "KELDLNK";
    fs::create_directories(share_ / "D1");
    fs::create_directories(base_ / "root" / "host1" / "CATCON");
    fs::create_directories(base_ / "outside");
    std::ofstream(base_ / "outside" / "secret") << "secret";
    std::ofstream(share_ / "D1" / "FILEDB") << "data";
    backend_.SetRoot((base_ / "root").string());
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_;
  fs::path share_;
  LocalShareBackend backend_;
};

TEST_F(ShareSymlinkTest, LinksLeadingOutOfTheShareAreMissing) {
  fs::create_symlink(base_ / "outside" / "secret", share_ / "LINKSFILE");
  fs::create_symlink(base_ / "outside", share_ / "D2");
  fs::create_symlink("../CATCON", share_ / "D3");                    // another share
  fs::create_symlink(base_ / "outside" / "new", share_ / "FILE12");  // dangling
  for (const char* path :
       {"\\\\host1\\KELDLNK\\LINKSFILE", "\\\\host1\\KELDLNK\\D2\\secret", "\\\\host1\\KELDLNK\\D2",
        "\\\\host1\\KELDLNK\\D3", "\\\\host1\\KELDLNK\\FILE12", "\\\\host1\\KELDLNK\\D2\\new"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(backend_.Map(path));
    EXPECT_FALSE(backend_.Stat(path));
    EXPECT_EQ(testing::RaisedNumber([&] { backend_.Open(path, OpenMode::kReadWrite); }),
              kErrFileNotFound);
    EXPECT_EQ(backend_.OpenText(path), nullptr);
    EXPECT_TRUE(backend_.List(path).empty());
  }
  EXPECT_EQ(testing::RaisedNumber([&] {
              backend_.CopyFromLocal((base_ / "outside" / "secret").string(),
                                     "\\\\host1\\KELDLNK\\D2\\copy");
            }),
            53);
  EXPECT_FALSE(fs::exists(base_ / "outside" / "new"));
  EXPECT_FALSE(fs::exists(base_ / "outside" / "copy"));
}

TEST_F(ShareSymlinkTest, LinksInsideTheShareAndLinkedShareDirectoriesWork) {
  fs::create_symlink("D1", share_ / "D9");
  fs::create_symlink("FILEDB", share_ / "D1" / "LINKDB");
  EXPECT_TRUE(backend_.Stat("\\\\host1\\KELDLNK\\D9\\FILEDB"));
  EXPECT_TRUE(backend_.Open("\\\\host1\\KELDLNK\\D1\\LINKDB", OpenMode::kExisting));
  EXPECT_TRUE(backend_.Open("\\\\host1\\KELDLNK\\D9\\NEWFILE", OpenMode::kReadWrite));
  EXPECT_TRUE(fs::exists(share_ / "D1" / "NEWFILE"));

  // The share's own directory may be a link: that is where the share is kept.
  fs::create_directories(base_ / "elsewhere");
  std::ofstream(base_ / "elsewhere" / "Brimvale.Log") << "log";
  fs::remove_all(base_ / "root" / "host1" / "CATCON");
  fs::create_symlink(base_ / "elsewhere", base_ / "root" / "host1" / "CATCON");
  EXPECT_TRUE(backend_.Stat("\\\\host1\\CATCON\\Brimvale.Log"));
  EXPECT_EQ(backend_.VolumeName("\\\\host1\\CATCON\\"), "CATCON");
}

}  // namespace
}  // namespace brimvale
