// Whole Start runs while a real Samba server on 127.0.0.1 fails underneath them: taken away in
// the middle of the line test, frozen with its connections open, a listener that never answers,
// a system share that stops taking writes between the two start-ups, and a data file removed on
// the server once it is open. Each run must end within the SMB
// timeout's reach, report the failure as the system reports errors, write its log locally, and
// create nothing on the server. Skipped when the build has no SMB client or smbd cannot run here.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "platform/progress_sink.h"
#include "state/process_state.h"
#include "support/app_fixture.h"
#include "support/samba_server.h"
#include "support/silent_listener.h"

namespace brimvale {
namespace {

namespace fs = std::filesystem;
using testing::AppTest;
using testing::SambaServer;
using testing::SilentListener;
using testing::TestLine;

// The SMB timeout of these runs, in seconds, and how long a run may take at most: a few timeouts
// (the failing read, the log copy to CATCON) and slack for a loaded machine.
constexpr int kTimeoutSeconds = 2;
constexpr auto kRunBound = std::chrono::seconds(12 * kTimeoutSeconds + 20);

// The last detail line the line test shows before it reads records.
const char* const kBeforeTheWalk = "        openfile.vbfilenumber=";

class SmbFaultTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    BRIMVALE_USE_SAMBA(samba_);
    ::unsetenv("BRIMVALE_SHARE_ROOT");
    ::setenv("BRIMVALE_SMB_TIMEOUT", std::to_string(kTimeoutSeconds).c_str(), 1);
  }

  void TearDown() override {
    if (samba_ != nullptr && immutable_) Immutable(samba_->ShareDir("KELDLNK"), false);
    if (samba_ != nullptr) samba_->SignalAll(SIGCONT);
    if (restart_) SambaServer::Restart();  // later tests of this process get a live server
    ::unsetenv("BRIMVALE_SMB_TIMEOUT");
    AppTest::TearDown();
  }

  // The test host, in the server's shares, and the configuration naming the server.
  void BuildHost() {
    std::vector<TestLine> lines;
    for (int32_t line = 1; line <= 30; ++line) lines.push_back({1, line, "A", "LINE"});
    host_ = std::make_unique<hostbuilder::HostBuilder>(samba_->share_root(), samba_->server());
    WriteHost(lines);
    WriteConfiguration(samba_->server());
  }

  // Names and sizes of every file in the server's shares.
  std::set<std::string> ServerFiles() const {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(samba_->share_root())) {
      if (entry.is_regular_file()) {
        files.insert(entry.path().string() + " " + std::to_string(entry.file_size()));
      }
    }
    return files;
  }

  // One Start; fault() runs when List1 receives the line that begins with trigger. Returns the
  // run's List1.
  std::vector<std::string> RunWithFault(const std::string& trigger,
                                        const std::function<void()>& fault, bool fails = true) {
    MemorySink sink;
    bool fired = false;
    sink.SetObserver([&](ListId list, const std::string& line) {
      if (!fired && list == ListId::kList1 && line.rfind(trigger, 0) == 0) {
        fired = true;
        fault();
      }
    });
    Process().sink = &sink;
    const auto start = std::chrono::steady_clock::now();
    RunSequence run;
    try {
      run.Start();
    } catch (const BBError& e) {
      ADD_FAILURE() << "the run ended with error " << e.number() << " " << e.description();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    Process().sink = &sink_;
    EXPECT_TRUE(fired) << "the fault was never injected";
    EXPECT_TRUE(run.completed());
    if (fails) {
      EXPECT_FALSE(run.Passed());
    }
    // A hang check, not a performance figure: the run must come back within a few timeouts.
    EXPECT_LT(took, kRunBound);
    EXPECT_TRUE(fs::exists(LogPath())) << "the log is written locally";
    return sink.Lines(ListId::kList1);
  }

  // The line test's error entry, if it reported one.
  static std::string ErrorEntryOf(const std::vector<std::string>& list1) {
    for (const auto& line : list1) {
      if (line.rfind("     Error in loadline module linetest", 0) == 0) return line;
    }
    return std::string();
  }

  // Makes every file and folder below dir unchangeable, even for the server's root user (the
  // file system's immutable flag), or changeable again. False when the file system refuses.
  bool Immutable(const fs::path& dir, bool on) {
    immutable_ = immutable_ || on;
    const std::string command =
        std::string("chattr -R ") + (on ? "+i" : "-i") + " '" + dir.string() + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  SambaServer* samba_ = nullptr;
  bool restart_ = false;
  bool immutable_ = false;
};

TEST_F(SmbFaultTest, ServerTakenAwayDuringTheLineTestIsReportedThere) {
  BuildHost();
  restart_ = true;
  auto list1 = RunWithFault(kBeforeTheWalk, [&] { samba_->SignalAll(SIGKILL); });
  const std::string entry = ErrorEntryOf(list1);
  EXPECT_NE(entry.find("Error occured at line :110"), std::string::npos) << entry;
}

TEST_F(SmbFaultTest, ServerThatStopsAnsweringIsBoundedByTheTimeout) {
  BuildHost();
  const std::set<std::string> before = ServerFiles();
  auto list1 = RunWithFault(kBeforeTheWalk, [&] { samba_->SignalAll(SIGSTOP); });
  const std::string entry = ErrorEntryOf(list1);
  EXPECT_NE(entry.find("Error occured at line :110"), std::string::npos) << entry;
  samba_->SignalAll(SIGCONT);
  EXPECT_EQ(ServerFiles(), before) << "nothing written on the server, no log copy";
}

TEST_F(SmbFaultTest, ListenerThatNeverAnswersIsAnUnreachableShare) {
  SilentListener listener;
  ASSERT_NE(listener.port(), 0);
  const std::string silent = listener.server();
  WriteConfiguration(silent);

  auto list1 = RunWithFault("  Retrieving", [] {});
  const std::string unreachable =
      "      error 91 attempting to connect to: \\\\" + silent + "\\KELDLNK\\";
  EXPECT_EQ(std::count(list1.begin(), list1.end(), unreachable), 2) << "both start-ups";
}

// Between the two start-ups the system share stops taking writes: the window's own start-up
// cannot open the links file for reading and writing, which ends the run with that error, and
// nothing on the share changes.
TEST_F(SmbFaultTest, ShareTurnedReadOnlyBetweenTheStartUpsEndsTheRunAndWritesNothing) {
  BuildHost();
  const std::set<std::string> before = ServerFiles();
  MemorySink sink;
  int start_ups = 0;
  bool refused = true;
  sink.SetObserver([&](ListId list, const std::string& line) {
    if (list == ListId::kList1 && line == "   cBusinessBasic.Initialize" && ++start_ups == 2) {
      refused = Immutable(samba_->ShareDir("KELDLNK"), true);
    }
  });
  Process().sink = &sink;
  RunSequence run;
  BBError error(0, "", "");
  try {
    run.Start();
  } catch (const BBError& e) {
    error = e;
  }
  Process().sink = &sink_;
  if (!refused) GTEST_SKIP() << "this file system has no immutable flag (chattr)";
  EXPECT_FALSE(run.completed());
  EXPECT_EQ(error.number(), kErrPermissionDenied) << error.description();
  EXPECT_NE(error.description().find("LINKSFILE"), std::string::npos) << error.description();
  Immutable(samba_->ShareDir("KELDLNK"), false);
  EXPECT_EQ(ServerFiles(), before);
}

TEST_F(SmbFaultTest, DataFileRemovedOnTheServerOnceOpenIsNotCreatedAgain) {
  BuildHost();
  const fs::path data_file = samba_->ShareDir("KELDLNK") / "D1" / "FILEDB";
  // The server keeps the open file until it is closed, so the walk may still read it; either way
  // the file stays gone.
  RunWithFault(
      kBeforeTheWalk, [&] { fs::remove(data_file); }, false);
  EXPECT_FALSE(fs::exists(data_file));
}

}  // namespace
}  // namespace brimvale
