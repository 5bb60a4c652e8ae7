#ifndef BRIMVALE_SQLITE_SQLITE_EXPORT_H_
#define BRIMVALE_SQLITE_SQLITE_EXPORT_H_

// Logical files of the host written into one SQLite database: a table per file, named after it,
// with typed columns (record INTEGER PRIMARY KEY, then the layout's columns; an index's table
// holds key, key_text and record), and the table brimvale_tables describing each: its source
// path, layout, kind, the rows written and when it was read, or why it could not be read.
//
// The database is written to a new file beside the target and renamed over it when complete, so
// a failed export leaves no half-written database behind and an earlier one stays whole.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bb/c_business_basic.h"
#include "tables/table_rows.h"

namespace brimvale {

struct SqliteExportOptions {
  bool include_dead = false;                         // dead records too, with a deleted column
  std::optional<std::filesystem::path> layout_file;  // the layout of a single file
  std::optional<std::filesystem::path> layouts;      // the folder of layout files
  bool keep_going = false;  // a file that cannot be read is noted and skipped (all files)
};

struct SqliteExportResult {
  std::vector<std::string> skipped;  // "NAME: error N (source): description" for each skipped
};

// Writes names (logical files) into the database at path. Raises the data layer's and the
// layouts' errors, and 75 with SQLite's message when the database cannot be written. progress is
// told (name, done, total) as rows are read.
SqliteExportResult ExportToSqlite(
    cBusinessBasic& bb, const std::filesystem::path& path, const std::vector<std::string>& names,
    const SqliteExportOptions& options,
    const std::function<void(const std::string&, int64_t, int64_t)>& progress = {});

// The logical files of the links table that LogicalOpen reaches: those of the configured
// directory, by name.
std::vector<std::string> LinkedLogicalFiles();

}  // namespace brimvale

#endif  // BRIMVALE_SQLITE_SQLITE_EXPORT_H_
