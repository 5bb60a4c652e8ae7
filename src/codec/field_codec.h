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
int32_t Unpack(std::string_view OpCode, std::string_view Data, int32_t Position);

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_FIELD_CODEC_H_
