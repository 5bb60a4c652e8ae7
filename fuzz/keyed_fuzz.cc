// Key search over an index whose blocks are the input: the input is the index file from its
// header block on (LastRecord = the whole key blocks it holds). Runs KLength, KCount, KLast, KFind
// for a few keys, and walks KNext and KPrev from each position, each walk bounded.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/host_formats.h"
#include "fuzz_files.h"
#include "fuzz_share.h"
#include "keyed/key_search.h"
#include "platform/error.h"

namespace {

// A block holds at most 101 keys (508 bytes of slots, five the smallest slot), so a walk of this
// length crosses at least two blocks and the levels above them; walking on through a large index
// repeats the same steps.
constexpr int kMaxSteps = 256;

void Walk(const std::shared_ptr<brimvale::cLogicalFile>& index, std::string buff, std::string key,
          bool forward) {
  int32_t rec = 0;
  bool orb = true;
  for (int step = 0; step < kMaxSteps; ++step) {
    try {
      if (forward) {
        brimvale::KNext(index, buff, key, rec, orb);
      } else {
        brimvale::KPrev(index, buff, key, rec, orb);
      }
    } catch (const brimvale::BBError&) {
      return;
    }
    if (rec == 0) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  fuzz::FuzzShare& share = fuzz::FuzzShare::Get();
  share.Begin(fuzz::BuildDataFile);
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto blocks = static_cast<int32_t>(size / host_format::kBlockSize);
  try {
    auto index =
        fuzz::PlaceLogicalFile(bytes, "I", 1, host_format::kBlockSize, blocks > 0 ? blocks - 1 : 0);
    bool orb = true;
    (void)KLength(index, orb);
    try {
      (void)KCount(index, orb);
    } catch (const BBError&) {
    }
    std::string first_key =
        bytes.size() >= 520 ? std::string(bytes.substr(516, 4)) : std::string("A");
    for (const std::string& wanted :
         {std::string(), first_key, std::string(8, '\x7f'), std::string(16, '\xff')}) {
      std::string buff;
      std::string key = wanted;
      int32_t rec = 0;
      try {
        KFind(index, buff, key, rec, orb);
      } catch (const BBError&) {
        continue;
      }
      Walk(index, buff, key, true);
      Walk(index, buff, key, false);
    }
    std::string buff;
    std::string key;
    int32_t rec = 0;
    try {
      KLast(index, buff, key, rec, orb);
      Walk(index, buff, key, false);
    } catch (const BBError&) {
    }
  } catch (const BBError&) {
  }
  share.End();
  return 0;
}
