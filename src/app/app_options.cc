#include "app/app_options.h"

#include <cstdlib>

namespace brimvale {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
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
    } else if (arg == "--demo") {
      options.demo = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--share-root") {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        error = "--share-root needs a directory";
        return std::nullopt;
      }
      options.share_root = args[++i];
    } else if (arg.rfind("--share-root=", 0) == 0) {
      options.share_root = arg.substr(sizeof("--share-root=") - 1);
      if (options.share_root->empty()) {
        error = "--share-root needs a directory";
        return std::nullopt;
      }
    } else {
      error = "unknown argument: " + arg;
      return std::nullopt;
    }
  }
  if (options.demo && options.share_root) {
    error = "--demo builds its own shares; it takes no --share-root";
    return std::nullopt;
  }
  return options;
}

std::string UsageText() {
  return "Usage: brimvale [--headless] [--json] [--demo] [--share-root DIR]\n"
         "\n"
         "Tests whether this computer can reach and decode the business data on the host.\n"
         "Without options it shows the test window; press Start to run the test.\n"
         "\n"
         "  --headless         run the test once in the terminal and print what the window\n"
         "                     would show\n"
         "  --json             like --headless, printing one JSON object\n"
         "  --demo             build a demo host in a private temporary folder and test it\n"
         "                     (in the window when a display is available, headless otherwise)\n"
         "  --share-root DIR   the directory holding the shares: \\\\server\\share\\rest is\n"
         "                     DIR/server/share/rest (default: $BRIMVALE_SHARE_ROOT)\n"
         "  --help             show this text\n"
         "\n"
         "TEMP names the directory holding qVXCatalog.ini and receiving Brimvale.Log.\n"
         "\n"
         "Exit status (headless): 0 the test passed; 1 the run completed but the test did not\n"
         "pass; 2 an error ended the run; 64 bad command line; 69 no display for the window.\n";
}

bool DisplayAvailable() {
  return Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

}  // namespace brimvale
