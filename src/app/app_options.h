#ifndef BRIMVALE_APP_APP_OPTIONS_H_
#define BRIMVALE_APP_APP_OPTIONS_H_

// The command line of the brimvale program.

#include <optional>
#include <string>
#include <vector>

namespace brimvale {

struct AppOptions {
  bool headless = false;  // run one Start in the terminal instead of showing the window
  bool json = false;      // headless, printing one JSON object (implies headless)
  bool demo = false;      // build the demo host in a private folder and test against it
  std::optional<std::string> demo_dir;  // build the demo host here and keep it (implies demo)
  bool diagnose = false;  // run the connection diagnosis instead of the test (terminal only)
  bool redact = false;    // the diagnosis hides host names, addresses, users and paths
  bool help = false;
  bool version = false;                   // print the program's version and end
  std::optional<std::string> share_root;  // maps share paths below this directory
};

// Parses the arguments after the program name. Returns nothing and sets error on a usage error:
// an unknown option, a missing directory after --share-root or --demo-dir, a positional argument,
// --demo with --share-root (the demo makes its own shares), or --redact without --diagnose.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string& error);

std::string UsageText();

// Whether a window can be shown: QT_QPA_PLATFORM names a platform, or DISPLAY or WAYLAND_DISPLAY
// is set (the variables are read from the process environment). A display that is named may still
// not answer (see DisplayAnswers).
bool DisplayAvailable();

// What the program says when it has no display for the window: none is named, or the one named
// does not answer.
inline constexpr const char* kNoDisplayReason =
    "no display is available (DISPLAY and WAYLAND_DISPLAY name none that answers)";

}  // namespace brimvale

#endif  // BRIMVALE_APP_APP_OPTIONS_H_
