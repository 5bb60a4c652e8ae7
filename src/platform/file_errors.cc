/*
 * Raises a file error whose description is the number's standard text, a colon, then shown.
 */
#include "platform/file_errors.h"

#include "platform/error.h"

namespace brimvale {

void RaiseFileError(int32_t number, const std::string& source, const std::string& shown) {
  Raise(number, source, StandardDescription(number) + ": " + shown);
}

}  // namespace brimvale
