#include "codec/money.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "platform/error.h"

namespace brimvale {

namespace {

int64_t CheckedScale(int64_t value, int64_t factor) {
  int64_t result = 0;
  if (__builtin_mul_overflow(value, factor, &result)) RaiseStandard(kErrOverflow);
  return result;
}

}  // namespace

int64_t DivideRoundHalfEven(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  const int64_t remainder = value % divisor;  // same sign as value
  const int64_t twice = remainder < 0 ? -2 * remainder : 2 * remainder;
  if (twice > divisor || (twice == divisor && quotient % 2 != 0)) {
    quotient += value < 0 ? -1 : 1;
  }
  return quotient;
}

Money Money::FromHundredths(int64_t hundredths) {
  return FromScaled(CheckedScale(hundredths, 100));
}

Money Money::FromUnits(int64_t units) { return FromScaled(CheckedScale(units, kScale)); }

Money Money::FromDouble(double value) {
  // Beyond 9e14 units the scaled count would leave 64 bits; the comparison also rejects NaN.
  if (!(std::fabs(value) < 9.0e14)) RaiseStandard(kErrOverflow);
  // Shortest decimal form "d.ddde±x": at most 17 significant digits.
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (ec != std::errc()) RaiseStandard(kErrOverflow);
  const char* p = buffer;
  const bool negative = *p == '-';
  if (negative) ++p;
  char digits[32];
  int32_t count = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[count++] = *p;
  }
  // The exponent ends the text, which is not NUL-terminated.
  int32_t exponent = 0;
  const char* e = p + 1;
  if (e < end && *e == '+') ++e;
  std::from_chars(e, end, exponent);
  // value = 0.d1d2...dn * 10^(exponent + 1); scaled = that * 10^4.
  const int32_t integer_digits = exponent + 1 + 4;  // digits of the scaled value before its point
  int64_t scaled = 0;
  if (integer_digits >= count) {
    for (int32_t i = 0; i < count; ++i) scaled = scaled * 10 + (digits[i] - '0');
    for (int32_t i = count; i < integer_digits; ++i) scaled *= 10;
  } else {
    const int32_t kept = integer_digits < 0 ? 0 : integer_digits;
    for (int32_t i = 0; i < kept; ++i) scaled = scaled * 10 + (digits[i] - '0');
    // The dropped digits: more than half, exactly half, or less. Digits "missing" before the
    // first significant one (integer_digits < 0) make the dropped part less than a tenth.
    bool up = false;
    if (integer_digits >= 0) {
      const int first = digits[kept] - '0';
      bool rest_nonzero = false;
      for (int32_t i = kept + 1; i < count; ++i) rest_nonzero |= digits[i] != '0';
      up = first > 5 || (first == 5 && (rest_nonzero || scaled % 2 != 0));
    }
    if (up) ++scaled;
  }
  return FromScaled(negative ? -scaled : scaled);
}

int64_t Money::ToHundredths() const { return DivideRoundHalfEven(scaled_, 100); }

int64_t Money::ToUnits() const { return DivideRoundHalfEven(scaled_, kScale); }

std::string Money::ToString() const {
  // Unsigned so that the most negative count has a magnitude too.
  const uint64_t magnitude =
      scaled_ < 0 ? 0 - static_cast<uint64_t>(scaled_) : static_cast<uint64_t>(scaled_);
  std::string text = scaled_ < 0 ? "-" : "";
  text += std::to_string(magnitude / kScale);
  std::string fraction = std::to_string(magnitude % kScale);
  text += '.';
  text.append(4 - fraction.size(), '0');
  text += fraction;
  return text;
}

Money Money::operator+(Money other) const {
  int64_t result = 0;
  if (__builtin_add_overflow(scaled_, other.scaled_, &result)) RaiseStandard(kErrOverflow);
  return FromScaled(result);
}

Money Money::operator-(Money other) const {
  int64_t result = 0;
  if (__builtin_sub_overflow(scaled_, other.scaled_, &result)) RaiseStandard(kErrOverflow);
  return FromScaled(result);
}

Money Money::operator-() const { return Money() - *this; }

}  // namespace brimvale
