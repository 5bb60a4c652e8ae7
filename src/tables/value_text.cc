#include "tables/value_text.h"

#include "codec/text_helpers.h"
#include "platform/cp1252.h"

namespace brimvale {

std::string HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

// The escapes are ASCII, so converting after escaping gives each byte's form unchanged.
std::string EscapedText(std::string_view host_text) {
  return Cp1252ToUtf8(EscapeControlBytes(host_text, {.double_backslash = true}));
}

std::string JoinedText(const Variant& list) {
  std::string text;
  for (const Variant& element : list.AsList()) text += element.ToText();
  return text;
}

std::string PlainText(const Variant& value, bool double_backslash) {
  const auto escaped = [double_backslash](std::string_view text) {
    return Cp1252ToUtf8(EscapeControlBytes(text, {.double_backslash = double_backslash}));
  };
  switch (value.Kind()) {
    case VariantKind::kEmpty:
      return std::string();
    case VariantKind::kText:
      return escaped(value.Text());
    case VariantKind::kList:
      return escaped(JoinedText(value));
    case VariantKind::kDate:
      return value.ToDate().ToIsoDate();
    case VariantKind::kBoolean:
      return value.ToBoolean() ? "true" : "false";
    default:
      return value.ToText();
  }
}

}  // namespace brimvale
