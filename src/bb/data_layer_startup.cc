#include "bb/data_layer_startup.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "codec/field_codec.h"
#include "codec/keyed_collection.h"
#include "codec/text_helpers.h"
#include "logical/c_links.h"
#include "logical/c_logical_files.h"
#include "physical/c_open_files.h"
#include "platform/error.h"
#include "state/c_system.h"
#include "state/process_state.h"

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

// The next piece of rest that is not empty, cut at delimiter ("" when none is left): the pieces
// Split keeps when it splits at one character.
std::string_view NextPiece(std::string_view& rest, char delimiter) {
  while (!rest.empty()) {
    const size_t at = rest.find(delimiter);
    const std::string_view piece = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    if (!piece.empty()) return piece;
  }
  return {};
}

// The terminal number of the first map line naming this computer (its name without regard to
// case, or its address exactly); "0" when no line does. A line is split at blanks and its second
// field at commas, as Split keeps them; the pieces are looked at in place, since a large map is
// read line by line at every start-up.
std::string FindTerminalId(TextReader& map, const cSystem& system) {
  while (!map.AtEndOfStream()) {
    const std::string line = map.ReadLine();
    std::string_view rest = line;
    const std::string_view name = NextPiece(rest, ' ');
    std::string_view terminal_field = NextPiece(rest, ' ');
    if (terminal_field.empty()) continue;
    if (!FoldedKeyEqual{}(name, system.ComputerName) && name != system.IP) continue;
    // A matching line whose second field holds nothing but commas names no terminal.
    const std::string_view terminal = NextPiece(terminal_field, ',');
    return terminal.empty() ? std::string("0") : std::string(terminal);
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
