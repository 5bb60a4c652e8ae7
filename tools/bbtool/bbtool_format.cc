#include "bbtool_format.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>

#include "codec/text_helpers.h"
#include "platform/cp1252.h"
#include "tables/value_text.h"

namespace brimvale::bbtool {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Characters of UTF-8 text: bytes that do not continue a sequence.
size_t Utf8Length(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

// Host text as UTF-8, each control byte replaced by escape(byte) and each other byte for which
// special(byte) gives text by that text. Runs of plain bytes are converted at once.
template <typename Escape, typename Special>
std::string Convert(std::string_view host_text, Escape escape, Special special) {
  std::string out;
  out.reserve(host_text.size());
  size_t run = 0;
  for (size_t i = 0; i < host_text.size(); ++i) {
    const auto b = static_cast<unsigned char>(host_text[i]);
    const char* replacement = special(b);
    if (!IsControlByte(b) && replacement == nullptr) continue;
    out += Cp1252ToUtf8(host_text.substr(run, i - run));
    if (replacement != nullptr) {
      out += replacement;
    } else {
      out += escape(b);
    }
    run = i + 1;
  }
  out += Cp1252ToUtf8(host_text.substr(run));
  return out;
}

// Every quote of text (which holds no other source of quotes) written as replacement.
std::string Quoted(const std::string& text, const char* replacement) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') {
      out += replacement;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// The UTF-8 form of each Windows-1252 byte, for reading arguments back.
const std::map<std::string, char, std::less<>>& Utf8Bytes() {
  static const auto* table = [] {
    auto* map = new std::map<std::string, char, std::less<>>();
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      map->emplace(Cp1252ToUtf8(std::string_view(&byte, 1)), byte);
    }
    return map;
  }();
  return *table;
}

// Length of the UTF-8 sequence that lead begins; 0 for a byte that cannot begin one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0u) == 0xC0u) return 2;
  if ((lead & 0xF0u) == 0xE0u) return 3;
  return 0;  // four-byte characters have no Windows-1252 byte either
}

}  // namespace

std::string ToHex(std::string_view bytes) { return HexOf(bytes); }

std::optional<std::string> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes += static_cast<char>(high * 16 + low);
  }
  return bytes;
}

std::string EscapedText(std::string_view host_text) { return brimvale::EscapedText(host_text); }

std::string MessageText(std::string_view host_text) {
  return Cp1252ToUtf8(EscapeControlBytes(host_text, {.keep_tab = true}));
}

std::optional<std::string> Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  for (size_t at = 0; at < utf8.size();) {
    const size_t length = SequenceLength(static_cast<unsigned char>(utf8[at]));
    if (length == 0 || at + length > utf8.size()) return std::nullopt;
    auto found = Utf8Bytes().find(utf8.substr(at, length));
    if (found == Utf8Bytes().end()) return std::nullopt;
    out += found->second;
    at += length;
  }
  return out;
}

bool KeyIsText(std::string_view key) {
  size_t end = key.find_last_not_of('\0');
  if (end == std::string_view::npos) return false;
  return std::none_of(key.begin(), key.begin() + static_cast<std::ptrdiff_t>(end) + 1,
                      [](char c) { return IsControlByte(static_cast<unsigned char>(c)); });
}

std::string KeyText(std::string_view key) {
  if (!KeyIsText(key)) return ToHex(key);
  return Quoted(EscapedText(key), "\\\"");
}

std::optional<std::string> FromQuotedText(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
  std::string_view text = quoted.substr(1, quoted.size() - 2);
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (text[at] == '"') return std::nullopt;  // a quote inside is written \"
    if (text[at] != '\\') {
      size_t next = text.find_first_of("\\\"", at);
      if (next == std::string_view::npos) next = text.size();
      std::optional<std::string> plain = Utf8ToCp1252(text.substr(at, next - at));
      if (!plain) return std::nullopt;
      out += *plain;
      at = next;
      continue;
    }
    if (at + 1 >= text.size()) return std::nullopt;
    const char kind = text[at + 1];
    if (kind == '\\' || kind == '"') {
      out += kind;
      at += 2;
    } else if (kind == 'x' && at + 3 < text.size() && HexDigit(text[at + 2]) >= 0 &&
               HexDigit(text[at + 3]) >= 0) {
      out += static_cast<char>(HexDigit(text[at + 2]) * 16 + HexDigit(text[at + 3]));
      at += 4;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::string JsonString(std::string_view host_text) {
  auto escape = [](unsigned char b) {
    // Bytes below 0x80 are their code point; the unassigned high bytes decode to the code point
    // of the same number.
    return std::string{'\\', 'u', '0', '0', kDigits[b >> 4], kDigits[b & 0x0Fu]};
  };
  auto special = [](unsigned char b) -> const char* {
    if (b == '"') return "\\\"";
    if (b == '\\') return "\\\\";
    return nullptr;
  };
  return "\"" + Convert(host_text, escape, special) + "\"";
}

std::string JsonValue(const Variant& value) {
  switch (value.Kind()) {
    case VariantKind::kEmpty:
      return "null";
    case VariantKind::kBoolean:
      return value.ToBoolean() ? "true" : "false";
    case VariantKind::kText:
      return JsonString(value.Text());
    case VariantKind::kDate:
      return "\"" + value.ToDate().ToIsoDate() + "\"";
    case VariantKind::kMoney:
      return "\"" + value.ToText() + "\"";
    case VariantKind::kList: {
      std::string out = "[";
      for (const Variant& element : value.AsList()) {
        if (out.size() > 1) out += ", ";
        out += JsonValue(element);
      }
      return out + "]";
    }
    default:
      return value.ToText();
  }
}

std::string DisplayText(const Variant& value) {
  switch (value.Kind()) {
    case VariantKind::kEmpty:
      return std::string();
    case VariantKind::kText:
      return Quoted(EscapedText(value.Text()), "\\\"");
    case VariantKind::kList:
      return Quoted(EscapedText(JoinedText(value)), "\\\"");
    default:
      return PlainText(value);
  }
}

std::string CsvField(const Variant& value) {
  switch (value.Kind()) {
    case VariantKind::kText:
      return Quoted(EscapedText(value.Text()), "\"\"");
    case VariantKind::kList:
      return Quoted(EscapedText(JoinedText(value)), "\"\"");
    default:
      return DisplayText(value);
  }
}

void AppendCsvRow(const std::vector<Variant>& values, std::string& out) {
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    out += CsvField(values[i]);
  }
  out += "\r\n";
}

std::string HexDump(std::string_view bytes) {
  std::string out;
  for (size_t row = 0; row < bytes.size(); row += 16) {
    char offset[24];
    std::snprintf(offset, sizeof(offset), "%06zX ", row);
    out += offset;
    std::string ascii;
    for (size_t i = row; i < row + 16; ++i) {
      if (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0Fu];
        ascii += (b >= 0x20 && b < 0x7F) ? static_cast<char>(b) : '.';
      } else {
        out += "   ";
      }
    }
    out += "  |" + ascii + "|\n";
  }
  return out;
}

std::string Table(const std::vector<std::vector<std::string>>& rows) {
  std::vector<size_t> widths;
  for (const auto& row : rows) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Utf8Length(row[c]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      if (c + 1 < row.size()) line += std::string(widths[c] - Utf8Length(row[c]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace brimvale::bbtool
