#ifndef BRIMVALE_CODEC_TEXT_HELPERS_H_
#define BRIMVALE_CODEC_TEXT_HELPERS_H_

// Packed text over a code alphabet, the small string and number helpers of the Business Basic
// interface, and the escaping of control bytes that every program showing host text shares. None
// of them raises errors of its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brimvale {

// Packs text three characters to two bytes over the first 40 characters of alphabet (the process's
// code alphabet, for the data layer). Pads the caller's Source with spaces to a multiple of three
// first; characters outside the alphabet count as index 0.
std::string Crm(std::string& Source, std::string_view alphabet);

// Unpacks two bytes to three characters of alphabet. Pads an odd-length Source with one zero byte
// first.
std::string Ucm(std::string& Source, std::string_view alphabet);

// Location = 1-based position of Target in Source (case-sensitive), 0 when absent or Source empty.
void StrPos(int32_t& Location, std::string_view Source, std::string_view Target);

// Flag 0: strips trailing blanks. Any other flag: strips trailing NUL, tab, LF, CR and blanks.
std::string Trun(std::string_view Source, int32_t flgRemoveControlCharacters = 1);
// The same, as a view into Source: for comparing without a copy.
std::string_view TrunView(std::string_view Source, int32_t flgRemoveControlCharacters = 1);

int32_t Max(int32_t Var1, int32_t Var2);
int32_t Min(int32_t Var1, int32_t Var2);

// Splits at Delimiter (Compare 0: case-sensitive; any other value: the letters of Windows-1252
// compared without regard to case, é as É), at most Limit pieces, the last holding the unsplit rest
// (0: none; -1 or any other negative value: all), then drops every piece that is empty or still
// contains Delimiter (compared case-sensitively). An empty Expression gives no pieces. An empty
// Delimiter splits nothing: the whole Expression is the one piece.
std::vector<std::string> Split(std::string_view Expression, std::string_view Delimiter = " ",
                               int32_t Limit = -1, int32_t Compare = 0);

void F();
void H(const std::string& Data);

// Host text shown to a person (a terminal, a log, a window) must not carry control characters: a
// terminal obeys escape sequences and BEL, and an editor takes a lone CR for a line break.

// True for the host bytes shown escaped: 0x00-0x1F, 0x7F and the five bytes Windows-1252 leaves
// unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D), which decode to control characters.
bool IsControlByte(unsigned char byte);

// What EscapeControlBytes does besides escaping control bytes.
struct ControlEscapes {
  bool keep_tab = false;          // a tab stays as it is (lists separate columns by tabs)
  bool double_backslash = false;  // a backslash is written \\, so an escape is never taken for text
};

// Host text with each control byte written \xNN (two upper-case hexadecimal digits). The result
// is still Windows-1252 text, holding no control byte but a kept tab.
std::string EscapeControlBytes(std::string_view host_text, ControlEscapes escapes = {});

// "Y"/"N" flags of the LINE record.
bool FlagFromText(std::string_view text);  // true exactly for "Y"
std::string FlagToText(bool flag);         // "Y" or "N"

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_TEXT_HELPERS_H_
