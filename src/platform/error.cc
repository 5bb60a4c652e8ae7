#include "platform/error.h"

#include <limits>

namespace brimvale {

BBError::BBError(int32_t number, std::string source, std::string description)
    : std::runtime_error(description),
      number_(number),
      source_(std::move(source)),
      description_(std::move(description)) {}

std::string StandardDescription(int32_t number) {
  switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 63: return "Bad record number";
    case 67: return "Too many files";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 91: return "Object variable or With block variable not set";
    case 457: return "This key is already associated with an element of this collection";
    default: return "Application-defined or object-defined error";
  }
}

void Raise(int32_t number, const std::string& source, const std::string& description) {
  throw BBError(number, source, description.empty() ? StandardDescription(number) : description);
}

void RaiseStandard(int32_t number) { Raise(number, kRuntimeSource, StandardDescription(number)); }

int32_t Checked32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    RaiseStandard(kErrOverflow);
  }
  return static_cast<int32_t>(value);
}

int32_t CheckedAdd32(int64_t a, int64_t b) { return Checked32(a + b); }

int32_t CheckedMul32(int64_t a, int64_t b) {
  // Operands are 32-bit values in every caller; their product fits in 64 bits.
  if (a > std::numeric_limits<int32_t>::max() || a < std::numeric_limits<int32_t>::min() ||
      b > std::numeric_limits<int32_t>::max() || b < std::numeric_limits<int32_t>::min()) {
    RaiseStandard(kErrOverflow);
  }
  return Checked32(a * b);
}

std::string PlainDecimal(int64_t value) { return std::to_string(value); }

std::string SignedBlank(int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

}  // namespace brimvale
