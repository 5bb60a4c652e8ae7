#include "app/run_sequence.h"

#include <exception>

#include "app/activity_log.h"
#include "app/environment_report.h"
#include "bb/c_business_basic.h"
#include "bb/initialize_vbb.h"
#include "platform/error.h"
#include "state/c_system.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

void List1(const std::string& line) { AppendLine(ListId::kList1, line); }

}  // namespace

// The log goes where the configuration is looked for: TEMP, and where TEMP is unset (normal on
// Linux) the platform's further choices instead of the root of the file system.
RunSequence::RunSequence()
    : temporary_directory_(TemporaryDirectory()),
      log_path_(ActivityLogPath(temporary_directory_)) {}

RunSequence::~RunSequence() { Unload(); }

std::string RunSequence::Label2() const { return " Log file location :" + log_path_; }

bool RunSequence::Passed() const {
  return completed_ && line_test_outcome_.found > 0 && !line_test_outcome_.error_reported;
}

void RunSequence::Unload() { own_data_layer_.reset(); }

void RunSequence::Start() {
  completed_ = false;
  stopped_ = false;
  stop_requested_ = false;
  line_test_outcome_ = LineTestOutcome();
  first_list1_entry_ = Process().sink->Count(ListId::kList1);
  step_ = RunStep::kBanner;
  try {
    RunSteps();
  } catch (const BBError& error) {
    std::string detail;
    try {
      detail = FailureDetail(step_, error, log_path_, RunList1());
    } catch (const std::exception&) {
      // The detail is a help; the error itself is what the caller must see.
    }
    Finish(RunError{error.number(), error.source(), error.description(), detail});
    throw;
  } catch (const std::exception& error) {
    const BBError internal(kErrInternal, kRuntimeSource,
                           std::string("Internal error: ") + error.what());
    Finish(RunError{internal.number(), internal.source(), internal.description(), std::string()});
    throw internal;
  }
  completed_ = !stopped_;
  Finish(std::nullopt);
}

void RunSequence::Finish(const std::optional<RunError>& failure) {
  failure_ = failure;
  if (stopped_) {
    verdict_ = "Result: stopped before the end of the run";
    return;
  }
  verdict_ = brimvale::Verdict(RunFacts{Passed(), line_test_outcome_.found, failure_, RunList1()});
}

std::vector<std::string> RunSequence::RunList1() const {
  const ProgressSink& sink = *Process().sink;
  std::vector<std::string> entries;
  for (int32_t index = first_list1_entry_; index < sink.Count(ListId::kList1); ++index) {
    entries.push_back(sink.Item(ListId::kList1, index));
  }
  return entries;
}

bool RunSequence::Enter(RunStep step) {
  if (stop_requested_) {
    stopped_ = true;
    return false;
  }
  step_ = step;
  return true;
}

void RunSequence::RunSteps() {
  // The system's own banner, a fixed text: its version is not the build's (brimvale_version.h).
  List1("Brimvale.exe  version 3.0.1");
  List1("Beginning Data connection test");
  List1("Initializing business basic routines (InitializeVBB)");
  if (!Enter(RunStep::kConfiguration)) return;
  InitializeVBB();

  if (!Enter(RunStep::kOwnInstance)) return;
  // A run that ended early keeps its instance; drop it before the new one starts up, or its
  // teardown would release the tables the new instance has just created.
  own_data_layer_.reset();
  own_data_layer_ = cBusinessBasic::Create();

  if (!Enter(RunStep::kLineTest)) return;
  List1("");
  List1("     Testing lines...");
  line_test_outcome_ = LineTest(*own_data_layer_, message_);

  if (!Enter(RunStep::kClosingLines)) return;
  List1("Test complete...");
  List1("Connected to...");
  const cSystem& system = CurrentSystem();
  List1("System.ComputerName=" + system.ComputerName);
  List1("System.mUNCDrive=" + system.mUNCDrive);
  List1("System.KELDLNK=" + system.KELDLNK());

  if (!Enter(RunStep::kEnvironment)) return;
  ReportEnvironment();
  lbl_os_ = OsCaption();

  if (!Enter(RunStep::kLog)) return;
  WriteActivityLog(log_path_);

  step_ = RunStep::kRelease;
  own_data_layer_.reset();
}

}  // namespace brimvale
