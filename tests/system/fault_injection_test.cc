// Whole Start runs over a share that fails: every I/O call of a clean run is made to fail, to read
// short and to find its file gone, one call at a time. Each run must end either normally or with
// the run-ending error, never by a crash or an internal error; a run that ends normally has
// written its log; a failing call shows in List1 or ends the run; and the host keeps every byte
// it had (only the log copy and files the system creates empty may appear).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/run_sequence.h"
#include "hostbuilder/index_builder.h"
#include "platform/error.h"
#include "platform/testing/fault_injection_platform.h"
#include "state/process_state.h"
#include "support/app_fixture.h"

namespace brimvale {
namespace {

using testing::AppTest;
using testing::LineList;

namespace fs = std::filesystem;

// Regular files below a directory, by relative path, with their bytes.
using Tree = std::map<std::string, std::string>;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Tree Snapshot(const fs::path& dir) {
  Tree tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      tree[fs::relative(entry.path(), dir).string()] = Slurp(entry.path());
    }
  }
  return tree;
}

void Restore(const fs::path& dir, const Tree& tree) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const auto& [rel, bytes] : tree) {
    fs::create_directories((dir / rel).parent_path());
    std::ofstream(dir / rel, std::ios::binary) << bytes;
  }
}

struct RunResult {
  bool completed = false;
  std::optional<BBError> error;
  LineList list1;
  LineList list4;
  std::vector<int64_t> triggered;
  std::vector<IoRecord> records;
};

class FaultInjectionTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    WriteHost({{1, 12, "A", "ACME TOOLS"}, {0, 13, "B", "DELETED"}, {1, 14, "C", "CORE"}});
    // The commodity index, so that the line walk's key search meets the faults too; in files of
    // its own, as the walk's failures are the ones the record decoding passes over.
    host().WriteLinksFile(
        {{":D1:LINEL", "D1:FILE12"}, {":D1:ELINEL", "D1:FILE12"}, {":D1:COMODI", "D1:COMO12"}});
    std::vector<hostbuilder::IndexEntry> keys;
    for (int32_t line : {12, 14}) {
      for (char code : {'A', 'C', 'E'}) {
        std::string key(4, '\0');
        Pack("C", key, line, 1);
        key[2] = code;
        keys.push_back({key, static_cast<int32_t>(keys.size()) + 1});
      }
    }
    hostbuilder::IndexOptions options;
    options.key_length = 4;
    options.leaf_fill = 3;
    auto& index = host().DataFile("D1:COMO12");
    hostbuilder::PlaceIndex(index, "COMODI", 1, hostbuilder::BuildIndex(keys, options));
    index.Write();
    shares_before_ = Snapshot(share_root_);
    ini_ = Slurp(temp_dir_ / "qVXCatalog.ini");
  }

  // One Start from a clean process with the fault armed (none for index < 0), on a fresh copy
  // of the host.
  RunResult RunWith(int64_t index, Fault fault) {
    Restore(share_root_, shares_before_);
    Restore(temp_dir_, {{"qVXCatalog.ini", ini_}});
    ResetProcess();
    MemorySink sink;
    FaultInjectionPlatform faulty(platform_);
    if (index >= 0) faulty.Arm(index, fault);
    Process().platform = &faulty;
    Process().sink = &sink;
    RunResult result;
    {
      RunSequence run;
      try {
        run.Start();
      } catch (const BBError& error) {
        result.error = error;
      }
      result.completed = run.completed();
    }
    // The tables hold files opened through the wrapper: release them while it lives.
    ResetProcess();
    result.list1 = sink.Lines(ListId::kList1);
    result.list4 = sink.Lines(ListId::kList4);
    result.triggered = faulty.triggered();
    result.records = faulty.records();
    return result;
  }

  // What may differ on the shares after a run: the log copy, and files the system creates empty.
  void ExpectHostUnchanged(const std::string& trace) {
    Tree after = Snapshot(share_root_);
    for (const auto& [rel, bytes] : after) {
      auto before = shares_before_.find(rel);
      if (before == shares_before_.end()) {
        EXPECT_TRUE(rel == "host1/CATCON/Brimvale.Log" || bytes.empty())
            << trace << ": new file " << rel << " of " << bytes.size() << " bytes";
      } else {
        EXPECT_EQ(bytes, before->second) << trace << ": " << rel << " changed";
      }
    }
    for (const auto& [rel, bytes] : shares_before_) {
      EXPECT_TRUE(after.count(rel)) << trace << ": " << rel << " removed";
    }
  }

  void ExpectLogOfRun(const RunResult& result, const std::string& trace) {
    ASSERT_TRUE(fs::exists(LogPath())) << trace << ": a completed run writes its log";
    const std::string log = Slurp(LogPath());
    EXPECT_EQ(log.substr(log.find("\r\n") + 2), LogBody(result.list1, result.list4)) << trace;
  }

  std::string ini_;
  Tree shares_before_;
};

class FaultSweepTest : public FaultInjectionTest {
 protected:
  void SetUp() override {
    FaultInjectionTest::SetUp();
    clean_ = RunWith(-1, Fault::kFail);
    ASSERT_TRUE(clean_.completed);
    ASSERT_GT(clean_.records.size(), 10u);
  }

  void Sweep(Fault fault) {
    const auto calls = static_cast<int64_t>(clean_.records.size());
    int64_t reported = 0;
    for (int64_t index = 0; index < calls; ++index) {
      const IoRecord& call = clean_.records[static_cast<size_t>(index)];
      const std::string trace =
          "call " + std::to_string(index) + " " + IoCallName(call.call) + " " + call.path;
      RunResult result = RunWith(index, fault);
      if (result.error) {
        EXPECT_NE(result.error->number(), 51) << trace << ": " << result.error->description();
        EXPECT_FALSE(result.completed) << trace;
      } else {
        EXPECT_TRUE(result.completed) << trace;
        ExpectLogOfRun(result, trace);
      }
      ExpectHostUnchanged(trace);

      if (fault == Fault::kFail && !result.triggered.empty()) {
        // A failing call is seen: it ends the run or changes what List1 says. Three places pass
        // over failures by design: the copy of the log to the catalog share, the commodity walk
        // of a LINE record, which keeps the commodities it has (they are not listed), and a read
        // ahead of the read snapshot, after which what was asked for is read alone.
        const bool seen = result.error.has_value() || result.list1 != clean_.list1;
        const bool commodity_walk = call.path.find("\\COMO") != std::string::npos;
        const auto next = static_cast<size_t>(index) + 1;
        const bool read_ahead =
            call.call == IoCall::kRead && next < result.records.size() &&
            result.records[next].call == IoCall::kRead && result.records[next].path == call.path &&
            result.records[next].offset == call.offset && result.records[next].length < call.length;
        if (call.call == IoCall::kCopyFile || commodity_walk || read_ahead) {
          EXPECT_FALSE(seen) << trace;
        } else {
          EXPECT_TRUE(seen) << trace << ": failure went unreported";
        }
        reported += seen;
      }
    }
    if (fault == Fault::kFail) {
      EXPECT_GT(reported, 0);
    }
  }

  RunResult clean_;
};

TEST_F(FaultSweepTest, FailingEachCallInTurn) { Sweep(Fault::kFail); }

TEST_F(FaultSweepTest, ShortReadAtEachCallInTurn) { Sweep(Fault::kShortRead); }

TEST_F(FaultSweepTest, FileVanishingAtEachCallInTurn) { Sweep(Fault::kVanish); }

// The terminal map is read as text after its open: those reads are calls of their own. One that
// fails in the run's own start-up ends the run with the share's error instead of a map cut short
// (the configuration's start-up before it passes over a failure by design).
TEST_F(FaultSweepTest, FailingReadOfTheTerminalMapEndsTheRun) {
  int64_t last_read = -1;
  for (size_t i = 0; i < clean_.records.size(); ++i) {
    const IoRecord& record = clean_.records[i];
    if (record.call == IoCall::kReadText && record.path.ends_with("\\ttymap")) {
      last_read = static_cast<int64_t>(i);
    }
  }
  ASSERT_GE(last_read, 0) << "the clean run reads the terminal map";
  for (Fault fault : {Fault::kFail, Fault::kVanish}) {
    RunResult result = RunWith(last_read, fault);
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->number(), fault == Fault::kFail ? 57 : 53);
    EXPECT_FALSE(result.completed);
  }
}

// A clean run's calls all stay on the mapped shares and in the temporary directory.
TEST_F(FaultSweepTest, CleanRunTouchesOnlySharesAndTemp) {
  const std::string temp = temp_dir_.string();
  for (const IoRecord& record : clean_.records) {
    for (const std::string& path : {record.path, record.second_path}) {
      if (path.empty()) continue;
      EXPECT_TRUE(path.rfind("\\\\host1\\", 0) == 0 || path.rfind(temp, 0) == 0) << path;
    }
  }
}

}  // namespace
}  // namespace brimvale
