#ifndef BRIMVALE_LOGICAL_C_LOGICAL_FILE_H_
#define BRIMVALE_LOGICAL_C_LOGICAL_FILE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "physical/c_open_file.h"

namespace brimvale {

// One open logical file: a region of a physical data file starting at block Position.
class cLogicalFile {
 public:
  std::string FileName;                 // the name it was opened under, exactly as passed
  std::string FileType;                 // one character; "L" direct, "I" index
  std::shared_ptr<cOpenFile> OpenFile;  // may be null
  int32_t Position = 0;                 // first 512-byte block inside the data file
  int32_t Flags = 0;                    // carried, not interpreted
  int32_t RecordLength = 0;
  int32_t LastRecord = 0;

  // Header counts of a direct file ("L" with a data file); 0 in every other case. Orb is passed
  // to the read, which clears it. Raises 6 when Position * 512 overflows.
  int32_t ActiveCount(bool& Orb);
  int32_t ActiveCount();
  int32_t HighUsedRecord(bool& Orb);
  int32_t HighUsedRecord();
};

}  // namespace brimvale

#endif  // BRIMVALE_LOGICAL_C_LOGICAL_FILE_H_
