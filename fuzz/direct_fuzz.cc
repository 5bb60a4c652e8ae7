// Record reads and deletes on a direct file whose bytes are the input. The first two bytes give
// the record length (1 to 512), the third the LastRecord (0 to 255) and the fourth which records
// are deleted; the rest is the logical file from record zero on. Records -1 to 32 (fewer when the
// bytes hold fewer) are read and deleted where the mask says, then the last two numbers.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codec/field_codec.h"
#include "codec/host_formats.h"
#include "fuzz_files.h"
#include "fuzz_share.h"
#include "keyed/record_access.h"
#include "platform/error.h"

namespace {

constexpr int32_t kVisitedRecords = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  if (size < 4) return 0;
  fuzz::FuzzShare& share = fuzz::FuzzShare::Get();
  share.Begin(fuzz::BuildDataFile);
  const int32_t record_length = ((data[0] << 8 | data[1]) % 512) + 1;
  const int32_t last_record = data[2];
  const uint8_t deletes = data[3];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 4), size - 4);
  try {
    auto file = fuzz::PlaceLogicalFile(bytes, "L", 2, record_length, last_record);
    bool orb = true;
    // Records past the input's bytes all read and delete alike, and the delete mask repeats every
    // eight records: the first 32 records (of those past the bytes, a few) and the last two
    // numbers stand for the rest.
    const int32_t visited =
        std::min(static_cast<int32_t>(bytes.size()) / record_length + 2, kVisitedRecords);
    // The second pass reads into one string, after the deletes; the numbers outside 1 to
    // LastRecord are refused before anything is read, so once is enough for them.
    std::string read;
    // DelRec refuses a record that does not read as in use (its first two bytes, signed, above
    // zero): the first such record is offered, the others would only repeat the refusal.
    bool offered_free = false;
    for (int32_t pass = 0; pass < 2; ++pass) {
      const int32_t first = pass == 0 ? -1 : 1;
      const int32_t last = pass == 0 ? last_record + 1 : last_record;
      for (int32_t record = first; record <= last; ++record) {
        if (record > visited && record < last_record) record = last_record;
        try {
          if (pass == 0) {
            read = LreadFile(file, record, orb);
          } else {
            LreadFileInto(file, record, read, orb);
          }
          if (static_cast<int32_t>(read.size()) != record_length) __builtin_trap();
          if (pass == 0 && ((deletes >> (record & 7)) & 1)) {
            const bool free = read.size() < 2 || Unpack("J", read, host_format::kInUsePos) <= 0;
            if (!free || !offered_free) {
              offered_free = offered_free || free;
              DelRec(file, record, orb);
            }
          }
        } catch (const BBError&) {
        }
      }
    }
    try {
      DelRec(file, 1, orb);  // twice: the second must be refused
      DelRec(file, 1, orb);
    } catch (const BBError&) {
    }
  } catch (const BBError&) {
  }
  share.End();
  return 0;
}
