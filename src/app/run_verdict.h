#ifndef BRIMVALE_APP_RUN_VERDICT_H_
#define BRIMVALE_APP_RUN_VERDICT_H_

// What a run means for the user, in plain words: the verdict line that ends the headless output
// and stands in the window's status line, the detail a run-ending error needs so that the user
// can act on it, and the message a window shows for that error. Toolkit-free, so that every
// front end says the same.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_report.h"

namespace brimvale {

class BBError;

// How the temporary folder (configuration and log) is chosen, as the verdict names it.
#ifdef _WIN32
inline constexpr const char* kTemporaryFolderRule = "TEMP, else TMP, else the user's profile";
#else
inline constexpr const char* kTemporaryFolderRule =
    "TEMP, else $XDG_CONFIG_HOME/brimvale, else ~/.config/brimvale";
#endif

// The steps of a Start run, for telling where an error ended it.
enum class RunStep {
  kBanner,
  kConfiguration,  // InitializeVBB
  kOwnInstance,    // the start-up of the window's own data layer instance
  kLineTest,
  kClosingLines,
  kEnvironment,  // List4 and lblOS
  kLog,
  kRelease,
};

// What a finished run leaves for its verdict.
struct RunFacts {
  bool passed = false;
  int32_t listed = 0;              // lines the line test listed
  std::optional<RunError> error;   // the error that ended the run, with its detail
  std::vector<std::string> list1;  // this run's List1 entries
};

// One line:
//   "Result: passed, N lines listed"
//   "Result: not passed: " and the first failure the run's List1 shows (no configuration file and
//     where it was looked for; a share that was not found and the local folder it was mapped to;
//     LINEL not opened; the line test's error; no lines)
//   "Result: the run ended with error N (description)" and the error's detail, if any.
std::string Verdict(const RunFacts& facts);

// The message a window shows for an error that ended the run: "The test ended with error N
// (source):", its description, then what to change (the error's detail) when there is any, each
// part a paragraph of its own; line_break ends a line ("\r\n" in a Windows message box).
std::string RunErrorMessage(const RunError& error, std::string_view line_break = "\n");

// What the user needs to act on an error that ended the run at step, beyond its number and
// description; "" when there is nothing to add. list1 holds the run's List1 entries so far.
//  - configuration, 13 or 6: the key CustomerNumber, its value and the configuration file; 52:
//    the key Server; 70: how the configuration file must be kept;
//  - the own instance: the terminal map or links file that could not be read, and where the share
//    path leads;
//  - the log: the log file and the variables that choose its folder.
std::string FailureDetail(RunStep step, const BBError& error, const std::string& log_path,
                          const std::vector<std::string>& list1);

// Where a share path leads on this computer, in words: " (mapped to PATH)" below the share root
// in force, or why there is none.
std::string ShareLocation(const std::string& share_path);

}  // namespace brimvale

#endif  // BRIMVALE_APP_RUN_VERDICT_H_
