#include "logical/c_logical_files.h"

namespace brimvale {

std::shared_ptr<cLogicalFile> cLogicalFiles::Add(const std::string& FileName,
                                                 const std::string& FileType,
                                                 std::shared_ptr<cOpenFile> OpenFile,
                                                 int32_t Position, int32_t Flags,
                                                 int32_t RecordLength, int32_t LastRecord,
                                                 const std::string& sKey) {
  auto file = std::make_shared<cLogicalFile>();
  file->FileName = FileName;
  file->FileType = FileType;
  file->OpenFile = std::move(OpenFile);
  file->Position = Position;
  file->Flags = Flags;
  file->RecordLength = RecordLength;
  file->LastRecord = LastRecord;
  return col_.Add(std::move(file), sKey);
}

}  // namespace brimvale
