#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace brimvale {
namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUtf16) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
  const std::u16string wide = Cp1252ToUtf16(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0x41], u'A');
  EXPECT_EQ(wide[0x80], u'\u20AC') << "the euro sign";
  EXPECT_EQ(wide[0x81], u'\u0081') << "unassigned bytes keep their number";
  EXPECT_EQ(wide[0x9F], u'\u0178');
  EXPECT_EQ(wide[0xE9], u'\u00E9');
  bool lossy = true;
  EXPECT_EQ(Utf16ToCp1252(wide, &lossy), all);
  EXPECT_FALSE(lossy);
}

TEST(Cp1252, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
  bool lossy = false;
  // Greek omega, a C1 control the code page does not keep, and one character outside the BMP.
  EXPECT_EQ(Utf16ToCp1252(u"a\u03A9b\u0080c\U0001F600d", &lossy), "a?b?c?d");
  EXPECT_TRUE(lossy);
  EXPECT_EQ(Utf16ToCp1252(std::u16string(1, static_cast<char16_t>(0xD800)) + u"x"), "?x")
      << "a lone surrogate";
  EXPECT_EQ(Utf16ToCp1252(u"\u20AC\u2122"), "\x80\x99");
}

// Upper-casing: the small letters and their capitals, and the bytes that look like letters but
// are their own capital. Upper-casing twice changes nothing.
TEST(Cp1252, UpperCasesTheSmallLettersOnly) {
  const std::pair<unsigned char, unsigned char> cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'{', '{'},   {'`', '`'},   {0xE0, 0xC0},
      {0xFE, 0xDE}, {0xF7, 0xF7}, {0xDF, 0xDF}, {0xB5, 0xB5}, {0x9A, 0x8A}, {0x9C, 0x8C},
      {0x9E, 0x8E}, {0xFF, 0x9F}, {0x80, 0x80}, {0x00, 0x00}, {0x9B, 0x9B}, {0x9D, 0x9D}};
  for (const auto& [small, capital] : cases) {
    EXPECT_EQ(static_cast<unsigned char>(UpperCp1252(static_cast<char>(small))), capital)
        << int{small};
  }
  int changed = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const char upper = UpperCp1252(static_cast<char>(byte));
    EXPECT_EQ(UpperCp1252(upper), upper) << byte;
    if (upper != static_cast<char>(byte)) ++changed;
  }
  EXPECT_EQ(changed, 26 + 30 + 4);  // a-z, 0xE0-0xFE but 0xF7, and the four above 0x80
}

}  // namespace
}  // namespace brimvale
