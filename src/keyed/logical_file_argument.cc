/*
 * Raises the refusal under the caller's source before any use of LogicalFile, so no operation
 * dereferences nullptr.
 */
#include "keyed/logical_file_argument.h"

#include "platform/error.h"

namespace brimvale {

const cLogicalFile& RequireLogicalFile(const std::shared_ptr<cLogicalFile>& LogicalFile,
                                       const char* source) {
  if (!LogicalFile) Raise(kErrFileArgument, source, "LogicalFile parameter is undefined");
  return *LogicalFile;
}

}  // namespace brimvale
