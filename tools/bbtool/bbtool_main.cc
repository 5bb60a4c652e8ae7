// bbtool: inspects the host's Business Basic files through the data-access library.

#include <signal.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "bbtool_commands.h"
#include "bbtool_format.h"
#include "bbtool_options.h"
#include "brimvale_version.h"
#include "platform/error.h"
#include "platform/process_environment.h"
#include "platform/progress_sink.h"
#include "state/default_platform.h"
#include "state/process_state.h"

namespace {

constexpr int kExitError = 2;
constexpr int kExitUsage = 64;

// Releases the data layer while the sink below still exists.
struct ProcessGuard {
  ~ProcessGuard() { brimvale::ResetProcess(); }
};

// Flushes the output. Output that did not reach its file (a full disk, a closed pipe) is a
// failed run: a listing cut short must not pass for a complete one.
bool OutputWritten() {
  errno = 0;
  std::cout.flush();
  if (std::cout) return true;
  const int error = errno;
  std::cerr << "bbtool: the output could not be written"
            << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << "\n";
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brimvale;  // NOLINT(build/namespaces)
#ifdef SIGPIPE
  // A closed pipe then fails the write, which is reported, instead of ending the program
  // silently. (Windows has no such signal: the write fails there anyway.)
  ::signal(SIGPIPE, SIG_IGN);
#endif
  std::vector<std::string> args = ProgramArguments(argc, argv);
  std::string error;
  std::optional<bbtool::Options> options = bbtool::ParseOptions(args, error);
  if (!options) {
    std::cerr << "bbtool: " << error << "\n\n" << bbtool::UsageText();
    return kExitUsage;
  }
  if (options->help) {
    std::cout << bbtool::UsageText();
    return OutputWritten() ? 0 : kExitError;
  }
  if (options->version) {
    std::cout << "bbtool " BRIMVALE_VERSION "\n";
    return OutputWritten() ? 0 : kExitError;
  }
  if (options->share_root) SetShareRoot(options->share_root);

  MemorySink sink;
  if (options->verbose) {
    sink.SetObserver(
        [](ListId, const std::string& line) { std::cerr << bbtool::MessageText(line) << "\n"; });
  }
  ProcessGuard guard;
  Process().sink = &sink;
  try {
    // Every command shows the host at one moment: one read snapshot over it.
    const ReadSnapshot snapshot;
    cBusinessBasic& bb = bbtool::StartDataLayer();
    bbtool::RunCommand(*options, bb, std::cout);
  } catch (const BBError& e) {
    OutputWritten();
    std::cerr << "bbtool: error " << e.number() << " in " << bbtool::MessageText(e.source()) << ": "
              << bbtool::MessageText(e.description()) << "\n";
    return kExitError;
  } catch (const std::exception& e) {
    OutputWritten();
    std::cerr << "bbtool: " << e.what() << "\n";
    return kExitError;
  }
  return OutputWritten() ? 0 : kExitError;
}
