#ifndef BRIMVALE_PHYSICAL_C_OPEN_FILES_H_
#define BRIMVALE_PHYSICAL_C_OPEN_FILES_H_

#include <memory>
#include <string>

#include "codec/keyed_table.h"
#include "physical/c_open_file.h"

namespace brimvale {

// The open-file table, keyed by path without regard to letter case. Destroying it closes every
// file it holds (ignoring errors).
class cOpenFiles : public KeyedTable<cOpenFile> {
 public:
  cOpenFiles() = default;
  cOpenFiles(const cOpenFiles&) = delete;
  cOpenFiles& operator=(const cOpenFiles&) = delete;
  ~cOpenFiles();

  std::shared_ptr<cOpenFile> Add(int32_t vbFileNumber, const std::string& Path, int32_t Position,
                                 const std::string& sKey, uint64_t serial = 0);
};

}  // namespace brimvale

#endif  // BRIMVALE_PHYSICAL_C_OPEN_FILES_H_
