// Symbolic links in a locally mapped share: followed while they stay inside the share, refused
// (the path is missing) when they lead out of it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/posix/local_share_backend.h"
#include "platform/posix/open_beneath.h"
#include "platform/posix/posix_file.h"
#include "support/errors.h"

namespace brimvale {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string, because
// the two stream iterators then compare equal at once.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each test builds a tree under the temp directory, named by process id. Under root/host1 sit two
// share directories, KELDLNK (holding D1/FILEDB) and CATCON, and beside root sits "outside", whose
// file no share path may reach. The backend's root is base_/root, so \\host1\KELDLNK\X lands on
// share_/X.
class ShareSymlinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::temp_directory_path() / ("brimvale-symlink-" + std::to_string(::getpid()));
    // Clears whatever an earlier run with the same process id left behind, so create_directories
    // and the symlinks start from nothing.
    fs::remove_all(base_);
    share_ = base_ / "root" / "host1" / "KELDLNK";
    fs::create_directories(share_ / "D1");
    fs::create_directories(base_ / "root" / "host1" / "CATCON");
    fs::create_directories(base_ / "outside");
    // The temporary stream is written and closed at the end of the statement, so the file is
    // complete before the next line.
    std::ofstream(base_ / "outside" / "secret") << "secret";
    std::ofstream(share_ / "D1" / "FILEDB") << "data";
    backend_.SetRoot((base_ / "root").string());
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path base_;
  fs::path share_;
  LocalShareBackend backend_;
};

// Four kinds of link out of the share are planted: an absolute link to a file, one to a folder, a
// relative one into the sibling share, and one to a file outside that does not exist yet. Every
// backend call must answer as it does for a missing path, and so must the paths that go on through
// the folder link.
TEST_F(ShareSymlinkTest, LinksLeadingOutOfTheShareAreMissing) {
  fs::create_symlink(base_ / "outside" / "secret", share_ / "LINKSFILE");
  fs::create_symlink(base_ / "outside", share_ / "D2");
  fs::create_symlink("../CATCON", share_ / "D3");                    // another share
  // Following this link for writing would create base_/outside/new. The existence checks after the
  // loop show that no open did so.
  fs::create_symlink(base_ / "outside" / "new", share_ / "FILE12");  // dangling
  for (const char* path :
       {"\\\\host1\\KELDLNK\\LINKSFILE", "\\\\host1\\KELDLNK\\D2\\secret", "\\\\host1\\KELDLNK\\D2",
        "\\\\host1\\KELDLNK\\D3", "\\\\host1\\KELDLNK\\FILE12", "\\\\host1\\KELDLNK\\D2\\new"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(backend_.Map(path));
    EXPECT_FALSE(backend_.Stat(path));
    // kReadWrite is used so that a followed link would also create or change the target, not only
    // read it.
    EXPECT_EQ(testing::RaisedNumber([&] { backend_.Open(path, OpenMode::kReadWrite); }),
              kErrFileNotFound);
    EXPECT_EQ(backend_.OpenText(path), nullptr);
    EXPECT_TRUE(backend_.List(path).empty());
  }
  // A copy into a path through the folder link must fail and leave no "copy" file in the outside
  // folder.
  EXPECT_EQ(testing::RaisedNumber([&] {
              backend_.CopyFromLocal((base_ / "outside" / "secret").string(),
                                     "\\\\host1\\KELDLNK\\D2\\copy");
            }),
            53);
  EXPECT_FALSE(fs::exists(base_ / "outside" / "new"));
  EXPECT_FALSE(fs::exists(base_ / "outside" / "copy"));
}

// Links that resolve inside the same share are followed, both for a folder (D9 to D1) and for a
// file (LINKDB to FILEDB). A file created through a folder link lands in the folder the link
// names.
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
  // The share directory CATCON itself is replaced by an absolute link to a folder outside root.
  // Unlike links below a share, this one is followed, and the share keeps its own name.
  fs::remove_all(base_ / "root" / "host1" / "CATCON");
  fs::create_symlink(base_ / "elsewhere", base_ / "root" / "host1" / "CATCON");
  EXPECT_TRUE(backend_.Stat("\\\\host1\\CATCON\\Brimvale.Log"));
  EXPECT_EQ(backend_.VolumeName("\\\\host1\\CATCON\\"), "CATCON");
}

}  // namespace
}  // namespace brimvale

namespace brimvale {
namespace {

// The log copy onto a share: links planted under the target's name or under the name a temporary
// file once had are replaced or passed over, never followed.
TEST_F(ShareSymlinkTest, CopyOntoAShareNeverFollowsAPlantedLink) {
  const fs::path catcon = base_ / "root" / "host1" / "CATCON";
  const fs::path victim = base_ / "outside" / "victim";
  std::ofstream(victim) << "keep";
  const fs::path log = base_ / "Brimvale.Log";
  std::ofstream(log) << "log text";
  // Two names are planted as links to the victim: the target itself, and the target with ".copy"
  // and the process id appended. A copy that wrote through either link would change the victim's
  // "keep".
  fs::create_symlink(victim, catcon / "Brimvale.Log");
  fs::create_symlink(victim, catcon / ("Brimvale.Log.copy" + std::to_string(::getpid())));

  backend_.CopyFromLocal(log.string(), "\\\\host1\\CATCON\\Brimvale.Log");

  EXPECT_EQ(Slurp(victim), "keep");
  // The target is now a regular file holding the log, so the link at that name was replaced and
  // not written through.
  EXPECT_FALSE(fs::is_symlink(catcon / "Brimvale.Log"));
  EXPECT_EQ(Slurp(catcon / "Brimvale.Log"), "log text");
}

TEST_F(ShareSymlinkTest, LocalCopyNeverFollowsAPlantedLink) {
  const fs::path victim = base_ / "outside" / "victim";
  std::ofstream(victim) << "keep";
  std::ofstream(base_ / "from") << "new";
  const fs::path to = base_ / "to";
  // Same trap for the local copy: a link to the victim sits at "to.copy" plus the process id.
  fs::create_symlink(victim, base_ / ("to.copy" + std::to_string(::getpid())));
  CopyLocalFile((base_ / "from").string(), to.string(), "from", "to");
  EXPECT_EQ(Slurp(victim), "keep");
  EXPECT_EQ(Slurp(to), "new");
}

// A folder of the share swapped for a link out of it, over and over, while the program opens a
// file below it: no open ever reaches the file outside.
TEST_F(ShareSymlinkTest, AFolderSwappedForALinkDuringOpensIsNeverFollowedOut) {
  // The outside FILEDB holds six bytes, "secret", while the share's D1/FILEDB holds four, "data".
  // So a six-byte read equal to "secret" can only come from an open that went through the link.
  std::ofstream(base_ / "outside" / "FILEDB") << "secret";
  const fs::path folder = share_ / "D1";
  const fs::path parked = share_ / "D1.parked";
  const fs::path link = share_ / "D1.link";
  fs::create_symlink(base_ / "outside", link);
  std::atomic<bool> done{false};
  // The four renames rotate the names. D1 is parked, the link takes D1's name, gives it back, and
  // the real folder returns. Between steps, D1 is either missing or the link out. Rename results
  // are not checked.
  std::thread swapper([&] {
    while (!done) {
      ::rename(folder.c_str(), parked.c_str());
      ::rename(link.c_str(), folder.c_str());
      ::rename(folder.c_str(), link.c_str());
      ::rename(parked.c_str(), folder.c_str());
    }
  });
  int outside = 0;
  // Any of the 3000 opens that reads the outside file's bytes is counted.
  for (int i = 0; i < 3000; ++i) {
    try {
      auto file = backend_.Open("\\\\host1\\KELDLNK\\D1\\FILEDB", OpenMode::kReadOnly);
      char bytes[6] = {};
      if (file->ReadAt(0, sizeof bytes, bytes) == 6 && std::string(bytes, 6) == "secret") ++outside;
    } catch (const BBError&) {
      // Missing while the folder is away: a fine answer.
    }
  }
  // The swapper is stopped and joined before the count is checked, so the count is final and no
  // rename runs while TearDown removes the tree.
  done = true;
  swapper.join();
  EXPECT_EQ(outside, 0);
}

// Compares two ways of opening a path below a directory descriptor. OpenBeneath follows a link
// that stays inside (D9 to D1); the walk refuses every link. Both refuse an absolute link out, and
// any ".." that climbs above the share, even after first going down (D1/../../secret).
TEST(OpenBeneathTest, TheWalkFollowsNoLinkAndNeverClimbsOut) {
  const fs::path base =
      fs::temp_directory_path() / ("brimvale-beneath-" + std::to_string(::getpid()));
  fs::remove_all(base);
  fs::create_directories(base / "share" / "D1");
  std::ofstream(base / "share" / "D1" / "FILE") << "x";
  std::ofstream(base / "secret") << "s";
  fs::create_symlink("D1", base / "share" / "D9");
  fs::create_symlink(base / "secret", base / "share" / "OUT");
  // O_PATH gives a descriptor that serves only as the starting point of lookups, which is all both
  // functions use it for here.
  UniqueFd share(::open((base / "share").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(share.valid());
  struct Case {
    const char* path;
    bool kernel;  // opened by openat2 below the share
    bool walk;    // opened by the walk without links
  };
  for (const Case& c :
       {Case{"D1/FILE", true, true}, Case{"D9/FILE", true, false}, Case{"OUT", false, false},
        Case{"../secret", false, false}, Case{"D1/../../secret", false, false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(OpenBeneath(share.get(), c.path, O_RDONLY).valid(), c.kernel);
    EXPECT_EQ(OpenBeneathByWalk(share.get(), c.path, O_RDONLY, 0).valid(), c.walk);
  }
  fs::remove_all(base);
}

}  // namespace
}  // namespace brimvale
