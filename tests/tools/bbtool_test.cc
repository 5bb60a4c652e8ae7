// bbtool run as a program against hosts built in code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "codec/host_formats.h"
#include "hostbuilder/host_builder.h"
#include "lines/cln_lines.h"
#include "lines/line_properties.h"
#include "platform/cp1252.h"
#include "tools/bbtool_fixture.h"
#include "tools/json_reader.h"

namespace brimvale {
namespace {

using testing::BbtoolTest;
using testing::Json;
using testing::JsonReader;
using testing::RunResult;
namespace fs = std::filesystem;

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
  // Quotes doubled; a control byte and a backslash escaped, so no row breaks inside a field.
  EXPECT_NE(rows[1].find(",\"\xC3\xA9\xE2\x82\xAC\"\"\\\\\\x01 \","), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find(",\"\\x0A\\x7F\\x81\\\\x1\","), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find(",1.2300,"), std::string::npos);
  EXPECT_NE(rows[1].find(",true,"), std::string::npos);
  EXPECT_NE(rows[1].find(",2026-12-05,"), std::string::npos);

  RunResult table = Run({"lines"});
  ASSERT_EQ(table.status, 0);
  EXPECT_EQ(table.out.substr(0, table.out.find('\n')), "Line 12 (record 1)");
  EXPECT_NE(table.out.find("\n  Cost_of_Mdse        1.2300\n"), std::string::npos);
  // Texts in quotes, their padding visible; a quote inside escaped as the other escapes are.
  EXPECT_NE(table.out.find("\n  Line_Name           \"ACME TOOLS, INC.              \"\n"),
            std::string::npos);
  EXPECT_NE(table.out.find("\n  Sequencing_ANAN     \"\xC3\xA9\xE2\x82\xAC\\\"\\\\\\x01 \"\n"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("\n  Comodities          \"AB\"\n"), std::string::npos);
  EXPECT_NE(table.out.find("\n  AlternateAlpha\n"), std::string::npos);
  EXPECT_NE(table.out.find("\nLine 5 (record 4)\n"), std::string::npos);
}

// The UTF-8 text a table or CSV value stands for: quotes removed, \xNN, \\ and (table) \" undone.
std::string Unescaped(const std::string& shown) {
  if (shown.size() < 2 || shown.front() != '"') return shown;
  const std::string inner = shown.substr(1, shown.size() - 2);
  std::string text;
  for (size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] != '\\') {
      text += inner[i];
    } else if (inner[i + 1] == 'x') {
      const char byte = static_cast<char>(std::stoi(inner.substr(i + 2, 2), nullptr, 16));
      text += Cp1252ToUtf8(std::string(1, byte));
      i += 3;
    } else {
      text += inner[++i];
    }
  }
  return text;
}

// The same text of a JSON value: null as nothing, arrays joined.
std::string Canonical(const Json& value) {
  switch (value.type) {
    case Json::Type::kNull:
      return "";
    case Json::Type::kBool:
      return value.boolean ? "true" : "false";
    case Json::Type::kNumber:
      return std::to_string(static_cast<int64_t>(value.number));
    case Json::Type::kArray: {
      std::string joined;
      for (const Json& item : value.items) joined += item.text;
      return joined;
    }
    default:
      return value.text;
  }
}

// Fields of one CSV row: quoted fields with doubled quotes.
std::vector<std::string> CsvFields(const std::string& row) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
      fields.back() += "\"\"";
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      fields.back() += c;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  for (std::string& field : fields) {
    if (field.size() >= 2 && field.front() == '"') {
      std::string inner;
      for (size_t i = 1; i + 1 < field.size(); ++i) {
        inner += field[i];
        if (field[i] == '"') ++i;  // doubled
      }
      field = "\"" + inner + "\"";
    }
  }
  return fields;
}

// The table, CSV and JSON carry the same value of every property of every line, and neither the
// table nor CSV writes a control character raw.
TEST_F(BbtoolTest, LinesShowTheSameValuesInEveryFormat) {
  WriteSampleHost();
  RunResult json_run = Run({"lines", "--json"});
  RunResult csv_run = Run({"lines", "--csv"});
  RunResult table_run = Run({"lines"});
  ASSERT_EQ(json_run.status, 0);
  ASSERT_EQ(csv_run.status, 0);
  ASSERT_EQ(table_run.status, 0);
  const Json lines = JsonReader::Parse(json_run.out);

  for (const std::string* out : {&csv_run.out, &table_run.out}) {
    for (size_t i = 0; i < out->size(); ++i) {
      const auto b = static_cast<unsigned char>((*out)[i]);
      const bool line_end =
          b == '\n' || (b == '\r' && out == &csv_run.out && (*out)[i + 1] == '\n');
      EXPECT_TRUE(b >= 0x20 || line_end) << "raw byte " << int{b} << " at " << i;
      EXPECT_NE(b, 0x7F) << "at " << i;
      // C1 controls in UTF-8: C2 80 to C2 9F.
      if (b == 0xC2 && i + 1 < out->size()) {
        EXPECT_FALSE(static_cast<unsigned char>((*out)[i + 1]) < 0xA0) << "at " << i;
      }
    }
  }

  std::vector<std::string> csv_rows;
  for (size_t at = 0; at < csv_run.out.size();) {
    const size_t end = csv_run.out.find("\r\n", at);
    csv_rows.push_back(csv_run.out.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(csv_rows.size(), lines.items.size() + 1);
  // The table: per line a heading, then "  Name  value" rows.
  std::vector<std::map<std::string, std::string>> table;
  size_t at = 0;
  while (at < table_run.out.size()) {
    const size_t end = table_run.out.find('\n', at);
    const std::string row = table_run.out.substr(at, end - at);
    at = end + 1;
    if (row.rfind("Line ", 0) == 0) {
      table.emplace_back();
    } else if (row.rfind("  ", 0) == 0) {
      const size_t name_end = row.find(' ', 2);
      const std::string name = row.substr(2, name_end - 2);
      const size_t value_at = row.find_first_not_of(' ', name_end);
      table.back()[name] = value_at == std::string::npos ? "" : row.substr(value_at);
    }
  }
  ASSERT_EQ(table.size(), lines.items.size());

  for (size_t line = 0; line < lines.items.size(); ++line) {
    const std::vector<std::string> csv = CsvFields(csv_rows[line + 1]);
    const Json& object = lines[line];
    ASSERT_EQ(csv.size(), object.members.size());
    for (size_t i = 0; i < object.members.size(); ++i) {
      const auto& [name, value] = object.members[i];
      const std::string expected = Canonical(value);
      EXPECT_EQ(Unescaped(table[line].at(name)), expected) << name;
      EXPECT_EQ(Unescaped(csv[i]), expected) << name;
    }
  }
  EXPECT_EQ(lines[0]["Sequencing_Prior"].text, "\n\x7F\xC2\x81\\x1");
  EXPECT_EQ(lines[0]["Taxable"].text, "\xC2\x90");
  EXPECT_NE(json_run.out.find("\"Sequencing_Prior\": \"\\u000A\\u007F\\u0081\\\\x1\""),
            std::string::npos);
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

// A key whose bytes before its zero padding are printable is shown as text; find takes a key
// as the table shows it, as text (--text) or as hexadecimal.
TEST_F(BbtoolTest, TextKeysAreShownAndFound) {
  WriteHost({}, {},
            {ComodiKey(0x5055, 'M'), ComodiKey(0x50C9, 'E'), ComodiKey(0x4122, '\\'),
             ComodiKey(12, 'A')});
  RunResult table = Run({"keys", "COMODI"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out,
            "KEY          RECORD\n"
            "000C4100     1\n"
            "\"A\\\"\\\\\\x00\"  2\n"
            "\"PUM\\x00\"    3\n"
            "\"P\xC3\x89"
            "E\\x00\"    4\n");
  Json json = JsonReader::Parse(Run({"keys", "COMODI", "--json"}).out);
  ASSERT_EQ(json.items.size(), 4u);
  EXPECT_EQ(json[0][2].type, Json::Type::kNull);
  EXPECT_EQ(json[1][0].text, "41225C00");
  EXPECT_EQ(json[1][2].text, std::string("A\"\\\0", 4));
  EXPECT_EQ(json[3][2].text, std::string("P\xC3\x89"
                                         "E\0",
                                         5));

  // Every key as the table shows it finds itself.
  size_t at = table.out.find('\n') + 1;
  for (int record = 1; at < table.out.size(); ++record) {
    const size_t end = table.out.find('\n', at);
    const std::string row = table.out.substr(at, end - at);
    at = end + 1;
    const std::string shown = row.substr(0, row.rfind("  "));
    const std::string key = shown.substr(0, shown.find_last_not_of(' ') + 1);
    EXPECT_EQ(Run({"find", "COMODI", key}).out,
              "key  " + key + "\nrec  " + std::to_string(record) + "\n")
        << key;
  }
  const std::vector<std::pair<std::vector<std::string>, std::string>> finds = {
      {{"find", "COMODI", "--text", "PUM"}, "key  \"PUM\\x00\"\nrec  3\n"},
      {{"find", "--text", "COMODI", "P\xC3\x89"},
       "key  \"P\xC3\x89"
       "E\\x00\"\nrec  -4\n"},
      {{"find", "COMODI", "50554d"}, "key  \"PUM\\x00\"\nrec  3\n"},
      {{"find", "COMODI", "\"PUM\""}, "key  \"PUM\\x00\"\nrec  3\n"},
      {{"find", "COMODI", "000C"}, "key  000C4100\nrec  -1\n"},
  };
  for (const auto& [args, expected] : finds) EXPECT_EQ(Run(args).out, expected) << args[2];
  Json found = JsonReader::Parse(Run({"find", "COMODI", "--text", "PUM", "--json"}).out);
  EXPECT_EQ(found["key"].text, "50554D00");
  EXPECT_EQ(found["rec"].number, 3);
  EXPECT_EQ(found["text"].text, std::string("PUM\0", 4));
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
  // Control bytes in a message are escaped.
  EXPECT_EQ(Run({"count", "NO\x1B[2JPE"}).err,
            "bbtool: error -10 in LogicalOpen: File not Found: \"NO\\x1B[2JPE\"\n");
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

// "--" ends the options; a negative number is an operand.
TEST_F(BbtoolTest, DoubleDashAndNegativeNumbersAreOperands) {
  WriteSampleHost();
  const std::string illegal =
      "bbtool: error 81 in iLreadFile: Illegal Record Number for File: LINEL and Record: -3\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"read", "LINEL", "-3"}, illegal},
      {{"read", "LINEL", "--", "-3"}, illegal},
      {{"--", "read", "LINEL", "-3"}, illegal},
      {{"--json", "read", "--", "LINEL", "-3"}, illegal},
      {{"count", "--", "--json"}, "bbtool: error -10 in LogicalOpen: File not Found: \"--json\"\n"},
  };
  for (const auto& [args, expected] : cases) {
    RunResult run = Run(args);
    EXPECT_EQ(run.status, 2) << args[1];
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "");
  }
  // After "--" an option word is an operand too many.
  EXPECT_EQ(Run({"count", "COMODI", "--", "--json"}).status, 64);
}

// Output that does not reach its file fails the run with a message, whatever the command.
TEST_F(BbtoolTest, OutputThatCannotBeWrittenIsAnError) {
  WriteSampleHost();
  const std::vector<std::vector<std::string>> commands = {
      {"links"},  {"lines", "--csv"}, {"keys", "COMODI", "--json"}, {"read", "LINEL", "1"},
      {"--help"}, {"--version"}};
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  ::close(ends[0]);  // nobody reads: every write meets a closed pipe
  for (const int fd : {full, ends[1]}) {
    for (const auto& args : commands) {
      RunResult run = RunWithStdout(args, fd);
      EXPECT_EQ(run.status, 2) << args[0] << (fd == full ? " to /dev/full" : " to a closed pipe");
      EXPECT_EQ(run.err.rfind("bbtool: the output could not be written: ", 0), 0u) << run.err;
    }
  }
  ::close(full);
  ::close(ends[1]);
}

// A failing start-up is reported with its own reason, not as a configuration problem.
TEST_F(BbtoolTest, StartupFailureGivesTheStartupsReason) {
  WriteSampleHost();
  fs::remove(share_root_ / "host1" / "KELDLNK" / "ttymap");
  RunResult no_map = Run({"links"});
  EXPECT_EQ(no_map.status, 2);
  EXPECT_EQ(no_map.err,
            "bbtool: error 91 in Brimvale: The data layer did not start on \\\\host1\\KELDLNK\\: "
            "ttymap not found\n");
  EXPECT_EQ(no_map.out, "");

  // A bad CustomerNumber is a configuration problem: the file is named.
  host().WriteTtymap({"PC01 12"});
  hostbuilder::WriteCatalogIni(temp_dir_,
                               {{"Server", "host1"}, {"Directory", "D1"}, {"CustomerNumber", "x"}});
  RunResult bad_ini = Run({"links"});
  EXPECT_EQ(bad_ini.status, 2);
  EXPECT_NE(bad_ini.err.find("error 13 in Brimvale: Type mismatch ("), std::string::npos)
      << bad_ini.err;
  EXPECT_NE(bad_ini.err.find("qVXCatalog.ini)\n"), std::string::npos) << bad_ini.err;
}

// Key commands on a file that is not an index say so; an index whose root lies beyond
// LastRecord is reported alike by every key command.
TEST_F(BbtoolTest, KeyCommandsCheckTheFileFirst) {
  hostbuilder::IndexImage image = WriteHost(
      {{1, LineRecord(5)}}, {}, {ComodiKey(5, 'A'), ComodiKey(5, 'B'), ComodiKey(6, 'A')}, -1, 2);
  const std::vector<std::vector<std::string>> key_commands = {
      {"keys"}, {"keys", "--reverse"}, {"find", "--", "0005"}, {"count"}};
  for (auto args : key_commands) {
    args.insert(args.begin() + 1, "LINEL");
    RunResult run = Run(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err,
              "bbtool: error 5 in bbtool: LINEL is not an index file: its FileType is \"L\", not "
              "\"I\"\n");
  }

  auto& data = host().DataFile("D1:FILE12");
  const int32_t beyond = image.blocks + 1;
  data.Place(400 * host_format::kBlockSize + 8,
             std::string{static_cast<char>(beyond >> 8), static_cast<char>(beyond)});
  data.Write();
  const std::string expected =
      "bbtool: error 82 in bbtool: Index is damaged.  File: COMODI Block:  0 "
      "(root block " +
      std::to_string(beyond) + ", LastRecord " + std::to_string(image.blocks) + ")\n";
  for (auto args : key_commands) {
    args.insert(args.begin() + 1, "COMODI");
    RunResult run = Run(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.err, expected) << args[0];
    EXPECT_EQ(run.out, "");
  }

  // A child block beyond LastRecord: KFind would show a message and find nothing; bbtool has
  // nobody to show it to, and reports the damage.
  ASSERT_EQ(image.depth, 2);
  data.Place(400 * host_format::kBlockSize + 8, std::string{0, static_cast<char>(image.root)});
  const size_t first_pointer =
      (400 + static_cast<size_t>(image.root)) * host_format::kBlockSize + 4 + 4;
  data.Place(first_pointer, hostbuilder::BigEndian(beyond, 4));
  data.Write();
  RunResult find = Run({"find", "COMODI", "0005"});
  EXPECT_EQ(find.status, 2);
  EXPECT_EQ(find.err,
            "bbtool: error 82 in bbtool: Index is returning information out of Range.  "
            "File: COMODI LastRec:  " +
                std::to_string(image.blocks) + "\n");
  EXPECT_EQ(find.out, "");
}

// An error that does not name the file and record it concerns gets them added.
TEST_F(BbtoolTest, ErrorsNameTheFileAndRecord) {
  WriteSampleHost();
  // Without ELINEL the second read of the line fails; the LINE record is named.
  host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"}, {":D1:COMODI", "D1:FILE12"}});
  RunResult lines = Run({"lines"});
  EXPECT_EQ(lines.status, 2);
  EXPECT_EQ(lines.err,
            "bbtool: error -10 in LogicalOpen: File not Found: \"ELINEL\" (LINEL record 1)\n");

  // The data file cannot be opened: a directory stands in its place.
  const fs::path data = share_root_ / "host1" / "KELDLNK" / "D1" / "FILEDB";
  fs::remove(data);
  fs::create_directory(data);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"read", "LINEL", "1"}, {"count", "COMODI"}}) {
    RunResult run = Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "bbtool: error 91 in bbtool: The data file of " + args[1] + " could not be opened\n");
  }
}

// A COMODI whose leaf chain turns back to its first leaf among equal keys: the listing stops
// with the damaged-index error instead of growing for ever.
TEST_F(BbtoolTest, KeysStopOnALeafChainThatCircles) {
  hostbuilder::IndexImage image =
      WriteHost({}, {}, std::vector<std::string>(6, ComodiKey(7, 'A')), -1, 2);
  ASSERT_GE(image.leaves.size(), 4u);
  const int32_t first = image.leaves.front();
  auto& data = host().DataFile("D1:FILE12");
  data.Place((400 + static_cast<uint64_t>(image.leaves[2])) * host_format::kBlockSize + 2,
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
      {"find", "COMODI", "\"PUM"},
      {"find", "COMODI", "\"P\\qM\""},
      {"find", "COMODI", "\"P\\x4\""},
      {"find", "COMODI", "--text", "\xE2\x9C\x93"},  // a check mark: no Windows-1252 byte
      {"count", "COMODI", "--text"},
      {"read", "LINEL", "-3x"},
      {"read", "LINEL", "x"},
      {"links", "--csv"},
      {"count", "COMODI", "--reverse"},
      {"links", "--bogus"},
      {"links", "--share-root"},
      {"export"},
      {"export", "LINEL"},
      {"export", "LINEL", "--csv", "--json"},
      {"export", "LINEL", "--csv", "--sqlite", "x.db"},
      {"export", "LINEL", "--sqlite"},
      {"export", "--all", "--csv"},
      {"export", "--all", "LINEL", "--sqlite", "x.db"},
      {"export", "--all", "--layout", "a.layout", "--sqlite", "x.db"},
      {"lines", "--deleted"},
      {"keys", "COMODI", "--layouts", "dir"},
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

// The version the top CMakeLists.txt gives the project; "" when it names none.
std::string ProjectVersion() {
  std::ifstream cmake(fs::path(__FILE__).parent_path() / ".." / ".." / "CMakeLists.txt");
  const std::string text{std::istreambuf_iterator<char>(cmake), std::istreambuf_iterator<char>()};
  const std::string prefix = "project(Brimvale VERSION ";
  const size_t at = text.find(prefix);
  if (at == std::string::npos) return std::string();
  const size_t from = at + prefix.size();
  return text.substr(from, text.find_first_not_of("0123456789.", from) - from);
}

TEST_F(BbtoolTest, VersionIsTheProjects) {
  const std::string version = ProjectVersion();
  ASSERT_NE(version, "");
  RunResult run = Run({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "bbtool " + version + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_NE(Run({"--help"}).out.find("\n  --version "), std::string::npos);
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
  EXPECT_NE(verbose.err.find("\n    :D1:COMODI\tD1:FILE12\n"), std::string::npos);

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
