#include "bbtool_commands.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bb/file_arguments.h"
#include "bb/initialize_vbb.h"
#include "bbtool_export.h"
#include "bbtool_format.h"
#include "codec/host_formats.h"
#include "keyed/index_corruption.h"
#include "keyed/key_walk.h"
#include "lines/cls_lines.h"
#include "lines/line_properties.h"
#include "lines/line_walk.h"
#include "logical/c_links.h"
#include "platform/error.h"
#include "state/c_system.h"
#include "state/default_platform.h"
#include "state/process_state.h"
#include "tables/table_files.h"

namespace brimvale::bbtool {

namespace {

constexpr const char* kSource = "bbtool";

// What a command is working on: the logical file and, where there is one, the record, block or
// key. An error whose description does not name the file gets it added.
struct Concern {
  std::string file;
  std::string item;
};

bool IsNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether text holds name as a whole word (so "ELINEL" does not name LINEL).
bool NamesFile(const std::string& text, const std::string& name) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const size_t end = at + name.size();
    if ((at == 0 || !IsNameCharacter(text[at - 1])) &&
        (end == text.size() || !IsNameCharacter(text[end]))) {
      return true;
    }
  }
  return false;
}

[[noreturn]] void RaiseWithConcern(const BBError& e, const Concern& concern) {
  if (concern.file.empty() || NamesFile(e.description(), concern.file)) throw e;
  std::string where = concern.file;
  if (!concern.item.empty()) where += " " + concern.item;
  Raise(e.number(), e.source(), e.description() + " (" + where + ")");
}

// The logical file name, opened (-10 "LogicalOpen" when unknown), with its data file.
std::shared_ptr<cLogicalFile> OpenLogical(const std::string& name, Concern& concern) {
  concern = {name, std::string()};
  return OpenDataFile(name, kSource);
}

// An index file whose root block lies within the file.
std::shared_ptr<cLogicalFile> OpenIndex(cBusinessBasic& bb, const std::string& name,
                                        Concern& concern) {
  concern = {name, "header block"};
  std::shared_ptr<cLogicalFile> file = OpenIndexFile(bb, name, kSource);
  concern.item.clear();
  return file;
}

std::string JsonKeyText(const std::string& key) {
  return KeyIsText(key) ? JsonString(key) : std::string("null");
}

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
    rows.push_back({EscapedText(link->LinkFile), EscapedText(link->ResolutionFile)});
  }
  out << Table(rows);
}

// Every live LINE record in record order, read as the line test selects them.
std::vector<std::shared_ptr<clsLines>> LoadLines(cBusinessBasic& bb, Concern& concern) {
  std::shared_ptr<cLogicalFile> linel = OpenLogical("LINEL", concern);
  std::vector<std::shared_ptr<clsLines>> lines;
  WalkLines(
      bb, linel, linel->LastRecord,
      [&](int32_t record_number) {
        auto line = std::make_shared<clsLines>();
        line->Read(record_number, true);
        lines.push_back(std::move(line));
      },
      [&](LineWalkStep step, int32_t record_number) {
        if (step == LineWalkStep::kRead) concern.item = "record " + PlainDecimal(record_number);
      });
  return lines;
}

void Lines(const Options& options, cBusinessBasic& bb, std::ostream& out, Concern& concern) {
  const std::vector<std::shared_ptr<clsLines>> lines = LoadLines(bb, concern);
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

void Keys(const Options& options, cBusinessBasic& bb, std::ostream& out, Concern& concern) {
  const std::shared_ptr<cLogicalFile> file = OpenIndex(bb, options.name, concern);
  std::string buff;
  std::string key;
  int32_t rec = 0;
  std::vector<std::pair<std::string, int64_t>> keys;
  try {
    if (options.reverse) {
      bb.KLast(file, buff, key, rec);
    } else {
      bb.KFind(file, buff, key, rec);
    }
    bool orb = true;
    KeyWalk walk(file, buff, key, rec, orb,
                 options.reverse ? KeyWalk::Direction::kBackward : KeyWalk::Direction::kForward);
    for (; walk.Valid(); walk.Next()) keys.emplace_back(key, std::llabs(int64_t{rec}));
    // A leaf chain that circles among equal keys is reported as damage instead of being listed
    // for ever.
    if (walk.Bounded()) {
      RaiseIndexDamaged(*file, CursorLeaf(buff), options.reverse ? "KPrev" : "KNext");
    }
  } catch (const BBError&) {
    const int32_t leaf = CursorLeaf(buff);
    if (leaf != 0) concern.item = "leaf block " + PlainDecimal(leaf);
    throw;
  }
  if (options.json) {
    out << "[";
    for (size_t i = 0; i < keys.size(); ++i) {
      out << (i == 0 ? "\n  [\"" : ",\n  [\"") << ToHex(keys[i].first) << "\", " << keys[i].second
          << ", " << JsonKeyText(keys[i].first) << "]";
    }
    out << (keys.empty() ? "]\n" : "\n]\n");
    return;
  }
  std::vector<std::vector<std::string>> rows = {{"KEY", "RECORD"}};
  for (const auto& [bytes, record] : keys) rows.push_back({KeyText(bytes), std::to_string(record)});
  out << Table(rows);
}

void Find(const Options& options, cBusinessBasic& bb, std::ostream& out, Concern& concern) {
  const std::shared_ptr<cLogicalFile> file = OpenIndex(bb, options.name, concern);
  std::string buff;
  std::string key = options.key;
  int32_t rec = 0;
  concern.item = "key " + KeyText(key);
  bb.KFind(file, buff, key, rec);
  if (options.json) {
    out << "{\"key\": \"" << ToHex(key) << "\", \"rec\": " << rec
        << ", \"text\": " << JsonKeyText(key) << "}\n";
  } else {
    out << Table({{"key", KeyText(key)}, {"rec", std::to_string(rec)}});
  }
}

void Count(const Options& options, cBusinessBasic& bb, std::ostream& out, Concern& concern) {
  const int32_t count = bb.KCount(OpenIndex(bb, options.name, concern));
  if (options.json) {
    out << "{\"count\": " << count << "}\n";
  } else {
    out << count << "\n";
  }
}

void Read(const Options& options, cBusinessBasic& bb, std::ostream& out, Concern& concern) {
  const std::shared_ptr<cLogicalFile> file = OpenLogical(options.name, concern);
  concern.item = "record " + PlainDecimal(options.record);
  const std::string record = bb.LreadFile(file, options.record);
  if (options.json) {
    out << "{\"hex\": \"" << ToHex(record) << "\"}\n";
  } else {
    out << HexDump(record);
  }
}

}  // namespace

cBusinessBasic& StartDataLayer() { return StartReadOnlyDataLayer(kSource); }

void RunCommand(const Options& options, cBusinessBasic& bb, std::ostream& out) {
  Concern concern;
  try {
    switch (options.command) {
      case Command::kLinks:
        Links(options, out);
        break;
      case Command::kLines:
        Lines(options, bb, out, concern);
        break;
      case Command::kKeys:
        Keys(options, bb, out, concern);
        break;
      case Command::kFind:
        Find(options, bb, out, concern);
        break;
      case Command::kCount:
        Count(options, bb, out, concern);
        break;
      case Command::kRead:
        Read(options, bb, out, concern);
        break;
      case Command::kExport:
        if (!options.all) concern.file = options.name;
        Export(options, bb, out, concern.item);
        break;
    }
  } catch (const BBError& e) {
    RaiseWithConcern(e, concern);
  }
}

}  // namespace brimvale::bbtool
