#ifndef BRIMVALE_PLATFORM_FILE_ERRORS_H_
#define BRIMVALE_PLATFORM_FILE_ERRORS_H_

// The platform's file error numbers, shared by every operating system's file access: each maps
// its own error codes onto these, so a caller sees the same number for the same failure anywhere.

#include <cstdint>
#include <string>

namespace brimvale {

inline constexpr int32_t kErrFileNotFound = 53;
inline constexpr int32_t kErrDeviceIo = 57;
inline constexpr int32_t kErrDiskFull = 61;
inline constexpr int32_t kErrPermissionDenied = 70;
inline constexpr int32_t kErrPathFileAccess = 75;
inline constexpr int32_t kErrPathNotFound = 76;

// Raises number with source and "<standard description>: <shown>".
[[noreturn]] void RaiseFileError(int32_t number, const std::string& source,
                                 const std::string& shown);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_FILE_ERRORS_H_
