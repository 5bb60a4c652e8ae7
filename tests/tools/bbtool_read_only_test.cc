// bbtool never creates or changes anything on the host: whatever it is asked and whatever is
// missing, the share tree and TEMP keep every name and every byte.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tools/bbtool_fixture.h"

namespace brimvale {
namespace {

using testing::BbtoolTest;
using testing::RunResult;
namespace fs = std::filesystem;

// Every command, on the files of the sample host, including ones that fail.
const std::vector<std::vector<std::string>>& AllCommands() {
  static const std::vector<std::vector<std::string>> commands = {
      {"links"},
      {"links", "--json"},
      {"lines"},
      {"lines", "--csv"},
      {"lines", "--json"},
      {"keys", "COMODI"},
      {"keys", "COMODI", "--reverse", "--json"},
      {"find", "COMODI", "000C"},
      {"count", "COMODI"},
      {"read", "LINEL", "1"},
      {"read", "ELINEL", "4"},
      {"read", "LINEL", "99"},
      {"count", "LINEL"},
      {"count", "NOPE"},
      {"export", "LINEL", "--csv"},
      {"export", "COMODI", "--json"},
      {"export", "ELINEL", "--deleted", "--csv"},
      {"export", "NOPE", "--json"},
  };
  return commands;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
  return text;
}

class BbtoolReadOnlyTest : public BbtoolTest {
 protected:
  fs::path Keldlnk() const { return share_root_ / "host1" / "KELDLNK"; }

  // Runs every command and checks that the tree is as it was.
  void ExpectNothingChanges(const std::string& prefix = "") {
    const std::map<std::string, std::string> before = Snapshot();
    for (const auto& args : AllCommands()) {
      Run(args, prefix);
      EXPECT_EQ(Snapshot(), before) << "after bbtool " << Joined(args);
    }
  }
};

TEST_F(BbtoolReadOnlyTest, NothingChangesOnAWholeHost) {
  WriteSampleHost();
  ExpectNothingChanges();
}

// A missing links file, directory file or data file is reported, not created: each command
// that needs it fails, and nothing appears.
TEST_F(BbtoolReadOnlyTest, MissingFilesAreReportedNotCreated) {
  struct Case {
    std::string missing;  // below KELDLNK
    std::string reason;   // in the message of every failing command, with the logical file
    std::vector<std::vector<std::string>> failing;
  };
  const std::vector<Case> cases = {
      {"LINKSFILE",
       "The data layer did not start on \\\\host1\\KELDLNK\\: setting cLinks: File not found: "
       "\\\\host1\\KELDLNK\\LINKSFILE\n",
       {{"links"}, {"count", "COMODI"}}},
      {"D1/FILE12", "File not Found: \"", {{"lines"}, {"count", "COMODI"}, {"read", "LINEL", "1"}}},
      {"D1/FILEDB",
       "The data file of ",
       {{"lines"}, {"keys", "COMODI"}, {"find", "COMODI", "00"}, {"read", "LINEL", "1"}}},
  };
  WriteSampleHost();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    const fs::path path = Keldlnk() / c.missing;
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_TRUE(fs::remove(path));
    const std::map<std::string, std::string> before = Snapshot();
    for (const auto& args : c.failing) {
      RunResult run = Run(args);
      EXPECT_EQ(run.status, 2) << Joined(args);
      EXPECT_EQ(run.err.rfind("bbtool: error ", 0), 0u) << Joined(args) << ": " << run.err;
      EXPECT_NE(run.err.find(c.reason), std::string::npos) << Joined(args) << ": " << run.err;
      if (c.missing != "LINKSFILE") {
        EXPECT_NE(run.err.find(args.size() > 1 ? args[1] : "LINEL"), std::string::npos) << run.err;
      }
      EXPECT_EQ(run.out, "") << Joined(args);
      EXPECT_EQ(Snapshot(), before) << "after bbtool " << Joined(args);
    }
    ExpectNothingChanges();
    std::ofstream(path, std::ios::binary) << bytes;
  }
}

// Whether a process of another user can reach path (every directory above it searchable by
// others).
bool OthersCanReach(const fs::path& path) {
  for (fs::path dir = path; dir != dir.parent_path(); dir = dir.parent_path()) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
  }
  return true;
}

// On a share that grants reading only, every command gives what it gives on a writable one.
// File modes do not bind root: then bbtool runs as an unprivileged user.
TEST_F(BbtoolReadOnlyTest, ReadOnlyShareGivesTheSameOutput) {
  WriteSampleHost();
  std::string prefix;
  if (::geteuid() == 0) {
    if (!OthersCanReach(base_)) GTEST_SKIP() << base_ << " is not reachable by other users";
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  std::vector<RunResult> writable;
  for (const auto& args : AllCommands()) writable.push_back(Run(args));

  const fs::path server = share_root_ / "host1";
  std::vector<fs::path> made_read_only = {server};
  for (const auto& entry : fs::recursive_directory_iterator(server)) {
    made_read_only.push_back(entry.path());
  }
  for (const fs::path& path : made_read_only) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  for (size_t i = 0; i < AllCommands().size(); ++i) {
    RunResult run = Run(AllCommands()[i], prefix);
    EXPECT_EQ(run.status, writable[i].status) << Joined(AllCommands()[i]) << ": " << run.err;
    EXPECT_EQ(run.out, writable[i].out) << Joined(AllCommands()[i]);
    EXPECT_EQ(run.err, writable[i].err) << Joined(AllCommands()[i]);
  }
  ExpectNothingChanges(prefix);
  // The tree is removed after the test.
  for (const fs::path& path : made_read_only) {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  }
}

}  // namespace
}  // namespace brimvale
