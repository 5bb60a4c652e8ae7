#include "platform/error.h"

#include <limits>
#include <utility>

namespace brimvale {

BBError::BBError(int32_t number, std::string source, std::string description)
    : number_(number), source_(std::move(source)), description_(std::move(description)) {}

std::string StandardDescription(int32_t number) {
  switch (number) {
#define BRIMVALE_ERROR_CASE(name, number, description) \
  case name:                                           \
    if (*(description)) return description;            \
    break;
    BRIMVALE_ERROR_TABLE(BRIMVALE_ERROR_CASE)
#undef BRIMVALE_ERROR_CASE
  }
  return "Application-defined or object-defined error";
}

void Raise(int32_t number, std::string source, std::string description) {
  if (description.empty()) description = StandardDescription(number);
  throw BBError(number, std::move(source), std::move(description));
}

BBError StandardError(int32_t number) {
  return BBError(number, kRuntimeSource, StandardDescription(number));
}

void RaiseStandard(int32_t number) { throw StandardError(number); }

void RaiseOverflow() { RaiseStandard(kErrOverflow); }

std::string PlainDecimal(int64_t value) { return std::to_string(value); }

std::string SignedBlank(int64_t value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

}  // namespace brimvale
