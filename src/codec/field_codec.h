#ifndef BRIMVALE_CODEC_FIELD_CODEC_H_
#define BRIMVALE_CODEC_FIELD_CODEC_H_

// Binary fields inside record strings. A field is a big-endian two's-complement integer of 1 to 4
// bytes named by a one-letter type code:
//
//   Code  Width  Read back as
//   "B"   1      unsigned        0 .. 255
//   "C"   2      unsigned        0 .. 65535
//   "D"   3      unsigned        0 .. 16777215
//   "I"   1      signed       -128 .. 127
//   "J"   2      signed     -32768 .. 32767
//   "K"   3      signed   -8388608 .. 8388607
//   "L"   4      signed   -2147483648 .. 2147483647
//
// Positions are 1-based. Pack keeps the low bytes of the value without a range check and never
// changes the length of Data. Failures (nothing written, Data unchanged):
//   unknown code                 -> 100 "Pack"/"UnPack"  Unknown OpCode = "X"
//   field past the end of Data   -> 31  "Pack"/"UnPack"  Invalid Subscript.  ...
//   Position below 1             -> 5   (invalid procedure call or argument)

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brimvale {

// The by-reference forms upper-case the caller's code variable in place (Windows-1252 letters, é
// to É, as well as a-z).
void Pack(std::string& OpCode, std::string& Data, int32_t value, int32_t Position);
int32_t Unpack(std::string& OpCode, std::string_view Data, int32_t Position);

// Forms for a code given as a literal (Pack("C", ...)); same behaviour, no variable to update.
void Pack(std::string_view OpCode, std::string& Data, int32_t value, int32_t Position);
inline int32_t Unpack(std::string_view OpCode, std::string_view Data, int32_t Position);

namespace codec_internal {

// The checked path of Unpack: every case, the errors included.
int32_t UnpackChecked(std::string_view OpCode, std::string_view Data, int32_t Position);

// Width in bytes (0: not a code) and signedness of each one-letter code, by its byte.
struct CodeShape {
  uint8_t width = 0;
  bool is_signed = false;
};
inline constexpr auto kCodeShapes = [] {
  std::array<CodeShape, 256> shapes{};
  constexpr struct {
    char code;
    CodeShape shape;
  } kCodes[] = {{'B', {1, false}}, {'C', {2, false}}, {'D', {3, false}}, {'I', {1, true}},
                {'J', {2, true}},  {'K', {3, true}},  {'L', {4, true}}};
  for (const auto& entry : kCodes) {
    shapes[static_cast<unsigned char>(entry.code)] = entry.shape;
    shapes[static_cast<unsigned char>(entry.code - 'A' + 'a')] = entry.shape;
  }
  return shapes;
}();

// The value of a field of shape at p (shape.width bytes, big-endian, sign-extended when signed).
inline int32_t DecodeField(const unsigned char* p, CodeShape shape) {
  uint32_t bits;
  switch (shape.width) {
    case 1:
      bits = p[0];
      break;
    case 2:
      bits = uint32_t{p[0]} << 8 | p[1];
      break;
    case 3:
      bits = uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
      break;
    default:
      bits = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
      break;
  }
  if (shape.is_signed) {
    const uint32_t unused = 32 - 8u * shape.width;  // sign-extend from the top byte read
    return static_cast<int32_t>(bits << unused) >> unused;
  }
  return static_cast<int32_t>(bits);
}

}  // namespace codec_internal

// The width in bytes of a field of this one-letter code; 0 when it is not a code.
constexpr size_t FieldWidth(char code) {
  return codec_internal::kCodeShapes[static_cast<unsigned char>(code)].width;
}

// A valid one-letter code on a field that fits is decoded here, inline: record decoding calls
// this for every field. Anything else takes the checked path, which raises in the order above.
inline int32_t Unpack(std::string_view OpCode, std::string_view Data, int32_t Position) {
  if (OpCode.size() == 1 && Position >= 1) {
    const codec_internal::CodeShape shape =
        codec_internal::kCodeShapes[static_cast<unsigned char>(OpCode[0])];
    const auto start = static_cast<size_t>(Position) - 1;
    if (shape.width != 0 && start + shape.width <= Data.size()) {
      return codec_internal::DecodeField(
          reinterpret_cast<const unsigned char*>(Data.data()) + start, shape);
    }
  }
  return codec_internal::UnpackChecked(OpCode, Data, Position);
}

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_FIELD_CODEC_H_
