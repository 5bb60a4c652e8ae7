#ifndef BRIMVALE_PLATFORM_ERROR_H_
#define BRIMVALE_PLATFORM_ERROR_H_

// The one error type of the system. Every failure carries a number, a source (a short routine
// name such as "iLreadFile") and a description; errors are raised with Raise() and passed on to
// the caller unchanged. Routines with step-level suppression catch BBError only. Checks that fail
// often on damaged input (a damaged index, a field past the end of its record) build the error
// out of line and throw it where they fail (throw StandardError(5)): every frame between the
// check and its handler costs the unwinder.

#include <cstdint>
#include <exception>
#include <string>

#include "platform/error_table.h"

namespace brimvale {

// what() is the description, held once: damaged files raise often, and each copy costs.
class BBError : public std::exception {
 public:
  BBError(int32_t number, std::string source, std::string description);

  int32_t number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  int32_t number_;
  std::string source_;
  std::string description_;
};

// The error numbers, one constant each (platform/error_table.h).
#define BRIMVALE_ERROR_CONSTANT(name, number, description) inline constexpr int32_t name = number;
BRIMVALE_ERROR_TABLE(BRIMVALE_ERROR_CONSTANT)
#undef BRIMVALE_ERROR_CONSTANT

// Source of the run-time errors raised on the system's behalf (the program's own name).
inline constexpr const char* kRuntimeSource = "Brimvale";

// The description the platform gives a number: the standard text of the table, and
// "Application-defined or object-defined error" for any number without one.
std::string StandardDescription(int32_t number);

// Raises BBError. An empty description is replaced by StandardDescription(number). Both texts are
// taken by value and moved into the error: damaged files raise often, and a copy costs.
[[noreturn]] void Raise(int32_t number, std::string source = kRuntimeSource,
                        std::string description = std::string());

// One of the standard run-time errors with its standard description, and its raise. Checks that
// fail often on damaged input throw StandardError where they fail, sparing the unwinder a frame.
BBError StandardError(int32_t number);
[[noreturn]] void RaiseStandard(int32_t number);

// Where the system ignores an error and goes on with the next step: the step runs, and a BBError
// it raises ends that step alone (whatever it changed before it raised stays changed). Returns
// false when the step raised.
template <class Step>
bool SkipOnError(Step&& step) {
  try {
    step();
    return true;
  } catch (const BBError&) {
    return false;
  }
}

// Signed 32-bit arithmetic that raises the overflow error (6) instead of wrapping. Inline: every
// record and block offset goes through them; only the raise is out of line.
[[noreturn]] void RaiseOverflow();
inline int32_t Checked32(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX) RaiseOverflow();
  return static_cast<int32_t>(value);
}
inline int32_t CheckedAdd32(int64_t a, int64_t b) { return Checked32(a + b); }
inline int32_t CheckedMul32(int64_t a, int64_t b) {
  // Operands are 32-bit values in every caller; their product fits in 64 bits.
  if (a > INT32_MAX || a < INT32_MIN || b > INT32_MAX || b < INT32_MIN) RaiseOverflow();
  return Checked32(a * b);
}

// Number text forms. Plain: "-3", "42". Signed-blank: "-3", " 42", " 0".
std::string PlainDecimal(int64_t value);
std::string SignedBlank(int64_t value);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_ERROR_H_
