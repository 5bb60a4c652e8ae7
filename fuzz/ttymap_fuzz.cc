// The data layer start-up over any terminal map: the share answers, the links file is empty, and
// the terminal map is the input.

#include <cstddef>
#include <cstdint>

#include "env/data_layer_startup.h"
#include "fuzz_share.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  fuzz::FuzzShare& share = fuzz::FuzzShare::Get();
  share.Begin();
  share.host().WriteFile("KELDLNK", "ttymap", fuzz::Input(data, size));
  try {
    DataLayerStartup();
    DataLayerTeardown();
  } catch (const BBError&) {
  }
  share.End();
  return 0;
}
