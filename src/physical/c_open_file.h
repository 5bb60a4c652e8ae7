#ifndef BRIMVALE_PHYSICAL_C_OPEN_FILE_H_
#define BRIMVALE_PHYSICAL_C_OPEN_FILE_H_

#include <cstdint>
#include <string>

namespace brimvale {

// One physically open file on a share.
class cOpenFile {
 public:
  cOpenFile() = default;
  cOpenFile(int32_t file_number, std::string path, int32_t position, uint64_t serial = 0)
      : vbFileNumber(file_number), Path(std::move(path)), Position(position), serial(serial) {}

  int32_t vbFileNumber = 0;  // 1 .. 255
  std::string Path;          // full share path as opened; the key in the open-file table
  int32_t Position = 0;      // offset of the last explicitly positioned write

  // Which open of vbFileNumber this descriptor belongs to (the numbered file table's serial).
  // I/O through a descriptor whose file has been closed is refused, even when the number has
  // since been reused.
  uint64_t serial = 0;
};

}  // namespace brimvale

#endif  // BRIMVALE_PHYSICAL_C_OPEN_FILE_H_
