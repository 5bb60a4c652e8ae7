#include "env/data_layer_startup.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codec/field_codec.h"
#include "codec/keyed_collection.h"
#include "codec/text_helpers.h"
#include "env/c_system.h"
#include "env/process_state.h"
#include "logical/c_links.h"
#include "logical/c_logical_files.h"
#include "physical/c_open_files.h"
#include "platform/error.h"

namespace brimvale {

namespace {

void List1(const std::string& line) { AppendLine(ListId::kList1, line); }

// The computer name is read into an 80-character buffer (79 characters and a terminator).
constexpr size_t kComputerNameBuffer = 80;

// Dotted decimal of an address held as the four bytes in network order read little-endian.
std::string DottedDecimal(int32_t address) {
  std::string bytes(4, '\0');
  Pack("L", bytes, address, 1);
  std::string text;
  for (int32_t at = 4; at >= 1; --at) {
    if (!text.empty()) text += '.';
    text += PlainDecimal(Unpack("B", bytes, at));
  }
  return text;
}

// The terminal number of the first map line naming this computer (its name without regard to
// case, or its address exactly); "0" when no line does.
std::string FindTerminalId(TextReader& map, const cSystem& system) {
  const std::string own_name = FoldKey(system.ComputerName);
  while (!map.AtEndOfStream()) {
    std::vector<std::string> fields = Split(map.ReadLine(), " ");
    if (fields.size() < 2) continue;
    if (FoldKey(fields[0]) != own_name && fields[0] != system.IP) continue;
    std::vector<std::string> terminal = Split(fields[1], ",");
    // A matching line whose second field holds nothing but commas names no terminal.
    return terminal.empty() ? std::string("0") : terminal[0];
  }
  return "0";
}

}  // namespace

void DataLayerStartup() {
  ProcessState& state = Process();
  state.code_alphabet = kDefaultCodeAlphabet;
  List1("   cBusinessBasic.Initialize");
  // Nothing here needs a socket library start; the line stays as the system reports it.
  List1("    Starting WinSock");

  cSystem& system = CurrentSystem();
  const std::string root = system.SystemShare();
  List1("    calling GetVolumeInformation");
  std::optional<std::string> volume = CurrentPlatform().VolumeName(root);
  List1("      VolumeName=" + volume.value_or(std::string()));
  if (!volume) {
    List1("      error 91 attempting to connect to: " + root);
    List1("      exit cBusinessBasic.Initialize");
    return;
  }

  List1("    getting computer name");
  std::string name = CurrentPlatform().ComputerName();
  if (name.size() > kComputerNameBuffer - 1) name.resize(kComputerNameBuffer - 1);
  system.ComputerName = Trun(name, 1);
  List1("     computer name=" + system.ComputerName);

  List1("    getting system IP address");
  system.IP = DottedDecimal(CurrentPlatform().HostAddress(system.ComputerName));
  List1("     system IP address=" + system.IP);

  List1("    getting terminal ID");
  system.TerminalID = "0";
  const std::string map_path = system.SystemShare() + "ttymap";
  // Only the opening is silent: a read error of an opened map passes to the creator.
  std::unique_ptr<TextReader> map = CurrentPlatform().OpenText(map_path);
  List1("    looking for " + map_path);
  if (!map) {
    List1("    ttymap not found");
    RaiseStandard(kErrObjectNotSet);
  }
  system.TerminalID = FindTerminalId(*map, system);
  map.reset();
  List1("     terminal id=" + system.TerminalID);

  List1("    setting cLinks");
  state.links = cLinks::Load();
  List1("    setting cOpenFiles");
  state.open_files = std::make_shared<cOpenFiles>();
  List1("    setting cLogicalFiles");
  state.logical_files = std::make_shared<cLogicalFiles>();
}

void DataLayerTeardown() {
  ProcessState& state = Process();
  state.open_files.reset();
  state.links.reset();
  state.logical_files.reset();
}

}  // namespace brimvale
