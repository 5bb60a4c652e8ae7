// brimvale: the connection test. Shows the test window, or with --headless / --json runs one test
// in the terminal; --demo tests a demo host built in a private temporary folder (--demo-dir: in a
// folder the user names, kept afterwards).

#include <unistd.h>  // isatty

#include <clocale>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/app_options.h"
#include "app/demo_host.h"
#include "app/diagnosis.h"
#include "app/diagnosis_report.h"
#include "app/folder_guard.h"
#include "app/headless_runner.h"
#include "app/run_report.h"
#include "brimvale_version.h"
#include "platform/error.h"
#include "platform/process_environment.h"
#include "platform/share_path.h"
#include "state/default_platform.h"

#if BRIMVALE_HAVE_QT
#include "app/qt/window_main.h"
#endif
#if BRIMVALE_HAVE_WIN32_WINDOW
#include "app/win32/frm_brimvale_win32.h"
#endif

namespace {

// Whether the window can be shown; reason says why not.
bool WindowPossible(int argc, char** argv, std::string& reason) {
#if BRIMVALE_HAVE_QT
  if (brimvale::DisplayAvailable() && brimvale::DisplayAnswers(argc, argv)) return true;
  reason = brimvale::kNoDisplayReason;
#elif BRIMVALE_HAVE_WIN32_WINDOW
  // The desktop: a session without one fails to make the window, and the window says so.
  (void)argc;
  (void)argv;
  (void)reason;
  return true;
#else
  (void)argc;
  (void)argv;
  reason = "this build has no window (Qt 6 was not found)";
#endif
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brimvale;
  std::setlocale(LC_TIME, "");

  std::string error;
  const std::optional<AppOptions> options = ParseAppOptions(ProgramArguments(argc, argv), error);
  if (!options) {
    std::cerr << "brimvale: " << error << "\n\n" << UsageText();
    return kExitUsage;
  }
  if (options->help) {
    std::cout << UsageText();
    return 0;
  }
  if (options->version) {
    std::cout << "brimvale " BRIMVALE_VERSION "\n";
    return 0;
  }

  bool window = !options->headless && !options->diagnose;
  std::string reason;
  if (window && !WindowPossible(argc, argv, reason)) {
    if (!options->demo) {
      std::cerr << "brimvale: " << reason
                << ".\nRun \"brimvale --headless\" to run the test in the terminal.\n";
      return kExitNoDisplay;
    }
    std::cerr << "brimvale: " << reason << "; running the demo headless.\n\n";
    window = false;
  }

  // The share root goes through the variable, which the data layer reads at each call and the
  // run's verdict reads to name the local folder of a share.
  if (options->share_root) SetProcessVariable(kShareRootVariable, *options->share_root);
  std::optional<DemoHost> demo;
  std::optional<FolderGuard> guard;
  if (options->demo) {
    try {
      demo.emplace(std::string(), options->demo_dir
                                      ? std::optional<std::filesystem::path>(*options->demo_dir)
                                      : std::nullopt);
    } catch (const BBError& e) {
      std::cerr << "brimvale: could not build the demo host: " << e.description() << "\n";
      return kExitRunEnded;
    }
    // Removed on every way out, Ctrl+C and SIGTERM included; started before the window's
    // toolkit starts any thread.
    if (!demo->kept()) guard.emplace(demo->base());
    if (demo->kept()) {
      std::cerr << "brimvale: " << KeptDemoHostText(*demo) << "\n";
    } else if (!options->json) {
      std::cerr << "brimvale: demo host in " << demo->base().string() << "\n";
    }
  }

  if (options->diagnose) {
    const Diagnosis diagnosis = RunDiagnosis();
    std::cout << (options->json ? DiagnosisJson(diagnosis, options->redact)
                                : DiagnosisText(diagnosis, options->redact));
    return diagnosis.ExitCode();
  }

#if BRIMVALE_HAVE_QT
  if (window) return RunWindow(argc, argv);
#endif
#if BRIMVALE_HAVE_WIN32_WINDOW
  if (window) return win32::RunWin32Window();
#endif
  return RunHeadless(options->json, std::cout, std::cerr,
                     ::isatty(STDERR_FILENO) ? &std::cerr : nullptr);
}
