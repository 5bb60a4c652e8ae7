#include "app/environment_report.h"

#include <algorithm>
#include <cctype>

#include "state/process_state.h"

namespace brimvale {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

}  // namespace

bool IsSecretName(std::string_view name) {
  const std::string upper = Upper(name);
  for (const char* word : {"PASSWORD", "PASSWD", "SECRET", "TOKEN", "CREDENTIAL"}) {
    if (upper.find(word) != std::string::npos) return true;
  }
  return upper.ends_with("_KEY");
}

std::string MaskedEnvironmentString(const std::string& entry) {
  const size_t equals = entry.find('=');
  if (equals == std::string::npos || equals + 1 == entry.size()) return entry;
  if (!IsSecretName(std::string_view(entry).substr(0, equals))) return entry;
  return entry.substr(0, equals + 1) + kMaskedValue;
}

void ReportEnvironment() {
  for (int32_t index = 1; index <= kEnvironmentLines; ++index) {
    AppendLine(ListId::kList4, MaskedEnvironmentString(CurrentPlatform().EnvironmentString(index)));
  }
}

std::string OsCaption() { return "OS is " + CurrentPlatform().Environment("OS"); }

}  // namespace brimvale
