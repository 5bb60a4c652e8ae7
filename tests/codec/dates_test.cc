/*
 * Tests the date codec. PackDate and UnPackDate store a date in a 2- or 3-byte field chosen by a
 * code. Stma turns a day number into month, day and year parts and back, or replaces the start of
 * the code alphabet. Sys returns clock values and the terminal id. Day numbers count days from 31
 * December 1967, so 2000-01-01 is 11689. Midnight on 1 January 1968 is written as 0, the empty
 * date, and both 0 and 1 read back as that day. The fixture keeps the alphabet and terminal id
 * that Stma and Sys work on.
 */
#include "codec/dates.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "codec/text_helpers.h"
#include "platform/error.h"
#include "state/process_state.h"
#include "support/errors.h"

namespace brimvale {
namespace {

using testing::Bytes;
using testing::ErrorOf;
using testing::RaisedNumber;

class Dates : public ::testing::Test {
 protected:
  // Stma and Sys over the fixture's own alphabet and terminal id.
  template <class... Outputs>
  void Stma(const Variant& selector, Variant& var2, Outputs&... outputs) {
    // Each output is passed by address, so a call with fewer outputs passes fewer pointers; the
    // omitted-parts case in StmaTypeMismatches relies on that.
    brimvale::Stma(alphabet_, selector, var2, &outputs...);
  }
  int32_t Sys(int32_t value) { return brimvale::Sys(value, terminal_id_); }

  std::string alphabet_ = kDefaultCodeAlphabet;
  // Empty by default, which Sys(4) rejects with a type mismatch.
  std::string terminal_id_;
};

// The 0x5A fill shows any byte PackDate leaves alone; position 1 is the first byte.
std::string Packed(const char* code, const DateTime& date, size_t length) {
  std::string data(length, '\x5A');
  PackDate(code, data, 1, date);
  return data;
}

TEST_F(Dates, DayNumberForm) {
  // C and J store the day number big-endian in two bytes. Example: 11689 is 45 * 256 + 169, and
  // 65535 is 2147-06-05, the last date that fits.
  const struct {
    DateTime date;
    std::string bytes;
  } cases[] = {
      {DateTime(1968, 1, 1), Bytes({0, 0})},
      {DateTime(1968, 1, 1, 10), Bytes({0, 1})},  // only midnight is the empty date
      {DateTime(1968, 1, 2), Bytes({0, 2})},
      {DateTime(1967, 12, 31), Bytes({0, 0})},
      {DateTime(2000, 1, 1, 23, 59, 59), Bytes({45, 169})},  // 11689
      {DateTime(2147, 6, 5), Bytes({255, 255})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date.ToIsoDateTime());
    EXPECT_EQ(Packed("C", c.date, 2), c.bytes);
    EXPECT_EQ(Packed("J", c.date, 2), c.bytes);
  }
  for (const char* code : {"C", "J"}) {
    EXPECT_EQ(UnPackDate(code, Bytes({0, 0}), 1), DateTime(1968, 1, 1));
    EXPECT_EQ(UnPackDate(code, Bytes({0, 1}), 1), DateTime(1968, 1, 1));
    EXPECT_EQ(UnPackDate(code, Bytes({0, 2}), 1), DateTime(1968, 1, 2));
    EXPECT_EQ(UnPackDate(code, Bytes({255, 255}), 1), DateTime(2147, 6, 5));
    EXPECT_EQ(UnPackDate(code, Bytes({84, 20}), 1), DateTime(2026, 12, 5));  // 21524
  }
}

// Range is checked before writing. 1967-12-30 would be -1 and 2147-06-06 would be 65536; neither
// fits two unsigned bytes, so the data keeps its fill.
TEST_F(Dates, DayNumberOutsideTheFieldRaisesOverflowAndWritesNothing) {
  std::string data(2, '\x5A');
  EXPECT_EQ(RaisedNumber([&] { PackDate("C", data, 1, DateTime(1967, 12, 30)); }), kErrOverflow);
  EXPECT_EQ(RaisedNumber([&] { PackDate("J", data, 1, DateTime(2147, 6, 6)); }), kErrOverflow);
  EXPECT_EQ(data, "\x5A\x5A");
}

// D and K store MMDDYY and R stores YYMMDD as a 3-byte integer. Example: 120526 is 1 * 65536 + 214
// * 256 + 206.
TEST_F(Dates, MonthDayYearAndYearMonthDayForms) {
  const DateTime date(2026, 12, 5);
  EXPECT_EQ(Packed("D", date, 3), Bytes({1, 214, 206}));  // 120526
  EXPECT_EQ(Packed("K", date, 3), Bytes({1, 214, 206}));
  EXPECT_EQ(Packed("R", date, 3), Bytes({3, 252, 85}));                 // 261205
  EXPECT_EQ(Packed("D", DateTime(2024, 1, 5), 3), Bytes({0, 41, 28}));  // 10524
  EXPECT_EQ(UnPackDate("D", Bytes({1, 214, 206}), 1), date);
  EXPECT_EQ(UnPackDate("K", Bytes({1, 214, 206}), 1), date);
  EXPECT_EQ(UnPackDate("R", Bytes({3, 252, 85}), 1), date);
  // 1935 comes back through a two-digit year, so 35 reads as 1935.
  EXPECT_EQ(UnPackDate("D", Packed("D", DateTime(1935, 7, 4), 3), 1), DateTime(1935, 7, 4));
  EXPECT_EQ(UnPackDate("R", Packed("R", DateTime(2029, 2, 28), 3), 1), DateTime(2029, 2, 28));
}

// Bytes that do not form a valid date, a field past the end, a position below 1 or an unknown code
// all read as the empty date instead of raising.
TEST_F(Dates, WhateverIsNotADateReadsAsJanuaryFirst1968) {
  const DateTime empty(1968, 1, 1);
  EXPECT_EQ(UnPackDate("D", Bytes({0, 0, 0}), 1), empty);
  EXPECT_EQ(UnPackDate("R", Bytes({0, 0, 0}), 1), empty);
  EXPECT_EQ(UnPackDate("D", Bytes({2, 61, 252}), 1), empty);     // 146940: 14/69/40
  EXPECT_EQ(UnPackDate("D", Bytes({0, 224, 117}), 1), empty);    // 57461: 05/74/61
  EXPECT_EQ(UnPackDate("D", Bytes({255, 255, 255}), 1), empty);  // more than six digits
  EXPECT_EQ(UnPackDate("R", Bytes({15, 71, 110}), 1), empty);    // 1001230: not YYMMDD
  EXPECT_EQ(UnPackDate("C", Bytes({0}), 1), empty);              // past the end
  // Position 2 leaves only two bytes for a three-byte field.
  EXPECT_EQ(UnPackDate("D", Bytes({1, 214, 206}), 2), empty);
  EXPECT_EQ(UnPackDate("D", Bytes({1, 214, 206}), 0), empty);  // position below 1
  EXPECT_EQ(UnPackDate("c", Bytes({0, 2}), 1), empty);         // codes are exact
  EXPECT_EQ(UnPackDate("B", Bytes({0, 2}), 1), empty);
}

// Packing with an unknown code writes nothing and raises nothing, but field errors raise as in the
// field codec: past the end, or a position below 1.
TEST_F(Dates, UnknownCodeWritesNothingButFieldErrorsPassOn) {
  std::string data = "xyz";
  PackDate("c", data, 1, DateTime(1968, 1, 2));
  PackDate("L", data, 1, DateTime(1968, 1, 2));
  PackDate("", data, 1, DateTime(1968, 1, 2));
  EXPECT_EQ(data, "xyz");
  // R at position 2 needs bytes 2 to 4 of a three-byte string.
  EXPECT_EQ(RaisedNumber([&] { PackDate("R", data, 2, DateTime(2026, 12, 5)); }), kErrFieldPastEnd);
  EXPECT_EQ(RaisedNumber([&] { PackDate("C", data, 0, DateTime(2026, 12, 5)); }), kErrInvalidCall);
  EXPECT_EQ(data, "xyz");
}

TEST_F(Dates, Stma11AndStma12RoundTrip) {
  for (int32_t n : {0, 2, 366, 11689, 21524, 65535}) {
    SCOPED_TRACE(n);
    Variant var2(n), month, day, year, date;
    Stma(Variant(11), var2, month, day, year, date);
    EXPECT_EQ(month.Kind(), VariantKind::kInteger);
    EXPECT_EQ(date.Kind(), VariantKind::kDate);
    EXPECT_EQ(month.ToLong(), date.ToDate().Month());
    EXPECT_EQ(day.ToLong(), date.ToDate().Day());
    EXPECT_EQ(year.ToLong(), date.ToDate().Year() % 100);
    Variant back;
    Stma(Variant(12), back, month, day, year);
    EXPECT_EQ(back.Kind(), VariantKind::kLong);
    // Two-digit years cannot tell 2147 from 1947: compare the date, not the number, up there.
    if (n < 22645) {  // 22645 is 1/1/2030
      EXPECT_EQ(back.ToLong(), n);
    }
  }
  Variant var2(1), month, day, year, date;
  Stma(Variant(11), var2, month, day, year, date);
  // Day numbers 1 and 0 both give 1968-01-01, and the parts come back as 16-bit integers with a
  // two-digit year.
  EXPECT_EQ(date.ToDate(), DateTime(1968, 1, 1));
  Variant var2_zero(0);
  Stma(Variant(11), var2_zero, month, day, year, date);
  EXPECT_EQ(date.ToDate(), DateTime(1968, 1, 1));
  EXPECT_EQ(month, Variant(int16_t{1}));
  EXPECT_EQ(year, Variant(int16_t{68}));
  // A text that reads as a number is taken as the day number.
  Variant text_number("21524");
  Stma(Variant(11), text_number, month, day, year, date);
  EXPECT_EQ(date.ToDate(), DateTime(2026, 12, 5));
}

// 1/1/68 gives 0, the empty date, while 1/1/1968 gives 1. Year 0 reads as 2000 (11689) and 30 as
// 1930 (-13878). Parts may be text, 16-bit or floating values.
TEST_F(Dates, Stma12Rules) {
  const struct {
    Variant month, day, year;
    int32_t day_number;
  } cases[] = {
      {1, 1, 68, 0},        {1, 1, 1968, 1},
      {1, 2, 68, 2},        {12, 5, 26, 21524},
      {12, 5, 2026, 21524}, {"12", "5", "26", 21524},
      {1, 1, 0, 11689},     {12, 31, 67, 0},
      {12, 30, 67, -1},     {int16_t{1}, 1.0, 30, -13878},
  };
  for (const auto& c : cases) {
    Variant var2, month = c.month, day = c.day, year = c.year;
    Stma(Variant(12), var2, month, day, year);
    EXPECT_EQ(var2, Variant(c.day_number))
        << c.month.ToText() << "/" << c.day.ToText() << "/" << c.year.ToText();
  }
}

// Impossible dates (13/45, 29 February in a non-leap year), non-numeric text, a list and omitted
// parts all raise a type mismatch. var2 and the outputs stay empty.
TEST_F(Dates, StmaTypeMismatches) {
  Variant var2, month(13), day(45), year(24);
  EXPECT_EQ(RaisedNumber([&] { Stma(Variant(12), var2, month, day, year); }), kErrTypeMismatch);
  Variant feb(2), twenty_nine(29), odd_year(23);
  EXPECT_EQ(RaisedNumber([&] { Stma(Variant(12), var2, feb, twenty_nine, odd_year); }),
            kErrTypeMismatch);
  Variant text("Mar"), one(1);
  EXPECT_EQ(RaisedNumber([&] { Stma(Variant(12), var2, text, one, one); }), kErrTypeMismatch);
  EXPECT_EQ(RaisedNumber([&] { Stma(Variant(12), var2); }), kErrTypeMismatch);  // omitted parts
  EXPECT_TRUE(var2.IsEmpty());
  Variant not_a_number("abc"), out;
  EXPECT_EQ(RaisedNumber([&] { Stma(Variant(11), not_a_number, out, out, out, out); }),
            kErrTypeMismatch);
  Variant list(Variant::List{});
  EXPECT_EQ(RaisedNumber([&] { Stma(Variant(11), list); }), kErrTypeMismatch);
  EXPECT_TRUE(out.IsEmpty());
}

TEST_F(Dates, Stma10ReplacesTheFirstFourAlphabetCharacters) {
  Variant zero(0), four("-*#+"), three("-*#"), one(1);
  // These two calls fail the rules: Var2 is not 0, or the text is not four characters. The
  // alphabet must stay unchanged.
  Stma(Variant(10), one, four);    // Var2 not 0: nothing
  Stma(Variant(10), zero, three);  // not 4 characters: nothing
  EXPECT_EQ(alphabet_, kDefaultCodeAlphabet);
  Stma(Variant(10), zero, four);
  EXPECT_EQ(alphabet_, std::string("-*#+") + (kDefaultCodeAlphabet + 4));
  std::string packed = Bytes({0, 1});
  // Ucm over the changed alphabet now yields the replaced characters.
  EXPECT_EQ(Ucm(packed, alphabet_), "--*");
}

// Var2 counts as 0 as the platform compares a value with 0: empty, a number 0, False, or a text
// that reads as 0.
TEST_F(Dates, Stma10TakesVar2AsThePlatformComparesItWithZero) {
  struct Case {
    Variant var2;
    bool zero;
  };
  // An empty text is not read as 0, while " 0.0 " is.
  const Case cases[] = {
      {Variant(), true},           {Variant(0), true},       {Variant(0.0), true},
      {Variant("0"), true},        {Variant(" 0.0 "), true}, {Variant(false), true},
      {Variant(int16_t{0}), true}, {Variant(1), false},      {Variant("1"), false},
      {Variant(true), false},      {Variant("abc"), false},  {Variant(""), false},
  };
  for (const Case& c : cases) {
    alphabet_ = kDefaultCodeAlphabet;
    Variant var2 = c.var2;
    Variant four("-*#+");
    Stma(Variant(10), var2, four);
    EXPECT_EQ(alphabet_ != kDefaultCodeAlphabet, c.zero) << var2.ToText();
  }
}

TEST_F(Dates, OtherStmaSelectorsDoNothing) {
  Variant var2(5), var3("abcd");
  // 11.5 is not taken as 11 or 12, and text or empty matches no selector.
  for (const Variant& selector :
       {Variant(9), Variant(13), Variant(), Variant("x"), Variant(11.5)}) {
    Stma(selector, var2, var3);
  }
  EXPECT_EQ(var2, Variant(5));
  EXPECT_EQ(var3, Variant("abcd"));
  EXPECT_EQ(alphabet_, kDefaultCodeAlphabet);
}

TEST_F(Dates, SysDateCodesFollowTheClock) {
  // Around midnight two reads may see different days: retry once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DateTime before = Now();
    const int32_t day = Sys(1), month = Sys(2), year = Sys(3), mdy = Sys(28), ymd = Sys(128),
                  number = Sys(152);
    if (Now().DateOnly() != before.DateOnly()) continue;
    EXPECT_EQ(day, before.Day());
    EXPECT_EQ(month, before.Month());
    EXPECT_EQ(year, before.Year());
    // Example: on 5 December 2026, mdy is 120526 and ymd is 261205.
    EXPECT_EQ(mdy, month * 10000 + day * 100 + year % 100);
    EXPECT_EQ(ymd, year % 100 * 10000 + month * 100 + day);
    // Code 152 gives the serial day of today's date.
    EXPECT_EQ(number, before.DateOnly().SerialDay());
    break;
  }
  // Unknown codes, including 0, return 0.
  EXPECT_EQ(Sys(99), 0);
  EXPECT_EQ(Sys(0), 0);
}

// The terminal id must be all digits: T17 and the empty text raise a type mismatch.
TEST_F(Dates, SysTerminalId) {
  terminal_id_ = "17";
  EXPECT_EQ(Sys(4), 17);
  terminal_id_ = "T17";
  EXPECT_EQ(RaisedNumber([&] { Sys(4); }), kErrTypeMismatch);
  terminal_id_ = "";
  EXPECT_EQ(RaisedNumber([&] { Sys(4); }), kErrTypeMismatch);
}

}  // namespace
}  // namespace brimvale
