#ifndef BRIMVALE_LOGICAL_C_LOGICAL_FILES_H_
#define BRIMVALE_LOGICAL_C_LOGICAL_FILES_H_

#include <memory>
#include <string>

#include "codec/keyed_table.h"
#include "logical/c_logical_file.h"

namespace brimvale {

// The logical-file table, keyed by the name a file was opened under.
class cLogicalFiles : public KeyedTable<cLogicalFile> {
 public:
  std::shared_ptr<cLogicalFile> Add(const std::string& FileName, const std::string& FileType,
                                    std::shared_ptr<cOpenFile> OpenFile, int32_t Position,
                                    int32_t Flags, int32_t RecordLength, int32_t LastRecord,
                                    const std::string& sKey);
};

}  // namespace brimvale

#endif  // BRIMVALE_LOGICAL_C_LOGICAL_FILES_H_
