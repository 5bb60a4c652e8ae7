#include "app/run_sequence.h"

#include <exception>

#include "app/activity_log.h"
#include "app/environment_report.h"
#include "bb/c_business_basic.h"
#include "env/c_system.h"
#include "env/initialize_vbb.h"
#include "env/process_state.h"
#include "platform/error.h"

namespace brimvale {

namespace {

constexpr int32_t kErrInternal = 51;

void List1(const std::string& line) { AppendLine(ListId::kList1, line); }

}  // namespace

RunSequence::RunSequence()
    : temporary_directory_(CurrentPlatform().Environment("TEMP")),
      log_path_(ActivityLogPath(temporary_directory_)) {}

RunSequence::~RunSequence() { Unload(); }

std::string RunSequence::Label2() const { return " Log file location :" + log_path_; }

bool RunSequence::Passed() const {
  return completed_ && line_test_outcome_.found > 0 && !line_test_outcome_.error_reported;
}

void RunSequence::Unload() { own_data_layer_.reset(); }

void RunSequence::Start() {
  completed_ = false;
  line_test_outcome_ = LineTestOutcome();
  try {
    RunSteps();
  } catch (const BBError&) {
    throw;
  } catch (const std::exception& error) {
    throw BBError(kErrInternal, kRuntimeSource, std::string("Internal error: ") + error.what());
  }
  completed_ = true;
}

void RunSequence::RunSteps() {
  List1("Brimvale.exe  version 3.0.1");
  List1("Beginning Data connection test");
  List1("Initializing business basic routines (InitializeVBB)");
  InitializeVBB();

  // A run that ended early keeps its instance; drop it before the new one starts up, or its
  // teardown would release the tables the new instance has just created.
  own_data_layer_.reset();
  own_data_layer_ = cBusinessBasic::Create();

  List1("");
  List1("     Testing lines...");
  line_test_outcome_ = LineTest(*own_data_layer_, message_);

  List1("Test complete...");
  List1("Connected to...");
  const cSystem& system = CurrentSystem();
  List1("System.ComputerName=" + system.ComputerName);
  List1("System.mUNCDrive=" + system.mUNCDrive);
  List1("System.KELDLNK=" + system.KELDLNK());

  ReportEnvironment();
  lbl_os_ = OsCaption();

  WriteActivityLog(log_path_);

  own_data_layer_.reset();
}

}  // namespace brimvale
