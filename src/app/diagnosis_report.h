#ifndef BRIMVALE_APP_DIAGNOSIS_REPORT_H_
#define BRIMVALE_APP_DIAGNOSIS_REPORT_H_

// The diagnosis as the terminal shows it and as one JSON object, optionally with host names,
// addresses, users and paths replaced by placeholders.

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

}  // namespace brimvale

#endif  // BRIMVALE_APP_DIAGNOSIS_REPORT_H_
