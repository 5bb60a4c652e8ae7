#ifndef BRIMVALE_PHYSICAL_C_OPEN_FILES_H_
#define BRIMVALE_PHYSICAL_C_OPEN_FILES_H_

#include <memory>
#include <string>

#include "codec/keyed_collection.h"
#include "physical/c_open_file.h"

namespace brimvale {

// The open-file table, keyed by path without regard to letter case. Destroying it closes every
// file it holds (ignoring errors).
class cOpenFiles {
 public:
  cOpenFiles() = default;
  cOpenFiles(const cOpenFiles&) = delete;
  cOpenFiles& operator=(const cOpenFiles&) = delete;
  ~cOpenFiles();

  std::shared_ptr<cOpenFile> Add(int32_t vbFileNumber, const std::string& Path, int32_t Position,
                                 const std::string& sKey, uint64_t serial = 0);
  const std::shared_ptr<cOpenFile>& Item(int32_t position) const { return col_.Item(position); }
  const std::shared_ptr<cOpenFile>& Item(std::string_view key) const { return col_.Item(key); }
  std::shared_ptr<cOpenFile> Find(std::string_view key) const { return col_.Find(key); }
  int32_t Count() const { return col_.Count(); }
  void Remove(int32_t position) { col_.Remove(position); }
  void Remove(std::string_view key) { col_.Remove(key); }
  auto begin() const { return col_.begin(); }
  auto end() const { return col_.end(); }

 private:
  KeyedCollection<cOpenFile> col_;
};

}  // namespace brimvale

#endif  // BRIMVALE_PHYSICAL_C_OPEN_FILES_H_
