#ifndef BRIMVALE_APP_RUN_REPORT_H_
#define BRIMVALE_APP_RUN_REPORT_H_

// What one Start run leaves for a script: the four lists, the two labels and the error that ended
// the run, with the exit code the headless mode gives it and its JSON form.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimvale {

// Exit codes of the headless mode.
inline constexpr int kExitPassed = 0;      // completed, lines listed, no error entry
inline constexpr int kExitNotPassed = 1;   // completed, but the line test did not pass
inline constexpr int kExitRunEnded = 2;    // an error ended the run
inline constexpr int kExitUsage = 64;      // bad command line
inline constexpr int kExitNoDisplay = 69;  // the window was asked for and there is no display

struct RunError {
  int32_t number = 0;
  std::string source;
  std::string description;
  std::string detail;  // what the user needs to act on it (RunSequence::failure()); may be empty
};

struct RunReport {
  std::array<std::vector<std::string>, 4> lists;  // List1 .. List4, host bytes as stored
  std::string label2;
  std::string lbl_os;
  bool passed = false;
  std::optional<RunError> error;
  std::string verdict;  // the run's verdict line (RunSequence::Verdict())

  int ExitCode() const;
};

// One JSON object:
//   {"List1": [...], "List2": [...], "List3": [...], "List4": [...], "Label2": "...",
//    "lblOS": "...", "error": null | {"number": n, "source": "...", "description": "...",
//    "detail": "..."}, "verdict": "Result: ..."}
// Host text is decoded as Windows-1252; every entry is kept whole (CR LF inside an entry is
// escaped, not split, and nothing is cut).
std::string ToJson(const RunReport& report);

// A JSON string literal of UTF-8 text. Control characters, C1 (U+0080 to U+009F) among them, and
// DEL are written \u00nn, so that a terminal showing the JSON obeys none.
std::string JsonString(const std::string& utf8);

}  // namespace brimvale

#endif  // BRIMVALE_APP_RUN_REPORT_H_
