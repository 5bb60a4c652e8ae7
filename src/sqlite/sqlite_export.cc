#include "sqlite/sqlite_export.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <system_error>

#include "logical/c_links.h"
#include "platform/error.h"
#include "sqlite/sqlite_api.h"
#include "sqlite/sqlite_values.h"
#include "state/c_system.h"
#include "state/process_state.h"
#include "tables/layout_choice.h"
#include "tables/layout_file.h"
#include "tables/table_files.h"
#include "tables/value_text.h"

namespace brimvale {

namespace {

constexpr const char* kSource = "SqliteExport";
constexpr const char* kCatalogTable = "brimvale_tables";

// The open database; closed (and its file removed unless kept) on every way out.
class Database {
 public:
  explicit Database(std::filesystem::path path) : path_(std::move(path)) {
    if (sqlite3_open_v2(path_.string().c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE,
                        nullptr) != SQLITE_OK) {
      Fail("cannot create");
    }
  }
  ~Database() {
    sqlite3_close(db_);
    if (!kept_) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  sqlite3* get() const { return db_; }

  void Run(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      Fail("cannot write");
  }

  // Closes the database so that it can be moved into place; the file then stays.
  void Close() {
    if (sqlite3_close(db_) != SQLITE_OK) Fail("cannot close");
    db_ = nullptr;
    kept_ = true;
  }

  [[noreturn]] void Fail(const char* what) const {
    Raise(kErrPathFileAccess, kSource,
          std::string("The database ") + what + " " + EscapedPath() + ": " +
              (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory"));
  }

 private:
  std::string EscapedPath() const { return EscapedText(path_.string()); }

  std::filesystem::path path_;
  sqlite3* db_ = nullptr;
  bool kept_ = false;
};

// One prepared statement, finalized on every way out.
class Statement {
 public:
  Statement(Database& db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      db.Fail("cannot write");
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, const Variant& value) {
    if (BindValue(statement_, index, value) != SQLITE_OK) db_.Fail("cannot write");
  }
  void Step() {
    if (sqlite3_step(statement_) != SQLITE_DONE) db_.Fail("cannot write");
    sqlite3_reset(statement_);
  }

 private:
  Database& db_;
  sqlite3_stmt* statement_ = nullptr;
};

std::string Placeholders(size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
  return text;
}

std::string ColumnList(const std::vector<Column>& columns) {
  std::string text;
  for (const Column& column : columns) {
    text += ", " + SqlIdentifier(column.name) + " " + SqlType(column.type);
  }
  return text;
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &now);
#else
  gmtime_r(&now, &utc);
#endif
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::filesystem::path TemporaryBeside(const std::filesystem::path& target) {
  std::random_device random;
  char suffix[32];
  std::snprintf(suffix, sizeof(suffix), ".%08x%08x.tmp", random(), random());
  return target.string() + suffix;
}

struct Written {
  std::string kind;
  std::string source_path;
  std::string layout;
  int64_t rows = 0;
};

using Progress = std::function<void(const std::string&, int64_t, int64_t)>;

Written WriteIndex(cBusinessBasic& bb, Database& db, const std::string& name,
                   const Progress& progress) {
  IndexTable table(bb, name);
  const std::string identifier = SqlIdentifier(name);
  db.Run("CREATE TABLE " + identifier + " (key TEXT, key_text TEXT, record INTEGER)");
  Statement insert(db, "INSERT INTO " + identifier + " VALUES (?, ?, ?)");
  Written written{"index", table.source_path(), std::string(), 0};
  ForEachKeyRow(
      table,
      [&](const std::vector<Variant>& values) {
        for (size_t i = 0; i < values.size(); ++i) insert.Bind(static_cast<int>(i) + 1, values[i]);
        insert.Step();
        ++written.rows;
      },
      [&](int64_t done, int64_t total) {
        if (progress) progress(name, done, total);
      });
  return written;
}

Written WriteRecords(cBusinessBasic& bb, Database& db, const std::string& name,
                     const SqliteExportOptions& options, const Progress& progress) {
  RecordTable table(bb, name, ChooseLayout(name, options.layout_file, options.layouts));
  const std::string identifier = SqlIdentifier(name);
  std::vector<Column> columns = table.columns();
  std::string create = "CREATE TABLE " + identifier + " (record INTEGER PRIMARY KEY";
  if (options.include_dead) create += ", deleted INTEGER";
  db.Run(create + ColumnList(columns) + ")");
  const size_t fixed = options.include_dead ? 2 : 1;
  Statement insert(
      db, "INSERT INTO " + identifier + " VALUES (" + Placeholders(fixed + columns.size()) + ")");
  Written written{"records", table.source_path(),
                  table.layout() ? table.layout()->source : std::string("none"), 0};
  ForEachRecordRow(
      table, options.include_dead,
      [&](int32_t record, bool live, const std::vector<Variant>& values) {
        insert.Bind(1, record);
        if (options.include_dead) insert.Bind(2, !live);
        for (size_t i = 0; i < values.size(); ++i) {
          insert.Bind(static_cast<int>(fixed + i) + 1, values[i]);
        }
        insert.Step();
        ++written.rows;
      },
      [&](int64_t done, int64_t total) {
        if (progress) progress(name, done, total);
      });
  return written;
}

}  // namespace

SqliteExportResult ExportToSqlite(cBusinessBasic& bb, const std::filesystem::path& path,
                                  const std::vector<std::string>& names,
                                  const SqliteExportOptions& options, const Progress& progress) {
  SqliteExportResult result;
  const std::filesystem::path temporary = TemporaryBeside(path);
  Database db(temporary);
  db.Run("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN");
  db.Run(std::string("CREATE TABLE ") + kCatalogTable +
         " (name TEXT PRIMARY KEY, kind TEXT, source_path TEXT, layout TEXT, "
         "record_count INTEGER, read_at TEXT, error TEXT)");
  const std::string read_at = UtcNow();
  {
    Statement describe(
        db, std::string("INSERT INTO ") + kCatalogTable + " VALUES (?, ?, ?, ?, ?, ?, ?)");
    for (const std::string& name : names) {
      db.Run("SAVEPOINT one_file");
      Written written;
      std::optional<BBError> failure;
      try {
        if (SameLogicalName(name, kCatalogTable)) {
          Raise(kErrInvalidCall, kSource, name + " is the name of the table describing the tables");
        }
        const std::shared_ptr<cLogicalFile> file = OpenDataFile(name, kSource);
        written = file->FileType == "I" ? WriteIndex(bb, db, name, progress)
                                        : WriteRecords(bb, db, name, options, progress);
      } catch (const BBError& e) {
        if (!options.keep_going) throw;
        failure = e;
      }
      db.Run(failure ? "ROLLBACK TO one_file; RELEASE one_file" : "RELEASE one_file");
      describe.Bind(1, name);
      describe.Bind(2, failure ? Variant() : Variant(written.kind));
      describe.Bind(3, failure ? Variant() : Variant(written.source_path));
      describe.Bind(4, failure || written.layout.empty() ? Variant() : Variant(written.layout));
      describe.Bind(5, failure ? Variant() : Variant(static_cast<int32_t>(written.rows)));
      describe.Bind(6, read_at);
      std::string error;
      if (failure) {
        error = "error " + std::to_string(failure->number()) + " (" + failure->source() +
                "): " + failure->description();
        result.skipped.push_back(name + ": " + error);
      }
      describe.Bind(7, failure ? Variant(error) : Variant());
      describe.Step();
    }
  }
  db.Run("COMMIT");
  db.Close();
  std::error_code moved;
  std::filesystem::rename(temporary, path, moved);
  if (moved) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    Raise(kErrPathFileAccess, kSource,
          "The database " + EscapedText(path.string()) + " cannot be written: " + moved.message());
  }
  return result;
}

std::vector<std::string> LinkedLogicalFiles() {
  std::vector<std::string> names;
  if (!Process().links) return names;
  const std::string prefix = ":" + CurrentSystem().mDirectory + ":";
  for (const auto& link : *Process().links) {
    const std::string& linked = link->LinkFile;
    if (linked.size() > prefix.size() && SameLogicalName(linked.substr(0, prefix.size()), prefix)) {
      names.push_back(linked.substr(prefix.size()));
    }
  }
  return names;
}

}  // namespace brimvale
