#ifndef BRIMVALE_TOOLS_BBTOOL_BBTOOL_FORMAT_H_
#define BRIMVALE_TOOLS_BBTOOL_BBTOOL_FORMAT_H_

// Text forms of bbtool's output. Host text is single-byte Windows-1252 and is always shown and
// exported as UTF-8. No form writes a control character raw: a terminal or a spreadsheet reading
// the output sees only printable text, and every byte can still be told from the form.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codec/variant.h"

namespace brimvale::bbtool {

// Upper-case hexadecimal, two digits per byte.
std::string ToHex(std::string_view bytes);
// The bytes of an even-length run of hexadecimal digits (either case); nothing otherwise.
std::optional<std::string> FromHex(std::string_view hex);

// Host text as UTF-8 with each control byte (IsControlByte, codec/text_helpers.h: the connection
// test escapes the same) written \xNN (two upper-case hexadecimal digits) and a backslash written
// \\, so that the escapes cannot be confused with the text.
std::string EscapedText(std::string_view host_text);

// Host text for a message: as EscapedText, but a backslash and a tab stay as they are (messages
// quote share paths; progress lines separate columns by tabs).
std::string MessageText(std::string_view host_text);

// Host text of a UTF-8 argument: each character the Windows-1252 byte that shows it. Nothing
// when a character has no such byte or the argument is not UTF-8.
std::optional<std::string> Utf8ToCp1252(std::string_view utf8);

// A key in the form the table shows: when every byte before its trailing zero bytes is a
// printable character, the escaped text in double quotes (a quote inside written \", the zero
// bytes as \x00); otherwise hexadecimal.
std::string KeyText(std::string_view key);
// Whether KeyText shows the key as text.
bool KeyIsText(std::string_view key);
// The bytes of a key written as KeyText writes text: "..." with the escapes \xNN, \\ and \",
// other characters converted to Windows-1252. Nothing for any other argument.
std::optional<std::string> FromQuotedText(std::string_view quoted);

// A JSON string literal of host text: control characters as \u00NN, quotes and backslashes
// escaped, everything else UTF-8.
std::string JsonString(std::string_view host_text);
// JSON of a property value: empty null, numbers, Booleans true/false, texts as strings, money as
// a string with four decimals ("1.2300"), dates as "YYYY-MM-DD", lists as arrays.
std::string JsonValue(const Variant& value);

// The value as the table shows it: empty as nothing, numbers, true/false, money with four
// decimals, dates as YYYY-MM-DD, texts escaped (EscapedText) in double quotes with a quote inside
// written \" (so trailing blanks stay visible), a list as the text of its elements joined.
std::string DisplayText(const Variant& value);
// The same value as one CSV field: texts and lists in double quotes with a quote inside doubled,
// escaped as in the table.
std::string CsvField(const Variant& value);
// Appends one CSV line of the values (their CsvFields, comma-separated) ending in CR LF.
void AppendCsvRow(const std::vector<Variant>& values, std::string& out);

// Rows of 16 bytes: offset, hexadecimal bytes, and the printable ASCII characters (others '.').
std::string HexDump(std::string_view bytes);

// Columns padded to their widest cell (counted in characters of UTF-8 text), separated by two
// blanks; the first row is the header.
std::string Table(const std::vector<std::vector<std::string>>& rows);

}  // namespace brimvale::bbtool

#endif  // BRIMVALE_TOOLS_BBTOOL_BBTOOL_FORMAT_H_
