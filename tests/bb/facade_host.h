#ifndef BRIMVALE_TESTS_BB_FACADE_HOST_H_
#define BRIMVALE_TESTS_BB_FACADE_HOST_H_

// The host the facade's tests share: in one data file, a direct file LINEL of three records (1
// "FIRST" line 7, 2 deleted, 3 "THIRD" line 9) from block 1 and an index COMODI of keys 10, 20,
// ... (4 bytes, big-endian, key i*10 pointing at record i, five to a leaf) from block 4.

#include <cstdint>
#include <string>
#include <vector>

#include "hostbuilder/direct_file_builder.h"
#include "hostbuilder/host_builder.h"
#include "hostbuilder/index_builder.h"

namespace brimvale::testing {

inline void PlaceFacadeFiles(hostbuilder::DataFileBuilder& data, int32_t record_length,
                             int32_t keys) {
  namespace hb = hostbuilder;
  hb::DirectFileContents lines;
  lines.record_length = record_length;
  lines.last_record = 3;
  lines.records[1] = hb::LiveRecord(record_length, std::string("\0\x07", 2) + "FIRST");
  lines.records[3] = hb::LiveRecord(record_length, std::string("\0\x09", 2) + "THIRD");
  lines.deleted = {2};
  hb::PlaceDirectFile(data, "LINEL", 1, lines);
  std::vector<hb::IndexEntry> entries;
  for (int32_t i = 1; i <= keys; ++i) entries.push_back({hb::BigEndian(i * 10, 4), i});
  hb::IndexOptions options;
  options.key_length = 4;
  options.leaf_fill = 5;
  hb::PlaceIndex(data, "COMODI", 4, hb::BuildIndex(entries, options));
}

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_BB_FACADE_HOST_H_
