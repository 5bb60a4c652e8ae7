#ifndef BRIMVALE_CODEC_CP1252_H_
#define BRIMVALE_CODEC_CP1252_H_

// Host text is single-byte, in the Windows-1252 code page. Programs that show it to a user or write
// it as JSON convert it to UTF-8 here.

#include <string>
#include <string_view>

namespace brimvale {

// UTF-8 text of single-byte Windows-1252 text. Every byte converts: bytes 0x00-0x7F stay as they
// are, 0x80-0x9F become the punctuation the code page assigns to them, and the five bytes the code
// page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same
// number, so no byte is lost.
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_CP1252_H_
