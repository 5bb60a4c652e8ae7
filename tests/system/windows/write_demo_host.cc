// Writes the demo host for the tests that drive the Windows programs from outside:
//
//   write_demo_host SHARE_ROOT TEMP_DIR SERVER [COMPUTER]
//
// The share tree for SERVER goes below SHARE_ROOT, qVXCatalog.ini into TEMP_DIR, and the terminal
// map names COMPUTER (default: this computer). Prints the number of lines the line test lists.

#include <exception>
#include <iostream>

#include "app/demo_host.h"
#include "platform/process_environment.h"
#include "state/default_platform.h"

int main(int argc, char** argv) {
  using namespace brimvale;  // NOLINT(build/namespaces)
  const std::vector<std::string> args = ProgramArguments(argc, argv);
  if (args.size() != 3 && args.size() != 4) {
    std::cerr << "usage: write_demo_host SHARE_ROOT TEMP_DIR SERVER [COMPUTER]\n";
    return 64;
  }
  try {
    const std::string computer = args.size() == 4 ? args[3] : DefaultPlatform().ComputerName();
    const int listed = BuildDemoShares(args[0], args[2], computer);
    WriteDemoCatalog(args[1], args[2]);
    std::cout << listed << std::endl;
  } catch (const std::exception& error) {
    std::cerr << "write_demo_host: " << error.what() << "\n";
    return 2;
  }
  return 0;
}
