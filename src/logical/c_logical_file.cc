#include "logical/c_logical_file.h"

#include "codec/field_codec.h"
#include "codec/host_formats.h"
#include "physical/global_connectivity.h"
#include "platform/error.h"

namespace brimvale {

namespace {

int32_t HeaderCount(cLogicalFile& file, int32_t at, bool& Orb) {
  if (!file.OpenFile || file.FileType != "L") return 0;
  const int32_t offset = host_format::AreaOffset(file.Position);
  std::string header = iReadFile(file.OpenFile, host_format::kDirectHeaderSize, offset, Orb);
  return Unpack("L", header, at);
}

}  // namespace

int32_t cLogicalFile::ActiveCount(bool& Orb) {
  return HeaderCount(*this, host_format::kActiveCountPos, Orb);
}

int32_t cLogicalFile::ActiveCount() {
  bool orb = true;
  return ActiveCount(orb);
}

int32_t cLogicalFile::HighUsedRecord(bool& Orb) {
  return HeaderCount(*this, host_format::kHighUsedPos, Orb);
}

int32_t cLogicalFile::HighUsedRecord() {
  bool orb = true;
  return HighUsedRecord(orb);
}

}  // namespace brimvale
