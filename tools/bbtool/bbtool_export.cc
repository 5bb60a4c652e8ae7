#include "bbtool_export.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

#include "bbtool_format.h"
#include "platform/error.h"
#include "tables/layout_choice.h"
#include "tables/table_files.h"
#include "tables/table_rows.h"
#include "tables/value_text.h"
#if BBTOOL_HAVE_SQLITE
#include "sqlite/sqlite_export.h"
#endif

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace brimvale::bbtool {

namespace {

constexpr const char* kSource = "bbtool";

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

// Progress on stderr while it is a terminal: one line rewritten in place, at most once per
// percent.
class TerminalProgress {
 public:
  TerminalProgress() : shown_(StderrIsTerminal()) {}
  ~TerminalProgress() { End(); }

  void operator()(const std::string& name, int64_t done, int64_t total) {
    if (!shown_ || total <= 0) return;
    const int64_t percent = done * 100 / total;
    if (name == name_ && percent == percent_) return;
    name_ = name;
    percent_ = percent;
    std::cerr << "\r" << EscapedText(name) << ": " << percent << "%   " << std::flush;
    open_ = true;
  }
  void End() {
    if (open_) std::cerr << "\n" << std::flush;
    open_ = false;
  }

 private:
  bool shown_;
  bool open_ = false;
  std::string name_;
  int64_t percent_ = -1;
};

struct Sink {
  std::ostream& out;
  bool json;
  bool first = true;
  std::string line;

  void Begin(const std::vector<std::string>& header) {
    if (json) {
      out << "[";
      return;
    }
    std::string row;
    for (const std::string& name : header) row += (row.empty() ? "" : ",") + name;
    out << row << "\r\n";
  }
  void Row(const std::vector<std::string>& header, const std::vector<Variant>& values) {
    if (json) {
      out << (first ? "\n  {" : ",\n  {");
      for (size_t i = 0; i < values.size(); ++i) {
        out << (i == 0 ? "" : ", ") << JsonString(header[i]) << ": " << JsonValue(values[i]);
      }
      out << "}";
    } else {
      line.clear();  // keeps its capacity from row to row
      AppendCsvRow(values, line);
      out << line;
    }
    first = false;
  }
  void End() {
    if (json) out << (first ? "]\n" : "\n]\n");
  }
};

std::optional<std::filesystem::path> LayoutsFolder(const Options& options) {
  if (options.layouts) return std::filesystem::path(*options.layouts);
  return LayoutsFolderFromEnvironment();
}

void ExportText(const Options& options, cBusinessBasic& bb, std::ostream& out, std::string& item,
                TerminalProgress& progress) {
  Sink sink{out, options.json, true, {}};
  const auto report = [&](int64_t done, int64_t total) { progress(options.name, done, total); };
  const std::shared_ptr<cLogicalFile> file = OpenDataFile(options.name, kSource);
  if (file->FileType == "I") {
    if (options.layout) {
      Raise(kErrInvalidCall, kSource, options.name + " is an index: it has no record layout");
    }
    IndexTable table(bb, options.name);
    std::vector<std::string> header;
    for (const Column& column : IndexTable::Columns()) header.push_back(column.name);
    sink.Begin(header);
    ForEachKeyRow(
        table, [&](const std::vector<Variant>& values) { sink.Row(header, values); }, report);
    sink.End();
    return;
  }
  std::optional<std::filesystem::path> layout_file;
  if (options.layout) layout_file = *options.layout;
  RecordTable table(bb, options.name,
                    ChooseLayout(options.name, layout_file, LayoutsFolder(options)));
  std::vector<std::string> header = {"record"};
  if (options.deleted) header.push_back("deleted");
  for (const Column& column : table.columns()) header.push_back(column.name);
  sink.Begin(header);
  std::vector<Variant> row;
  int32_t reading = 0;
  try {
    ForEachRecordRow(
        table, options.deleted,
        [&](int32_t record, bool live, const std::vector<Variant>& values) {
          row.assign({Variant(record)});
          if (options.deleted) row.emplace_back(!live);
          row.insert(row.end(), values.begin(), values.end());
          sink.Row(header, row);
        },
        [&](int64_t done, int64_t total) {
          reading = static_cast<int32_t>(done) + 1;
          report(done, total);
        });
  } catch (const BBError&) {
    item = "record " + PlainDecimal(reading == 0 ? 1 : reading);
    throw;
  }
  sink.End();
}

#if BBTOOL_HAVE_SQLITE
void ExportSqlite(const Options& options, cBusinessBasic& bb, TerminalProgress& progress) {
  SqliteExportOptions export_options;
  export_options.include_dead = options.deleted;
  if (options.layout) export_options.layout_file = *options.layout;
  export_options.layouts = LayoutsFolder(options);
  export_options.keep_going = options.all;
  const std::vector<std::string> names =
      options.all ? LinkedLogicalFiles() : std::vector<std::string>{options.name};
  const SqliteExportResult result = ExportToSqlite(
      bb, *options.sqlite, names, export_options,
      [&](const std::string& name, int64_t done, int64_t total) { progress(name, done, total); });
  progress.End();
  for (const std::string& skipped : result.skipped) {
    std::cerr << "bbtool: not exported: " << MessageText(skipped) << "\n";
  }
}
#endif

}  // namespace

void Export(const Options& options, cBusinessBasic& bb, std::ostream& out, std::string& item) {
  TerminalProgress progress;
  if (options.sqlite) {
#if BBTOOL_HAVE_SQLITE
    ExportSqlite(options, bb, progress);
#else
    Raise(kErrInvalidCall, kSource, "This bbtool was built without SQLite: export --csv or --json");
#endif
    return;
  }
  ExportText(options, bb, out, item, progress);
}

}  // namespace brimvale::bbtool
