/*
 * Exercises the value types DateTime, Money and Variant through their public calls, checking
 * failures by the error number that RaisedNumber reports. DateTime counts serial days from
 * 1967-12-31 as day 0 and raises a type mismatch on impossible parts. Money holds an integer
 * scaled by 10000, rounds half to even and raises overflow past the int64 range. Variant tags each
 * value with a kind, converts between kinds or raises a type mismatch or an overflow, and copies
 * lists deeply.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "codec/date_time.h"
#include "codec/money.h"
#include "codec/variant.h"
#include "platform/error.h"
#include "support/errors.h"

namespace brimvale {
namespace {

using testing::Bytes;
using testing::ErrorOf;
using testing::RaisedNumber;

// The default DateTime is day 0 at midnight, so 1968-01-02 is day 2. For 2000-01-01, the 32 years
// from 1968 through 1999 hold 8 leap years, giving 32*365 + 8 = 11688 days, plus 1 for January 1st
// = 11689.
TEST(DateTime, PartsSerialDaysAndFormats) {
  EXPECT_EQ(DateTime().ToIsoDateTime(), "1967-12-31 00:00:00");
  EXPECT_EQ(DateTime(1968, 1, 2).SerialDay(), 2);
  EXPECT_EQ(DateTime(2000, 1, 1).SerialDay(), 11689);
  EXPECT_EQ(DateTime(2026, 12, 5).SerialDay(), 21524);
  EXPECT_EQ(DateTime(2147, 6, 5).SerialDay(), 65535);
  const DateTime t(2024, 2, 29, 13, 5, 9);
  EXPECT_EQ(t.Year(), 2024);
  EXPECT_EQ(t.Month(), 2);
  EXPECT_EQ(t.Day(), 29);
  EXPECT_EQ(t.Hour(), 13);
  EXPECT_EQ(t.Minute(), 5);
  EXPECT_EQ(t.Second(), 9);
  EXPECT_EQ(t.ToIsoDate(), "2024-02-29");
  EXPECT_EQ(t.ToShortDate(), "02/29/2024");
  EXPECT_EQ(t.ToTimeText(), "13:05:09");
  EXPECT_EQ(t.DateOnly(), DateTime(2024, 2, 29));
  // A date without a time sorts before the same day with a time.
  EXPECT_LT(DateTime(2024, 2, 29), t);
  EXPECT_EQ(DateTime(1, 1, 1).ToIsoDate(), "0001-01-01");
  // AddDays yields an empty optional when the result passes 9999-12-31, but it may go below day 0.
  EXPECT_EQ(DateTime(9999, 12, 31).AddDays(1), std::nullopt);
  EXPECT_EQ(DateTime().AddDays(-1)->ToIsoDate(), "1967-12-30");
}

TEST(DateTime, InvalidPartsRaiseTypeMismatch) {
  EXPECT_EQ(RaisedNumber([] { DateTime(2023, 2, 29); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { DateTime(2024, 13, 1); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { DateTime(2024, 1, 1, 24); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { DateTime(0, 1, 1); }), kErrTypeMismatch);
  // FromParts tests instead of raising: 1900 is a century year that is not a leap year, and 2000
  // is one.
  EXPECT_FALSE(DateTime::FromParts(1900, 2, 29));
  EXPECT_TRUE(DateTime::FromParts(2000, 2, 29));
}

TEST(DateTime, TwoDigitYears) {
  // Two-digit years 30 to 99 map to the 1900s and 0 to 29 map to the 2000s. A four-digit year such
  // as 1968 comes back unchanged.
  EXPECT_EQ(FullYearFromTwoDigits(30), 1930);
  EXPECT_EQ(FullYearFromTwoDigits(99), 1999);
  EXPECT_EQ(FullYearFromTwoDigits(0), 2000);
  EXPECT_EQ(FullYearFromTwoDigits(29), 2029);
  EXPECT_EQ(FullYearFromTwoDigits(1968), 1968);
}

// The clock's value can't be pinned, so only a lower year bound and the validity of its parts are
// checked.
TEST(DateTime, NowIsAValidLocalDate) {
  const DateTime now = DateTime::Now();
  EXPECT_GE(now.Year(), 2024);
  EXPECT_TRUE(DateTime::FromParts(now.Year(), now.Month(), now.Day(), now.Hour(), now.Minute(),
                                  now.Second()));
}

// FromHundredths(123) is 12300 scaled units, shown as 1.2300. INT64_MIN prints its full magnitude
// without negating it first.
TEST(Money, FormattingHasExactlyFourDecimals) {
  EXPECT_EQ(Money::FromHundredths(123).ToString(), "1.2300");
  EXPECT_EQ(Money::FromHundredths(-1).ToString(), "-0.0100");
  EXPECT_EQ(Money().ToString(), "0.0000");
  EXPECT_EQ(Money::FromScaled(-123456789).ToString(), "-12345.6789");
  EXPECT_EQ(Money::FromScaled(INT64_MIN).ToString(), "-922337203685477.5808");
}

// In scaled units, 0.00015 is 1.5 and rounds to 2, 0.00025 is 2.5 and also rounds to 2, and
// 0.00005 is 0.5 and rounds to 0. Likewise 123456.78915 is 1234567891.5 and goes to the even
// 1234567892.
TEST(Money, RoundingGoesHalfToEven) {
  const struct {
    double value;
    int64_t scaled;
  } from_double[] = {{1.23, 12300}, {0.00005, 0},   {0.00015, 2},
                     {0.00025, 2},  {-0.00015, -2}, {0.00006, 1},
                     {2.5, 25000},  {1e-9, 0},      {123456.78915, 1234567892},
                     {-0.00005, 0}};
  for (const auto& c : from_double) {
    EXPECT_EQ(Money::FromDouble(c.value).Scaled(), c.scaled) << c.value;
  }
  const struct {
    int64_t scaled;
    int64_t hundredths;
  } to_hundredths[] = {{50, 0},    {150, 2}, {250, 2}, {-150, -2},
                       {-250, -2}, {151, 2}, {149, 1}, {12300, 123}};
  // ToHundredths divides by 100 with the same rule: 150 is 1.5 and gives 2, 250 gives 2, and 151
  // gives 2.
  for (const auto& c : to_hundredths) {
    EXPECT_EQ(Money::FromScaled(c.scaled).ToHundredths(), c.hundredths) << c.scaled;
  }
  EXPECT_EQ(Money::FromScaled(25000).ToUnits(), 2);
  EXPECT_EQ(Money::FromScaled(35000).ToUnits(), 4);
}

// 1.50 + 0.25 = 1.75, and 1.75 - 2 = -0.25. Then four overflows: a sum past INT64_MAX, negating
// INT64_MIN, a double too large, and NaN.
TEST(Money, ArithmeticAndOverflow) {
  Money sum = Money::FromHundredths(150) + Money::FromDouble(0.25);
  EXPECT_EQ(sum.ToString(), "1.7500");
  sum -= Money::FromUnits(2);
  EXPECT_EQ(sum.ToString(), "-0.2500");
  EXPECT_DOUBLE_EQ(sum.ToDouble(), -0.25);
  EXPECT_EQ(RaisedNumber([] { Money::FromScaled(INT64_MAX) + Money::FromScaled(1); }),
            kErrOverflow);
  EXPECT_EQ(RaisedNumber([] { -Money::FromScaled(INT64_MIN); }), kErrOverflow);
  EXPECT_EQ(RaisedNumber([] { Money::FromDouble(1e300); }), kErrOverflow);
  EXPECT_EQ(RaisedNumber([] { Money::FromDouble(std::nan("")); }), kErrOverflow);
}

TEST(Variant, KindsAndConversions) {
  EXPECT_EQ(Variant().Kind(), VariantKind::kEmpty);
  // An int16_t argument gives kInteger, while a plain int gives kLong.
  EXPECT_EQ(Variant(int16_t{3}).Kind(), VariantKind::kInteger);
  EXPECT_EQ(Variant(3).Kind(), VariantKind::kLong);
  EXPECT_EQ(Variant(2.5).Kind(), VariantKind::kDouble);
  EXPECT_EQ(Variant(true).Kind(), VariantKind::kBoolean);
  EXPECT_EQ(Variant("x").Kind(), VariantKind::kText);
  EXPECT_EQ(Variant(DateTime()).Kind(), VariantKind::kDate);
  EXPECT_EQ(Variant(Money()).Kind(), VariantKind::kMoney);
  EXPECT_EQ(Variant(Variant::List{}).Kind(), VariantKind::kList);

  // ToLong rounds halves to even (2.5 to 2, 3.5 to 4, -7.5 to -8). True converts to -1, and text
  // is trimmed before parsing.
  EXPECT_EQ(Variant().ToLong(), 0);
  EXPECT_EQ(Variant(2.5).ToLong(), 2);
  EXPECT_EQ(Variant(3.5).ToLong(), 4);
  EXPECT_EQ(Variant(true).ToLong(), -1);
  EXPECT_EQ(Variant(" 42 ").ToLong(), 42);
  EXPECT_EQ(Variant("-7.5").ToLong(), -8);
  EXPECT_EQ(Variant(Money::FromScaled(25000)).ToLong(), 2);
  EXPECT_EQ(Variant(int16_t{-5}).ToText(), "-5");
  EXPECT_EQ(Variant(2.5).ToText(), "2.5");
  EXPECT_EQ(Variant(false).ToText(), "False");
  EXPECT_EQ(Variant(DateTime(2026, 12, 5)).ToText(), "2026-12-05");
  EXPECT_EQ(Variant(DateTime(2026, 12, 5, 8, 0, 1)).ToText(), "2026-12-05 08:00:01");
  EXPECT_EQ(Variant(Money::FromHundredths(5)).ToText(), "0.0500");
  // A short date applies the two-digit year rule, so 26 becomes 2026.
  EXPECT_EQ(Variant("12/5/26").ToDate(), DateTime(2026, 12, 5));
  EXPECT_EQ(Variant("1/1/1968").ToDate(), DateTime(1968, 1, 1));
  EXPECT_EQ(Variant("2026-12-05 10:11").ToDate(), DateTime(2026, 12, 5, 10, 11));
  EXPECT_EQ(Variant().ToDate(), DateTime());
  EXPECT_EQ(Variant("1.23").ToMoney(), Money::FromHundredths(123));
  EXPECT_TRUE(Variant("true").ToBoolean());
  EXPECT_TRUE(Variant(-1).ToBoolean());
  EXPECT_FALSE(Variant("0").ToBoolean());
}

TEST(Variant, ImpossibleConversionsRaiseTypeMismatch) {
  const Variant list(Variant::List{Variant("A")});
  const Variant date(DateTime(2026, 12, 5));
  // Text must be a whole number to convert, so empty text and trailing letters both fail.
  EXPECT_EQ(RaisedNumber([] { Variant("abc").ToLong(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { Variant("").ToLong(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { Variant("12abc").ToLong(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { Variant("inf").ToDouble(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([&] { date.ToLong(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([&] { list.ToLong(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([&] { list.ToText(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { Variant(5).ToDate(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { Variant("2/30/24").ToDate(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { Variant("maybe").ToBoolean(); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([] { Variant(5).AsList(); }), kErrTypeMismatch);
  // Text() reads only a text kind, unlike ToText, which converts.
  EXPECT_EQ(RaisedNumber([] { Variant(5).Text(); }), kErrTypeMismatch);
  // 2147483648 is one past the int32 maximum, and 40000 exceeds int16.
  EXPECT_EQ(RaisedNumber([] { Variant("2147483648").ToLong(); }), kErrOverflow);
  EXPECT_EQ(RaisedNumber([] { Variant(40000).ToInteger(); }), kErrOverflow);
}

TEST(Variant, ListOfOneCharacterTexts) {
  Variant comodities(Variant::List{});
  for (const char* code : {"A", "B", "Q"}) comodities.AsList().emplace_back(code);
  // Changing the copy's first element leaves the original's unchanged.
  Variant copy = comodities;
  copy.AsList()[0] = "Z";  // copies are deep
  ASSERT_EQ(comodities.AsList().size(), 3u);
  EXPECT_EQ(comodities.AsList()[0].Text(), "A");
  EXPECT_EQ(comodities.AsList()[2].ToText(), "Q");
  EXPECT_EQ(copy.AsList()[0], Variant("Z"));
  EXPECT_FALSE(copy == comodities);
  // Equality compares kinds as well as values.
  EXPECT_FALSE(Variant(1) == Variant(int16_t{1}));  // same value, different kinds
}

}  // namespace
}  // namespace brimvale
