#include "fuzz_files.h"

#include "codec/host_formats.h"
#include "env/process_state.h"
#include "fuzz_share.h"
#include "physical/c_open_files.h"
#include "physical/global_connectivity.h"

namespace brimvale::fuzz {

std::shared_ptr<cLogicalFile> PlaceLogicalFile(const std::string& bytes, const std::string& type,
                                               int32_t position, int32_t record_length,
                                               int32_t last_record) {
  FuzzShare& share = FuzzShare::Get();
  share.host().WriteFile(
      "KELDLNK", "D1\\FUZZDB",
      std::string(static_cast<size_t>(position) * host_format::kBlockSize, '\0') + bytes);
  Process().open_files = std::make_shared<cOpenFiles>();
  auto file = std::make_shared<cLogicalFile>();
  file->FileName = "FUZZ";
  file->FileType = type;
  std::string path = "\\\\host1\\KELDLNK\\D1\\FUZZDB";
  file->OpenFile = iOpenFile(path);
  file->Position = position;
  file->RecordLength = record_length;
  file->LastRecord = last_record;
  return file;
}

}  // namespace brimvale::fuzz
