// Layout files: the input is a layout file's text. ParseLayout either refuses it with the layout
// error or gives a layout; a layout is checked against a few record lengths, and each field (the
// first kDecodedFields) is decoded from a record made of the input's bytes, both from a long
// record and from one that ends where the field ends, and a key field encodes a few values.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "state/process_state.h"
#include "tables/field_layout.h"
#include "tables/layout_file.h"

namespace {

// Fields past these decode as the ones before them; a record of the longest field's end (up to
// twice 65535 bytes) is allocated once per input.
constexpr size_t kDecodedFields = 64;
constexpr size_t kExactRecords = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brimvale;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Layout layout;
  try {
    layout = ParseLayout(text, "fuzz.layout");
  } catch (const BBError&) {
    return 0;
  }
  if (layout.fields.empty() || layout.file.empty()) __builtin_trap();
  int64_t longest = 0;
  for (const LayoutField& field : layout.fields) {
    if (field.Bytes() < 1 || field.position < 1) __builtin_trap();
    longest = std::max(longest, int64_t{field.position} + field.Bytes() - 1);
  }
  for (const int32_t length : {1, 64, 228, 65535, static_cast<int32_t>(longest)}) {
    bool fits = true;
    try {
      CheckLayoutFits(layout, length);
    } catch (const BBError&) {
      fits = false;
    }
    if (fits != (longest <= length)) __builtin_trap();
  }
  // The record: the input's bytes over and over, as long as the longest field needs.
  static std::string record;
  record.clear();
  while (record.size() < static_cast<size_t>(longest)) {
    record.append(text.substr(0, static_cast<size_t>(longest) - record.size()));
  }
  static std::string exact;
  static const std::string alphabet = kDefaultCodeAlphabet;
  const size_t decoded = std::min(layout.fields.size(), kDecodedFields);
  for (size_t i = 0; i < decoded; ++i) {
    const LayoutField& field = layout.fields[i];
    try {
      (void)DecodeField(field, record, alphabet);
      if (i < kExactRecords) {
        exact.assign(record, 0, static_cast<size_t>(field.position) + field.Bytes() - 1);
        (void)DecodeField(field, exact, alphabet);
      }
    } catch (const BBError&) {
    }
  }
  if (const LayoutField* key = layout.KeyField()) {
    std::string bytes;
    for (const Variant& value : {Variant(int32_t{1005}), Variant(int32_t{-1}),
                                 Variant(std::string("ACME")), Variant(std::string())}) {
      try {
        if (EncodeKeyField(*key, value, bytes) &&
            bytes.size() != static_cast<size_t>(key->Bytes())) {
          __builtin_trap();
        }
      } catch (const BBError&) {
      }
    }
  }
  return 0;
}
