// clsLines.Unpack on any record string, on a host whose COMODI index holds commodity keys for a
// few lines, then Pack of the decoded record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/field_codec.h"
#include "env/initialize_vbb.h"
#include "fuzz_share.h"
#include "hostbuilder/index_builder.h"
#include "lines/cls_lines.h"
#include "platform/error.h"

namespace {

void BuildHost(brimvale::hostbuilder::HostBuilder& host) {
  using namespace brimvale;
  fuzz::FuzzShare::Get().WriteTemp(kCatalogFile,
                                   hostbuilder::CatalogIniText(hostbuilder::CatalogKeys()));
  host.WriteTtymap({"PC01 12,4"});
  host.WriteLinksFile(
      {{":D1:LINEL", "D1:FILE12"}, {":D1:ELINEL", "D1:FILE12"}, {":D1:COMODI", "D1:FILE12"}});
  auto& data = host.DataFile("D1:FILE12");
  data.AddLogical({"LINEL", 'L', 1, 128, 1, 0});
  data.AddLogical({"ELINEL", 'L', 2, 100, 1, 0});
  std::vector<hostbuilder::IndexEntry> entries;
  int32_t record = 0;
  for (int32_t line : {0, 1, 12, 0x4141, 0xffff}) {
    for (char code : {'\0', 'A', 'B', 'Z', '\xff'}) {
      std::string key(5, '\0');
      Pack("C", key, line, 1);
      key[2] = code;
      entries.push_back({key, ++record});
    }
  }
  // Keys compare as unsigned bytes: sort by that order.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(
        a.key.begin(), a.key.end(), b.key.begin(), b.key.end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
  });
  hostbuilder::IndexOptions options;
  options.key_length = 5;
  options.leaf_fill = 4;
  hostbuilder::PlaceIndex(data, "COMODI", 4, hostbuilder::BuildIndex(entries, options));
  data.Write();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  fuzz::FuzzShare& share = fuzz::FuzzShare::Get();
  share.Begin(BuildHost);
  try {
    InitializeVBB();
    clsLines line;
    const std::string record = fuzz::Input(data, size);
    line.Unpack(record);
    std::string packed = record;
    line.Pack(packed);
    if (packed.size() != record.size()) __builtin_trap();
  } catch (const BBError&) {
  }
  share.End();
  return 0;
}
