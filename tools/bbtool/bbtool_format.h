#ifndef BRIMVALE_TOOLS_BBTOOL_BBTOOL_FORMAT_H_
#define BRIMVALE_TOOLS_BBTOOL_BBTOOL_FORMAT_H_

// Text forms of bbtool's output. Host text is single-byte Windows-1252 and is always shown and
// exported as UTF-8.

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

// A JSON string literal of host text.
std::string JsonString(std::string_view host_text);
// JSON of a property value: empty null, numbers, Booleans true/false, texts as strings, money as
// a string with four decimals ("1.2300"), dates as "YYYY-MM-DD", lists as arrays.
std::string JsonValue(const Variant& value);

// A readable form: as JSON but texts unquoted, empty as nothing, list elements separated by
// blanks.
std::string DisplayText(const Variant& value);
// One CSV field: texts always quoted (quotes doubled), list elements joined without separator.
std::string CsvField(const Variant& value);

// Rows of 16 bytes: offset, hexadecimal bytes, and the printable ASCII characters (others '.').
std::string HexDump(std::string_view bytes);

// Columns padded to their widest cell (counted in characters of UTF-8 text), separated by two
// blanks; the first row is the header.
std::string Table(const std::vector<std::vector<std::string>>& rows);

}  // namespace brimvale::bbtool

#endif  // BRIMVALE_TOOLS_BBTOOL_BBTOOL_FORMAT_H_
