// The SQLite virtual tables over a hostile data file. The first three bytes are the directory's
// say: CUSTL's LastRecord (0 to 255), CUSTK's first block and its LastRecord (0 to 255); the rest
// is the data file from block 1 on, where CUSTL (64-byte records, the customer layout) starts.
// Each input opens an in-memory database, creates both tables (which starts the data layer for
// reading) and runs a full scan, rowid lookups, key equality and ranges on the index, and
// equality on the layout's key field. Every error must come back as an SQLite error.

#include <sqlite3.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bb/initialize_vbb.h"
#include "codec/host_formats.h"
#include "fuzz_files.h"
#include "fuzz_share.h"
#include "hostbuilder/customer_file.h"
#include "sqlite/brimvale_vtab.h"
#include "state/process_state.h"

namespace {

namespace hb = brimvale::hostbuilder;

// Rows stepped per query: a scan holds at most 255 records and an index of 16 kB at most about
// 3,300 keys, so this only stops a walk that would not end.
constexpr int kMaxRows = 8192;

void BuildHost(hb::HostBuilder& host) {
  using namespace brimvale;
  fuzz::FuzzShare::Get().WriteTemp(kCatalogFile, hb::CatalogIniText(hb::CatalogKeys()));
  host.WriteTtymap({"PC01 12,4"});
  host.WriteLinksFile({{":D1:CUSTL", "D1:FUZZ12"}, {":D1:CUSTK", "D1:FUZZ12"}});
  fuzz::BuildDataFile(host);
}

// The customer layout, written once per process into a private folder that is removed at exit.
const std::string& LayoutsFolder() {
  static const std::string* folder = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brimvale-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    std::ofstream(std::filesystem::path(pattern) / "CUSTL.layout", std::ios::binary)
        << hb::kCustomerLayout;
    auto* made = new std::string(pattern);
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(LayoutsFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

// Steps every row of sql (bounded), reading each column, once per set of bound values ("#n" binds
// the integer n, anything else the text).
void Run(sqlite3* db, const char* sql, const std::vector<std::vector<std::string>>& texts = {{}}) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
    sqlite3_finalize(statement);
    return;
  }
  for (const std::vector<std::string>& values : texts) {
    sqlite3_reset(statement);
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string& value = values[i];
      const int at = static_cast<int>(i) + 1;
      if (!value.empty() && value[0] == '#') {
        sqlite3_bind_int64(statement, at, std::stoll(value.substr(1)));
      } else {
        sqlite3_bind_text(statement, at, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC);
      }
    }
    for (int row = 0; row < kMaxRows && sqlite3_step(statement) == SQLITE_ROW; ++row) {
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        (void)sqlite3_column_text(statement, column);
      }
    }
  }
  sqlite3_finalize(statement);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  if (size < 3) return 0;
  const std::string& layouts = LayoutsFolder();
  fuzz::FuzzShare& share = fuzz::FuzzShare::Get();
  share.Begin(BuildHost);
  share.host().WriteFile(
      "KELDLNK", "D1\\FUZZ12",
      hb::DirectoryEntry({"CUSTL", 'L', 1, hb::kCustomerRecordLength, data[0], 0}) +
          hb::DirectoryEntry({"CUSTK", 'I', data[1], host_format::kBlockSize, data[2], 0}));
  fuzz::PlaceDataFile(std::string_view(reinterpret_cast<const char*>(data + 3), size - 3), 1);

  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) == SQLITE_OK && RegisterBrimvaleModules(db) == SQLITE_OK) {
    // Each table on its own: the second is created even when the first is refused.
    const std::string create =
        "CREATE VIRTUAL TABLE c USING brimvale(CUSTL, layouts='" + layouts + "')";
    sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE VIRTUAL TABLE k USING brimvale_index(CUSTK)", nullptr, nullptr,
                 nullptr);
    Run(db, "SELECT count(*) FROM c");
    Run(db, "SELECT * FROM c");
    Run(db, "SELECT rowid, * FROM c WHERE rowid = ?",
        {{"#1"}, {"#2"}, {"#" + std::to_string(data[0])}, {"#0"}, {"#-1"}, {"#4294967297"}});
    Run(db, "SELECT * FROM c WHERE NUMBER = ?",
        {{"#1001"}, {"#1005"}, {"#-1"}, {"#4294967297"}, {"ACME"}});
    Run(db, "SELECT count(*) FROM k");
    Run(db, "SELECT * FROM k WHERE key = ?", {{"000003E9"}, {"00"}, {"FFFFFFFFFF"}, {"xyz"}});
    Run(db, "SELECT * FROM k WHERE key_text = ?", {{"ACME"}, {""}});
    Run(db, "SELECT * FROM k WHERE key >= ? AND key <= ?",
        {{"000003E9", "000003F1"}, {"FF", "00"}, {"", "zz"}, {"0", "FFFFFFFF"}});
  }
  // Closes the tables too (nothing is left prepared).
  sqlite3_close(db);
  share.End();
  return 0;
}
