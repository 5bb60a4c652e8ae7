#ifndef BRIMVALE_TABLES_VALUE_TEXT_H_
#define BRIMVALE_TABLES_VALUE_TEXT_H_

// Text forms of table values that every export shares. Host text is Windows-1252 and is always
// written as UTF-8, and no form writes a control byte raw: a terminal or a spreadsheet reading
// the output sees only printable text, and every byte can still be told from the form.

#include <string>
#include <string_view>

#include "codec/variant.h"

namespace brimvale {

// Upper-case hexadecimal, two digits per byte.
std::string HexOf(std::string_view bytes);

// Host text as UTF-8 with each control byte (IsControlByte) written \xNN (two upper-case
// hexadecimal digits) and a backslash written \\, so that the escapes cannot be confused with the
// text.
std::string EscapedText(std::string_view host_text);

// The host text of a list: its elements' texts joined.
std::string JoinedText(const Variant& list);

// A value as plain text: empty as nothing, numbers in decimal, true/false, money with four
// decimals, dates YYYY-MM-DD, texts and lists escaped (EscapedText; without double_backslash a
// backslash stays single, for stores that keep text as text rather than show it).
std::string PlainText(const Variant& value, bool double_backslash = true);

}  // namespace brimvale

#endif  // BRIMVALE_TABLES_VALUE_TEXT_H_
