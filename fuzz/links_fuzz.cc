// The links file loader over any LINKSFILE, then a lookup of the names it stored.

#include <cstddef>
#include <cstdint>

#include "fuzz_share.h"
#include "logical/c_links.h"
#include "platform/error.h"
#include "state/process_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  fuzz::FuzzShare& share = fuzz::FuzzShare::Get();
  // The file is in the built host, so each input is written over it in place.
  share.Begin([](hostbuilder::HostBuilder& host) { host.WriteFile("KELDLNK", "LINKSFILE", ""); });
  share.host().WriteFile("KELDLNK", "LINKSFILE", fuzz::Input(data, size));
  try {
    std::shared_ptr<cLinks> links = cLinks::Load();
    if (links) {
      (void)links->Find(":D1:LINEL");
      for (int32_t i = 1; i <= links->Count() && i <= 4; ++i) (void)links->Item(i);
    }
  } catch (const BBError&) {
  }
  share.End();
  return 0;
}
