#ifndef BRIMVALE_CODEC_MONEY_H_
#define BRIMVALE_CODEC_MONEY_H_

// A fixed-point amount with four fractional digits, held as a 64-bit count of ten-thousandths.
// Every conversion that drops digits rounds to the nearest value, a half going to the even
// neighbour. Results outside the 64-bit range raise 6 (overflow).

#include <compare>
#include <cstdint>
#include <string>

namespace brimvale {

class Money {
 public:
  static constexpr int64_t kScale = 10000;

  constexpr Money() = default;

  // From the count of ten-thousandths itself (exact).
  static constexpr Money FromScaled(int64_t scaled) {
    Money m;
    m.scaled_ = scaled;
    return m;
  }
  // From hundredths, as the host stores money fields. Raises 6 when out of range.
  static Money FromHundredths(int64_t hundredths);
  // From whole units. Raises 6 when out of range.
  static Money FromUnits(int64_t units);
  // From a double, rounded to four decimals as the value's shortest decimal form reads (so 0.00005
  // is an exact half and goes to 0). Raises 6 for NaN, infinities and values out of range.
  static Money FromDouble(double value);

  constexpr int64_t Scaled() const { return scaled_; }
  double ToDouble() const { return static_cast<double>(scaled_) / kScale; }
  // Rounded to hundredths, halves to even: 0.0050 gives 0, 0.0150 gives 2.
  int64_t ToHundredths() const;
  // Rounded to whole units, halves to even.
  int64_t ToUnits() const;

  // Exactly four decimals, a leading "-" when negative: "1.2300", "-0.0100", "0.0000".
  std::string ToString() const;

  Money operator+(Money other) const;  // raises 6 on overflow
  Money operator-(Money other) const;  // raises 6 on overflow
  Money operator-() const;             // raises 6 on overflow
  Money& operator+=(Money other) { return *this = *this + other; }
  Money& operator-=(Money other) { return *this = *this - other; }

  friend bool operator==(const Money&, const Money&) = default;
  friend auto operator<=>(const Money&, const Money&) = default;

 private:
  int64_t scaled_ = 0;
};

// Divides by a positive divisor, rounding to the nearest integer with halves to the even one.
int64_t DivideRoundHalfEven(int64_t value, int64_t divisor);

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_MONEY_H_
