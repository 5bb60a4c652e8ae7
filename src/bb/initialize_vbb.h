#ifndef BRIMVALE_BB_INITIALIZE_VBB_H_
#define BRIMVALE_BB_INITIALIZE_VBB_H_

#include <cstdint>
#include <optional>
#include <string>

#include "platform/error.h"

namespace brimvale {

inline constexpr const char* kCatalogFile = "qVXCatalog.ini";
inline constexpr const char* kCatalogSection = "eK-Morva";

// The temporary directory: the platform's temporary path (on Linux TEMP, else
// $XDG_CONFIG_HOME/brimvale, else ~/.config/brimvale; on Windows TEMP, else TMP ...)
// with every component in its long form, ending in the separator; "" when the platform has none.
// The configuration is looked for there, and the window writes its log there.
std::string TemporaryDirectory();

// "qVXCatalog.ini" in the temporary directory.
std::string CatalogFilePath();

// What the configuration step came to, for a caller that acts on it rather than on List1.
enum class ConfigurationResult {
  kRan,              // the data layer instance was created (its start-up may still have ended
                     // early, at a system share that did not answer: it then has no links)
  kNoConfiguration,  // no configuration file: no instance was started
  kStartupError,     // the data layer start-up raised an error, which was passed over
};

struct ConfigurationOutcome {
  ConfigurationResult result = ConfigurationResult::kRan;
  // kStartupError: the start-up's error, and the step it stopped at: the last line it reported
  // in List1, without the blanks around it ("ttymap not found", "setting cLinks").
  std::optional<BBError> error;
  std::string step;
};

// The configuration step of every Start. Replaces the process-wide cZarInfo and cSystem with new
// ones, reads qVXCatalog.ini (section "eK-Morva") from the temporary directory into them, and
// creates the process-wide data layer instance, reporting each step in List1.
//  - No configuration file: reports "  User NOT running Pellucor 5" and returns; the new objects
//    stay empty and an earlier data layer instance stays in place.
//  - A configuration file that may not be trusted (Platform::UntrustedReason: another user owns
//    it or may change it) raises 70; a "Server" that is no server name (IsServerName) raises 52;
//    "CustomerNumber" that is not a decimal integer raises 13, one outside the 32-bit range
//    raises 6 (the run ends there).
//  - A data layer start-up failing with 91 is reported and clears the instance; any other
//    start-up failure leaves the earlier instance and is not reported.
// Returns which of these happened; the lines in List1 are the same whichever the caller reads.
ConfigurationOutcome InitializeVBB();

// The "CustomerNumber" conversion: a decimal integer with an optional sign, blanks around it
// allowed. Raises 13 for anything else (an empty text, a fraction, letters) and 6 when the value
// does not fit in 32 bits.
int32_t CustomerNumberValue(const std::string& text);

}  // namespace brimvale

#endif  // BRIMVALE_BB_INITIALIZE_VBB_H_
