// The diagnosis as the windows run it: on a worker thread, step by step, stoppable, with the
// rows and status line both windows show. Against the demo host (below a share root).

#include "app/diagnosis_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/demo_host.h"
#include "app/diagnosis.h"
#include "app/diagnosis_report.h"
#include "platform/platform_wrapper.h"
#include "state/default_platform.h"
#include "state/process_state.h"
#include "support/gated_platform.h"

namespace brimvale {
namespace {

class DiagnosisJobTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcess(); }
  void TearDown() override { ResetProcess(); }
};

// Counts the notifications and lets a test wait for the next one.
class Notifications {
 public:
  void Notify() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++count_;
    signal_.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return signal_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= count; });
  }
  int count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable signal_;
  int count_ = 0;
};

TEST_F(DiagnosisJobTest, ObserverSeesEveryStepInOrderAndCanStop) {
  DemoHost demo;
  std::vector<std::string> seen;
  const Diagnosis whole = RunDiagnosis([&](size_t index, const DiagnosisStep& step) {
    EXPECT_EQ(step.id, kDiagnosisStepIds[index]);
    seen.push_back(step.id);
    return true;
  });
  EXPECT_EQ(seen.size(), kDiagnosisStepIds.size());
  EXPECT_TRUE(whole.Passed());

  seen.clear();
  const Diagnosis stopped = RunDiagnosis([&](size_t, const DiagnosisStep& step) {
    seen.push_back(step.id);
    return step.id != "name";
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"configuration", "name"}));
  ASSERT_EQ(stopped.steps.size(), kDiagnosisStepIds.size()) << "every step is still there";
  for (size_t at = 2; at < stopped.steps.size(); ++at) {
    EXPECT_EQ(stopped.steps[at].id, kDiagnosisStepIds[at]);
    EXPECT_EQ(stopped.steps[at].status, StepStatus::kSkipped);
    EXPECT_EQ(stopped.steps[at].found, kStoppedSkip);
  }
}

TEST_F(DiagnosisJobTest, RunsOnAWorkerAndReportsEachStepAsItEnds) {
  DemoHost demo;
  std::filesystem::remove(demo.share_root() / kDemoServer / "KELDLNK" / "ttymap");
  Notifications notifications;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> on_caller{false};
  DiagnosisJob job([&] {
    on_caller = on_caller || std::this_thread::get_id() == caller;
    notifications.Notify();
  });
  EXPECT_FALSE(job.running());
  ASSERT_TRUE(job.Start());
  EXPECT_TRUE(job.running());
  EXPECT_FALSE(job.Start()) << "one at a time";

  // Collected as a window would: on each notification, whatever is there.
  std::vector<DiagnosisStep> steps;
  bool finished = false;
  for (int wanted = 1; !finished; ++wanted) {
    ASSERT_TRUE(notifications.WaitFor(wanted));
    DiagnosisJob::Progress progress = job.Poll();
    for (auto& step : progress.steps) steps.push_back(std::move(step));
    EXPECT_EQ(job.steps_done(), steps.size());
    finished = progress.finished;
  }
  EXPECT_FALSE(on_caller) << "the steps run off the caller's thread";
  EXPECT_EQ(notifications.count(), 13) << "one for each step and one at the end";
  EXPECT_FALSE(job.running());
  EXPECT_FALSE(job.stopped());
  ASSERT_EQ(steps.size(), kDiagnosisStepIds.size());
  const Diagnosis& report = job.report();
  ASSERT_EQ(report.steps.size(), steps.size());
  for (size_t at = 0; at < steps.size(); ++at) {
    EXPECT_EQ(steps[at].id, kDiagnosisStepIds[at]);
    EXPECT_EQ(DiagnosisRowText(steps[at]), DiagnosisRowText(report.steps[at]));
  }
  ASSERT_NE(report.FirstFailure(), nullptr);
  EXPECT_EQ(report.FirstFailure()->id, "terminal_map");
  EXPECT_EQ(DiagnosisStatusLine(job.steps_done(), false, report),
            "Diagnosis: not passed, first failure: terminal_map");
  EXPECT_EQ(Process().platform, &DefaultPlatform()) << "the process's platform is put back";

  // Again, on the same job.
  ASSERT_TRUE(job.Start());
  EXPECT_TRUE(job.Wait().finished);
  EXPECT_EQ(job.steps_done(), kDiagnosisStepIds.size());
}

using brimvale::testing::GatedPlatform;

TEST_F(DiagnosisJobTest, AStopEndsTheDiagnosisAfterTheCurrentStep) {
  DemoHost demo;
  GatedPlatform gated;
  Process().platform = &gated;
  DiagnosisJob job(nullptr);
  ASSERT_TRUE(job.Start());
  gated.WaitUntilAStepWaits();  // terminal_map reads ttymap
  job.RequestStop();
  gated.Open();
  const DiagnosisJob::Progress progress = job.Wait();
  EXPECT_TRUE(progress.finished);
  EXPECT_TRUE(job.stopped());
  ASSERT_EQ(job.report().steps.size(), kDiagnosisStepIds.size());
  EXPECT_EQ(job.steps_done(), 7u) << "configuration ... terminal_map";
  EXPECT_EQ(job.report().steps[6].id, "terminal_map");
  EXPECT_EQ(job.report().steps[6].status, StepStatus::kOk) << "the current step ends as usual";
  EXPECT_EQ(job.report().steps[7].found, kStoppedSkip);
  EXPECT_EQ(DiagnosisStatusLine(job.steps_done(), false, job.report()),
            "Diagnosis stopped after 7 of 12 steps");
  EXPECT_EQ(Process().platform, &gated);
}

TEST_F(DiagnosisJobTest, DestroyingARunningJobStopsAndWaits) {
  DemoHost demo;
  GatedPlatform gated;
  Process().platform = &gated;
  std::thread opener;
  {
    DiagnosisJob job(nullptr);
    ASSERT_TRUE(job.Start());
    gated.WaitUntilAStepWaits();
    opener = std::thread([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      gated.Open();
    });
  }  // waits for the step in progress, which the opener lets go
  opener.join();
  EXPECT_EQ(Process().platform, &gated);
}

// A data layer's critical message during a diagnosis is kept, not shown from the worker.
class CriticalPlatform : public PlatformWrapper {
 public:
  CriticalPlatform() : PlatformWrapper(DefaultPlatform()) {}
  std::unique_ptr<TextReader> OpenText(const std::string& path) override {
    CurrentPlatform().CriticalMessage("Index is returning information out of Range.", "Brimvale");
    return PlatformWrapper::OpenText(path);
  }
  void CriticalMessage(const std::string&, const std::string&) override { ++shown; }
  int shown = 0;
};

TEST_F(DiagnosisJobTest, CriticalMessagesAreKeptNotShown) {
  DemoHost demo;
  CriticalPlatform critical;
  Process().platform = &critical;
  DiagnosisJob job(nullptr);
  ASSERT_TRUE(job.Start());
  job.Wait();
  EXPECT_EQ(critical.shown, 0);
  ASSERT_FALSE(job.critical_messages().empty());
  EXPECT_EQ(job.critical_messages()[0].first, "Index is returning information out of Range.");
}

TEST(DiagnosisRowTest, MarksAndRowsAsBothWindowsShowThem) {
  EXPECT_STREQ(StepMark(StepStatus::kOk), "[ok]");
  EXPECT_STREQ(StepMark(StepStatus::kWarning), "[warning]");
  EXPECT_STREQ(StepMark(StepStatus::kFailed), "[failed]");
  EXPECT_STREQ(StepMark(StepStatus::kSkipped), "[skipped]");

  DiagnosisStep ok{"name", StepStatus::kOk, "the name resolves", "", "", 3};
  EXPECT_EQ(DiagnosisRowText(ok), "[ok]  name\nfound:  the name resolves");
  DiagnosisStep skipped{"port", StepStatus::kSkipped, "a share root is set", "", "", 0};
  EXPECT_EQ(DiagnosisRowText(skipped), "[skipped]  port\nfound:  a share root is set");
  // Host text: control bytes escaped, Windows-1252 shown as UTF-8.
  DiagnosisStep failed{"terminal_map",   StepStatus::kFailed, "PC\xC4\x1B[2J not listed",
                       "not in the map", "Add a line.",       41};
  EXPECT_EQ(DiagnosisRowText(failed),
            "[failed]  terminal_map\nfound:  PC\xC3\x84\\x1B[2J not listed\ncause:  not in the "
            "map\nremedy: Add a line.");
  DiagnosisStep warning{"speed", StepStatus::kWarning, "60 ms", "slow", "nearer", 0};
  EXPECT_EQ(DiagnosisRowText(warning),
            "[warning]  speed\nfound:  60 ms\ncause:  slow\nremedy: nearer");
}

TEST(DiagnosisRowTest, StatusLineWhileRunningAndAtTheEnd) {
  const Diagnosis none;
  EXPECT_EQ(DiagnosisStatusLine(0, true, none),
            "Diagnosing: 0 of 12 steps done, now configuration ...");
  EXPECT_EQ(DiagnosisStatusLine(3, true, none), "Diagnosing: 3 of 12 steps done, now logon ...");
  EXPECT_EQ(DiagnosisStatusLine(12, true, none), "Diagnosing: 12 of 12 steps done");
  EXPECT_EQ(DiagnosisStatusLine(0, false, none), "");
  Diagnosis passed;
  for (const char* id : kDiagnosisStepIds)
    passed.steps.push_back({id, StepStatus::kOk, "", "", "", 0});
  EXPECT_EQ(DiagnosisStatusLine(12, false, passed), "Diagnosis: passed");
}

}  // namespace
}  // namespace brimvale
