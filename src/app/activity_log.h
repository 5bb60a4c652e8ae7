#ifndef BRIMVALE_APP_ACTIVITY_LOG_H_
#define BRIMVALE_APP_ACTIVITY_LOG_H_

// The activity log Brimvale.Log: a snapshot of List1 and List4 written at the end of each run.
//
// Layout (every line ends in CR LF, one byte per character):
//   "Orvane Brimvale     " + short date + "   " + time
//   (empty)
//   every List1 entry, as shown (shown_text.h: control bytes escaped, so that no host text can
//   start a line; the line test's error entry spans its three lines)
//   "-------------------------------------------"
//   every List4 entry, as shown

#include <string>

namespace brimvale {

inline constexpr const char* kLogFileName = "Brimvale.Log";
inline constexpr const char* kLogHeader = "Orvane Brimvale     ";
inline constexpr const char* kLogSeparator = "-------------------------------------------";

// The separator of local paths: '\' on Windows (which also takes '/'), '/' elsewhere.
#ifdef _WIN32
inline constexpr char kLogPathSeparator = '\\';
#else
inline constexpr char kLogPathSeparator = '/';
#endif

// The log path for a temporary directory: the directory and "Brimvale.Log" joined with
// kLogPathSeparator (no second separator when the directory already ends in one). An empty
// directory gives "/Brimvale.Log" ("\Brimvale.Log" on Windows), the root of the file system (of
// the current drive).
std::string ActivityLogPath(const std::string& temporary_directory);

// Today's date in the locale's short form, three spaces, and the time in the locale's form.
std::string LogTimestamp();

// Writes the log to log_path through numbered file 1 of the process (closing whatever is open
// under 1 first), then copies it to "Brimvale.Log" in cSystem.CATCON, replacing that file.
// Raises 91 without a cSystem, and the platform's error when the log cannot be created or written
// (no copy is attempted then). A failed copy is ignored.
void WriteActivityLog(const std::string& log_path);

}  // namespace brimvale

#endif  // BRIMVALE_APP_ACTIVITY_LOG_H_
