#include "app/app_options.h"

#include <cstdlib>

namespace brimvale {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The directory of an option that takes one, as "--name DIR" or "--name=DIR" (i moves past it);
// nothing when args[i] is another option, "" with error set when the directory is missing.
std::optional<std::string> DirectoryValue(const std::vector<std::string>& args, size_t& i,
                                          const std::string& name, std::string& error) {
  const std::string& arg = args[i];
  std::string value;
  if (arg == name) {
    if (i + 1 < args.size()) value = args[++i];
  } else if (arg.rfind(name + "=", 0) == 0) {
    value = arg.substr(name.size() + 1);
  } else {
    return std::nullopt;
  }
  if (value.empty()) error = name + " needs a directory";
  return value;
}

}  // namespace

std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args,
                                          std::string& error) {
  AppOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--json") {
      options.json = true;
      options.headless = true;
    } else if (arg == "--diagnose") {
      options.diagnose = true;
    } else if (arg == "--redact") {
      options.redact = true;
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (const auto root = DirectoryValue(args, i, "--share-root", error)) {
      if (root->empty()) return std::nullopt;
      options.share_root = *root;
    } else if (const auto folder = DirectoryValue(args, i, "--demo-dir", error)) {
      if (folder->empty()) return std::nullopt;
      options.demo_dir = *folder;
      options.demo = true;
    } else {
      error = "unknown argument: " + arg;
      return std::nullopt;
    }
  }
  if (options.demo && options.share_root) {
    error = "--demo builds its own shares; it takes no --share-root";
    return std::nullopt;
  }
  if (options.redact && !options.diagnose) {
    error = "--redact is an option of --diagnose";
    return std::nullopt;
  }
  return options;
}

std::string UsageText() {
  return "Usage: brimvale [--headless] [--json] [--demo | --demo-dir DIR] [--share-root DIR]\n"
         "       brimvale --diagnose [--json] [--redact] [--share-root DIR]\n"
         "\n"
         "Tests whether this computer can reach and decode the business data on the host.\n"
         "Without options it shows the test window; press Start to run the test.\n"
         "\n"
         "  --headless         run the test once in the terminal and print what the window\n"
         "                     would show\n"
         "  --json             like --headless, printing one JSON object\n"
         "  --demo             build a demo host in a private temporary folder and test it\n"
         "                     (in the window when a display is available, headless otherwise)\n"
         "                     and remove it again\n"
         "  --demo-dir DIR     like --demo, building the host in DIR (new or empty) and keeping\n"
         "                     it; prints the TEMP and BRIMVALE_SHARE_ROOT settings that point\n"
         "                     brimvale and bbtool at it\n"
         "  --share-root DIR   the directory holding the shares: \\\\server\\share\\rest is\n"
         "                     DIR/server/share/rest (default: $BRIMVALE_SHARE_ROOT)\n"
         "  --diagnose         check every step between this computer and the data, in order,\n"
         "                     and say for each what it found and, when it is not well, the\n"
         "                     likely cause and what to change (in the terminal; with --json\n"
         "                     as one JSON object); changes nothing on the host\n"
         "  --redact           with --diagnose: show host names, addresses, users and paths as\n"
         "                     placeholders (<server>, <address-1>, <user>, <path-1>...)\n"
         "  --help             show this text\n"
         "  --version          show the version\n"
         "\n"
         "TEMP names the directory holding qVXCatalog.ini and receiving Brimvale.Log (when it\n"
         "is unset: $XDG_CONFIG_HOME/brimvale, else ~/.config/brimvale, made private; never a\n"
         "folder other users share). qVXCatalog.ini must belong to you, and neither it nor its\n"
         "folder may be writable by other users.\n"
         "\n"
         "Exit status (headless): 0 the test passed; 1 the run completed but the test did not\n"
         "pass; 2 an error ended the run; 64 bad command line; 69 no display for the window.\n"
         "Exit status (--diagnose): 0 no check failed; 1 a check failed; 64 bad command line.\n";
}

bool DisplayAvailable() {
  return Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

}  // namespace brimvale
