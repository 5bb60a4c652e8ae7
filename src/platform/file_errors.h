#ifndef BRIMVALE_PLATFORM_FILE_ERRORS_H_
#define BRIMVALE_PLATFORM_FILE_ERRORS_H_

// File errors, shared by every operating system's file access: each maps its own error codes onto
// the file numbers of the error table (53, 57, 61, 70, 75, 76), so a caller sees the same number
// for the same failure anywhere.

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace brimvale {

// Raises number with source and "<standard description>: <shown>".
[[noreturn]] void RaiseFileError(int32_t number, const std::string& source,
                                 const std::string& shown);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_FILE_ERRORS_H_
