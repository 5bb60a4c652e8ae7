// A host whose texts carry control characters: the terminal map's terminal id and the links file
// hold ESC, BEL, lone CR and LF, DEL and the bytes that decode to C1 controls. Nothing of them
// reaches the headless text, the activity log (and its copy) or the JSON raw, where a terminal
// would obey them or a reader of the log take them for line breaks; the escaped form is shown
// instead, and an over-long host text is cut.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "app/headless_runner.h"
#include "app/shown_text.h"
#include "support/app_fixture.h"

namespace brimvale {
namespace {

// Raw control characters in text: C0 but the tab, DEL, and C1. With utf8 the C1 controls are
// looked for as UTF-8 (C2 80 to C2 9F), otherwise as the Windows-1252 bytes that stand for them.
// A LF, and a CR right before a LF when crlf is set, are line ends. Returns their offsets.
std::string RawControls(std::string_view text, bool utf8, bool crlf) {
  std::string found;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    const auto next = static_cast<unsigned char>(i + 1 < text.size() ? text[i + 1] : 0);
    bool raw = b < 0x20 || b == 0x7F;
    if (b == '\t' || b == '\n' || (b == '\r' && crlf && next == '\n')) raw = false;
    if (utf8 && b == 0xC2 && next >= 0x80 && next <= 0x9F) raw = true;
    if (!utf8 && (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)) raw = true;
    if (raw) found += " " + std::to_string(b) + "@" + std::to_string(i);
  }
  return found;
}

class HostileTextTest : public testing::AppTest {
 protected:
  // A terminal id of more than a line's worth: ESC ] ... BEL retitles a terminal, C1 0x9D starts
  // the same, and the lone CR would end a log line.
  static std::string TerminalId() {
    return "1\x1B]0;forged-title\a\x9Dx\r" + std::string(600, 'Z');
  }
  // How the terminal id line is shown: escaped, then cut where the limit falls.
  static std::string ShownTerminalLine() {
    const std::string escaped = "     terminal id=1\\x1B]0;forged-title\\x07\\x9Dx\\x0D";
    const size_t zs = kShownLineLimit - escaped.size();
    return escaped + std::string(zs, 'Z') + " ... (" + std::to_string(600 - zs) +
           " more characters)";
  }

  void WriteHostileHost() {
    WriteHost({{1, 12, "A", "ACME TOOLS"}});
    host().WriteTtymap({"PC01 " + TerminalId() + ",4"});
    host().WriteLinksFile({{":D1:LINEL", "D1:FILE12"},
                           {":D1:ELINEL", "D1:FILE12"},
                           {":D1:L\x1B[8mHIDDEN\x1B[0m\r\nTest complete...\x81\x8D\x8F\x90\x9D\x7F",
                            "D1:FILE\a20\nX"}});
  }
};

TEST_F(HostileTextTest, HeadlessTextAndLogHoldNoRawControl) {
  WriteHostileHost();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunHeadless(false, out, err), kExitPassed);
  const std::string text = out.str() + err.str();
  EXPECT_EQ(RawControls(text, true, false), "");
  EXPECT_NE(text.find("\n" + ShownTerminalLine() + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n    :D1:L\\x1B[8mHIDDEN\\x1B[0m\\x0D\\x0ATest complete...\\x81\\x8D\\x8F"
                      "\\x90\\x9D\\x7F\tD1:FILE\\x0720\\x0AX\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nResult: passed, 1 line listed\n"), std::string::npos) << text;

  for (const auto& file : {LogPath(), CatalogCopy()}) {
    const std::string log = Slurp(file);
    EXPECT_EQ(RawControls(log, false, true), "") << file;
    EXPECT_NE(log.find("\r\n" + ShownTerminalLine() + "\r\n"), std::string::npos) << log;
    // Every line ends in CR LF: no lone CR or LF starts another.
    for (size_t i = 0; i < log.size(); ++i) {
      if (log[i] == '\n') {
        EXPECT_EQ(log[i - 1], '\r') << file << " at " << i;
      }
    }
  }
}

// The JSON escapes by JSON's rules and keeps every text whole.
TEST_F(HostileTextTest, JsonHoldsNoRawControlAndKeepsTheWholeText) {
  WriteHostileHost();
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunHeadless(true, out, err), kExitPassed);
  const std::string json = out.str();
  EXPECT_EQ(RawControls(json.substr(0, json.size() - 1), true, false), "");
  EXPECT_EQ(json.back(), '\n');
  EXPECT_NE(json.find("\"     terminal id=1\\u001b]0;forged-title\\u0007\\u009dx\\r" +
                      std::string(600, 'Z') + "\""),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace brimvale
