#ifndef BRIMVALE_APP_ENVIRONMENT_REPORT_H_
#define BRIMVALE_APP_ENVIRONMENT_REPORT_H_

// The environment part of a run's report.

#include <cstdint>
#include <string>

namespace brimvale {

// How many environment strings a run lists.
inline constexpr int32_t kEnvironmentLines = 40;

// Appends to List4 the first 40 environment strings of the process ("NAME=value", in the
// process's own order); an index past the last variable appends an empty line, so List4 always
// receives exactly 40 lines.
void ReportEnvironment();

// The lblOS caption: "OS is " followed by the variable OS ("" when unset).
std::string OsCaption();

}  // namespace brimvale

#endif  // BRIMVALE_APP_ENVIRONMENT_REPORT_H_
