// Whole Start runs against a real Samba server on 127.0.0.1, with no share root: the same host,
// built once below a local share root and once into the server's shares, must give the same
// lists, and the log must land in CATCON. Skipped when the build has no SMB client or smbd cannot
// run here.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/run_sequence.h"
#include "hostbuilder/index_builder.h"
#include "platform/progress_sink.h"
#include "platform/testing/fault_injection_platform.h"
#include "state/process_state.h"
#include "support/app_fixture.h"
#include "support/command.h"
#include "support/latency_relay.h"
#include "support/samba_server.h"

namespace brimvale {
namespace {

namespace fs = std::filesystem;
using testing::AppTest;
using testing::LineList;
using testing::SambaServer;
using testing::TestLine;

const std::vector<TestLine> kLines = {{1, 12, "A", "ACME TOOLS"},
                                      {0, 13, "B", "DELETED"},
                                      {1, 14, "C", "CORE"},
                                      {1, 1200, "D", "TOO HIGH"},
                                      {1, 15, "E", "EAST"}};

struct Lists {
  std::array<LineList, 4> lists;
  bool passed = false;
};

class SmbStartTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    BRIMVALE_USE_SAMBA(samba_);
  }

  void TearDown() override {
    AppTest::TearDown();
    ::unsetenv("BRIMVALE_SMB_PORT");
  }

  // The test host (configuration in TEMP naming the server) in the shares below root.
  void BuildHost(const fs::path& root) {
    host_ = std::make_unique<hostbuilder::HostBuilder>(root, samba_->server());
    WriteHost(kLines);
    WriteConfiguration(samba_->server());
  }

  // One Start on a fresh sink.
  Lists Run() {
    MemorySink sink;
    Process().sink = &sink;
    RunSequence run;
    run.Start();
    Process().sink = &sink_;
    Lists result;
    for (int i = 0; i < 4; ++i) result.lists[i] = sink.Lines(static_cast<ListId>(i + 1));
    result.passed = run.Passed();
    EXPECT_TRUE(run.completed());
    return result;
  }

  SambaServer* samba_ = nullptr;
};

TEST_F(SmbStartTest, WholeStartOverSmbMatchesTheLocalMapping) {
  BuildHost(share_root_);
  const Lists local = Run();

  ::unsetenv("BRIMVALE_SHARE_ROOT");
  BuildHost(samba_->share_root());
  const Lists smb = Run();

  for (int i = 0; i < 4; ++i) {
    if (i == 3) continue;  // the environment changed with the share root variable
    EXPECT_EQ(smb.lists[i], local.lists[i]) << "List" << i + 1;
  }
  EXPECT_TRUE(local.passed);
  EXPECT_TRUE(smb.passed);
  EXPECT_EQ(smb.lists[2].size(), 3u) << "the live lines below 1000: 12, 14 and 15";
  const LineList& list1 = smb.lists[0];
  EXPECT_EQ(std::count(list1.begin(), list1.end(), "      VolumeName=KELDLNK"), 2);
  EXPECT_NE(std::find(list1.begin(), list1.end(),
                      "        openfile.path=\\\\" + samba_->server() + "\\KELDLNK\\D1\\FILEDB"),
            list1.end());
  EXPECT_EQ(smb.lists[1].size(), 4u) << "two links, listed by each start-up";

  const std::string log = Slurp(LogPath());
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(Slurp(samba_->ShareDir("CATCON") / "Brimvale.Log"), log) << "the log's copy in CATCON";
}

// Over a network every call is a round trip. A run asks nothing that an open answers (no query of
// a data file's path before its open, no length of the links file), reads the links file and each
// directory file in one read, and walks LINEL and ELINEL under its read snapshot in a few reads.
TEST_F(SmbStartTest, ARunAsksNothingTheOpensAnswer) {
  ::unsetenv("BRIMVALE_SHARE_ROOT");
  BuildHost(samba_->share_root());
  FaultInjectionPlatform recorder(*Process().platform);
  Process().platform = &recorder;
  const Lists lists = Run();
  const std::vector<IoRecord> records = recorder.records();
  ResetProcess();  // the files were opened through the recorder

  EXPECT_TRUE(lists.passed);
  std::map<std::string, int> reads;
  std::string trace;
  for (const IoRecord& record : records) {
    trace += std::string(IoCallName(record.call)) + " " + record.path + "\n";
    if (record.call == IoCall::kRead) ++reads[record.path];
    EXPECT_NE(record.call, IoCall::kSize) << record.path;
    if (record.call == IoCall::kStat) {
      EXPECT_EQ(record.path.find("\\KELDLNK\\"), std::string::npos) << record.path;
    }
  }
  const std::string prefix = "\\\\" + samba_->server() + "\\KELDLNK\\";
  EXPECT_EQ(reads[prefix + "LINKSFILE"], 2) << trace << "one read per start-up";
  EXPECT_EQ(reads[prefix + "D1\\FILE12"], 1)
      << trace << "one read per run: the line test's LogicalOpens share it under their snapshot";
  EXPECT_LE(reads[prefix + "D1\\FILEDB"], 4) << trace;
}

// The requests a whole Start sends the server once the process's connections stand (a window's
// second Start), counted by a relay between client and server: the volume queries, both
// start-ups' terminal map and links file, one read of the directory file, the data file read
// whole, and the log's copy to CATCON.
TEST_F(SmbStartTest, AWholeStartSendsAFewDozenRequests) {
  ::unsetenv("BRIMVALE_SHARE_ROOT");
  testing::LatencyRelay relay(samba_->port(), std::chrono::milliseconds(0));
  ASSERT_NE(relay.port(), 0);
  host_ = std::make_unique<hostbuilder::HostBuilder>(samba_->share_root(), samba_->server());
  WriteHost(kLines);
  WriteConfiguration(relay.server());
  EXPECT_TRUE(Run().passed);  // makes the connections
  const int64_t before = relay.client_bursts();
  const Lists lists = Run();
  const int64_t requests = relay.client_bursts() - before;
  EXPECT_TRUE(lists.passed);
  EXPECT_EQ(lists.lists[2].size(), 3u);
  EXPECT_LE(requests, 38);
  EXPECT_GT(requests, 0);
}

TEST_F(SmbStartTest, UnreachableServerIsTheStartUpsError91) {
  ::unsetenv("BRIMVALE_SHARE_ROOT");
  // A server name with a port where nothing listens: the share root does not answer.
  const std::string closed = "127.0.0.1:1";
  WriteConfiguration(closed);
  const Lists lists = Run();
  const LineList& list1 = lists.lists[0];
  EXPECT_EQ(std::count(list1.begin(), list1.end(),
                       "      error 91 attempting to connect to: \\\\" + closed + "\\KELDLNK\\"),
            2);
  EXPECT_FALSE(lists.passed);
}

// The program itself, as a user runs it: only qVXCatalog.ini naming the server, no share root.
TEST_F(SmbStartTest, HeadlessProgramPassesAgainstTheServer) {
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "brimvale";
  if (!fs::exists(program)) GTEST_SKIP() << "no brimvale program beside the tests";
  ::unsetenv("BRIMVALE_SHARE_ROOT");
  BuildHost(samba_->share_root());
  fs::remove(samba_->ShareDir("CATCON") / "Brimvale.Log");

  const std::string command = "env -u BRIMVALE_SHARE_ROOT -u DISPLAY -u WAYLAND_DISPLAY TEMP='" +
                              temp_dir_.string() + "' '" + program.string() +
                              "' --headless >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the test passes";
  EXPECT_EQ(Slurp(samba_->ShareDir("CATCON") / "Brimvale.Log"), Slurp(LogPath()))
      << "the log in CATCON";
}

// The inspector reads the same host over SMB as through the local mapping.
TEST_F(SmbStartTest, BbtoolReadsTheServerAsTheLocalMapping) {
  const fs::path tool = fs::read_symlink("/proc/self/exe").parent_path() / "bbtool";
  if (!fs::exists(tool)) GTEST_SKIP() << "no bbtool program beside the tests";
  const std::vector<std::string> commands = {"lines --json", "keys COMODI --json",
                                             "keys COMODI --reverse --json", "count COMODI"};
  auto run_all = [&](const std::string& environment) {
    std::vector<std::pair<std::string, int>> results;
    for (const std::string& command : commands) {
      const testing::CommandResult ran =
          testing::RunCommand(environment + " TEMP='" + temp_dir_.string() + "' '" + tool.string() +
                              "' " + command + " 2>/dev/null");
      results.emplace_back(ran.out, ran.status);
    }
    return results;
  };

  // The host with a commodity index of three levels beside the LINE files.
  auto build = [&](const fs::path& root) {
    BuildHost(root);
    host_->WriteLinksFile(
        {{":D1:LINEL", "D1:FILE12"}, {":D1:ELINEL", "D1:FILE12"}, {":D1:COMODI", "D1:FILE12"}});
    std::vector<hostbuilder::IndexEntry> keys;
    for (int32_t line = 1; line <= 60; ++line) {
      for (char code : {'A', 'B'}) {
        std::string key = hostbuilder::BigEndian(line, 2) + code + std::string(1, '\0');
        keys.push_back({key, line});
      }
    }
    hostbuilder::IndexOptions options;
    options.key_length = 4;
    options.leaf_fill = 6;
    auto& data = host_->DataFile("D1:FILE12");
    hostbuilder::PlaceIndex(data, "COMODI", 40, hostbuilder::BuildIndex(keys, options));
    data.Write();
  };

  build(share_root_);
  const auto local = run_all("env BRIMVALE_SHARE_ROOT='" + share_root_.string() + "'");
  build(samba_->share_root());
  const auto smb = run_all("env -u BRIMVALE_SHARE_ROOT");
  for (size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(smb[i].second, 0) << commands[i];
    EXPECT_EQ(smb[i].first, local[i].first) << commands[i];
    EXPECT_FALSE(smb[i].first.empty()) << commands[i];
  }
  EXPECT_NE(smb[0].first.find("ACME TOOLS"), std::string::npos);
  EXPECT_EQ(smb[3].first, "120\n");
}

}  // namespace
}  // namespace brimvale
