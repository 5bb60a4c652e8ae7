/*
 * Checks four pieces of the app's reporting and start-up: decoding host bytes from Windows-1252 to
 * UTF-8, turning a RunReport into JSON, choosing a process exit code from a report, and parsing
 * the command line into options. The JSON tests pin the exact key order and escaping, and show
 * that list entries pass through Cp1252ToUtf8 before they are escaped. The option tests cover both
 * "--name value" and "--name=value" forms, the options one implies, and the combinations that must
 * be rejected.
 */
#include "app/run_report.h"

#include <gtest/gtest.h>

#include "app/app_options.h"
#include "platform/cp1252.h"

namespace brimvale {
namespace {

TEST(Cp1252Test, DecodesEveryByteToUtf8) {
  EXPECT_EQ(Cp1252ToUtf8("ACME"), "ACME");
  // Bytes 0x80 to 0x9F that Windows-1252 assigns become multi-byte UTF-8 characters outside
  // Latin-1, not the C1 control of the same number.
  EXPECT_EQ(Cp1252ToUtf8("\x80\x96\x9F"), "\u20AC\u2013\u0178");
  EXPECT_EQ(Cp1252ToUtf8("\xE9\xFF\xA0"), "\u00E9\u00FF\u00A0");
  // Unassigned bytes keep their number as control characters instead of being dropped.
  EXPECT_EQ(Cp1252ToUtf8(std::string("\x81\x8D\x8F\x90\x9D", 5)), "\u0081\u008D\u008F\u0090\u009D");
  // The length constructor is needed so the embedded NUL is kept; the decoder must pass it through
  // rather than stop at it.
  EXPECT_EQ(Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(RunReportTest, JsonKeepsEntriesWholeAndDecodesHostText) {
  RunReport report;
  // Entries carry raw CR, LF and tab; each stays one JSON string with those characters escaped,
  // never split into several entries.
  report.lists[0] = {"Brimvale.exe  version 3.0.1", "     x\r\n     y"};
  // The 0xC9 host byte comes out as U+00C9, so list entries are decoded from Windows-1252 before
  // escaping.
  report.lists[2] = {"     12\tA  \tCAF\xC9\t7"};
  report.label2 = " Log file location :/tmp/Brimvale.Log";
  report.lbl_os = "OS is \"quoted\" \\ \x01";
  // Keys come in a fixed order; untouched lists give [], no error gives null and an empty verdict
  // gives "".
  EXPECT_EQ(ToJson(report),
            "{\"List1\": [\"Brimvale.exe  version 3.0.1\", \"     x\\r\\n     y\"], "
            "\"List2\": [], \"List3\": [\"     12\\tA  \\tCAF\u00C9\\t7\"], \"List4\": [], "
            "\"Label2\": \" Log file location :/tmp/Brimvale.Log\", "
            "\"lblOS\": \"OS is \\\"quoted\\\" \\\\ \\u0001\", \"error\": null, "
            "\"verdict\": \"\"}");

  // Each backslash in the detail doubles in JSON, so "\\h" becomes "\\\\h"; the C++ literal below
  // doubles that again.
  report.error = RunError{91, "Brimvale", "Object variable or With block variable not set",
                          "the terminal map \\\\h\\KELDLNK\\ttymap was not found"};
  report.verdict = "Result: the run ended with error 91";
  const std::string json = ToJson(report);
  EXPECT_NE(json.find("\"error\": {\"number\": 91, \"source\": \"Brimvale\", \"description\": "
                      "\"Object variable or With block variable not set\", \"detail\": "
                      "\"the terminal map \\\\\\\\h\\\\KELDLNK\\\\ttymap was not found\"}, "
                      "\"verdict\": \"Result: the run ended with error 91\"}"),
            std::string::npos)
      << json;
}

// Every control character is escaped, the C1 controls the host's unassigned bytes decode to
// too, so that a terminal showing the JSON obeys none; other characters stay as they are.
TEST(RunReportTest, JsonEscapesEveryControlCharacter) {
  const struct {
    std::string utf8;
    const char* json;
  } cases[] = {
      {"\x1B]0;title\x07", "\"\\u001b]0;title\\u0007\""},
      {Cp1252ToUtf8(std::string("\x81\x8D\x8F\x90\x9D", 5)),
       "\"\\u0081\\u008d\\u008f\\u0090\\u009d\""},
      {"\u0080\u009F\x7F", "\"\\u0080\\u009f\\u007f\""},
      {"\u20AC\u00A0\u00E9\u0100\u2026", "\"\u20AC\u00A0\u00E9\u0100\u2026\""},
  };
  // Streaming the expected text names the failing case in the test output.
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.utf8), c.json) << c.json;
}

TEST(RunReportTest, ExitCodes) {
  RunReport report;
  // A fresh report has neither passed nor an error.
  EXPECT_EQ(report.ExitCode(), kExitNotPassed);
  report.passed = true;
  EXPECT_EQ(report.ExitCode(), kExitPassed);
  // An error, even a default-constructed one, outranks passed.
  report.error = RunError{};
  EXPECT_EQ(report.ExitCode(), kExitRunEnded);
}

TEST(AppOptionsTest, ParsesTheCommandLine) {
  std::string error;
  auto options = ParseAppOptions({"--json", "--share-root", "/srv/shares"}, error);
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->json);
  EXPECT_TRUE(options->headless) << "--json implies --headless";
  EXPECT_EQ(options->share_root, "/srv/shares");
  EXPECT_EQ(ParseAppOptions({"--share-root=/x"}, error)->share_root, "/x");
  EXPECT_TRUE(ParseAppOptions({"--version"}, error)->version);
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"--demo-dir", "/d"}, {"--demo-dir=/d"}}) {
    options = ParseAppOptions(args, error);
    ASSERT_TRUE(options) << args[0];
    EXPECT_TRUE(options->demo) << "--demo-dir implies --demo";
    EXPECT_EQ(options->demo_dir, "/d");
  }
  // A value option with no value or an empty "=" value, an unknown option, a bare argument, and
  // --demo or --demo-dir together with --share-root are each rejected.
  for (const auto& bad :
       std::vector<std::vector<std::string>>{{"--share-root"},
                                             {"--share-root="},
                                             {"--nope"},
                                             {"file"},
                                             {"--demo", "--share-root", "/x"},
                                             {"--demo-dir"},
                                             {"--demo-dir="},
                                             {"--demo-dir", "/d", "--share-root", "/x"}}) {
    // Only the empty result is checked; the error text is not compared.
    EXPECT_FALSE(ParseAppOptions(bad, error)) << bad[0];
  }
}

}  // namespace
}  // namespace brimvale
