#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostbuilder/customer_file.h"
#include "platform/testing/fault_injection_platform.h"
#include "sqlite/brimvale_vtab.h"
#include "sqlite/sqlite_export.h"
#include "tables/layout_choice.h"
#include "tables/tables_fixture.h"

namespace brimvale {
namespace {

using testing::Shares;
using testing::TablesTest;

using Rows = std::vector<std::vector<std::string>>;

// An open SQLite database and its queries' rows as text (NULL as "NULL").
class Sql {
 public:
  explicit Sql(const std::string& path = ":memory:") { sqlite3_open(path.c_str(), &db_); }
  ~Sql() { sqlite3_close(db_); }
  sqlite3* db() const { return db_; }

  // The rows of sql; the result code in rc, SQLite's message in error.
  Rows Query(const std::string& sql, int* rc = nullptr, std::string* error = nullptr) {
    Rows rows;
    char* message = nullptr;
    const int result = sqlite3_exec(
        db_, sql.c_str(),
        [](void* out, int n, char** values, char**) {
          std::vector<std::string> row;
          for (int i = 0; i < n; ++i) row.emplace_back(values[i] ? values[i] : "NULL");
          static_cast<Rows*>(out)->push_back(row);
          return 0;
        },
        &rows, &message);
    if (rc != nullptr) *rc = result;
    if (error != nullptr) *error = message ? message : "";
    if (rc == nullptr) {
      EXPECT_EQ(result, SQLITE_OK) << sql << ": " << (message ? message : "");
    }
    sqlite3_free(message);
    return rows;
  }

 private:
  sqlite3* db_ = nullptr;
};

class SqliteTablesTest : public TablesTest {
 protected:
  SqliteTablesTest() : TablesTest(Shares::kInMemory) {}

  void SetUp() override {
    TablesTest::SetUp();
    layouts_ = base_ / "layouts";
    std::filesystem::create_directories(layouts_);
    std::ofstream(layouts_ / "CUSTL.layout", std::ios::binary) << hostbuilder::kCustomerLayout;
  }

  cBusinessBasic& bb() { return *Process().data_layer; }

  // Puts a recorder in front of the process's platform: files opened from now on are read
  // through it.
  FaultInjectionPlatform& Record() {
    recorder_ = std::make_unique<FaultInjectionPlatform>(*Process().platform);
    Process().platform = recorder_.get();
    return *recorder_;
  }

  // Share reads made by call.
  int64_t ReadsOf(const std::function<void()>& call) {
    const size_t before = recorder_->records().size();
    call();
    int64_t reads = 0;
    for (size_t i = before; i < recorder_->records().size(); ++i) {
      reads += recorder_->records()[i].call == IoCall::kRead;
    }
    return reads;
  }

  void TearDown() override {
    TablesTest::TearDown();
    recorder_.reset();
  }

  std::filesystem::path layouts_;
  std::unique_ptr<FaultInjectionPlatform> recorder_;
};

TEST_F(SqliteTablesTest, AnExportHoldsEveryLiveRecordAndDescribesEachTable) {
  WriteTablesHost(20);
  const std::filesystem::path path = base_ / "host.db";
  SqliteExportOptions options;
  options.layouts = layouts_;
  options.keep_going = true;
  const SqliteExportResult result =
      ExportToSqlite(bb(), path, {"LINEL", "CUSTL", "CUSTK", "NOSUCH"}, options);
  ASSERT_EQ(result.skipped.size(), 1u);
  EXPECT_NE(result.skipped[0].find("NOSUCH: error -10"), std::string::npos);
  Sql sql(path.string());
  EXPECT_EQ(sql.Query("SELECT count(*) FROM LINEL"), Rows({{"2"}}));
  EXPECT_EQ(sql.Query("SELECT count(*) FROM CUSTL"), Rows({{"20"}}));
  EXPECT_EQ(sql.Query("SELECT count(*) FROM CUSTK"), Rows({{"20"}}));
  EXPECT_EQ(sql.Query("SELECT name, kind, layout, record_count, error IS NULL FROM brimvale_tables "
                      "ORDER BY rowid"),
            Rows({{"LINEL", "records", "built-in", "2", "1"},
                  {"CUSTL", "records", (layouts_ / "CUSTL.layout").string(), "20", "1"},
                  {"CUSTK", "index", "NULL", "20", "1"},
                  {"NOSUCH", "NULL", "NULL", "NULL", "0"}}));
  // Typed columns: integers, trimmed text, ISO dates, money as decimal text, flags as 0 or 1.
  EXPECT_EQ(sql.Query("SELECT record, NUMBER, NAME, typeof(NUMBER), OPENED, BALANCE, TAXABLE, "
                      "LAST_ORDER FROM CUSTL WHERE NUMBER = 1005"),
            Rows({{"3", "1005", "CAF\xC3\x89 SUPPLY", "integer", "2003-03-03", "-145.6700", "1",
                   "2026-11-15"}}));
  EXPECT_EQ(sql.Query("SELECT key, key_text, record FROM CUSTK LIMIT 1"),
            Rows({{"000003E9", "NULL", "1"}}));
  // Nothing is left beside the database.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(base_)) {
    files += entry.path().extension() == ".tmp";
  }
  EXPECT_EQ(files, 0);
}

TEST_F(SqliteTablesTest, AFailedExportLeavesNoDatabaseBehind) {
  WriteTablesHost(3);
  const std::filesystem::path path = base_ / "host.db";
  EXPECT_EQ(ErrorNumber([&] { ExportToSqlite(bb(), path, {"CUSTL", "NOSUCH"}, {}); }), -10);
  EXPECT_FALSE(std::filesystem::exists(path));
  for (const auto& entry : std::filesystem::directory_iterator(base_)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
}

TEST_F(SqliteTablesTest, VirtualTablesAnswerTheRowsOfTheExport) {
  WriteTablesHost(20);
  const std::filesystem::path path = base_ / "host.db";
  SqliteExportOptions options;
  options.layouts = layouts_;
  ExportToSqlite(bb(), path, {"LINEL", "CUSTL", "CUSTK"}, options);
  Sql sql;
  ASSERT_EQ(RegisterBrimvaleModules(sql.db()), SQLITE_OK);
  sql.Query("ATTACH '" + path.string() + "' AS exported");
  sql.Query("CREATE VIRTUAL TABLE line USING brimvale(LINEL)");
  sql.Query("CREATE VIRTUAL TABLE cust USING brimvale('CUSTL', layouts='" + layouts_.string() +
            "')");
  sql.Query("CREATE VIRTUAL TABLE custk USING brimvale_index(CUSTK)");
  for (const auto& [live, exported] :
       {std::pair{"SELECT rowid, * FROM line", "SELECT * FROM exported.LINEL"},
        {"SELECT rowid, * FROM cust", "SELECT * FROM exported.CUSTL"},
        {"SELECT * FROM custk", "SELECT * FROM exported.CUSTK"}}) {
    const Rows rows = sql.Query(live);
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(rows, sql.Query(exported)) << live;
  }
  // One record by its number; a deleted one or one beyond the file is no row.
  EXPECT_EQ(sql.Query("SELECT NUMBER FROM cust WHERE rowid = 6"), Rows({{"1009"}}));
  EXPECT_EQ(sql.Query("SELECT NUMBER FROM cust WHERE rowid IN (5, 99, -1)"), Rows());
  // Searches by key and by the key field.
  EXPECT_EQ(sql.Query("SELECT record FROM custk WHERE key >= '000003F1' AND key < '000003F7'"),
            Rows({{"6"}, {"7"}, {"8"}}));
  EXPECT_EQ(sql.Query("SELECT rowid, NAME FROM cust WHERE NUMBER = 1013"),
            Rows({{"8", "ACME TOOLS 6"}}));
  EXPECT_EQ(sql.Query("SELECT count(*) FROM cust WHERE NUMBER = 1012"), Rows({{"0"}}));
  // key is hexadecimal, key_text the text, even where the text reads as hexadecimal too.
  sql.Query("CREATE VIRTUAL TABLE codes USING brimvale_index(CODES)");
  EXPECT_EQ(sql.Query("SELECT key, record FROM codes WHERE key_text = 'CAFE'"),
            Rows({{"43414645", "3"}}));
  EXPECT_EQ(sql.Query("SELECT key_text FROM codes WHERE key = '41420000'"), Rows({{"AB"}}));
  EXPECT_EQ(sql.Query("SELECT count(*) FROM codes WHERE key = 'CAFE'"), Rows({{"0"}}));
  EXPECT_EQ(sql.Query("SELECT count(*) FROM codes WHERE key_text = 'ABCDE'"), Rows({{"0"}}));
  EXPECT_EQ(sql.Query("SELECT key_text FROM codes WHERE key > '41420000' AND key <= '43414645'"),
            Rows({{"ABC"}, {"CAFE"}}));
  EXPECT_EQ(sql.Query("SELECT count(*) FROM cust WHERE NUMBER = 99999999999"), Rows({{"0"}}));
}

TEST_F(SqliteTablesTest, AKeyFieldLongerThanItsIndexsKeysIsFoundByTheirLength) {
  WriteTablesHost(6);
  std::ofstream(layouts_ / "CUSTL.layout", std::ios::binary)
      << "file CUSTL\nindex CODES\nfield NUMBER 3 integer L\nfield NAME 7 text 6 key\n";
  Sql sql;
  ASSERT_EQ(RegisterBrimvaleModules(sql.db()), SQLITE_OK);
  sql.Query("CREATE VIRTUAL TABLE cust USING brimvale(CUSTL, layouts='" + layouts_.string() + "')");
  // CODES keeps four bytes of the six: "DELT" finds record 4, whose whole name field matches.
  EXPECT_EQ(sql.Query("SELECT rowid, NUMBER FROM cust WHERE NAME = 'DELTA '"),
            Rows({{"4", "1007"}}));
  EXPECT_EQ(sql.Query("SELECT count(*) FROM cust WHERE NAME = 'DELTAS'"), Rows({{"0"}}));
}

TEST_F(SqliteTablesTest, TheKeySearchReadsOnlyTheBlocksOnItsWay) {
  WriteTablesHost(40);
  ASSERT_GE(custk_depth_, 3);
  Record();
  Sql sql;
  ASSERT_EQ(RegisterBrimvaleModules(sql.db()), SQLITE_OK);
  sql.Query("CREATE VIRTUAL TABLE custk USING brimvale_index(CUSTK)");
  sql.Query("CREATE VIRTUAL TABLE cust USING brimvale(CUSTL, layouts='" + layouts_.string() + "')");
  Rows rows;
  // The header and one block per level.
  EXPECT_LE(ReadsOf([&] { rows = sql.Query("SELECT record FROM custk WHERE key = '000003E9'"); }),
            custk_depth_ + 1);
  EXPECT_EQ(rows, Rows({{"1"}}));
  // The same through the key field, and the record itself.
  EXPECT_LE(ReadsOf([&] { rows = sql.Query("SELECT NAME FROM cust WHERE NUMBER = 1001"); }),
            custk_depth_ + 2);
  EXPECT_EQ(rows, Rows({{"ACME TOOLS"}}));
  // A full scan reads the file in windows, not record by record.
  EXPECT_LT(ReadsOf([&] { rows = sql.Query("SELECT count(*) FROM cust"); }), 5);
  EXPECT_EQ(rows, Rows({{"40"}}));
}

TEST_F(SqliteTablesTest, WritesAndDamageAreSqliteErrors) {
  WriteTablesHost(5);
  FaultInjectionPlatform& faults = Record();
  Sql sql;
  ASSERT_EQ(RegisterBrimvaleModules(sql.db()), SQLITE_OK);
  sql.Query("CREATE VIRTUAL TABLE cust USING brimvale(CUSTL, layouts='" + layouts_.string() + "')");
  int rc = 0;
  std::string error;
  for (const char* write :
       {"INSERT INTO cust (NUMBER) VALUES (1)", "DELETE FROM cust", "UPDATE cust SET NAME = 'X'"}) {
    sql.Query(write, &rc, &error);
    EXPECT_EQ(rc & 0xFF, SQLITE_READONLY) << write << ": " << error;
  }
  // A read that fails on the share: the data layer's number and text.
  faults.Arm(faults.calls(), Fault::kFail);
  sql.Query("SELECT count(*) FROM cust", &rc, &error);
  EXPECT_EQ(rc, SQLITE_ERROR);
  EXPECT_EQ(error.rfind("error 57 (", 0), 0u) << error;
  // Tables that cannot be made.
  for (const char* create : {"CREATE VIRTUAL TABLE a USING brimvale(NOSUCH)",
                             "CREATE VIRTUAL TABLE b USING brimvale_index(CUSTL)",
                             "CREATE VIRTUAL TABLE c USING brimvale(CUSTL, colour=red)",
                             "CREATE VIRTUAL TABLE d USING brimvale()"}) {
    sql.Query(create, &rc, &error);
    EXPECT_EQ(rc, SQLITE_ERROR) << create;
    EXPECT_FALSE(error.empty()) << create;
  }
}

// The extension as the sqlite3 shell loads it: a library of its own, which starts its own data
// layer from the configuration in TEMP and the share root.
class SqliteExtensionTest : public TablesTest {
 protected:
  SqliteExtensionTest() : TablesTest(Shares::kOnDisk) {}
};

TEST_F(SqliteExtensionTest, TheLoadedExtensionReadsTheHost) {
  WriteTablesHost(10);
  hostbuilder::WriteCatalogIni(temp_dir_, hostbuilder::CatalogKeys("host1"));
  const std::filesystem::path layouts = base_ / "layouts";
  std::filesystem::create_directories(layouts);
  std::ofstream(layouts / "CUSTL.layout", std::ios::binary) << hostbuilder::kCustomerLayout;
  Sql sql;
  sqlite3_enable_load_extension(sql.db(), 1);
  char* error = nullptr;
  ASSERT_EQ(sqlite3_load_extension(sql.db(), BRIMVALE_SQLITE_EXTENSION_PATH, nullptr, &error),
            SQLITE_OK)
      << (error ? error : "");
  sql.Query("CREATE VIRTUAL TABLE cust USING brimvale(CUSTL, layouts='" + layouts.string() + "')");
  EXPECT_EQ(sql.Query("SELECT count(*), sum(NUMBER) FROM cust"), Rows({{"10", "10100"}}));
  EXPECT_EQ(sql.Query("SELECT NAME FROM cust WHERE NUMBER = 1003"), Rows({{"BOLT & NUT CO"}}));
}

}  // namespace
}  // namespace brimvale
