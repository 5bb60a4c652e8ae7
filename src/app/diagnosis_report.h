#ifndef BRIMVALE_APP_DIAGNOSIS_REPORT_H_
#define BRIMVALE_APP_DIAGNOSIS_REPORT_H_

// The diagnosis as the terminal shows it and as one JSON object, optionally with host names,
// addresses, users and paths replaced by placeholders.

#include <cstddef>
#include <string>
#include <string_view>

#include "app/diagnosis.h"

namespace brimvale {

// Host text for the terminal or the JSON: control bytes (C0 but the tab, DEL, C1) as \xNN, the
// rest decoded from Windows-1252 to UTF-8.
std::string ShownText(std::string_view host_text);

// The text with every private text of the diagnosis replaced by its placeholder (longest first).
std::string Redacted(const Diagnosis& diagnosis, std::string text);

// One block per step: its mark and id, what was found, and the cause and remedy when it is not
// ok; a last line with the outcome.
std::string DiagnosisText(const Diagnosis& diagnosis, bool redact);

// {"diagnosis": 1, "passed": ..., "first_failure": "id" | null, "steps": [{"id", "status",
// "found", "cause", "remedy", "ms"}, ...]}
std::string DiagnosisJson(const Diagnosis& diagnosis, bool redact);

// The mark a window shows for a step's status: "[ok]", "[warning]", "[failed]", "[skipped]".
const char* StepMark(StepStatus status);

// One step as a row of a window's diagnosis (both windows show the same): its mark and id on the
// first line, then what was found and, for a step that is not ok, the cause and the remedy, each
// on a line of its own; the texts as the text report shows them, not redacted.
std::string DiagnosisRowText(const DiagnosisStep& step);

// The line above a window's rows. While the diagnosis runs: "Diagnosing: 3 of 12 steps done,
// now logon ..."; at its end, the text report's last line ("Diagnosis: passed" or "Diagnosis: not
// passed, first failure: <id>"), or that it was stopped.
std::string DiagnosisStatusLine(size_t steps_done, bool running, const Diagnosis& finished);

}  // namespace brimvale

#endif  // BRIMVALE_APP_DIAGNOSIS_REPORT_H_
