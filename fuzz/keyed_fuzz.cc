// Key search over an index whose blocks are the input: the input is the index file from its
// header block on (LastRecord = the whole key blocks it holds). Runs KLength, KCount, KLast, KFind
// for a few keys, and walks KNext and KPrev from each position, each walk bounded.

#include <array>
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

// Walks from a copy of the cursor, so that both directions start from the same place. The copies
// keep their capacity from walk to walk and input to input.
void Walk(const std::shared_ptr<brimvale::cLogicalFile>& index, const std::string& from_buff,
          const std::string& from_key, bool forward) {
  static std::string buff;
  static std::string key;
  buff.assign(from_buff);
  key.assign(from_key);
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

// The cursors walked from in this input. A walk depends only on the cursor and the index, and
// searches for different keys often stop at the same key (the lowest key and the input's first
// key most often): a walk from a cursor already walked from repeats every step, every raise
// included, so it is left out.
class WalkedCursors {
 public:
  void Clear() { count_ = 0; }
  // True the first time a cursor is offered in an input.
  bool FirstTime(const std::string& cursor) {
    for (size_t i = 0; i < count_; ++i) {
      if (cursors_[i] == cursor) return false;
    }
    if (count_ < cursors_.size()) cursors_[count_++].assign(cursor);  // keeps its capacity
    return true;
  }

 private:
  std::array<std::string, 5> cursors_;
  size_t count_ = 0;
};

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
    static const std::string kHigh(8, '\x7f');
    static const std::string kHighest(16, '\xff');
    const std::string_view first_key = bytes.size() >= 520 ? bytes.substr(516, 4) : "A";
    // Each search starts from an empty cursor; the strings keep their capacity between inputs.
    static std::string buff;
    static std::string key;
    static WalkedCursors walked;
    walked.Clear();
    for (const std::string_view wanted :
         {std::string_view(), first_key, std::string_view(kHigh), std::string_view(kHighest)}) {
      buff.clear();
      key.assign(wanted);
      int32_t rec = 0;
      try {
        KFind(index, buff, key, rec, orb);
      } catch (const BBError&) {
        continue;
      }
      if (!walked.FirstTime(buff)) continue;
      Walk(index, buff, key, true);
      Walk(index, buff, key, false);
    }
    buff.clear();
    key.clear();
    int32_t rec = 0;
    try {
      KLast(index, buff, key, rec, orb);
      if (walked.FirstTime(buff)) Walk(index, buff, key, false);
    } catch (const BBError&) {
    }
  } catch (const BBError&) {
  }
  share.End();
  return 0;
}
