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

#include <cstdint>
#include <string>
#include <string_view>

namespace brimvale {

// The by-reference forms upper-case the caller's code variable in place.
void Pack(std::string& OpCode, std::string& Data, int32_t value, int32_t Position);
int32_t Unpack(std::string& OpCode, std::string_view Data, int32_t Position);

// Forms for a code given as a literal (Pack("C", ...)); same behaviour, no variable to update.
void Pack(std::string_view OpCode, std::string& Data, int32_t value, int32_t Position);
inline int32_t Unpack(std::string_view OpCode, std::string_view Data, int32_t Position);

namespace codec_internal {

// The checked path of Unpack: every case, the errors included.
int32_t UnpackChecked(std::string_view OpCode, std::string_view Data, int32_t Position);

}  // namespace codec_internal

// A valid one-letter code on a field that fits is decoded here, inline: record decoding calls
// this for every field. Anything else takes the checked path, which raises in the order above.
inline int32_t Unpack(std::string_view OpCode, std::string_view Data, int32_t Position) {
  if (OpCode.size() == 1 && Position >= 1) {
    int32_t width = 0;
    bool is_signed = false;
    switch (OpCode[0]) {
      case 'B':
      case 'b':
        width = 1;
        break;
      case 'C':
      case 'c':
        width = 2;
        break;
      case 'D':
      case 'd':
        width = 3;
        break;
      case 'I':
      case 'i':
        width = 1;
        is_signed = true;
        break;
      case 'J':
      case 'j':
        width = 2;
        is_signed = true;
        break;
      case 'K':
      case 'k':
        width = 3;
        is_signed = true;
        break;
      case 'L':
      case 'l':
        width = 4;
        is_signed = true;
        break;
      default:
        break;
    }
    const auto start = static_cast<size_t>(Position) - 1;
    if (width != 0 && start + static_cast<size_t>(width) <= Data.size()) {
      uint32_t bits = 0;
      for (int32_t i = 0; i < width; ++i) {
        bits = (bits << 8) | static_cast<unsigned char>(Data[start + static_cast<size_t>(i)]);
      }
      if (is_signed && width < 4) {
        const uint32_t top = 1u << (8 * width - 1);
        if (bits & top) bits |= ~((top << 1) - 1);  // sign-extend
      }
      return static_cast<int32_t>(bits);
    }
  }
  return codec_internal::UnpackChecked(OpCode, Data, Position);
}

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_FIELD_CODEC_H_
