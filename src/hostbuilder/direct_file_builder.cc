#include "hostbuilder/direct_file_builder.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "codec/host_formats.h"

namespace brimvale::hostbuilder {

namespace {

using namespace brimvale::host_format;

[[noreturn]] void Invalid(const std::string& what) {
  throw std::invalid_argument("direct file builder: " + what);
}

}  // namespace

std::string LiveRecord(int32_t record_length, const std::string& payload, int32_t marker) {
  std::string record(2, '\0');
  Put2(record.data(), marker);
  record += payload;
  record.resize(static_cast<size_t>(record_length), '\0');
  return record;
}

std::string BuildDirectFile(const DirectFileContents& contents) {
  const int32_t length = contents.record_length;
  if (length < kNextDeletedPos + kPointerWidth - 1 || contents.last_record < 0) {
    Invalid("record length or last record");
  }
  const size_t size = std::max<size_t>(
      kBlockSize, static_cast<size_t>(contents.last_record + 1) * static_cast<size_t>(length));
  std::string bytes(size, '\0');
  auto record_at = [&](int32_t n) {
    if (n < 1 || n > contents.last_record) Invalid("record number " + std::to_string(n));
    return bytes.data() + static_cast<size_t>(n) * static_cast<size_t>(length);
  };

  int32_t highest = 0;
  for (const auto& [number, record] : contents.records) {
    if (record.size() != static_cast<size_t>(length)) Invalid("record of the wrong length");
    if (static_cast<int16_t>(Get2(record.data())) < 1) Invalid("record without in-use marker");
    std::copy(record.begin(), record.end(), record_at(number));
    highest = std::max(highest, number);
  }
  std::set<int32_t> deleted;
  int32_t head = kEmptyFreeList;
  for (int32_t number : contents.deleted) {
    if (contents.records.count(number) != 0 || !deleted.insert(number).second) {
      Invalid("record " + std::to_string(number) + " deleted twice or live");
    }
    Put4(record_at(number) + kNextDeletedPos - 1, head);
    head = number;
    highest = std::max(highest, number);
  }

  // The header block is written first; records overwrite its tail when shorter than a block.
  std::string header(kBlockSize, '\0');
  Put2(header.data() + kDirectMarkerPos - 1, kNewDirectMarker);
  Put4(header.data() + kFreeHeadPos - 1, head);
  Put4(header.data() + kHighUsedPos - 1,
       contents.highest_used < 0 ? highest : contents.highest_used);
  Put4(header.data() + kActiveCountPos - 1, static_cast<int32_t>(contents.records.size()));
  std::string image = header;
  if (bytes.size() > image.size()) image.append(bytes, image.size(), std::string::npos);
  for (int32_t n = 1; n <= contents.last_record; ++n) {
    size_t offset = static_cast<size_t>(n) * static_cast<size_t>(length);
    if (offset < kBlockSize) {
      size_t end = std::min<size_t>(kBlockSize, offset + static_cast<size_t>(length));
      image.replace(offset, end - offset, bytes, offset, end - offset);
    }
  }
  return image;
}

void PlaceDirectFile(DataFileBuilder& data_file, const std::string& name, int32_t position,
                     const DirectFileContents& contents) {
  data_file.PlaceLogical({.name = name,
                          .type = 'L',
                          .position = position,
                          .record_length = contents.record_length,
                          .last_record = contents.last_record},
                         BuildDirectFile(contents));
}

}  // namespace brimvale::hostbuilder
