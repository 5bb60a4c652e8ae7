#ifndef BRIMVALE_APP_ENVIRONMENT_REPORT_H_
#define BRIMVALE_APP_ENVIRONMENT_REPORT_H_

// The environment part of a run's report.

#include <cstdint>
#include <string>
#include <string_view>

namespace brimvale {

// How many environment strings a run lists.
inline constexpr int32_t kEnvironmentLines = 40;

// What a secret's value is shown as.
inline constexpr const char* kMaskedValue = "********";

// Appends to List4 the first 40 environment strings of the process ("NAME=value", in the
// process's own order, secrets masked); an index past the last variable appends an empty line, so
// List4 always receives exactly 40 lines.
void ReportEnvironment();

// Whether a variable's name suggests that its value is a secret: it contains PASSWORD, PASSWD,
// SECRET, TOKEN or CREDENTIAL, or ends in _KEY (letters of any case).
bool IsSecretName(std::string_view name);

// An environment string as the report shows it: "NAME=value", or "NAME=" and asterisks when the
// name suggests a secret. List4 is written to the log and copied to the catalog share, where
// others read it, so a password must not reach it. An empty secret stays empty, and a string
// without '=' is shown as it is.
std::string MaskedEnvironmentString(const std::string& entry);

// The lblOS caption: "OS is " followed by the variable OS ("" when unset).
std::string OsCaption();

}  // namespace brimvale

#endif  // BRIMVALE_APP_ENVIRONMENT_REPORT_H_
