#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace brimvale
