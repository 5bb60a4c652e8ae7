// LogicalOpen's directory-file lookup over any directory file: the links name it, the input is
// its bytes, and a few names are looked up (a match enters the table with the data file, which
// holds a direct file at block 1, and its header counts are read).

#include <cstddef>
#include <cstdint>

#include "fuzz_share.h"
#include "hostbuilder/direct_file_builder.h"
#include "logical/c_links.h"
#include "logical/c_logical_file.h"
#include "logical/c_logical_files.h"
#include "logical/logical_open.h"
#include "physical/c_open_files.h"
#include "platform/error.h"
#include "state/process_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  fuzz::FuzzShare& share = fuzz::FuzzShare::Get();
  share.Begin([](hostbuilder::HostBuilder& host) {
    host.WriteLinksFile({{":D1:LINEL", "D1:FILE12"}, {":D1:COMODI", "D1:FILE12"}});
    // The data file holds a direct file at block 1, where the seeds place LINEL.
    hostbuilder::DirectFileContents linel;
    linel.record_length = 128;
    linel.last_record = 20;
    linel.records = {{1, hostbuilder::LiveRecord(128, "A")},
                     {3, hostbuilder::LiveRecord(128, "B")}};
    linel.deleted = {2};
    auto& data = host.DataFile("D1:FILE12");
    hostbuilder::PlaceDirectFile(data, "LINEL", 1, linel);
    data.Write();
  });
  share.host().WriteFile("KELDLNK", "D1\\FILE12", fuzz::Input(data, size));
  try {
    Process().links = cLinks::Load();
    Process().open_files = std::make_shared<cOpenFiles>();
    Process().logical_files = std::make_shared<cLogicalFiles>();
    for (const char* name : {"LINEL", "COMODI", ":D1:LINEL", "LINEL"}) {
      if (auto file = LogicalOpen(name)) {
        (void)file->ActiveCount();
        (void)file->HighUsedRecord();
      }
    }
  } catch (const BBError&) {
  }
  share.End();
  return 0;
}
