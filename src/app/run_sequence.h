#ifndef BRIMVALE_APP_RUN_SEQUENCE_H_
#define BRIMVALE_APP_RUN_SEQUENCE_H_

// The connection test as the window runs it, free of any toolkit: the window's state (log path,
// its own data layer instance, the last line-test message) and the Start run. The window, the
// headless mode and the tests all drive this class; every line goes to the process's progress
// sink. What a run means for the user (its verdict, the detail of an error that ended it) is
// made here too, so that every front end says the same.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/line_test.h"
#include "app/run_report.h"
#include "app/run_verdict.h"

namespace brimvale {

class cBusinessBasic;

// The system's own title, a fixed text: its version is not the build's (brimvale_version.h).
inline constexpr const char* kWindowTitle = "Orvane Data Connection Test     Version 3.0.0.1";

class RunSequence {
 public:
  // Load: takes the temporary directory (TEMP, else the user's own configuration folder on Linux;
  // the directory
  // the configuration is read from) and fixes the log path for the window's lifetime.
  RunSequence();
  // Unload: releases the own data layer instance.
  ~RunSequence();

  RunSequence(const RunSequence&) = delete;
  RunSequence& operator=(const RunSequence&) = delete;

  const std::string& temporary_directory() const { return temporary_directory_; }
  const std::string& log_path() const { return log_path_; }
  // The caption of Label2: " Log file location :" followed directly by the log path.
  std::string Label2() const;
  // The caption of lblOS: empty until a run reaches its OS step.
  const std::string& lblOS() const { return lbl_os_; }
  // The line test's last "not found" or error message.
  const std::string& message() const { return message_; }

  // One Start run: banner, InitializeVBB, the own instance, the line test, the closing lines, the
  // environment, lblOS, the log, and the release of the own instance. An error that escapes a
  // step ends the run there and is raised to the caller (later steps, the log included, are not
  // done); anything else than a BBError is raised as 51 "Internal error". A stop requested
  // during a step ends the run, without an error, once that step returns.
  void Start();

  // Asks a run in progress to end after its current step (the window closed during a run). The
  // request holds until the next Start.
  void RequestStop() { stop_requested_ = true; }

  // Whether the last Start ran to its end, and what its line test found.
  bool completed() const { return completed_; }
  // Whether the last Start ended early on a stop request.
  bool stopped() const { return stopped_; }
  const LineTestOutcome& line_test_outcome() const { return line_test_outcome_; }
  // Completed, at least one line listed, and no error entry from the line test.
  bool Passed() const;

  // The error that ended the last Start, with what the user needs to act on it.
  const std::optional<RunError>& failure() const { return failure_; }
  // The last Start's verdict line ("Result: ..."); empty before the first Start.
  const std::string& Verdict() const { return verdict_; }

  // Releases the own data layer instance (its teardown releases the shared tables).
  void Unload();

 private:
  void RunSteps();
  // Enters the next step; false when a stop was requested, and the run ends here.
  bool Enter(RunStep step);
  // List1 entries appended since the last Start began.
  std::vector<std::string> RunList1() const;
  void Finish(const std::optional<RunError>& failure);

  std::string temporary_directory_;
  std::string log_path_;
  std::string lbl_os_;
  std::string message_;
  std::shared_ptr<cBusinessBasic> own_data_layer_;
  bool completed_ = false;
  bool stopped_ = false;
  bool stop_requested_ = false;
  RunStep step_ = RunStep::kBanner;
  int32_t first_list1_entry_ = 0;
  LineTestOutcome line_test_outcome_;
  std::optional<RunError> failure_;
  std::string verdict_;
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_RUN_SEQUENCE_H_
