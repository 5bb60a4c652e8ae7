#ifndef BRIMVALE_PLATFORM_CP1252_H_
#define BRIMVALE_PLATFORM_CP1252_H_

// Host text is single-byte, in the Windows-1252 code page. Programs that show it to a user or write
// it as JSON convert it to UTF-8 here; the Windows platform converts it to and from the UTF-16 of
// the system's wide-character calls here too (never through the process's code page).

#include <string>
#include <string_view>

namespace brimvale {

// UTF-8 text of single-byte Windows-1252 text. Every byte converts: bytes 0x00-0x7F stay as they
// are, 0x80-0x9F become the punctuation the code page assigns to them, and the five bytes the code
// page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same
// number, so no byte is lost.
std::string Cp1252ToUtf8(std::string_view text);

// The capital of a Windows-1252 letter, as the platform's upper-casing gives it: a-z, the
// accented small letters 0xE0-0xFE (not 0xF7, the division sign) and the small letters š, œ, ž,
// ÿ. Every other byte, ß and µ among them, is its own capital.
inline char UpperCp1252(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if ((byte >= 'a' && byte <= 'z') || (byte >= 0xE0 && byte <= 0xFE && byte != 0xF7)) {
    return static_cast<char>(byte - 0x20);
  }
  switch (byte) {
    case 0x9A:  // š
    case 0x9C:  // œ
    case 0x9E:  // ž
      return static_cast<char>(byte - 0x10);
    case 0xFF:  // ÿ
      return static_cast<char>(0x9F);
    default:
      return c;
  }
}

// UTF-16 text of Windows-1252 text, byte for byte as Cp1252ToUtf8 maps it.
std::u16string Cp1252ToUtf16(std::string_view text);

// Windows-1252 text of UTF-16 text: the exact inverse of Cp1252ToUtf16. A character the code page
// cannot hold (and a lone surrogate) becomes '?', a surrogate pair one '?'; lossy, when given, is
// set to whether that happened.
std::string Utf16ToCp1252(std::u16string_view text, bool* lossy = nullptr);

// Windows-1252 text of UTF-8 text, as Utf16ToCp1252 maps the characters; a malformed sequence
// becomes '?' too.
std::string Utf8ToCp1252(std::string_view text, bool* lossy = nullptr);

}  // namespace brimvale

#endif  // BRIMVALE_PLATFORM_CP1252_H_
