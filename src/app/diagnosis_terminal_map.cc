// The terminal map step: ttymap on the system share, and this computer's line in it, found as
// the data layer's start-up finds it (its name without regard to ASCII letter case, or its
// address). When it is not listed, the lines that almost name it are shown.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/diagnosis_steps.h"
#include "codec/keyed_collection.h"
#include "codec/text_helpers.h"
#include "platform/cp1252.h"
#include "platform/error.h"
#include "state/process_state.h"

namespace brimvale {

namespace {

// The computer name is read into an 80-character buffer by the start-up.
constexpr size_t kComputerNameLimit = 79;
// Near misses shown at most.
constexpr size_t kNearMissLimit = 5;

std::string DottedDecimal(int32_t address) {
  const auto bits = static_cast<uint32_t>(address);
  return std::to_string(bits & 0xFF) + "." + std::to_string((bits >> 8) & 0xFF) + "." +
         std::to_string((bits >> 16) & 0xFF) + "." + std::to_string((bits >> 24) & 0xFF);
}

std::vector<std::string_view> Pieces(std::string_view text, char delimiter) {
  std::vector<std::string_view> pieces;
  while (!text.empty()) {
    const size_t at = text.find(delimiter);
    const std::string_view piece = text.substr(0, at);
    text = at == std::string_view::npos ? std::string_view() : text.substr(at + 1);
    if (!piece.empty()) pieces.push_back(piece);
  }
  return pieces;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperCp1252(c);
  return upper;
}

std::string ShortName(std::string_view name) { return Upper(name.substr(0, name.find('.'))); }

// Why a map name almost names this computer, or "" when it does not.
std::string NearMiss(std::string_view name, const std::string& computer) {
  if (Upper(name) == Upper(computer)) return "another letter case";
  if (ShortName(name) == ShortName(computer)) {
    return name.find('.') != std::string_view::npos ? "a domain suffix" : "the short name";
  }
  return std::string();
}

}  // namespace

DiagnosisStep CheckTerminalMap(DiagnosisContext& context) {
  if (!context.system_share_ok) return StepSkipped("the system share could not be reached");
  Platform& platform = CurrentPlatform();
  const std::string path = SystemShareOf(context) + "ttymap";
  const std::string mapped = MappedPath(context, path);
  const std::string where = mapped.empty() ? path : path + " (mapped to " + mapped + ")";
  std::unique_ptr<TextReader> map = platform.OpenText(path);
  if (!map) {
    return StepFailed("the terminal map " + where + " was not found",
                      "the host has no terminal map on its system share: the data layer's "
                      "start-up ends with error 91",
                      "Restore ttymap on share KELDLNK of the host (the business system's "
                      "terminal set-up writes it), with a line naming this computer.");
  }
  context.terminal_map_found = true;

  std::string computer = platform.ComputerName();
  if (computer.size() > kComputerNameLimit) computer.resize(kComputerNameLimit);
  computer = Trun(computer, 1);
  const std::string address = DottedDecimal(platform.HostAddress(computer));
  context.Private(computer, "computer");
  context.Private(address, "address");

  int32_t line_number = 0;
  std::vector<std::string> near;
  try {
    while (!map->AtEndOfStream()) {
      const std::string line = map->ReadLine();
      ++line_number;
      const std::vector<std::string_view> fields = Pieces(line, ' ');
      if (fields.size() < 2) continue;
      if (FoldedKeyEqual{}(fields[0], computer) || fields[0] == address) {
        const std::vector<std::string_view> terminal = Pieces(fields[1], ',');
        const std::string id = terminal.empty() ? "0" : std::string(terminal[0]);
        return StepOk("ttymap read; this computer (" + computer + ", " + address +
                      ") is listed on line " + std::to_string(line_number) + " as \"" +
                      std::string(fields[0]) + "\" with terminal id " + id);
      }
      if (const std::string why = NearMiss(fields[0], computer);
          !why.empty() && near.size() < kNearMissLimit) {
        near.push_back("\"" + std::string(fields[0]) + "\" on line " + std::to_string(line_number) +
                       " (" + why + ")");
      }
    }
  } catch (const BBError& error) {
    return StepFailed("the terminal map " + where + " could not be read: " + error.description(),
                      "the file is damaged, or longer than any terminal map",
                      "Have the host's terminal map rewritten by the business system.");
  }
  std::string found = "ttymap read (" + std::to_string(line_number) +
                      " lines); this computer, named " + computer + " with address " + address +
                      ", is not listed";
  std::string near_text;
  for (const std::string& miss : near) near_text += (near_text.empty() ? "" : ", ") + miss;
  if (!near.empty()) found += "; near misses: " + near_text;
  return StepFailed(
      found,
      near.empty() ? "the host does not know this computer: it would run as "
                     "terminal 0"
                   : "the map names this computer differently from how it names "
                     "itself: it would run as terminal 0",
      "Add a line \"" + computer + " <terminal id>\" to ttymap on the host's KELDLNK share" +
          (near.empty() ? std::string()
                        : ", or change the near miss to read " + computer + " exactly") +
          ".");
}

}  // namespace brimvale
