#include "codec/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/process_state.h"
#include "support/errors.h"

namespace brimvale {
namespace {

using testing::Bytes;
using testing::ErrorOf;
using testing::RaisedNumber;

class TextHelpers : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcess(); }
  void TearDown() override { ResetProcess(); }
};

TEST_F(TextHelpers, CrmPacksThreeCharactersToTwoBytesAndPadsTheCaller) {
  std::string source = "ABC";
  EXPECT_EQ(Crm(source, kDefaultCodeAlphabet), Bytes({89, 232}));  // 14*1600 + 15*40 + 16 = 23016
  source = "AB";
  EXPECT_EQ(Crm(source, kDefaultCodeAlphabet), Bytes({89, 216}));  // 23000
  EXPECT_EQ(source, "AB ");
  source = "1234";
  EXPECT_EQ(Crm(source, kDefaultCodeAlphabet).size(), 4u);
  EXPECT_EQ(source, "1234  ");
  source = "";
  EXPECT_EQ(Crm(source, kDefaultCodeAlphabet), "");
  EXPECT_EQ(source, "");
}

TEST_F(TextHelpers, CharactersOutsideTheAlphabetCountAsIndexZero) {
  std::string source = "abc";
  EXPECT_EQ(Crm(source, kDefaultCodeAlphabet), Bytes({0, 0}));
  source = std::string("A\xFF\t");
  EXPECT_EQ(Crm(source, kDefaultCodeAlphabet), Bytes({87, 128}));  // 14*1600 = 22400
}

TEST_F(TextHelpers, UcmUnpacksAndPadsAnOddSource) {
  std::string packed = Bytes({89, 232});
  EXPECT_EQ(Ucm(packed, kDefaultCodeAlphabet), "ABC");
  packed = Bytes({0, 0});
  EXPECT_EQ(Ucm(packed, kDefaultCodeAlphabet), "   ");
  packed = Bytes({89});
  EXPECT_EQ(Ucm(packed, kDefaultCodeAlphabet), "A5K");  // 22784 = 14*1600 + 9*40 + 24
  EXPECT_EQ(packed, Bytes({89, 0}));
  packed = Bytes({255, 255});  // 65535: the first index is 40 and appends nothing
  EXPECT_EQ(Ucm(packed, kDefaultCodeAlphabet), "YB");
  packed = "";
  EXPECT_EQ(Ucm(packed, kDefaultCodeAlphabet), "");
}

TEST_F(TextHelpers, PackedTextRoundTripsOverTheWholeAlphabet) {
  std::string text = kDefaultCodeAlphabet;  // 40 characters, not a multiple of 3
  std::string packed = Crm(text, kDefaultCodeAlphabet);
  EXPECT_EQ(text, std::string(kDefaultCodeAlphabet) + "  ");
  EXPECT_EQ(Ucm(packed, kDefaultCodeAlphabet), text);
}

TEST_F(TextHelpers, PackedTextFollowsTheAlphabetGiven) {
  const std::string alphabet = std::string("-*#+") + (kDefaultCodeAlphabet + 4);
  std::string text = "*A+";
  std::string packed = Crm(text, alphabet);
  EXPECT_EQ(packed, Bytes({8, 115}));  // 1*1600 + 14*40 + 3 = 2163
  EXPECT_EQ(Ucm(packed, alphabet), "*A+");
  std::string blank = " ";  // no longer in the alphabet: index 0, now "-"
  std::string packed_blank = Crm(blank, alphabet);
  EXPECT_EQ(Ucm(packed_blank, alphabet), "---");
  // An alphabet shorter than 40: an index past its end appends nothing, wherever it stands.
  packed = Bytes({6, 65, 12, 210});  // 1601 = 1*1600 + 0*40 + 1; 3282 = 2*1600 + 2*40 + 2
  EXPECT_EQ(Ucm(packed, "AB"), "BAB");
}

TEST_F(TextHelpers, StrPos) {
  const struct {
    const char* source;
    const char* target;
    int32_t location;
  } cases[] = {{"ELINEL", "LINE", 2}, {"ELINEL", "line", 0}, {"", "", 0},     {"", "A", 0},
               {"ABC", "", 1},        {"ABCABC", "C", 3},    {"AB", "ABC", 0}};
  for (const auto& c : cases) {
    int32_t location = -7;
    StrPos(location, c.source, c.target);
    EXPECT_EQ(location, c.location) << c.source << " / " << c.target;
  }
}

TEST_F(TextHelpers, TrunFlags) {
  const std::string mixed = std::string("AB \t") + '\0';
  EXPECT_EQ(Trun(mixed, 1), "AB");
  EXPECT_EQ(Trun(mixed), "AB");
  EXPECT_EQ(Trun(mixed, 7), "AB");
  EXPECT_EQ(Trun(mixed, 0), mixed);
  EXPECT_EQ(Trun("  A B  ", 0), "  A B");
  EXPECT_EQ(Trun(std::string("\r\n \0", 4), 1), "");
  EXPECT_EQ(Trun("X\r\n", 0), "X\r\n");
  EXPECT_EQ(Trun(std::string("\0A\0", 3), 1), std::string("\0A", 2));
}

TEST_F(TextHelpers, MaxMin) {
  EXPECT_EQ(Max(-1, 1), 1);
  EXPECT_EQ(Min(-1, 1), -1);
  EXPECT_EQ(Max(-2147483647 - 1, 2147483647), 2147483647);
  EXPECT_EQ(Min(5, 5), 5);
}

using Pieces = std::vector<std::string>;

TEST_F(TextHelpers, SplitDropsEmptyPiecesAndPiecesStillHoldingTheDelimiter) {
  EXPECT_EQ(Split(",a,,b,", ","), (Pieces{"a", "b"}));
  EXPECT_EQ(Split("a,b,c", ",", 2), (Pieces{"a"}));  // rest "b,c" dropped
  EXPECT_EQ(Split("a,b,c", ",", 3), (Pieces{"a", "b", "c"}));
  EXPECT_EQ(Split("a,b,c", ",", 1), (Pieces{}));  // the whole text holds the delimiter
  EXPECT_EQ(Split("abc", ",", 1), (Pieces{"abc"}));
  EXPECT_EQ(Split("a,b,c", ",", 0), (Pieces{}));
  EXPECT_EQ(Split("", ","), (Pieces{}));
  EXPECT_EQ(Split(",,,", ","), (Pieces{}));
  EXPECT_EQ(Split("  one two  ", " "), (Pieces{"one", "two"}));  // default delimiter
  EXPECT_EQ(Split("a--b", "--"), (Pieces{"a", "b"}));
}

TEST_F(TextHelpers, SplitCompareModes) {
  EXPECT_EQ(Split("aXbxc", "x"), (Pieces{"aXb", "c"}));
  EXPECT_EQ(Split("aXbxc", "x", -1, 1), (Pieces{"a", "b", "c"}));
  // The dropping rule compares case-sensitively whatever Compare says: "bX" survives the limit
  // with delimiter "x" but not with "X".
  EXPECT_EQ(Split("axbXc", "x", 2, 1), (Pieces{"a", "bXc"}));
  EXPECT_EQ(Split("aXbXc", "X", 2, 1), (Pieces{"a"}));
}

// The case-insensitive compare folds the letters of Windows-1252 as the platform does: é and É,
// š and Š, ÿ and Ÿ; ß, µ and the division and multiplication signs stay themselves.
TEST_F(TextHelpers, SplitFoldsWindows1252Letters) {
  struct Case {
    std::string expression;
    std::string delimiter;
    Pieces pieces;
  };
  const Case cases[] = {
      {"a\xC9"
       "b\xE9"
       "c",
       "\xE9",
       {"a", "b", "c"}},  // É and é
      {"a\x8A"
       "b",
       "\x9A",
       {"a", "b"}},  // Š and š
      {"a\x9F"
       "b",
       "\xFF",
       {"a", "b"}},  // Ÿ and ÿ
      {"a\xDF"
       "b",
       "\xDF",
       {"a", "b"}},  // ß is its own capital
      {"a\xD7"
       "b",
       "\xF7",
       {"a\xD7"
        "b"}},  // × is not the capital of ÷
      {"a\xB5"
       "b",
       "\x9C",
       {"a\xB5"
        "b"}},  // µ is not œ
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Split(c.expression, c.delimiter, -1, 1), c.pieces) << c.expression;
  }
  EXPECT_EQ(Split("a\xC9"
                  "b",
                  "\xE9"),
            (Pieces{"a\xC9"
                    "b"}));  // Compare 0: case counts
}

TEST_F(TextHelpers, SplitWithEmptyDelimiterGivesTheWholeExpression) {
  EXPECT_EQ(Split("a b", ""), (Pieces{"a b"}));
  EXPECT_EQ(Split("", ""), (Pieces{}));
  EXPECT_EQ(Split("a b", "", 0), (Pieces{}));
}

TEST_F(TextHelpers, FlagsAndNoOps) {
  EXPECT_TRUE(FlagFromText("Y"));
  EXPECT_FALSE(FlagFromText("y"));
  EXPECT_FALSE(FlagFromText("N"));
  EXPECT_FALSE(FlagFromText(""));
  EXPECT_EQ(FlagToText(true), "Y");
  EXPECT_EQ(FlagToText(false), "N");
  const std::string data = "abc";
  F();
  H(data);
  EXPECT_EQ(data, "abc");
}

}  // namespace
}  // namespace brimvale
