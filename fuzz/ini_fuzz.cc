// The ini reader and the whole configuration step over any qVXCatalog.ini: the input is the file
// in TEMP; the host has a share, a terminal map and a links file for server host1.

#include <cstddef>
#include <cstdint>

#include "bb/initialize_vbb.h"
#include "fuzz_share.h"
#include "platform/error.h"
#include "platform/ini_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  fuzz::FuzzShare& share = fuzz::FuzzShare::Get();
  share.Begin([&share](hostbuilder::HostBuilder& host) {
    host.WriteTtymap({"PC01 12,4"});
    host.WriteLinksFile({{":D1:LINEL", "D1:FILE12"}});
    share.WriteTemp(kCatalogFile, "");  // each input is written over it in place
  });
  const std::string text = fuzz::Input(data, size);
  for (const char* key : {"Server", "Directory", "CustomerNumber", ""}) {
    (void)IniValue(text, "eK-Morva", key);
  }
  share.WriteTemp(kCatalogFile, text);
  try {
    InitializeVBB();
  } catch (const BBError&) {
  }
  share.End();
  return 0;
}
