// Packed text, Split and the field codec over any bytes. The first byte picks the split
// delimiter, limit and comparison; the rest is the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/field_codec.h"
#include "codec/text_helpers.h"
#include "platform/error.h"
#include "state/process_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  if (size == 0) return 0;
  const uint8_t control = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string source = text;
  const std::string packed = Crm(source, kDefaultCodeAlphabet);
  if (packed.size() != source.size() / 3 * 2) __builtin_trap();
  std::string packed_copy = packed;
  const std::string unpacked = Ucm(packed_copy, kDefaultCodeAlphabet);
  if (unpacked.size() != packed.size() / 2 * 3) __builtin_trap();
  std::string raw = text;
  (void)Ucm(raw, kDefaultCodeAlphabet);

  const std::string delimiters[] = {" ", ",", "", "ab", std::string(1, '\0')};
  const std::string& delimiter = delimiters[control % 5];
  const int32_t limit = static_cast<int32_t>(control >> 3) - 4;
  (void)Split(text, delimiter, limit, control & 4);
  (void)Trun(text, control & 1);

  // The field codec reads at most four bytes at a position and checks the position against both
  // ends of the record: the first positions and the last few reach every case (the fuzzer puts any
  // bytes there). Every position of a long record would repeat them at quadratic cost. A code the
  // codec does not know is refused before the position is looked at, whatever the record: the
  // control byte picks one of them for each input.
  std::string record = text;
  auto round_trip = [&](const char* code, int32_t position) {
    try {
      const int32_t value = Unpack(std::string_view(code), record, position);
      Pack(std::string_view(code), record, value, position);
      if (record != text) __builtin_trap();  // a field packs back to the same bytes
    } catch (const BBError&) {
    }
  };
  static const char* const kCodes[] = {"B", "C", "D", "I", "J", "K", "L"};
  constexpr int32_t kHead = 40;
  constexpr int32_t kTail = 8;
  const int32_t length = static_cast<int32_t>(record.size());
  for (int32_t position = -1; position <= length + 1; ++position) {
    if (position == kHead && length + 1 - kTail > kHead) position = length + 1 - kTail;
    round_trip(kCodes[(static_cast<uint32_t>(position) + control) % 7], position);
  }
  static const char* const kRefused[] = {"x", "", "JJ"};
  round_trip(kRefused[control % 3], 1);
  ResetProcess();
  return 0;
}
