#ifndef BRIMVALE_APP_HEADLESS_RUNNER_H_
#define BRIMVALE_APP_HEADLESS_RUNNER_H_

// The headless mode: one Start run without a window, for scripts and machines without a display.

#include <functional>
#include <ostream>
#include <string>

#include "app/run_report.h"
#include "platform/progress_sink.h"

namespace brimvale {

// Loads the window's state, runs one Start with a memory sink installed as the process's sink
// (the previous sink is put back afterwards) and collects the lists, labels and the error that
// ended the run, if any. on_line, when set, sees every line as it is appended.
RunReport RunOnce(const std::function<void(ListId, const std::string&)>& on_line = nullptr);

// Runs once and prints: with json, the JSON object of the report on out; otherwise List1 on out
// as it grows, then the other lists, Label2, lblOS and the run's verdict line last, host text as
// shown_text.h shows it (control bytes escaped, long lines cut). An error that ended the run goes
// to err as number, source and description, with its detail on a line of its own. Returns the
// report's exit code.
// With a terminal, the line test's progress (records read of the last record) is shown there on
// one line, rewritten a few times a second and cleared before anything else is printed; the
// program passes its stderr only when that is a terminal, so scripts see no change.
int RunHeadless(bool json, std::ostream& out, std::ostream& err, std::ostream* terminal = nullptr);

}  // namespace brimvale

#endif  // BRIMVALE_APP_HEADLESS_RUNNER_H_
