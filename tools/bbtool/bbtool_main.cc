// bbtool: inspects the host's Business Basic files through the data-access library.

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "bbtool_commands.h"
#include "bbtool_options.h"
#include "codec/cp1252.h"
#include "env/process_state.h"
#include "platform/error.h"
#include "platform/linux_platform.h"
#include "platform/progress_sink.h"

namespace {

constexpr int kExitError = 2;
constexpr int kExitUsage = 64;

// Releases the data layer while the sink below still exists.
struct ProcessGuard {
  ~ProcessGuard() { brimvale::ResetProcess(); }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace brimvale;  // NOLINT(build/namespaces)
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  std::optional<bbtool::Options> options = bbtool::ParseOptions(args, error);
  if (!options) {
    std::cerr << "bbtool: " << error << "\n\n" << bbtool::UsageText();
    return kExitUsage;
  }
  if (options->help) {
    std::cout << bbtool::UsageText();
    return 0;
  }
  if (options->share_root) SetShareRoot(options->share_root);

  MemorySink sink;
  if (options->verbose) {
    sink.SetObserver(
        [](ListId, const std::string& line) { std::cerr << Cp1252ToUtf8(line) << "\n"; });
  }
  ProcessGuard guard;
  Process().sink = &sink;
  try {
    cBusinessBasic& bb = bbtool::StartDataLayer();
    bbtool::RunCommand(*options, bb, std::cout);
    std::cout.flush();
  } catch (const BBError& e) {
    std::cout.flush();
    std::cerr << "bbtool: error " << e.number() << " in " << Cp1252ToUtf8(e.source()) << ": "
              << Cp1252ToUtf8(e.description()) << "\n";
    return kExitError;
  } catch (const std::exception& e) {
    std::cerr << "bbtool: " << e.what() << "\n";
    return kExitError;
  }
  return 0;
}
