#include "codec/field_codec.h"

#include <string>
#include <string_view>
#include <utility>

#include "platform/cp1252.h"
#include "platform/error.h"

namespace brimvale {

namespace {

using codec_internal::CodeShape;

// The shape of an upper-case code; width 0 for an unknown code.
CodeShape LookUp(std::string_view upper_code) {
  if (upper_code.size() != 1) return {};
  return codec_internal::kCodeShapes[static_cast<unsigned char>(upper_code[0])];
}

// The description shows the code upper-cased, whether or not the caller already did.
BBError UnknownCodeError(const char* source, std::string_view code) {
  constexpr std::string_view kHead = "Unknown OpCode = \"";
  std::string description;
  description.reserve(kHead.size() + code.size() + 1);
  description.append(kHead);
  for (const char c : code) description.push_back(UpperCp1252(c));
  description.push_back('"');
  return BBError(kErrUnknownOpCode, source, std::move(description));
}

BBError FieldPastEndError(bool packing, std::string_view upper_code, size_t data_length,
                          int32_t Position) {
  const std::string_view head =
      packing ? "Invalid Subscript.  Pack \"" : "Invalid Subscript.  UnPack(\"";
  const std::string_view middle = "\", Data$, ";
  const std::string_view length_label = packing ? "   Len(Data$) = " : ")   Len(Data$) = ";
  const std::string position = PlainDecimal(Position);
  const std::string length = PlainDecimal(static_cast<int64_t>(data_length));
  std::string description;
  description.reserve(head.size() + upper_code.size() + middle.size() + position.size() +
                      length_label.size() + length.size());
  description.append(head).append(upper_code).append(middle).append(position);
  description.append(length_label).append(length);
  return BBError(kErrFieldPastEnd, packing ? "Pack" : "UnPack", std::move(description));
}

// Checks the code, the length and the position in the order the callers rely on: unknown code
// (100), then the field's end against the length of Data (31, before any byte is read), then a
// position below 1 (5). Returns the code's description. The errors are thrown here, where they
// are found: a damaged record raises for every field past its end, and each frame between here
// and the handler costs the unwinder.
CodeShape Check(bool packing, std::string_view upper_code, size_t data_length, int32_t Position) {
  const CodeShape info = LookUp(upper_code);
  if (info.width == 0) throw UnknownCodeError(packing ? "Pack" : "UnPack", upper_code);
  // 64-bit so that a position near the 32-bit limit cannot wrap past the check.
  const int64_t last = static_cast<int64_t>(Position) + info.width - 1;
  if (static_cast<int64_t>(data_length) < last) {
    throw FieldPastEndError(packing, upper_code, data_length, Position);
  }
  if (Position < 1) throw StandardError(kErrInvalidCall);
  return info;
}

void PackUpper(std::string_view upper_code, std::string& Data, int32_t value, int32_t Position) {
  const CodeShape info = Check(true, upper_code, Data.size(), Position);
  const uint32_t bits = static_cast<uint32_t>(value);
  const size_t start = static_cast<size_t>(Position) - 1;
  for (int32_t i = 0; i < int32_t{info.width}; ++i) {
    const int32_t shift = 8 * (int32_t{info.width} - 1 - i);
    Data[start + static_cast<size_t>(i)] = static_cast<char>((bits >> shift) & 0xFFu);
  }
}

int32_t UnpackUpper(std::string_view upper_code, std::string_view Data, int32_t Position) {
  const CodeShape info = Check(false, upper_code, Data.size(), Position);
  return codec_internal::DecodeField(
      reinterpret_cast<const unsigned char*>(Data.data()) + (static_cast<size_t>(Position) - 1),
      info);
}

}  // namespace

void Pack(std::string& OpCode, std::string& Data, int32_t value, int32_t Position) {
  for (char& c : OpCode) c = UpperCp1252(c);
  PackUpper(OpCode, Data, value, Position);
}

int32_t Unpack(std::string& OpCode, std::string_view Data, int32_t Position) {
  for (char& c : OpCode) c = UpperCp1252(c);
  return UnpackUpper(OpCode, Data, Position);
}

// A code of any other length than one is unknown whatever its letters, and is refused before
// anything else is looked at.
void Pack(std::string_view OpCode, std::string& Data, int32_t value, int32_t Position) {
  if (OpCode.size() != 1) throw UnknownCodeError("Pack", OpCode);
  const char upper = UpperCp1252(OpCode[0]);
  PackUpper(std::string_view(&upper, 1), Data, value, Position);
}

int32_t codec_internal::UnpackChecked(std::string_view OpCode, std::string_view Data,
                                      int32_t Position) {
  if (OpCode.size() != 1) throw UnknownCodeError("UnPack", OpCode);
  const char upper = UpperCp1252(OpCode[0]);
  return UnpackUpper(std::string_view(&upper, 1), Data, Position);
}

}  // namespace brimvale
