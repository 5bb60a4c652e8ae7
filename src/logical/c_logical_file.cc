#include "logical/c_logical_file.h"

#include "codec/field_codec.h"
#include "physical/global_connectivity.h"
#include "platform/error.h"

namespace brimvale {

namespace {

// The direct-file header's counts: highest used record at 7, active record count at 11.
constexpr int32_t kHighUsedRecordAt = 7;
constexpr int32_t kActiveCountAt = 11;
constexpr int32_t kHeaderBytes = 16;

int32_t HeaderCount(cLogicalFile& file, int32_t at, bool& Orb) {
  if (!file.OpenFile || file.FileType != "L") return 0;
  const int32_t offset = CheckedMul32(file.Position, 512);
  std::string header = iReadFile(file.OpenFile, kHeaderBytes, offset, Orb);
  return Unpack("L", header, at);
}

}  // namespace

int32_t cLogicalFile::ActiveCount(bool& Orb) { return HeaderCount(*this, kActiveCountAt, Orb); }

int32_t cLogicalFile::ActiveCount() {
  bool orb = true;
  return ActiveCount(orb);
}

int32_t cLogicalFile::HighUsedRecord(bool& Orb) {
  return HeaderCount(*this, kHighUsedRecordAt, Orb);
}

int32_t cLogicalFile::HighUsedRecord() {
  bool orb = true;
  return HighUsedRecord(orb);
}

}  // namespace brimvale
