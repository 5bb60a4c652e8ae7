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
    case 5:
      return "Invalid procedure call or argument";
    case 6:
      return "Overflow";
    case 9:
      return "Subscript out of range";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    case 52:
      return "Bad file name or number";
    case 53:
      return "File not found";
    case 55:
      return "File already open";
    case 57:
      return "Device I/O error";
    case 61:
      return "Disk full";
    case 63:
      return "Bad record number";
    case 67:
      return "Too many files";
    case 70:
      return "Permission denied";
    case 75:
      return "Path/File access error";
    case 76:
      return "Path not found";
    case 91:
      return "Object variable or With block variable not set";
    case 457:
      return "This key is already associated with an element of this collection";
    default:
      return "Application-defined or object-defined error";
  }
}

void Raise(int32_t number, const std::string& source, const std::string& description) {
  throw BBError(number, source, description.empty() ? StandardDescription(number) : description);
}

void RaiseStandard(int32_t number) { Raise(number, kRuntimeSource, StandardDescription(number)); }

void RaiseOverflow() { RaiseStandard(kErrOverflow); }

std::string PlainDecimal(int64_t value) { return std::to_string(value); }

std::string SignedBlank(int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

}  // namespace brimvale
