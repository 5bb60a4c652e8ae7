#include "codec/dates.h"

#include <optional>

#include "codec/field_codec.h"
#include "platform/error.h"

namespace brimvale {

namespace {

const DateTime kEmptyDate(1968, 1, 1);

int32_t MonthDayYear(const DateTime& date) {
  return date.Month() * 10000 + date.Day() * 100 + date.Year() % 100;
}

int32_t YearMonthDay(const DateTime& date) {
  return date.Year() % 100 * 10000 + date.Month() * 100 + date.Day();
}

// MMDDYY read as a date; nothing for 0, numbers of more than six digits and invalid parts.
std::optional<DateTime> FromMonthDayYear(int32_t n) {
  if (n < 0 || n > 999999) return std::nullopt;
  const int32_t month = n / 10000;
  const int32_t day = n / 100 % 100;
  return DateTime::FromParts(FullYearFromTwoDigits(n % 100), month, day);
}

void StmaDayNumberToDate(const Variant& Var2, Variant* Var3, Variant* Var4, Variant* Var5,
                         Variant* Var6) {
  const int32_t n = Var2.ToLong();
  DateTime date = kEmptyDate;
  if (n != 0) {
    const std::optional<DateTime> shifted = DateTime().AddDays(n);
    if (!shifted) RaiseStandard(kErrInvalidCall);
    date = *shifted;
  }
  if (Var6) *Var6 = date;
  if (Var3) *Var3 = static_cast<int16_t>(date.Month());
  if (Var4) *Var4 = static_cast<int16_t>(date.Day());
  if (Var5) *Var5 = static_cast<int16_t>(date.Year() % 100);
}

void StmaDateToDayNumber(Variant& Var2, const Variant& Var3, const Variant& Var4,
                         const Variant& Var5) {
  const int32_t month = Var3.ToLong();
  const int32_t day = Var4.ToLong();
  int32_t year = Var5.ToLong();
  if (month == 1 && day == 1 && year == 68) {
    Var2 = int32_t{0};
    return;
  }
  if (year >= 0 && year <= 99) year = FullYearFromTwoDigits(year);
  const std::optional<DateTime> date = DateTime::FromParts(year, month, day);
  if (!date) RaiseStandard(kErrTypeMismatch);
  Var2 = date->SerialDay();
}

// Whether a text reads as a number, without raising.
std::optional<double> SelectorOf(const std::string& text) {
  try {
    return Variant(text).ToDouble();
  } catch (const BBError&) {
    return std::nullopt;
  }
}

// Whether a value equals 0 as the platform compares a value with the number 0: empty, a number
// 0, False, or a text that reads as the number 0 ("0", " 0.0").
bool IsZero(const Variant& value) {
  switch (value.Kind()) {
    case VariantKind::kEmpty:
      return true;
    case VariantKind::kBoolean:
      return !value.ToBoolean();
    case VariantKind::kText:
      return SelectorOf(value.Text()) == 0.0;
    default:
      return value.IsNumber() && value.ToDouble() == 0;
  }
}

}  // namespace

void Stma(std::string& code_alphabet, const Variant& Var1, Variant& Var2, Variant* Var3,
          Variant* Var4, Variant* Var5, Variant* Var6) {
  const Variant empty;
  // Only the numbers 10, 11 and 12 (or texts holding them) select anything.
  const bool numeric =
      Var1.IsNumber() || (Var1.Kind() == VariantKind::kText && SelectorOf(Var1.Text()).has_value());
  if (!numeric) return;
  const double selector = Var1.ToDouble();
  if (selector != 10 && selector != 11 && selector != 12) return;
  switch (static_cast<int32_t>(selector)) {
    case 10: {
      if (IsZero(Var2) && Var3 && Var3->Kind() == VariantKind::kText && Var3->Text().size() == 4) {
        code_alphabet.replace(0, 4, Var3->Text());
      }
      return;
    }
    case 11:
      StmaDayNumberToDate(Var2, Var3, Var4, Var5, Var6);
      return;
    case 12:
      StmaDateToDayNumber(Var2, Var3 ? *Var3 : empty, Var4 ? *Var4 : empty, Var5 ? *Var5 : empty);
      return;
    default:
      return;
  }
}

int32_t DayNumberOf(const DateTime& value) {
  if (value == kEmptyDate) return 0;
  return value.SerialDay();
}

void PackDate(std::string_view OpCode, std::string& Data, int32_t Position, const DateTime& value) {
  if (OpCode == "C" || OpCode == "J") {
    const int32_t n = DayNumberOf(value);
    if (n < 0 || n > 65535) RaiseStandard(kErrOverflow);
    Pack("C", Data, n, Position);
  } else if (OpCode == "D" || OpCode == "K") {
    Pack("D", Data, MonthDayYear(value), Position);
  } else if (OpCode == "R") {
    Pack("D", Data, YearMonthDay(value), Position);
  }
}

DateTime UnPackDate(std::string_view OpCode, std::string_view Data, int32_t Position) {
  const bool day_number = OpCode == "C" || OpCode == "J";
  if (!day_number && OpCode != "D" && OpCode != "K" && OpCode != "R") return kEmptyDate;
  // A field past the end of Data (or a position below 1) reads as the empty date. Checked here
  // rather than caught: damaged records are decoded field by field, and a raise costs far more.
  // A day number is stored as a "C" field, a month-day-year number as a "D" field.
  const std::string_view stored_as = day_number ? "C" : "D";
  const size_t width = FieldWidth(stored_as[0]);
  if (Position < 1 || static_cast<size_t>(Position) - 1 + width > Data.size()) return kEmptyDate;
  if (day_number) {
    const int32_t n = Unpack(stored_as, Data, Position);
    if (n == 0) return kEmptyDate;
    return DateTime().AddDays(n).value_or(kEmptyDate);
  }
  const int32_t v = Unpack(stored_as, Data, Position);
  if (OpCode != "R") return FromMonthDayYear(v).value_or(kEmptyDate);
  if (v > 999999) return kEmptyDate;  // not six digits: not a YYMMDD number
  return FromMonthDayYear(v % 10000 * 100 + v / 10000).value_or(kEmptyDate);
}

DateTime Now() { return DateTime::Now(); }

int32_t Sys(int32_t value, std::string_view terminal_id) {
  switch (value) {
    case 1:
      return Now().Day();
    case 2:
      return Now().Month();
    case 3:
      return Now().Year();
    case 4:
      return Variant(std::string(terminal_id)).ToLong();
    case 28:
      return MonthDayYear(Now());
    case 128:
      return YearMonthDay(Now());
    case 152:
      return DayNumberOf(Now().DateOnly());
    default:
      return 0;
  }
}

}  // namespace brimvale
