#include "app/shown_text.h"

#include <gtest/gtest.h>

#include <string>

namespace brimvale {
namespace {

// Control bytes are shown as \xNN; the tab, backslashes and printable Windows-1252 bytes stay.
TEST(ShownTextTest, ControlBytesAreEscaped) {
  const struct {
    ListId list;
    std::string entry;
    std::string shown;
  } cases[] = {
      {ListId::kList1,
       "     terminal id=1\x1B]0;title\x07\x9D"
       "2\r",
       "     terminal id=1\\x1B]0;title\\x07\\x9D2\\x0D"},
      {ListId::kList2, "    :D1:LINEL\tD1:FILE12", "    :D1:LINEL\tD1:FILE12"},
      {ListId::kList2, "    A\r\nTest complete...\tB\n", "    A\\x0D\\x0ATest complete...\tB\\x0A"},
      {ListId::kList3, std::string("     1\tH\x7FL\tN\x81\x8D\x8F\x90\x9D\0\t1", 20),
       "     1\tH\\x7FL\tN\\x81\\x8D\\x8F\\x90\\x9D\\x00\t1"},
      {ListId::kList4, "TERM_TITLE=\x1B[2J", "TERM_TITLE=\\x1B[2J"},
      {ListId::kList1, "        openfile.path=\\\\orvhost\\KELDLNK\\D1\\FILEDB",
       "        openfile.path=\\\\orvhost\\KELDLNK\\D1\\FILEDB"},
      {ListId::kList3, "     2\tPTL\tCAF\xC9 \x80\x85\x9B\t2",
       "     2\tPTL\tCAF\xC9 \x80\x85\x9B\t2"},
      // The line test's error entry keeps the two line breaks of its layout, and no other.
      {ListId::kList1,
       "     Error in loadline module linetest : error # :53\r\n     Error occured at line :90"
       "\r\n     File not found: A\r\nB\x1B",
       "     Error in loadline module linetest : error # :53\r\n     Error occured at line :90"
       "\r\n     File not found: A\\x0D\\x0AB\\x1B"},
      {ListId::kList2, "     Error in loadline module linetest : error # :53\r\nX",
       "     Error in loadline module linetest : error # :53\\x0D\\x0AX"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownEntry(c.list, c.entry), c.shown) << c.shown;
  }
  EXPECT_EQ(ShownLine("Result: passed\r\n\tA\x90"), "Result: passed\\x0D\\x0A\tA\\x90");
  const RunError error = ShownError({53, "So\x1Burce", "File not found\r", "see \x07"});
  EXPECT_EQ(error.number, 53);
  EXPECT_EQ(error.source, "So\\x1Burce");
  EXPECT_EQ(error.description, "File not found\\x0D");
  EXPECT_EQ(error.detail, "see \\x07");
}

// A line that would show more than kShownLineLimit characters is cut between bytes (an escape
// counts its four) and says how many it left out; each line of an entry counts for itself, and
// List4, this computer's own environment, is never cut.
TEST(ShownTextTest, LongLinesAreCut) {
  const std::string limit(kShownLineLimit, 'A');
  const std::string escape_too_many = std::string(kShownLineLimit - 2, 'A') + "\x1B" + "B";
  const std::string error_entry =
      "     Error in loadline module linetest : error # :53\r\n     Error occured at line :90\r\n" +
      std::string(600, 'C');
  const struct {
    ListId list;
    std::string entry;
    std::string shown;
  } cases[] = {
      {ListId::kList1, limit, limit},
      {ListId::kList3, limit + "AB", limit + " ... (2 more characters)"},
      {ListId::kList2, escape_too_many,
       std::string(kShownLineLimit - 2, 'A') + " ... (2 more characters)"},
      {ListId::kList1, error_entry,
       "     Error in loadline module linetest : error # :53\r\n     Error occured at line "
       ":90\r\n" +
           std::string(kShownLineLimit, 'C') + " ... (88 more characters)"},
      {ListId::kList4, "PATH=" + std::string(3000, 'p'), "PATH=" + std::string(3000, 'p')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownEntry(c.list, c.entry), c.shown) << c.entry.substr(0, 60);
  }
  EXPECT_EQ(ShownLine(std::string(1000, 'v')),
            std::string(kShownLineLimit, 'v') + " ... (488 more characters)");
}

}  // namespace
}  // namespace brimvale
