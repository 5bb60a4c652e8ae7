#include "tables/field_layout.h"

#include <string_view>

#include "codec/dates.h"
#include "codec/field_codec.h"
#include "codec/money.h"
#include "codec/text_helpers.h"

namespace brimvale {

namespace {

int32_t DateBytes(char form) { return form == 'C' || form == 'J' ? 2 : 3; }

int64_t PowerOfTen(int32_t exponent) {
  int64_t value = 1;
  while (exponent-- > 0) value *= 10;
  return value;
}

}  // namespace

int32_t LayoutField::Bytes() const {
  switch (kind) {
    case FieldKind::kInteger:
    case FieldKind::kMoney:
      return static_cast<int32_t>(FieldWidth(code));
    case FieldKind::kText:
      return width;
    case FieldKind::kPacked:
      return (width + 2) / 3 * 2;
    case FieldKind::kDate:
      return DateBytes(code);
    case FieldKind::kFlag:
      return 1;
  }
  return 0;
}

const LayoutField* Layout::KeyField() const {
  for (const LayoutField& field : fields) {
    if (field.key) return &field;
  }
  return nullptr;
}

ColumnType ColumnTypeOf(const LayoutField& field) {
  switch (field.kind) {
    case FieldKind::kInteger:
      return ColumnType::kInteger;
    case FieldKind::kText:
    case FieldKind::kPacked:
      return ColumnType::kText;
    case FieldKind::kDate:
      return ColumnType::kDate;
    case FieldKind::kMoney:
      return ColumnType::kMoney;
    case FieldKind::kFlag:
      return ColumnType::kBoolean;
  }
  return ColumnType::kText;
}

Variant DecodeField(const LayoutField& field, const std::string& record,
                    const std::string& code_alphabet) {
  const size_t at = static_cast<size_t>(field.position) - 1;
  switch (field.kind) {
    case FieldKind::kInteger:
      return Unpack(std::string_view(&field.code, 1), record, field.position);
    case FieldKind::kText: {
      std::string text = record.substr(at, static_cast<size_t>(field.width));
      if (field.trim) text.erase(text.find_last_not_of(' ') + 1);
      return text;
    }
    case FieldKind::kPacked: {
      std::string packed = record.substr(at, static_cast<size_t>(field.Bytes()));
      std::string text = Ucm(packed, code_alphabet);
      if (text.size() > static_cast<size_t>(field.width)) text.resize(field.width);
      return text;
    }
    case FieldKind::kDate:
      return UnPackDate(std::string_view(&field.code, 1), record, field.position);
    case FieldKind::kMoney: {
      const int64_t stored = Unpack(std::string_view(&field.code, 1), record, field.position);
      return Money::FromScaled(stored * PowerOfTen(4 - field.scale));
    }
    case FieldKind::kFlag:
      return record[at] == 'Y';
  }
  return Variant();
}

bool EncodeKeyField(const LayoutField& field, const Variant& value, std::string& bytes) {
  if (field.kind == FieldKind::kText && value.Kind() == VariantKind::kText) {
    bytes = value.Text();
    bytes.resize(static_cast<size_t>(field.width), ' ');
    return true;
  }
  if (field.kind == FieldKind::kInteger && value.IsNumber()) {
    bytes.assign(static_cast<size_t>(field.Bytes()), '\0');
    const int32_t number = value.ToLong();
    Pack(std::string_view(&field.code, 1), bytes, number, 1);
    // A number the field cannot hold is in no record.
    return Unpack(std::string_view(&field.code, 1), bytes, 1) == number;
  }
  return false;
}

}  // namespace brimvale
