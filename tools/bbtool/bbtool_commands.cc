#include "bbtool_commands.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bbtool_format.h"
#include "env/c_system.h"
#include "env/process_state.h"
#include "keyed/index_corruption.h"
#include "keyed/layout.h"
#include "lines/cln_lines.h"
#include "lines/line_properties.h"
#include "logical/c_links.h"
#include "platform/error.h"

namespace brimvale::bbtool {

namespace {

constexpr const char* kSource = "bbtool";

void Links(const Options& options, std::ostream& out) {
  const std::shared_ptr<cLinks>& links = Process().links;
  if (!links) RaiseStandard(kErrObjectNotSet);
  if (options.json) {
    out << "[";
    bool first = true;
    for (const auto& link : *links) {
      out << (first ? "" : ",") << "\n  [" << JsonString(link->LinkFile) << ", "
          << JsonString(link->ResolutionFile) << "]";
      first = false;
    }
    out << (first ? "]\n" : "\n]\n");
    return;
  }
  std::vector<std::vector<std::string>> rows = {{"LINK", "DIRECTORY FILE"}};
  for (const auto& link : *links) {
    rows.push_back(
        {DisplayText(Variant(link->LinkFile)), DisplayText(Variant(link->ResolutionFile))});
  }
  out << Table(rows);
}

void Lines(const Options& options, std::ostream& out) {
  clnLines lines;
  if (options.json) {
    out << "[";
    bool first_line = true;
    for (const auto& line : lines) {
      out << (first_line ? "\n  {" : ",\n  {");
      bool first = true;
      for (const auto& [name, value] : LineProperties(*line)) {
        out << (first ? "" : ", ") << JsonString(name) << ": " << JsonValue(value);
        first = false;
      }
      out << "}";
      first_line = false;
    }
    out << (first_line ? "]\n" : "\n]\n");
    return;
  }
  if (options.csv) {
    std::string row;
    for (const std::string& name : LinePropertyNames()) row += (row.empty() ? "" : ",") + name;
    out << row << "\r\n";
    for (const auto& line : lines) {
      row.clear();
      bool first = true;
      for (const auto& [name, value] : LineProperties(*line)) {
        row += (first ? "" : ",") + CsvField(value);
        first = false;
      }
      out << row << "\r\n";
    }
    return;
  }
  bool first_line = true;
  for (const auto& line : lines) {
    if (!first_line) out << "\n";
    first_line = false;
    out << "Line " << line->Line << " (record " << line->RecNo << ")\n";
    std::vector<std::vector<std::string>> rows;
    for (const auto& [name, value] : LineProperties(*line)) {
      rows.push_back({"  " + name, DisplayText(value)});
    }
    out << Table(rows);
  }
  if (first_line) out << "No lines.\n";
}

void Keys(const Options& options, cBusinessBasic& bb, std::ostream& out) {
  std::string buff;
  std::string key;
  int32_t rec = 0;
  if (options.reverse) {
    bb.KLast(options.name, buff, key, rec);
  } else {
    bb.KFind(options.name, buff, key, rec);
  }
  std::vector<std::pair<std::string, int64_t>> keys;
  // No index holds more keys than its blocks have slots: a leaf chain that circles among equal
  // keys (each step looks sound) is reported as damage instead of being listed for ever.
  const std::shared_ptr<cLogicalFile> file = bb.LogicalOpen(options.name);
  const int64_t most_keys =
      file ? (int64_t{file->LastRecord} + 1) * keyed::SlotsThatFit(keyed::kMinSlotSize) : 0;
  while (rec != 0) {
    if (file && static_cast<int64_t>(keys.size()) >= most_keys) {
      const int32_t depth = keyed::Get1(buff.data() + keyed::kCursorDepthPos - 1);
      const int32_t leaf = keyed::Get2(buff.data() + keyed::CursorPathPos(depth) - 1);
      RaiseIndexDamaged(*file, leaf, options.reverse ? "KPrev" : "KNext");
    }
    keys.emplace_back(ToHex(key), std::llabs(int64_t{rec}));
    const std::string previous_buff = buff;
    const std::string previous_key = key;
    const int32_t previous_rec = rec;
    if (options.reverse) {
      bb.KPrev(options.name, buff, key, rec);
    } else {
      bb.KNext(options.name, buff, key, rec);
    }
    if (buff == previous_buff && key == previous_key && rec == previous_rec) break;
  }
  if (options.json) {
    out << "[";
    for (size_t i = 0; i < keys.size(); ++i) {
      out << (i == 0 ? "\n  [\"" : ",\n  [\"") << keys[i].first << "\", " << keys[i].second << "]";
    }
    out << (keys.empty() ? "]\n" : "\n]\n");
    return;
  }
  std::vector<std::vector<std::string>> rows = {{"KEY", "RECORD"}};
  for (const auto& [hex, record] : keys) rows.push_back({hex, std::to_string(record)});
  out << Table(rows);
}

void Find(const Options& options, cBusinessBasic& bb, std::ostream& out) {
  std::string buff;
  std::string key = options.key;
  int32_t rec = 0;
  bb.KFind(options.name, buff, key, rec);
  if (options.json) {
    out << "{\"key\": \"" << ToHex(key) << "\", \"rec\": " << rec << "}\n";
  } else {
    out << Table({{"key", ToHex(key)}, {"rec", std::to_string(rec)}});
  }
}

void Count(const Options& options, cBusinessBasic& bb, std::ostream& out) {
  const int32_t count = bb.KCount(options.name);
  if (options.json) {
    out << "{\"count\": " << count << "}\n";
  } else {
    out << count << "\n";
  }
}

void Read(const Options& options, cBusinessBasic& bb, std::ostream& out) {
  const std::string record = bb.LreadFile(options.name, options.record);
  if (options.json) {
    out << "{\"hex\": \"" << ToHex(record) << "\"}\n";
  } else {
    out << HexDump(record);
  }
}

}  // namespace

cBusinessBasic& StartDataLayer() {
  InitializeVBB();
  ProcessState& process = Process();
  if (!process.data_layer) {
    Raise(kErrObjectNotSet, kSource,
          "The data layer did not start: no usable qVXCatalog.ini in " +
              CurrentPlatform().TempPath());
  }
  if (!process.links) {
    const std::string server = process.system ? process.system->mUNCDrive : std::string();
    Raise(kErrObjectNotSet, kSource,
          "The system share \\\\" + server + "\\KELDLNK\\ did not answer");
  }
  return *process.data_layer;
}

void RunCommand(const Options& options, cBusinessBasic& bb, std::ostream& out) {
  switch (options.command) {
    case Command::kLinks:
      Links(options, out);
      break;
    case Command::kLines:
      Lines(options, out);
      break;
    case Command::kKeys:
      Keys(options, bb, out);
      break;
    case Command::kFind:
      Find(options, bb, out);
      break;
    case Command::kCount:
      Count(options, bb, out);
      break;
    case Command::kRead:
      Read(options, bb, out);
      break;
  }
}

}  // namespace brimvale::bbtool
