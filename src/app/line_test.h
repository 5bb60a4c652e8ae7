#ifndef BRIMVALE_APP_LINE_TEST_H_
#define BRIMVALE_APP_LINE_TEST_H_

// The line test: opens LINEL through the window's own data layer instance, lists its file details
// in List1, reads every record, and lists each record in use with a line number below 1000 in
// List3 as a decoded LINE record.

#include <cstdint>
#include <string>
#include <string_view>

namespace brimvale {

// How the line test's error entry begins, after its five spaces. The entry is the one List1 entry
// whose layout holds line breaks: its first two CR LF pairs; the shown forms keep those, and
// escape any CR and LF that host text brings.
inline constexpr std::string_view kLineTestErrorText =
    "Error in loadline module linetest : error # :";
inline constexpr int kLineTestErrorBreaks = 2;

class cBusinessBasic;

// What the run sequence needs to know afterwards; the lists carry the details.
struct LineTestOutcome {
  int32_t found = 0;            // records listed in List3
  bool error_reported = false;  // an error entry went to List1
};

// Runs the test with bb (the window's own instance). Catches every error of its own: an error
// appends to List1 five spaces and the entry
//   "Error in loadline module linetest : error # :" number CR LF
//   "     Error occured at line :" line CR LF
//   "     " description
// (line: the number of the last step reached) and ends the test normally. Sets message to the
// last "not found" or error message; leaves it unchanged when lines were found.
LineTestOutcome LineTest(cBusinessBasic& bb, std::string& message);

}  // namespace brimvale

#endif  // BRIMVALE_APP_LINE_TEST_H_
