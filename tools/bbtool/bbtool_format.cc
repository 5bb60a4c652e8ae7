#include "bbtool_format.h"

#include <algorithm>
#include <cstdio>

#include "codec/cp1252.h"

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

}  // namespace

std::string ToHex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0x0Fu];
  }
  return hex;
}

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

std::string JsonString(std::string_view host_text) {
  std::string out = "\"";
  for (char c : Cp1252ToUtf8(host_text)) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof(escape), "\\u%04X", b);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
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
      return Cp1252ToUtf8(value.Text());
    case VariantKind::kDate:
      return value.ToDate().ToIsoDate();
    case VariantKind::kBoolean:
      return value.ToBoolean() ? "true" : "false";
    case VariantKind::kList: {
      std::string out;
      for (const Variant& element : value.AsList()) {
        if (!out.empty()) out += ' ';
        out += DisplayText(element);
      }
      return out;
    }
    default:
      return value.ToText();
  }
}

std::string CsvField(const Variant& value) {
  std::string text;
  bool quote = false;
  if (value.Kind() == VariantKind::kList) {
    for (const Variant& element : value.AsList()) text += DisplayText(element);
    quote = true;
  } else {
    text = DisplayText(value);
    quote = value.Kind() == VariantKind::kText;
  }
  if (!quote) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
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
