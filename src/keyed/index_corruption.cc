#include "keyed/index_corruption.h"

#include <string_view>

#include "platform/error.h"

namespace brimvale {

std::string IndexDamagedDescription(const cLogicalFile& file, int32_t block) {
  // Built in one piece: a damaged index raises on every key operation, often in a loop.
  constexpr std::string_view kHead = "Index is damaged.  File: ";
  constexpr std::string_view kBlock = " Block: ";
  const std::string number = SignedBlank(block);
  std::string description;
  description.reserve(kHead.size() + file.FileName.size() + kBlock.size() + number.size());
  description.append(kHead).append(file.FileName).append(kBlock).append(number);
  return description;
}

BBError IndexDamagedError(const cLogicalFile& file, int32_t block, const char* source) {
  return BBError(kErrIndexDamaged, source, IndexDamagedDescription(file, block));
}

void RaiseIndexDamaged(const cLogicalFile& file, int32_t block, const char* source) {
  throw IndexDamagedError(file, block, source);
}

}  // namespace brimvale
