// clsLines.Unpack on any record string, on a host whose COMODI index holds commodity keys for a
// few lines, then Pack of the decoded record.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "bb/c_business_basic.h"
#include "bb/initialize_vbb.h"
#include "codec/field_codec.h"
#include "fuzz_share.h"
#include "hostbuilder/index_builder.h"
#include "lines/cls_lines.h"
#include "lines/line_data_layer.h"
#include "logical/c_logical_files.h"
#include "physical/c_open_files.h"
#include "platform/error.h"
#include "state/process_state.h"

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

// The host, the configuration step and the data layer with LINEL, ELINEL and COMODI open, set up
// once. Unpack and Pack write nothing to the shares and open nothing else (and what they open is
// already open), so every input finds the same state; the table sizes are checked after each input
// so that an input that changed them stops the run instead of leaking into the next one.
struct Started {
  int32_t logical_files = 0;
  int32_t open_files = 0;
};

Started& Start() {
  using namespace brimvale;
  static Started* started = [] {
    fuzz::FuzzShare::Get().Begin(BuildHost);
    InitializeVBB();
    clsLines opened;
    (void)LineDataLayer().LogicalOpen("COMODI");
    return new Started{Process().logical_files->Count(), Process().open_files->Count()};
  }();
  return *started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  const Started& started = Start();
  try {
    clsLines line;
    const std::string record = fuzz::Input(data, size);
    line.Unpack(record);
    std::string packed = record;
    line.Pack(packed);
    if (packed.size() != record.size()) __builtin_trap();
  } catch (const BBError&) {
  }
  if (Process().logical_files->Count() != started.logical_files ||
      Process().open_files->Count() != started.open_files) {
    __builtin_trap();  // the input changed the kept state
  }
  return 0;
}
