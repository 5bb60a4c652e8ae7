#ifndef BRIMVALE_LOGICAL_LOGICAL_OPEN_H_
#define BRIMVALE_LOGICAL_LOGICAL_OPEN_H_

#include <cstdint>
#include <memory>
#include <string>

#include "logical/c_logical_file.h"

namespace brimvale {

// Finds a logical file by name (bare, or link key ":dir:name") through the logical-file table, or
// through the links table and the directory file, and enters it in the table. Returns nullptr
// when there is no link or no matching entry, and when there are no tables. A matching entry
// whose data file cannot be opened comes back without OpenFile. Raises only the errors of
// building the link key (91 without a cSystem), and 75 for a directory file that holds more than
// 4 MiB before the entry (no real one does). In read-only mode a missing directory file is not
// created: nothing is found.
std::shared_ptr<cLogicalFile> LogicalOpen(const std::string& FileName);

// The logical-file table's own pointer for a name already open (what LogicalOpen would return
// first), or nullptr: no table, or not open. Valid until the table changes.
const std::shared_ptr<cLogicalFile>* FindOpenLogicalFile(const std::string& FileName);

// Opens a whole physical file as one logical file. FileName may be rewritten to its full path;
// LastRecord 0 is replaced (in the caller's variable) by length / RecordLength - 1.
// Returns nullptr when the file cannot be opened. Raises 11 for a zero RecordLength with
// LastRecord 0.
std::shared_ptr<cLogicalFile> PhysLogicalOpen(std::string& FileName, const std::string& FileType,
                                              int32_t RecordLength, int32_t& LastRecord);

}  // namespace brimvale

#endif  // BRIMVALE_LOGICAL_LOGICAL_OPEN_H_
