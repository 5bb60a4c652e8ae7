#ifndef BRIMVALE_APP_RUN_SEQUENCE_H_
#define BRIMVALE_APP_RUN_SEQUENCE_H_

// The connection test as the window runs it, free of any toolkit: the window's state (log path,
// its own data layer instance, the last line-test message) and the Start run. The window, the
// headless mode and the tests all drive this class; every line goes to the process's progress
// sink.

#include <memory>
#include <string>

#include "app/line_test.h"

namespace brimvale {

class cBusinessBasic;

inline constexpr const char* kWindowTitle = "Orvane Data Connection Test     Version 3.0.0.1";

class RunSequence {
 public:
  // Load: reads TEMP through the current platform and fixes the log path for the window's
  // lifetime.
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
  // done); anything else than a BBError is raised as 51 "Internal error".
  void Start();

  // Whether the last Start ran to its end, and what its line test found.
  bool completed() const { return completed_; }
  const LineTestOutcome& line_test_outcome() const { return line_test_outcome_; }
  // Completed, at least one line listed, and no error entry from the line test.
  bool Passed() const;

  // Releases the own data layer instance (its teardown releases the shared tables).
  void Unload();

 private:
  void RunSteps();

  std::string temporary_directory_;
  std::string log_path_;
  std::string lbl_os_;
  std::string message_;
  std::shared_ptr<cBusinessBasic> own_data_layer_;
  bool completed_ = false;
  LineTestOutcome line_test_outcome_;
};

}  // namespace brimvale

#endif  // BRIMVALE_APP_RUN_SEQUENCE_H_
