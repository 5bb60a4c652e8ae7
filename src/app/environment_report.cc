#include "app/environment_report.h"

#include "env/process_state.h"

namespace brimvale {

void ReportEnvironment() {
  for (int32_t index = 1; index <= kEnvironmentLines; ++index) {
    AppendLine(ListId::kList4, CurrentPlatform().EnvironmentString(index));
  }
}

std::string OsCaption() { return "OS is " + CurrentPlatform().Environment("OS"); }

}  // namespace brimvale
