#include "keyed/index_corruption.h"

#include "platform/error.h"

namespace brimvale {

std::string IndexDamagedDescription(const cLogicalFile& file, int32_t block) {
  return "Index is damaged.  File: " + file.FileName + " Block: " + SignedBlank(block);
}

void RaiseIndexDamaged(const cLogicalFile& file, int32_t block, const char* source) {
  Raise(kErrIndexDamaged, source, IndexDamagedDescription(file, block));
}

}  // namespace brimvale
