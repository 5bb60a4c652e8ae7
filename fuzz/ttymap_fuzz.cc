// The data layer start-up over any terminal map: the share answers, the links file is empty, and
// the terminal map is the input.

#include <cstddef>
#include <cstdint>

#include "bb/data_layer_startup.h"
#include "fuzz_share.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  fuzz::FuzzShare& share = fuzz::FuzzShare::Get();
  // The file is in the built host, so each input is written over it in place.
  share.Begin([](hostbuilder::HostBuilder& host) { host.WriteFile("KELDLNK", "ttymap", ""); });
  share.host().WriteFile("KELDLNK", "ttymap", fuzz::Input(data, size));
  try {
    DataLayerStartup();
    DataLayerTeardown();
  } catch (const BBError&) {
  }
  share.End();
  return 0;
}
