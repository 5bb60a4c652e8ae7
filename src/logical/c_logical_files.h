#ifndef BRIMVALE_LOGICAL_C_LOGICAL_FILES_H_
#define BRIMVALE_LOGICAL_C_LOGICAL_FILES_H_

#include <memory>
#include <string>

#include "codec/keyed_collection.h"
#include "logical/c_logical_file.h"

namespace brimvale {

// The logical-file table, keyed by the name a file was opened under.
class cLogicalFiles {
 public:
  std::shared_ptr<cLogicalFile> Add(const std::string& FileName, const std::string& FileType,
                                    std::shared_ptr<cOpenFile> OpenFile, int32_t Position,
                                    int32_t Flags, int32_t RecordLength, int32_t LastRecord,
                                    const std::string& sKey);
  const std::shared_ptr<cLogicalFile>& Item(int32_t position) const { return col_.Item(position); }
  const std::shared_ptr<cLogicalFile>& Item(std::string_view key) const { return col_.Item(key); }
  std::shared_ptr<cLogicalFile> Find(std::string_view key) const { return col_.Find(key); }
  int32_t Count() const { return col_.Count(); }
  void Remove(int32_t position) { col_.Remove(position); }
  void Remove(std::string_view key) { col_.Remove(key); }
  auto begin() const { return col_.begin(); }
  auto end() const { return col_.end(); }

 private:
  KeyedCollection<cLogicalFile> col_;
};

}  // namespace brimvale

#endif  // BRIMVALE_LOGICAL_C_LOGICAL_FILES_H_
