#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "hostbuilder/customer_file.h"
#include "tools/bbtool_fixture.h"

namespace brimvale {
namespace {

using testing::BbtoolTest;
using testing::RunResult;
namespace fs = std::filesystem;

// The CSV rows of out (CR LF ends each).
std::vector<std::string> CsvRows(const std::string& out) {
  std::vector<std::string> rows;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find("\r\n", at);
    if (end == std::string::npos) end = out.size();
    rows.push_back(out.substr(at, end - at));
    at = end + 2;
  }
  return rows;
}

class BbtoolExportTest : public BbtoolTest {
 protected:
  // The sample host with the customer file and its index beside the LINE files.
  void WriteHostWithCustomers(int32_t customers) {
    WriteSampleHost();
    host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"},
                           {":D1:ELINEL", "D1:FILE12"},
                           {":D1:COMODI", "D1:FILE12"},
                           {":D1:CUSTL", "D1:CUST12"},
                           {":D1:CUSTK", "D1:CUST12"}});
    auto& data = host().DataFile("D1:CUST12");
    hostbuilder::PlaceCustomerFiles(data, 1, hostbuilder::SampleCustomers(customers), {2});
    data.Write();
    layouts_ = base_ / "layouts";
    fs::create_directories(layouts_);
    std::ofstream(layouts_ / "CUSTL.layout", std::ios::binary) << hostbuilder::kCustomerLayout;
  }

  fs::path layouts_;
};

TEST_F(BbtoolExportTest, TheLineExportIsTheLineListingWithItsRecordNumbers) {
  WriteSampleHost();
  const RunResult lines = Run({"lines", "--csv"});
  const RunResult exported = Run({"export", "LINEL", "--csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::vector<std::string> line_rows = CsvRows(lines.out);
  const std::vector<std::string> export_rows = CsvRows(exported.out);
  ASSERT_EQ(export_rows.size(), line_rows.size());
  EXPECT_EQ(export_rows[0], "record," + line_rows[0]);
  EXPECT_EQ(export_rows[1], "1," + line_rows[1]);
  EXPECT_EQ(export_rows[2], "4," + line_rows[2]);
  // JSON: the same objects, each with its record number first.
  const RunResult json = Run({"export", "LINEL", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(std::regex_replace(json.out, std::regex("\\{\"record\": [0-9]+, "), "{"),
            Run({"lines", "--json"}).out);
}

TEST_F(BbtoolExportTest, DeletedAddsTheRecordsThatAreNotLive) {
  WriteSampleHost();
  const RunResult all = Run({"export", "LINEL", "--deleted", "--csv"});
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> rows = CsvRows(all.out);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].rfind("record,deleted,Line,", 0), 0u);
  EXPECT_EQ(rows[1].rfind("1,false,12,", 0), 0u);
  EXPECT_EQ(rows[2].rfind("2,true,2000,", 0), 0u);  // in use, but no line
  EXPECT_EQ(rows[3].rfind("3,true,", 0), 0u);       // deleted
  EXPECT_EQ(rows[4].rfind("4,false,5,", 0), 0u);
}

TEST_F(BbtoolExportTest, AnIndexExportsItsKeysAndRecords) {
  WriteSampleHost();
  const RunResult csv = Run({"export", "COMODI", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(CsvRows(csv.out),
            (std::vector<std::string>{"key,key_text,record", "\"00054300\",,1", "\"00054400\",,2",
                                      "\"000C4100\",,3", "\"000C4200\",,4"}));
  EXPECT_EQ(Run({"export", "COMODI", "--layout", "x.layout", "--csv"}).status, 2);
}

TEST_F(BbtoolExportTest, ALayoutFileReadsAnotherFile) {
  WriteHostWithCustomers(3);
  const RunResult csv = Run({"export", "CUSTL", "--csv", "--layouts", layouts_.string()});
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(CsvRows(csv.out),
            (std::vector<std::string>{
                "record,NUMBER,NAME,CITY,OPENED,BALANCE,TAXABLE,LAST_ORDER",
                "1,1001,\"ACME TOOLS\",\"SPRINGFIELD \",2001-01-01,123.4500,true,2026-01-01",
                "3,1003,\"BOLT & NUT CO\",\"RIVERTON    \",2002-02-02,134.5600,false,2026-06-08",
                "4,1005,\"CAF\xC3\x89 SUPPLY\",\"OAKDALE     \",2003-03-03,-145.6700,true,"
                "2026-11-15"}));
  // The folder from the environment, or the one layout given.
  EXPECT_EQ(Run({"export", "CUSTL", "--csv"}, "BRIMVALE_LAYOUTS=" + layouts_.string() + " ").out,
            csv.out);
  EXPECT_EQ(Run({"export", "CUSTL", "--csv", "--layout", (layouts_ / "CUSTL.layout").string()}).out,
            csv.out);
  // Without a layout, the record's bytes.
  const RunResult raw = Run({"export", "CUSTL", "--json"});
  ASSERT_EQ(raw.status, 0) << raw.err;
  EXPECT_EQ(raw.out.rfind("[\n  {\"record\": 1, \"text\": \"\\u0000\\u0001\\u0000\\u0000\\u0003"
                          "\xC3\xA9"
                          "ACME TOOLS ",
                          0),
            0u)
      << raw.out;
}

TEST_F(BbtoolExportTest, ABadLayoutIsRefusedWithItsFileAndLine) {
  WriteHostWithCustomers(3);
  std::ofstream(layouts_ / "CUSTL.layout", std::ios::binary)
      << "file CUSTL\nfield NUMBER 3 integer L\nfield NAME 7 text 60\n";
  const RunResult run = Run({"export", "CUSTL", "--csv", "--layouts", layouts_.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("error 5 in Layout: " + (layouts_ / "CUSTL.layout").string() +
                         ":3: the field NAME ends at byte 66, beyond the record's 64 bytes"),
            std::string::npos)
      << run.err;
}

TEST_F(BbtoolExportTest, AllFilesGoIntoOneDatabase) {
  WriteHostWithCustomers(5);
  const fs::path db = base_ / "host.db";
  const RunResult run =
      Run({"export", "--all", "--sqlite", db.string(), "--layouts", layouts_.string()});
#if BBTOOL_SQLITE_BUILT
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::ifstream in(db, std::ios::binary);
  std::string magic(16, '\0');
  in.read(magic.data(), 16);
  EXPECT_EQ(magic, std::string("SQLite format 3\0", 16));
#else
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("built without SQLite"), std::string::npos);
#endif
}

}  // namespace
}  // namespace brimvale
