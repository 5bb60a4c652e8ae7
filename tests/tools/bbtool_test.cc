// bbtool run as a program against hosts built in code.

#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec/cp1252.h"
#include "codec/dates.h"
#include "codec/text_helpers.h"
#include "hostbuilder/host_builder.h"
#include "lines/cln_lines.h"
#include "lines/line_properties.h"
#include "lines/lines_fixture.h"
#include "tools/json_reader.h"

namespace brimvale {
namespace {

using testing::Json;
using testing::JsonReader;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

class BbtoolTest : public testing::LinesTest {
 protected:
  void SetUp() override {
    LinesTest::SetUp();
    hostbuilder::WriteCatalogIni(temp_dir_, {{"Server", "host1"},
                                             {"DataShare", "KELDLNK"},
                                             {"CatalogShare", "CATCON"},
                                             {"Directory", "D1"},
                                             {"TerminalID", "7"}});
  }

  // Runs bbtool with args; prefix goes before the program (environment changes).
  RunResult Run(const std::vector<std::string>& args, const std::string& prefix = "") {
    std::string command = prefix + Quote(BBTOOL_PATH);
    for (const std::string& arg : args) command += " " + Quote(arg);
    const std::string err_path = (base_ / "stderr.txt").string();
    command += " 2>" + Quote(err_path);
    RunResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = ::fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(err_path, std::ios::binary);
    result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return result;
  }

  // Line 12 with host text that needs decoding and escaping, line 5, a deleted record and a
  // line above the limit; COMODI keys for both lines.
  void WriteSampleHost() {
    std::string twelve = LineRecord(12);
    std::string alpha = "A/1";
    std::string name = "ACME TOOLS, INC.";
    twelve.replace(4, 2, Crm(alpha));
    std::string packed_name = Crm(name);
    packed_name.resize(20, '\0');
    twelve.replace(6, 20, packed_name);
    twelve[26] = 'Y';
    twelve[27] = 'A';
    twelve.replace(38, 6, std::string("\xE9\x80\"\\\x01 ", 6));
    Pack("L", twelve, 123, 75);   // Cost_of_Mdse 1.23
    Pack("L", twelve, -250, 87);  // MTD_Sales -2.50
    Pack("J", twelve, -7, 53);
    twelve[123] = 'Y';
    twelve[141] = 'R';
    PackDate("J", twelve, 205, DateTime(2026, 12, 5));
    std::string five = LineRecord(5);
    five[27] = 'C';
    WriteHost({{1, twelve}, {2, LineRecord(2000)}, {4, five}}, {3},
              {ComodiKey(12, 'A'), ComodiKey(12, 'B'), ComodiKey(5, 'C'), ComodiKey(5, 'D')});
  }
};

TEST_F(BbtoolTest, LinksInTableOrder) {
  WriteSampleHost();
  RunResult json = Run({"links", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err, "");
  Json links = JsonReader::Parse(json.out);
  ASSERT_EQ(links.items.size(), 3u);
  const char* expected[][2] = {
      {":D1:LINEL", "D1:FILE12"}, {":D1:ELINEL", "D1:FILE12"}, {":D1:COMODI", "D1:FILE12"}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(links[i][0].text, expected[i][0]);
    EXPECT_EQ(links[i][1].text, expected[i][1]);
  }
  RunResult table = Run({"links"});
  ASSERT_EQ(table.status, 0);
  EXPECT_EQ(table.out.substr(0, table.out.find('\n')), "LINK        DIRECTORY FILE");
  EXPECT_NE(table.out.find(":D1:COMODI  D1:FILE12\n"), std::string::npos);
}

// The JSON of every property, read back, equals the line as the library decodes it.
TEST_F(BbtoolTest, LinesJsonRoundTrip) {
  WriteSampleHost();
  RunResult run = Run({"lines", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  Json lines = JsonReader::Parse(run.out);

  clnLines expected;
  ASSERT_EQ(lines.items.size(), static_cast<size_t>(expected.Count()));
  ASSERT_EQ(expected.Count(), 2);
  size_t at = 0;
  for (const auto& line : expected) {
    const Json& object = lines[at++];
    const auto properties = LineProperties(*line);
    ASSERT_EQ(object.members.size(), properties.size());
    for (size_t i = 0; i < properties.size(); ++i) {
      const auto& [name, value] = properties[i];
      const auto& [json_name, json] = object.members[i];
      EXPECT_EQ(json_name, name);
      switch (value.Kind()) {
        case VariantKind::kEmpty:
          EXPECT_EQ(json.type, Json::Type::kNull) << name;
          break;
        case VariantKind::kLong:
          EXPECT_EQ(json.type, Json::Type::kNumber) << name;
          EXPECT_EQ(json.number, value.ToLong()) << name;
          break;
        case VariantKind::kBoolean:
          EXPECT_EQ(json.type, Json::Type::kBool) << name;
          EXPECT_EQ(json.boolean, value.ToBoolean()) << name;
          break;
        case VariantKind::kText:
          EXPECT_EQ(json.text, Cp1252ToUtf8(value.Text())) << name;
          break;
        case VariantKind::kMoney:
          EXPECT_EQ(Money::FromDouble(std::stod(json.text)), value.ToMoney()) << name;
          EXPECT_EQ(json.text, value.ToMoney().ToString());
          break;
        case VariantKind::kDate:
          EXPECT_EQ(json.text, value.ToDate().ToIsoDate()) << name;
          break;
        case VariantKind::kList: {
          ASSERT_EQ(json.type, Json::Type::kArray) << name;
          std::vector<std::string> codes;
          for (const Json& code : json.items) codes.push_back(code.text);
          std::vector<std::string> want;
          for (const Variant& code : value.AsList()) want.push_back(code.Text());
          EXPECT_EQ(codes, want);
          break;
        }
        default:
          ADD_FAILURE() << name << " has an unexpected kind";
      }
    }
  }
  // The shapes the interface promises, spelled out for line 12.
  const Json& twelve = lines[0];
  EXPECT_EQ(twelve["Line"].number, 12);
  EXPECT_EQ(twelve["RecNo"].number, 1);
  EXPECT_EQ(twelve["Alpha_Line"].text, "A/1");
  EXPECT_EQ(twelve["Line_Name"].text, "ACME TOOLS, INC.              ");
  EXPECT_EQ(twelve["Cost_of_Mdse"].text, "1.2300");
  EXPECT_EQ(twelve["MTD_Sales"].text, "-2.5000");
  EXPECT_EQ(twelve["YTD_Sales"].text, "-2.5000");
  EXPECT_EQ(twelve["Seas_Date_Last_Gen"].text, "2026-12-05");
  EXPECT_EQ(twelve["ReCalculateMax"].type, Json::Type::kBool);
  EXPECT_TRUE(twelve["ReCalculateMax"].boolean);
  EXPECT_EQ(twelve["AlternateAlpha"].type, Json::Type::kNull);
  EXPECT_EQ(twelve["Sequencing_ANAN"].text, "\xC3\xA9\xE2\x82\xAC\"\\\x01 ");  // é € " \ SOH
  EXPECT_NE(run.out.find("\"Sequencing_ANAN\": \"\xC3\xA9\xE2\x82\xAC\\\"\\\\\\u0001 \""),
            std::string::npos);
  ASSERT_EQ(twelve["Comodities"].items.size(), 2u);
  EXPECT_EQ(twelve["Comodities"][1].text, "B");
  EXPECT_EQ(lines[1]["Comodities"][1].text, "D");
}

TEST_F(BbtoolTest, LinesCsvAndTable) {
  WriteSampleHost();
  RunResult csv = Run({"lines", "--csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::vector<std::string> rows;
  for (size_t at = 0; at < csv.out.size();) {
    const size_t end = csv.out.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    rows.push_back(csv.out.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(rows.size(), 3u);
  std::string header;
  for (const std::string& name : LinePropertyNames()) header += (header.empty() ? "" : ",") + name;
  EXPECT_EQ(rows[0], header);
  EXPECT_EQ(
      rows[1].rfind("12,\"A/1\",,\"ACME TOOLS, INC.              \",\"Y\",\"A\",\"AB\",0,", 0), 0u)
      << rows[1];
  EXPECT_NE(rows[1].find(",\"\xC3\xA9\xE2\x82\xAC\"\"\\\x01 \","), std::string::npos);
  EXPECT_NE(rows[1].find(",1.2300,"), std::string::npos);
  EXPECT_NE(rows[1].find(",true,"), std::string::npos);
  EXPECT_NE(rows[1].find(",2026-12-05,"), std::string::npos);

  RunResult table = Run({"lines"});
  ASSERT_EQ(table.status, 0);
  EXPECT_EQ(table.out.substr(0, table.out.find('\n')), "Line 12 (record 1)");
  EXPECT_NE(table.out.find("\n  Cost_of_Mdse        1.2300\n"), std::string::npos);
  EXPECT_NE(table.out.find("\nLine 5 (record 4)\n"), std::string::npos);
}

TEST_F(BbtoolTest, KeysFindAndCount) {
  WriteSampleHost();
  RunResult keys = Run({"keys", "COMODI", "--json"});
  ASSERT_EQ(keys.status, 0) << keys.err;
  Json list = JsonReader::Parse(keys.out);
  // Keys sort by line first: (5, C), (5, D), (12, A), (12, B); records in that order.
  const std::vector<std::string> hex = {"00054300", "00054400", "000C4100", "000C4200"};
  ASSERT_EQ(list.items.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list[i][0].text, hex[i]);
    EXPECT_EQ(list[i][1].number, static_cast<double>(i + 1));
  }
  RunResult reverse = Run({"keys", "COMODI", "--reverse", "--json"});
  Json back = JsonReader::Parse(reverse.out);
  ASSERT_EQ(back.items.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(back[i][0].text, hex[3 - i]);

  // A key taken from the walk finds its record; a key between two finds the next, negated.
  Json exact = JsonReader::Parse(Run({"find", "COMODI", list[2][0].text, "--json"}).out);
  EXPECT_EQ(exact["key"].text, "000C4100");
  EXPECT_EQ(exact["rec"].number, 3);
  Json between = JsonReader::Parse(Run({"find", "COMODI", "0006", "--json"}).out);
  EXPECT_EQ(between["key"].text, "000C4100");
  EXPECT_EQ(between["rec"].number, -3);
  Json above = JsonReader::Parse(Run({"find", "COMODI", "ff", "--json"}).out);
  EXPECT_EQ(above["key"].text, "FFFFFFFF");
  EXPECT_EQ(above["rec"].number, 0);
  EXPECT_EQ(Run({"find", "COMODI", "000c4200"}).out, "key  000C4200\nrec  4\n");

  EXPECT_EQ(Run({"count", "COMODI"}).out, "4\n");
  EXPECT_EQ(JsonReader::Parse(Run({"count", "COMODI", "--json"}).out)["count"].number, 4);
  RunResult table = Run({"keys", "COMODI"});
  EXPECT_EQ(table.out, "KEY       RECORD\n00054300  1\n00054400  2\n000C4100  3\n000C4200  4\n");
}

TEST_F(BbtoolTest, ReadShowsOneRecord) {
  WriteSampleHost();
  RunResult json = Run({"read", "LINEL", "4", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  std::string expected = LineRecord(5).substr(0, kHalf);
  expected[27] = 'C';
  const std::string hex = JsonReader::Parse(json.out)["hex"].text;
  ASSERT_EQ(hex.size(), 2u * kHalf);
  std::string expected_hex;
  for (char c : expected) {
    const char* digits = "0123456789ABCDEF";
    expected_hex += digits[static_cast<unsigned char>(c) >> 4];
    expected_hex += digits[static_cast<unsigned char>(c) & 15];
  }
  EXPECT_EQ(hex, expected_hex);
  RunResult dump = Run({"read", "LINEL", "4"});
  EXPECT_EQ(dump.out.substr(0, dump.out.find('\n')),
            "000000  00 01 00 05 00 00 00 00 00 00 00 00 00 00 00 00  |................|");
  EXPECT_EQ(dump.out.substr(dump.out.find('\n') + 1, 76),
            "000010  00 00 00 00 00 00 00 00 00 00 00 43 00 00 00 00  |...........C....|\n");
  EXPECT_EQ(std::count(dump.out.begin(), dump.out.end(), '\n'), kHalf / 16);
}

TEST_F(BbtoolTest, ErrorsGoToStderrWithStatusTwo) {
  WriteSampleHost();
  RunResult missing = Run({"count", "NOPE"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "bbtool: error -10 in LogicalOpen: File not Found: \"NOPE\"\n");
  RunResult range = Run({"read", "LINEL", "5", "--json"});
  EXPECT_EQ(range.status, 2);
  EXPECT_EQ(
      range.err,
      "bbtool: error 81 in iLreadFile: Illegal Record Number for File: LINEL and Record:  5\n");
  // No configuration: the data layer does not start.
  std::filesystem::remove(temp_dir_ / "qVXCatalog.ini");
  RunResult unconfigured = Run({"links"});
  EXPECT_EQ(unconfigured.status, 2);
  EXPECT_NE(unconfigured.err.find("error 91 in bbtool: The data layer did not start"),
            std::string::npos);
}

// A COMODI whose leaf chain turns back to its first leaf among equal keys: the listing stops
// with the damaged-index error instead of growing for ever.
TEST_F(BbtoolTest, KeysStopOnALeafChainThatCircles) {
  hostbuilder::IndexImage image =
      WriteHost({}, {}, std::vector<std::string>(6, ComodiKey(7, 'A')), -1, 2);
  ASSERT_GE(image.leaves.size(), 4u);
  const int32_t first = image.leaves.front();
  auto& data = host().DataFile("D1:FILE12");
  data.Place((400 + static_cast<uint64_t>(image.leaves[2])) * 512 + 2,
             std::string{static_cast<char>(first >> 8), static_cast<char>(first & 0xFF)});
  data.Write();
  RunResult run = Run({"keys", "COMODI"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("error 82 in KNext: Index is damaged.  File: COMODI Block: "),
            std::string::npos)
      << run.err;
}

TEST_F(BbtoolTest, UsageErrorsExitSixtyFour) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"nonsense"},
      {"keys"},
      {"find", "COMODI", "0G"},
      {"find", "COMODI", "123"},
      {"read", "LINEL", "x"},
      {"links", "--csv"},
      {"count", "COMODI", "--reverse"},
      {"links", "--bogus"},
      {"links", "--share-root"},
  };
  for (const auto& args : cases) {
    RunResult run = Run(args);
    EXPECT_EQ(run.status, 64) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(run.err.find("Usage: bbtool"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  RunResult help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: bbtool", 0), 0u);
}

TEST_F(BbtoolTest, QuietUnlessVerboseAndShareRootOption) {
  WriteSampleHost();
  RunResult quiet = Run({"count", "COMODI"});
  EXPECT_EQ(quiet.err, "");
  RunResult verbose = Run({"count", "COMODI", "--verbose"});
  EXPECT_EQ(verbose.out, "4\n");
  EXPECT_NE(verbose.err.find("  Retrieving qvxcatlog.ini entries.\n"), std::string::npos);
  EXPECT_NE(verbose.err.find("   cBusinessBasic.Initialize\n"), std::string::npos);
  EXPECT_NE(verbose.err.find("    setting cLogicalFiles\n"), std::string::npos);

  const std::string no_root = "env -u BRIMVALE_SHARE_ROOT ";
  EXPECT_EQ(Run({"count", "COMODI", "--share-root", share_root_.string()}, no_root).out, "4\n");
  EXPECT_EQ(Run({"count", "COMODI", "--share-root=" + share_root_.string()}, no_root).out, "4\n");
  RunResult unreachable = Run({"count", "COMODI"}, no_root);
  EXPECT_EQ(unreachable.status, 2);
  EXPECT_NE(unreachable.err.find(
                "error 91 in bbtool: The system share \\\\host1\\KELDLNK\\ did not answer"),
            std::string::npos);
}

}  // namespace
}  // namespace brimvale
