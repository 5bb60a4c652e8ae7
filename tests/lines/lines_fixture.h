#ifndef BRIMVALE_TESTS_LINES_LINES_FIXTURE_H_
#define BRIMVALE_TESTS_LINES_LINES_FIXTURE_H_

// A host with LINEL and ELINEL (each 128 bytes of the joined 256-byte LINE record) and the
// commodity index COMODI (4-byte keys: line as "C", code, zero byte) in D1:FILE12, and a started
// process-wide data layer instance.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bb/c_business_basic.h"
#include "codec/field_codec.h"
#include "hostbuilder/direct_file_builder.h"
#include "hostbuilder/index_builder.h"
#include "state/process_state.h"
#include "support/share_fixture.h"

namespace brimvale::testing {

class LinesTest : public ShareTest {
 public:
  explicit LinesTest(Shares where = Shares::kInMemory) : ShareTest(where) {}

  static constexpr int32_t kHalf = 128;
  static constexpr int32_t kJoined = 2 * kHalf;

  void SetUp() override {
    ShareTest::SetUp();
    UseSystem();
    host().WriteTtymap({"PC01 12"});
    host().WriteLinksFile(
        {{":D1:LINEL", "D1:FILE12"}, {":D1:ELINEL", "D1:FILE12"}, {":D1:COMODI", "D1:FILE12"}});
  }

  // A joined record of line `line` in use (marker 1), every other byte zero.
  static std::string LineRecord(int32_t line, int32_t marker = 1) {
    std::string record(kJoined, '\0');
    Pack("J", record, marker, 1);
    Pack("C", record, line, 3);
    return record;
  }

 protected:
  // A COMODI key.
  static std::string ComodiKey(int32_t line, char code) {
    std::string key(4, '\0');
    Pack("C", key, line, 1);
    key[2] = code;
    return key;
  }

  // Writes the host: joined records by record number (LastRecord = last_record, or the highest
  // number), records deleted in that order, COMODI keys (sorted here), and starts the data layer.
  // leaf_fill 0 puts every key in one leaf.
  hostbuilder::IndexImage WriteHost(const std::map<int32_t, std::string>& records,
                                    const std::vector<int32_t>& deleted = {},
                                    std::vector<std::string> comodi = {}, int32_t last_record = -1,
                                    int32_t leaf_fill = 0, bool with_comodi = true) {
    hostbuilder::DirectFileContents linel, elinel;
    linel.record_length = elinel.record_length = kHalf;
    int32_t last = last_record;
    if (last < 0) {
      last = 0;
      for (const auto& [number, record] : records) last = std::max(last, number);
      for (int32_t number : deleted) last = std::max(last, number);
    }
    linel.last_record = elinel.last_record = last;
    std::map<int32_t, std::string> raw;
    for (const auto& [number, record] : records) {
      // Records not in use are written as they stand, after the file is laid out.
      if (Unpack("J", record, 1) > 0) {
        linel.records[number] = record.substr(0, kHalf);
      } else {
        raw[number] = record.substr(0, kHalf);
      }
      // The extension is not a direct file of its own: its bytes go in as they are.
      elinel_bytes_[number] = record.substr(kHalf, kHalf);
    }
    linel.deleted = deleted;
    auto& data = host().DataFile("D1:FILE12");
    hostbuilder::PlaceDirectFile(data, "LINEL", 1, linel);
    for (const auto& [number, bytes] : raw) data.PutRecord("LINEL", number, bytes);
    data.AddLogical({"ELINEL", 'L', 200, kHalf, last, 0});
    for (const auto& [number, bytes] : elinel_bytes_) data.PutRecord("ELINEL", number, bytes);
    hostbuilder::IndexImage image;
    if (with_comodi) {
      std::sort(comodi.begin(), comodi.end());
      std::vector<hostbuilder::IndexEntry> entries;
      int32_t rec = 0;
      for (const std::string& key : comodi) entries.push_back({key, ++rec});
      hostbuilder::IndexOptions options;
      options.key_length = 4;
      options.leaf_fill = leaf_fill;
      image = hostbuilder::BuildIndex(entries, options);
      hostbuilder::PlaceIndex(data, "COMODI", 400, image);
    }
    data.Write();
    Process().data_layer = cBusinessBasic::Create();
    return image;
  }

  std::map<int32_t, std::string> elinel_bytes_;
};

}  // namespace brimvale::testing

#endif  // BRIMVALE_TESTS_LINES_LINES_FIXTURE_H_
