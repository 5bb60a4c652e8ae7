#ifndef BRIMVALE_CODEC_VARIANT_H_
#define BRIMVALE_CODEC_VARIANT_H_

// The any-value: empty, a 16-bit Integer, a 32-bit Long, a Double, a Boolean, a text, a DateTime,
// a Money amount or a zero-based list of any-values. Copies are deep (a list is copied with its
// elements).
//
// Conversions follow one rule set:
//   ToLong / ToInteger  empty 0; numbers rounded to the nearest integer, halves to even; Boolean
//                       -1 (true) or 0; a text holding a decimal number (blanks around it allowed,
//                       "12", "-3.5", "1e3") converted as that number. Raise 13 (type mismatch)
//                       for a date, a list or a text that is not a number; 6 (overflow) when the
//                       number does not fit.
//   ToDouble            as ToLong without rounding or range limit.
//   ToBoolean           numbers: not zero; texts "True"/"False" (any letter case) or a number.
//                       Raises 13 for a date, a list or another text.
//   ToText              empty ""; integers in plain decimal; a Double in its shortest form
//                       ("2.5", "1e+20"); "True"/"False"; a date as "YYYY-MM-DD" at midnight and
//                       "YYYY-MM-DD HH:MM:SS" otherwise; money with four decimals. Raises 13 for a
//                       list.
//   ToDate              a date as it is; empty is date zero (DateTime()); a text "YYYY-MM-DD",
//                       "YYYY-MM-DD HH:MM[:SS]" or "M/D/YY[YY]" (two-digit years by the 30-99 /
//                       00-29 rule). Raises 13 for numbers, lists and other texts.
//   ToMoney             numbers and numeric texts (Double and texts rounded to four decimals,
//                       halves to even); Boolean -1 or 0; empty 0. Raises 13 as ToLong does.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "codec/date_time.h"
#include "codec/money.h"

namespace brimvale {

enum class VariantKind { kEmpty, kInteger, kLong, kDouble, kBoolean, kText, kDate, kMoney, kList };

class Variant {
 public:
  using List = std::vector<Variant>;

  Variant() = default;
  // Implicit on purpose: a Variant stands in wherever a plain value is passed.
  Variant(int16_t value) : value_(value) {}                        // NOLINT(runtime/explicit)
  Variant(int32_t value) : value_(value) {}                        // NOLINT(runtime/explicit)
  Variant(double value) : value_(value) {}                         // NOLINT(runtime/explicit)
  Variant(bool value) : value_(value) {}                           // NOLINT(runtime/explicit)
  Variant(std::string value) : value_(std::move(value)) {}         // NOLINT(runtime/explicit)
  Variant(std::string_view value) : value_(std::string(value)) {}  // NOLINT(runtime/explicit)
  Variant(const char* value) : value_(std::string(value)) {}       // NOLINT(runtime/explicit)
  Variant(DateTime value) : value_(value) {}                       // NOLINT(runtime/explicit)
  Variant(Money value) : value_(value) {}                          // NOLINT(runtime/explicit)
  Variant(List value) : value_(std::move(value)) {}                // NOLINT(runtime/explicit)

  VariantKind Kind() const { return static_cast<VariantKind>(value_.index()); }
  bool IsEmpty() const { return Kind() == VariantKind::kEmpty; }
  // Integer, Long, Double or Money.
  bool IsNumber() const;

  int32_t ToLong() const;
  int16_t ToInteger() const;
  double ToDouble() const;
  bool ToBoolean() const;
  std::string ToText() const;
  DateTime ToDate() const;
  Money ToMoney() const;

  // The held text or list itself; raise 13 when the value is of another kind.
  const std::string& Text() const;
  const List& AsList() const;
  List& AsList();

  // Same kind and same value (lists element by element).
  friend bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

 private:
  std::variant<std::monostate, int16_t, int32_t, double, bool, std::string, DateTime, Money, List>
      value_;
};

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_VARIANT_H_
