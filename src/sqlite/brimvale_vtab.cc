#include "sqlite/brimvale_vtab.h"

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "physical/read_snapshot.h"
#include "platform/cp1252.h"
#include "platform/error.h"
#include "platform/process_environment.h"
#include "sqlite/sqlite_values.h"
#include "state/default_platform.h"
#include "state/process_state.h"
#include "tables/index_table.h"
#include "tables/layout_choice.h"
#include "tables/record_table.h"
#include "tables/table_files.h"
#include "tables/value_text.h"

namespace brimvale {

namespace {

constexpr const char* kSource = "brimvale";

// The data layer is one per process and not made for two threads at once; SQLite may call from
// any thread its connections are used on.
std::mutex& DataLayerMutex() {
  static std::mutex mutex;
  return mutex;
}

// The message SQLite shows for an error of the data layer.
char* ErrorMessage(const BBError& e) {
  const std::string text = "error " + std::to_string(e.number()) + " (" + EscapedText(e.source()) +
                           "): " + EscapedText(e.description());
  return sqlite3_mprintf("%s", text.c_str());
}

void SetError(char** slot, char* message) {
  sqlite3_free(*slot);
  *slot = message;
}

// Runs body, turning what it raises into a SQLite result with its message in *error.
template <class Body>
int Guarded(char** error, Body&& body) {
  try {
    std::lock_guard<std::mutex> lock(DataLayerMutex());
    return body();
  } catch (const BBError& e) {
    SetError(error, ErrorMessage(e));
    return SQLITE_ERROR;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (const std::exception& e) {
    SetError(error, sqlite3_mprintf("%s", e.what()));
    return SQLITE_ERROR;
  }
}

// An argument of CREATE VIRTUAL TABLE without the quotes SQL may put around it.
std::string Unquoted(std::string text) {
  while (!text.empty() && (text.front() == ' ')) text.erase(0, 1);
  while (!text.empty() && (text.back() == ' ')) text.pop_back();
  if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') &&
      text.back() == text.front()) {
    text = text.substr(1, text.size() - 2);
  }
  return text;
}

struct Arguments {
  std::string name;
  std::optional<std::filesystem::path> layout;
  std::optional<std::filesystem::path> layouts;
};

Arguments ParseArguments(int argc, const char* const* argv) {
  if (argc < 4) Raise(kErrInvalidCall, kSource, "Name the logical file: USING brimvale(NAME)");
  Arguments arguments;
  arguments.name = Unquoted(argv[3]);
  std::optional<std::string> temp;
  std::optional<std::string> share_root;
  for (int i = 4; i < argc; ++i) {
    const std::string argument = argv[i];
    const size_t equals = argument.find('=');
    const std::string key = Unquoted(argument.substr(0, equals));
    const std::string value =
        equals == std::string::npos ? "" : Unquoted(argument.substr(equals + 1));
    if (value.empty()) {
      Raise(kErrInvalidCall, kSource, "Arguments are NAME=VALUE: " + EscapedText(argument));
    }
    if (key == "layout") {
      arguments.layout = value;
    } else if (key == "layouts") {
      arguments.layouts = value;
    } else if (key == "temp") {
      temp = value;
    } else if (key == "share_root") {
      share_root = value;
    } else {
      Raise(kErrInvalidCall, kSource,
            "Unknown argument " + EscapedText(key) + " (layout, layouts, temp or share_root)");
    }
  }
  if (!arguments.layouts) arguments.layouts = LayoutsFolderFromEnvironment();
  ProcessState& process = Process();
  if (!process.data_layer || !process.links) {
    if (temp) SetProcessVariable("TEMP", *temp);
    if (share_root) SetShareRoot(*share_root);
    StartReadOnlyDataLayer(kSource);
  }
  return arguments;
}

// One virtual table: a record table or an index's keys.
struct Table : sqlite3_vtab {
  std::unique_ptr<RecordTable> records;
  std::unique_ptr<IndexTable> keys;
  // The layout's key field and the index that keys it, where the layout names them.
  int key_column = -1;
  std::unique_ptr<IndexTable> key_index;
};

// How a query reads, chosen by BestIndex (idxNum).
enum Plan : int {
  kScan = 0,
  kRowid = 1,          // records: one record
  kKeyEqual = 2,       // records: the key field through its index; keys: key equal
  kKeyLower = 4,       // keys: from a lower bound on key
  kKeyUpper = 8,       // keys: up to an upper bound on key
  kKeyTextEqual = 16,  // keys: key_text equal
};

struct Cursor : sqlite3_vtab_cursor {
  std::unique_ptr<ReadSnapshot> snapshot;
  bool eof = true;
  int64_t rowid = 0;
  std::vector<Variant> values;
  // Records: the next record number of a scan, or the keys' cursor of a key search.
  int32_t next_record = 1;
  bool single = false;
  std::unique_ptr<IndexTable::Cursor> keys;
  std::string key_prefix;            // records by key: the key bytes every key found starts with
  std::optional<std::string> upper;  // keys: the highest key (hexadecimal) to walk to
};

Table* TableOf(sqlite3_vtab_cursor* cursor) { return static_cast<Table*>(cursor->pVtab); }

int Connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out,
            char** error) {
  const bool index_module = aux != nullptr;
  auto table = std::make_unique<Table>();
  const int rc = Guarded(error, [&] {
    const Arguments arguments = ParseArguments(argc, argv);
    cBusinessBasic& bb = *Process().data_layer;
    std::vector<Column> columns;
    if (index_module) {
      table->keys = std::make_unique<IndexTable>(bb, arguments.name);
      columns = IndexTable::Columns();
    } else {
      table->records = std::make_unique<RecordTable>(
          bb, arguments.name, ChooseLayout(arguments.name, arguments.layout, arguments.layouts));
      columns = table->records->columns();
      const std::optional<Layout>& layout = table->records->layout();
      if (layout && !layout->line_record && !layout->index.empty()) {
        for (size_t i = 0; i < layout->fields.size(); ++i) {
          if (layout->fields[i].key) table->key_column = static_cast<int>(i);
        }
        table->key_index = std::make_unique<IndexTable>(bb, layout->index);
      }
    }
    std::string sql = "CREATE TABLE x(";
    for (size_t i = 0; i < columns.size(); ++i) {
      sql += (i == 0 ? "" : ", ") + SqlIdentifier(columns[i].name) + " " + SqlType(columns[i].type);
    }
    sql += ")";
    return sqlite3_declare_vtab(db, sql.c_str());
  });
  if (rc != SQLITE_OK) return rc;
  *out = table.release();
  return SQLITE_OK;
}

int Disconnect(sqlite3_vtab* vtab) {
  std::lock_guard<std::mutex> lock(DataLayerMutex());
  delete static_cast<Table*>(vtab);
  return SQLITE_OK;
}

bool IsLower(unsigned char op) {
  return op == SQLITE_INDEX_CONSTRAINT_GT || op == SQLITE_INDEX_CONSTRAINT_GE;
}
bool IsUpper(unsigned char op) {
  return op == SQLITE_INDEX_CONSTRAINT_LT || op == SQLITE_INDEX_CONSTRAINT_LE;
}

// The constraints are only used to narrow what is read: SQLite checks each row against them
// again (omit stays 0), so a plan may read more rows than match, never fewer.
int BestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info) {
  const Table* table = static_cast<Table*>(vtab);
  int equal = -1, lower = -1, upper = -1, rowid = -1;
  for (int i = 0; i < info->nConstraint; ++i) {
    const auto& constraint = info->aConstraint[i];
    if (!constraint.usable) continue;
    const unsigned char op = constraint.op;
    if (table->records) {
      if (constraint.iColumn == -1 && op == SQLITE_INDEX_CONSTRAINT_EQ) rowid = i;
      if (constraint.iColumn == table->key_column && table->key_column >= 0 &&
          op == SQLITE_INDEX_CONSTRAINT_EQ) {
        equal = i;
      }
    } else if (constraint.iColumn == 0 || constraint.iColumn == 1) {
      if (op == SQLITE_INDEX_CONSTRAINT_EQ && (equal < 0 || constraint.iColumn == 0)) equal = i;
      if (constraint.iColumn == 0 && IsLower(op)) lower = i;
      if (constraint.iColumn == 0 && IsUpper(op)) upper = i;
    }
  }
  const double rows = table->records ? table->records->last_record() + 1.0 : 100000.0;
  if (rowid >= 0) {
    info->idxNum = kRowid;
    info->aConstraintUsage[rowid].argvIndex = 1;
    info->aConstraintUsage[rowid].omit = 1;
    info->estimatedCost = 1;
    info->estimatedRows = 1;
    info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
    return SQLITE_OK;
  }
  if (equal >= 0) {
    info->idxNum = table->keys && info->aConstraint[equal].iColumn == 1 ? kKeyTextEqual : kKeyEqual;
    info->aConstraintUsage[equal].argvIndex = 1;
    info->estimatedCost = 10;
    info->estimatedRows = 10;
    return SQLITE_OK;
  }
  int argument = 0;
  info->idxNum = kScan;
  if (lower >= 0) {
    info->idxNum |= kKeyLower;
    info->aConstraintUsage[lower].argvIndex = ++argument;
  }
  if (upper >= 0) {
    info->idxNum |= kKeyUpper;
    info->aConstraintUsage[upper].argvIndex = ++argument;
  }
  info->estimatedCost = argument == 0 ? rows : rows / (2.0 * argument);
  info->estimatedRows = static_cast<sqlite3_int64>(info->estimatedCost);
  return SQLITE_OK;
}

int Open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
  *out = new (std::nothrow) Cursor();
  return *out == nullptr ? SQLITE_NOMEM : SQLITE_OK;
}

int Close(sqlite3_vtab_cursor* cursor) {
  std::lock_guard<std::mutex> lock(DataLayerMutex());
  delete static_cast<Cursor*>(cursor);
  return SQLITE_OK;
}

std::string TextArgument(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  return text == nullptr ? std::string()
                         : std::string(reinterpret_cast<const char*>(text),
                                       static_cast<size_t>(sqlite3_value_bytes(value)));
}

// The bytes of a key written as the key column shows it (hexadecimal), or nothing.
std::optional<std::string> KeyFromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    int value = 0;
    for (char c : hex.substr(i, 2)) {
      value *= 16;
      if (c >= '0' && c <= '9') {
        value += c - '0';
      } else if (c >= 'A' && c <= 'F') {
        value += c - 'A' + 10;
      } else {
        return std::nullopt;
      }
    }
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// The Variant of an SQL value, as a layout's key field compares it.
Variant VariantOf(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 number = sqlite3_value_int64(value);
      if (number < INT32_MIN || number > INT32_MAX) return Variant();
      return static_cast<int32_t>(number);
    }
    case SQLITE_TEXT: {
      bool lossy = false;
      std::string text = Utf8ToCp1252(TextArgument(value), &lossy);
      return lossy ? Variant() : Variant(text);
    }
    default:
      return Variant();
  }
}

// Loads the row the cursor stands on, or sets eof.
void LoadRecordRow(Cursor& cursor, RecordTable& records) {
  while (true) {
    int32_t record = 0;
    if (cursor.keys) {
      if (!cursor.keys->Valid() ||
          cursor.keys->key().compare(0, cursor.key_prefix.size(), cursor.key_prefix) != 0) {
        cursor.eof = true;
        return;
      }
      record = static_cast<int32_t>(cursor.keys->record());
      cursor.keys->Next();
      if (record < 1 || record > records.last_record()) continue;
    } else {
      if (cursor.next_record < 1 || cursor.next_record > records.last_record()) {
        cursor.eof = true;
        return;
      }
      record = cursor.next_record;
      cursor.next_record = cursor.single || record == INT32_MAX ? 0 : record + 1;
    }
    if (records.Read(record, cursor.values, false)) {
      cursor.rowid = record;
      cursor.eof = false;
      return;
    }
  }
}

void LoadKeyRow(Cursor& cursor) {
  if (!cursor.keys->Valid() || (cursor.upper && HexOf(cursor.keys->key()) > *cursor.upper)) {
    cursor.eof = true;
    return;
  }
  cursor.values = KeyRow(cursor.keys->key(), cursor.keys->record());
  ++cursor.rowid;
  cursor.eof = false;
}

int Filter(sqlite3_vtab_cursor* base, int plan, const char*, int argc, sqlite3_value** argv) {
  Cursor& cursor = *static_cast<Cursor*>(base);
  Table& table = *TableOf(base);
  return Guarded(&base->pVtab->zErrMsg, [&] {
    cursor.keys.reset();
    cursor.snapshot.reset();
    cursor.snapshot = std::make_unique<ReadSnapshot>();
    cursor.eof = true;
    cursor.rowid = 0;
    cursor.upper.reset();
    cursor.key_prefix.clear();
    cursor.single = false;
    cursor.next_record = 1;
    if (table.records) {
      if (plan == kRowid) {
        if (sqlite3_value_type(argv[0]) != SQLITE_INTEGER) return SQLITE_OK;
        const sqlite3_int64 record = sqlite3_value_int64(argv[0]);
        if (record < 1 || record > table.records->last_record()) return SQLITE_OK;
        cursor.next_record = static_cast<int32_t>(record);
        cursor.single = true;
      } else if (plan == kKeyEqual && argc == 1) {
        const LayoutField& field = table.records->layout()->fields[table.key_column];
        std::string bytes;
        // A value the key field cannot hold is in no record; one it can is found by its index.
        if (!EncodeKeyField(field, VariantOf(argv[0]), bytes)) return SQLITE_OK;
        // An index keeps at most its key length of the field: keys are compared on that much.
        cursor.key_prefix = bytes.substr(0, static_cast<size_t>(table.key_index->key_length()));
        cursor.keys = std::make_unique<IndexTable::Cursor>(*table.key_index, bytes);
      }
      LoadRecordRow(cursor, *table.records);
      return SQLITE_OK;
    }
    std::string from;
    int argument = 0;
    if ((plan == kKeyEqual || plan == kKeyTextEqual) && argc == 1) {
      // key is the key's bytes in hexadecimal, key_text its text: either names the bytes, which
      // the key holds zero-padded to its length. A value neither can show is in no row.
      if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) return SQLITE_OK;
      const std::string text = TextArgument(argv[0]);
      std::optional<std::string> bytes;
      if (plan == kKeyEqual) {
        bytes = KeyFromHex(text);
      } else {
        bool lossy = false;
        bytes = Utf8ToCp1252(text, &lossy);
        if (lossy) bytes.reset();
      }
      if (!bytes) return SQLITE_OK;
      bytes->resize(static_cast<size_t>(table.keys->key_length()), '\0');
      from = *bytes;
      cursor.upper = HexOf(from);
    } else {
      if (plan & kKeyLower) {
        if (std::optional<std::string> bytes = KeyFromHex(TextArgument(argv[argument]))) {
          from = *bytes;
        }
        ++argument;
      }
      if (plan & kKeyUpper) cursor.upper = TextArgument(argv[argument]);
    }
    cursor.keys = std::make_unique<IndexTable::Cursor>(*table.keys, from);
    LoadKeyRow(cursor);
    return SQLITE_OK;
  });
}

int Next(sqlite3_vtab_cursor* base) {
  Cursor& cursor = *static_cast<Cursor*>(base);
  Table& table = *TableOf(base);
  return Guarded(&base->pVtab->zErrMsg, [&] {
    if (table.records) {
      LoadRecordRow(cursor, *table.records);
    } else {
      cursor.keys->Next();
      LoadKeyRow(cursor);
    }
    return SQLITE_OK;
  });
}

int Eof(sqlite3_vtab_cursor* base) { return static_cast<Cursor*>(base)->eof ? 1 : 0; }

int ColumnValue(sqlite3_vtab_cursor* base, sqlite3_context* context, int column) {
  const Cursor& cursor = *static_cast<Cursor*>(base);
  if (column < 0 || static_cast<size_t>(column) >= cursor.values.size()) {
    sqlite3_result_null(context);
    return SQLITE_OK;
  }
  try {
    ResultValue(context, cursor.values[static_cast<size_t>(column)]);
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
  return SQLITE_OK;
}

int Rowid(sqlite3_vtab_cursor* base, sqlite3_int64* rowid) {
  *rowid = static_cast<Cursor*>(base)->rowid;
  return SQLITE_OK;
}

int Update(sqlite3_vtab* vtab, int, sqlite3_value**, sqlite3_int64*) {
  SetError(&vtab->zErrMsg, sqlite3_mprintf("the host's files are read-only here"));
  return SQLITE_READONLY;
}

sqlite3_module MakeModule() {
  sqlite3_module module;
  std::memset(&module, 0, sizeof(module));
  module.iVersion = 1;
  module.xCreate = Connect;
  module.xConnect = Connect;
  module.xBestIndex = BestIndex;
  module.xDisconnect = Disconnect;
  module.xDestroy = Disconnect;
  module.xOpen = Open;
  module.xClose = Close;
  module.xFilter = Filter;
  module.xNext = Next;
  module.xEof = Eof;
  module.xColumn = ColumnValue;
  module.xRowid = Rowid;
  module.xUpdate = Update;
  return module;
}

const sqlite3_module kModule = MakeModule();

// Any non-null pointer tells Connect it makes an index table.
int kIndexModuleTag = 1;

}  // namespace

int RegisterBrimvaleModules(sqlite3* db) {
  int rc = sqlite3_create_module(db, "brimvale", &kModule, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_create_module(db, "brimvale_index", &kModule, &kIndexModuleTag);
  return rc;
}

}  // namespace brimvale
