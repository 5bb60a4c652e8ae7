#include "physical/c_open_files.h"

#include "state/process_state.h"

namespace brimvale {

cOpenFiles::~cOpenFiles() {
  FileNumberTable& files = Process().files;
  for (const auto& entry : col_) {
    // Only the open this entry made: a number closed and given to another file stays open.
    if (entry->serial == 0 || files.Serial(entry->vbFileNumber) == entry->serial) {
      try {
        files.Close(entry->vbFileNumber);
      } catch (...) {  // closing is best effort here
      }
    }
  }
}

std::shared_ptr<cOpenFile> cOpenFiles::Add(int32_t vbFileNumber, const std::string& Path,
                                           int32_t Position, const std::string& sKey,
                                           uint64_t serial) {
  return col_.Add(std::make_shared<cOpenFile>(vbFileNumber, Path, Position, serial), sKey);
}

}  // namespace brimvale
