#ifndef BRIMVALE_KEYED_LOGICAL_FILE_ARGUMENT_H_
#define BRIMVALE_KEYED_LOGICAL_FILE_ARGUMENT_H_

// The engine's refusal of a missing logical file argument.

#include <memory>

#include "logical/c_logical_file.h"

namespace brimvale {

// Sources of the -10 refusal: operations that write first report as the record writer, every
// other operation as the record reader.
inline constexpr const char* kReadSource = "iLreadFile";
inline constexpr const char* kWriteSource = "iLwriteFile";

// Returns *LogicalFile; raises -10 with source and "LogicalFile parameter is undefined" for
// nullptr.
const cLogicalFile& RequireLogicalFile(const std::shared_ptr<cLogicalFile>& LogicalFile,
                                       const char* source);

}  // namespace brimvale

#endif  // BRIMVALE_KEYED_LOGICAL_FILE_ARGUMENT_H_
