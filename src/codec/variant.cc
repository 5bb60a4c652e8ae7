#include "codec/variant.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/error.h"

namespace brimvale {

namespace {

// Strips spaces only, so a tab or a line break around a number or a date makes it unreadable. The
// result is a view into the same text.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A decimal number written in full: optional sign, digits with an optional point, an optional
// exponent. Names such as "inf" or "nan" are not numbers.
std::optional<double> ParseNumber(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  // The sign is taken here because std::from_chars does not accept a leading '+'.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Requiring a digit or a point after the sign rejects "inf" and "nan", which from_chars would
  // parse. It also rejects a second sign such as "--3".
  if (text.empty() || !((text.front() >= '0' && text.front() <= '9') || text.front() == '.')) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "12abc" is not a number. A value beyond double range
  // ("1e999") also fails here.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

int32_t RoundToLong(double value) {
  // Comparisons with NaN are false, so the range check below would not catch it. Infinities do
  // fail that check.
  if (std::isnan(value)) RaiseStandard(kErrOverflow);
  // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(value);  // the default rounding mode: halves to even
  if (rounded < std::numeric_limits<int32_t>::min() ||
      rounded > std::numeric_limits<int32_t>::max()) {
    RaiseStandard(kErrOverflow);
  }
  return static_cast<int32_t>(rounded);
}

// Reads an unsigned decimal of 1 to max_digits digits at the front of text.
std::optional<int32_t> TakeDigits(std::string_view& text, size_t max_digits) {
  size_t n = 0;
  int32_t value = 0;
  while (n < text.size() && n < max_digits && text[n] >= '0' && text[n] <= '9') {
    value = value * 10 + (text[n] - '0');
    ++n;
  }
  if (n == 0) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

std::optional<DateTime> ParseDate(std::string_view text) {
  text = TrimBlanks(text);
  // The ISO form is tried first. "3/7/24" takes 3 as the year, then finds '/' instead of '-', so
  // parsing restarts below as month/day/year. Once a '-' follows the year, there is no fallback.
  std::string_view rest = text;
  const auto year = TakeDigits(rest, 4);
  if (year && TakeChar(rest, '-')) {
    const auto month = TakeDigits(rest, 2);
    if (!month || !TakeChar(rest, '-')) return std::nullopt;
    const auto day = TakeDigits(rest, 2);
    if (!day) return std::nullopt;
    int32_t hour = 0, minute = 0, second = 0;
    if (!rest.empty()) {
      if (!TakeChar(rest, ' ')) return std::nullopt;
      const auto h = TakeDigits(rest, 2);
      if (!h || !TakeChar(rest, ':')) return std::nullopt;
      const auto m = TakeDigits(rest, 2);
      if (!m) return std::nullopt;
      hour = *h;
      minute = *m;
      if (TakeChar(rest, ':')) {
        const auto s = TakeDigits(rest, 2);
        if (!s) return std::nullopt;
        second = *s;
      }
    }
    // Trailing text after the day or the time makes the whole date unreadable.
    if (!rest.empty()) return std::nullopt;
    return DateTime::FromParts(*year, *month, *day, hour, minute, second);
  }
  rest = text;
  const auto month = TakeDigits(rest, 2);
  if (!month || !TakeChar(rest, '/')) return std::nullopt;
  const auto day = TakeDigits(rest, 2);
  if (!day || !TakeChar(rest, '/')) return std::nullopt;
  const size_t before = rest.size();
  const auto y = TakeDigits(rest, 4);
  if (!y || !rest.empty()) return std::nullopt;
  // Digit count taken from how far rest shrank: "3/7/124" has three year digits and is rejected.
  const size_t digits = before - rest.size();
  if (digits != 2 && digits != 4) return std::nullopt;
  return DateTime::FromParts(digits == 2 ? FullYearFromTwoDigits(*y) : *y, *month, *day);
}

// Folds ASCII letters only, which is enough for "true" and "false".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

bool Variant::IsNumber() const {
  switch (Kind()) {
    case VariantKind::kInteger:
    case VariantKind::kLong:
    case VariantKind::kDouble:
    case VariantKind::kMoney:
      return true;
    default:
      return false;
  }
}

double Variant::ToDouble() const {
  switch (Kind()) {
    case VariantKind::kEmpty:
      return 0;
    case VariantKind::kInteger:
      return std::get<int16_t>(value_);
    case VariantKind::kLong:
      return std::get<int32_t>(value_);
    case VariantKind::kDouble:
      return std::get<double>(value_);
    case VariantKind::kBoolean:
      // True reads as -1, as in the rule set for every numeric conversion.
      return std::get<bool>(value_) ? -1 : 0;
    case VariantKind::kMoney:
      return std::get<Money>(value_).ToDouble();
    case VariantKind::kText: {
      const std::optional<double> number = ParseNumber(std::get<std::string>(value_));
      if (!number) RaiseStandard(kErrTypeMismatch);
      return *number;
    }
    default:
      RaiseStandard(kErrTypeMismatch);
  }
}

int32_t Variant::ToLong() const {
  switch (Kind()) {
    case VariantKind::kInteger:
      return std::get<int16_t>(value_);
    case VariantKind::kLong:
      return std::get<int32_t>(value_);
    // Rounds the exact count of ten-thousandths, not a double: 2.5000 gives 2 and 3.5000 gives 4.
    case VariantKind::kMoney: {
      const int64_t units = std::get<Money>(value_).ToUnits();
      if (units < std::numeric_limits<int32_t>::min() ||
          units > std::numeric_limits<int32_t>::max()) {
        RaiseStandard(kErrOverflow);
      }
      return static_cast<int32_t>(units);
    }
    default:
      return RoundToLong(ToDouble());
  }
}

int16_t Variant::ToInteger() const {
  // The range check follows ToLong, so 40000 raises 6 rather than wrapping.
  const int32_t value = ToLong();
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) {
    RaiseStandard(kErrOverflow);
  }
  return static_cast<int16_t>(value);
}

bool Variant::ToBoolean() const {
  if (Kind() == VariantKind::kBoolean) return std::get<bool>(value_);
  if (Kind() == VariantKind::kText) {
    const std::string_view text = TrimBlanks(std::get<std::string>(value_));
    if (EqualsIgnoringCase(text, "true")) return true;
    if (EqualsIgnoringCase(text, "false")) return false;
  }
  // Tests the exact count, so 0.0001 is true.
  if (Kind() == VariantKind::kMoney) return std::get<Money>(value_).Scaled() != 0;
  return ToDouble() != 0;
}

std::string Variant::ToText() const {
  switch (Kind()) {
    case VariantKind::kEmpty:
      return std::string();
    case VariantKind::kInteger:
      return PlainDecimal(std::get<int16_t>(value_));
    case VariantKind::kLong:
      return PlainDecimal(std::get<int32_t>(value_));
    case VariantKind::kDouble: {
      char buffer[64];
      // std::to_chars without a format gives the shortest form that reads back to the same double.
      const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(value_));
      return std::string(buffer, result.ptr);
    }
    case VariantKind::kBoolean:
      return std::get<bool>(value_) ? "True" : "False";
    case VariantKind::kText:
      return std::get<std::string>(value_);
    case VariantKind::kDate: {
      const DateTime& date = std::get<DateTime>(value_);
      // A date whose time part is exactly midnight is written without its time.
      return date.SecondsOfDay() == 0 ? date.ToIsoDate() : date.ToIsoDateTime();
    }
    case VariantKind::kMoney:
      return std::get<Money>(value_).ToString();
    case VariantKind::kList:
      break;
  }
  RaiseStandard(kErrTypeMismatch);
}

DateTime Variant::ToDate() const {
  switch (Kind()) {
    case VariantKind::kEmpty:
      return DateTime();
    case VariantKind::kDate:
      return std::get<DateTime>(value_);
    case VariantKind::kText: {
      const std::optional<DateTime> date = ParseDate(std::get<std::string>(value_));
      if (!date) RaiseStandard(kErrTypeMismatch);
      return *date;
    }
    default:
      RaiseStandard(kErrTypeMismatch);
  }
}

Money Variant::ToMoney() const {
  switch (Kind()) {
    case VariantKind::kEmpty:
      return Money();
    case VariantKind::kInteger:
      return Money::FromUnits(std::get<int16_t>(value_));
    case VariantKind::kLong:
      return Money::FromUnits(std::get<int32_t>(value_));
    case VariantKind::kBoolean:
      // True becomes -1.0000.
      return Money::FromUnits(std::get<bool>(value_) ? -1 : 0);
    case VariantKind::kMoney:
      return std::get<Money>(value_);
    default:
      return Money::FromDouble(ToDouble());
  }
}

// The reference stays valid only while this Variant holds the same text.
const std::string& Variant::Text() const {
  if (Kind() != VariantKind::kText) RaiseStandard(kErrTypeMismatch);
  return std::get<std::string>(value_);
}

const Variant::List& Variant::AsList() const {
  if (Kind() != VariantKind::kList) RaiseStandard(kErrTypeMismatch);
  return std::get<List>(value_);
}

Variant::List& Variant::AsList() {
  if (Kind() != VariantKind::kList) RaiseStandard(kErrTypeMismatch);
  return std::get<List>(value_);
}

}  // namespace brimvale
