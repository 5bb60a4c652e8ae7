// brimvale: the connection test. Shows the test window, or with --headless / --json runs one test
// in the terminal; --demo tests a demo host built in a private temporary folder.

#include <clocale>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/demo_host.h"
#include "app/headless_runner.h"
#include "app/run_report.h"
#include "platform/error.h"
#include "platform/linux_platform.h"

#if BRIMVALE_HAVE_QT
#include "app/window/window_main.h"
#endif

int main(int argc, char** argv) {
  using namespace brimvale;
  std::setlocale(LC_TIME, "");

  std::string error;
  const std::optional<AppOptions> options =
      ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    std::cerr << "brimvale: " << error << "\n\n" << UsageText();
    return kExitUsage;
  }
  if (options->help) {
    std::cout << UsageText();
    return 0;
  }

  bool window = !options->headless;
  if (window && !(BRIMVALE_HAVE_QT && DisplayAvailable())) {
    const char* reason = BRIMVALE_HAVE_QT ? "no display is available (DISPLAY and "
                                            "WAYLAND_DISPLAY are not set)"
                                          : "this build has no window (Qt 6 was not found)";
    if (!options->demo) {
      std::cerr << "brimvale: " << reason
                << ".\nRun \"brimvale --headless\" to run the test in the terminal.\n";
      return kExitNoDisplay;
    }
    std::cerr << "brimvale: " << reason << "; running the demo headless.\n\n";
    window = false;
  }

  if (options->share_root) SetShareRoot(*options->share_root);
  std::optional<DemoHost> demo;
  if (options->demo) {
    try {
      demo.emplace();
    } catch (const BBError& e) {
      std::cerr << "brimvale: could not build the demo host: " << e.description() << "\n";
      return kExitRunEnded;
    }
    if (!options->json) std::cerr << "brimvale: demo host in " << demo->base().string() << "\n";
  }

#if BRIMVALE_HAVE_QT
  if (window) return RunWindow(argc, argv);
#endif
  return RunHeadless(options->json, std::cout, std::cerr);
}
