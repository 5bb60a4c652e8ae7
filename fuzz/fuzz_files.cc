#include "fuzz_files.h"

#include "codec/host_formats.h"
#include "fuzz_share.h"
#include "physical/c_open_files.h"
#include "physical/global_connectivity.h"
#include "state/process_state.h"

namespace brimvale::fuzz {

namespace {

const char* const kDataFileShare = "KELDLNK";
const char* const kDataFile = "D1\\FUZZDB";

}  // namespace

void BuildDataFile(hostbuilder::HostBuilder& host) {
  host.WriteFile(kDataFileShare, kDataFile, "");
}

void PlaceDataFile(std::string_view bytes, int32_t position) {
  // One image for the process: it keeps its capacity from input to input.
  static std::string* image = new std::string();
  image->assign(static_cast<size_t>(position) * host_format::kBlockSize, '\0');
  image->append(bytes);
  FuzzShare::Get().host().WriteFile(kDataFileShare, kDataFile, *image);
}

std::shared_ptr<cLogicalFile> PlaceLogicalFile(std::string_view bytes, const std::string& type,
                                               int32_t position, int32_t record_length,
                                               int32_t last_record) {
  PlaceDataFile(bytes, position);
  Process().open_files = std::make_shared<cOpenFiles>();
  auto file = std::make_shared<cLogicalFile>();
  file->FileName = "FUZZ";
  file->FileType = type;
  // iOpenFile takes the path as a variable (it completes a bare name); this one is already whole,
  // so the same text serves every input.
  static std::string* path = new std::string();
  path->assign("\\\\host1\\KELDLNK\\D1\\FUZZDB");
  file->OpenFile = iOpenFile(*path);
  file->Position = position;
  file->RecordLength = record_length;
  file->LastRecord = last_record;
  return file;
}

}  // namespace brimvale::fuzz
