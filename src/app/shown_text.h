#ifndef BRIMVALE_APP_SHOWN_TEXT_H_
#define BRIMVALE_APP_SHOWN_TEXT_H_

// Host text as the connection test shows it to a person: in the headless output, the activity log
// and the windows. Names, paths and error texts come from the host's files, and a control byte
// among them would retitle or colour a terminal, or start a forged line in the log (a lone CR is
// a line break in some editors). So every control byte (codec/text_helpers.h: C0 but the tab, DEL,
// and the five bytes that decode to C1 controls) is shown as \xNN, as bbtool shows it; a
// backslash stays as it is, as share paths need it. The JSON output escapes by JSON's rules
// instead and keeps every text whole.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/run_report.h"
#include "platform/progress_sink.h"

namespace brimvale {

// The most characters of one line shown (an escape counts its four), so that a host cannot
// bury a run's report under one field. A longer line is cut and ends in a marker that says how
// many characters were left out: " ... (1234 more characters)".
inline constexpr size_t kShownLineLimit = 512;
inline constexpr std::string_view kCutMarkerBegin = " ... (";
inline constexpr std::string_view kCutMarkerEnd = " more characters)";

// A list entry as shown, still Windows-1252: control bytes escaped but the tab (the columns of
// List2 and List3) and the CR LF pairs of the line test's error entry (line_test.h), each line cut
// at kShownLineLimit. List4 is not cut: it is this computer's environment, not the host's text.
std::string ShownEntry(ListId list, std::string_view entry);

// A text shown on one line (a label, the verdict, a part of an error), still Windows-1252:
// control bytes escaped but the tab, cut at kShownLineLimit.
std::string ShownLine(std::string_view text);

// The error with its source, description and detail each as ShownLine makes them.
RunError ShownError(const RunError& error);

}  // namespace brimvale

#endif  // BRIMVALE_APP_SHOWN_TEXT_H_
