#include "tables/line_layout.h"

#include <optional>
#include <string>

#include "lines/cls_lines.h"

namespace brimvale {

namespace {

// The column type of a property's C++ type.
template <class T>
constexpr ColumnType TypeOf();
template <>
constexpr ColumnType TypeOf<int32_t>() {
  return ColumnType::kInteger;
}
template <>
constexpr ColumnType TypeOf<std::string>() {
  return ColumnType::kText;
}
template <>
constexpr ColumnType TypeOf<Money>() {
  return ColumnType::kMoney;
}
template <>
constexpr ColumnType TypeOf<bool>() {
  return ColumnType::kBoolean;
}
template <>
constexpr ColumnType TypeOf<DateTime>() {
  return ColumnType::kDate;
}
// AlternateAlpha (never stored) and Comodities (a list, shown as its elements joined).
template <>
constexpr ColumnType TypeOf<Variant>() {
  return ColumnType::kText;
}

LayoutField Stored(const char* name, int32_t position, FieldKind kind, char code, int32_t width) {
  LayoutField field;
  field.name = name;
  field.position = position;
  field.kind = kind;
  field.code = code;
  field.width = width;
  field.scale = kind == FieldKind::kMoney ? 2 : 0;
  return field;
}

// One function per encoding of the property list, giving the field it occupies.
std::optional<LayoutField> Binary(const char* name, int32_t position, char code) {
  return Stored(name, position, FieldKind::kInteger, code, 0);
}
std::optional<LayoutField> Text(const char* name, int32_t position, int32_t width) {
  return Stored(name, position, FieldKind::kText, ' ', width);
}
std::optional<LayoutField> Packed(const char* name, int32_t position, int32_t bytes) {
  return Stored(name, position, FieldKind::kPacked, ' ', bytes / 2 * 3);
}
std::optional<LayoutField> Amount(const char* name, int32_t position) {
  return Stored(name, position, FieldKind::kMoney, 'L', 0);
}
template <class Member>
std::optional<LayoutField> YtdAmount(const char* name, int32_t position, Member) {
  return Amount(name, position);
}
template <class Member>
std::optional<LayoutField> YtdCount(const char* name, int32_t position, Member) {
  return Binary(name, position, 'L');
}
std::optional<LayoutField> Flag(const char* name, int32_t position) {
  return Stored(name, position, FieldKind::kFlag, ' ', 0);
}
std::optional<LayoutField> LineType(const char* name, int32_t position) {
  return Text(name, position, 1);
}
std::optional<LayoutField> Date(const char* name, int32_t position) {
  return Stored(name, position, FieldKind::kDate, 'J', 0);
}
std::optional<LayoutField> ComodityWalk(const char* name, int32_t position) {
  return Text(name, position, 1);
}
std::optional<LayoutField> NotStored(const char*) { return std::nullopt; }

}  // namespace

Layout LineLayout() {
  Layout layout;
  layout.file = "LINEL";
  layout.extension = "ELINEL";
  layout.source = "built-in";
  layout.line_record = true;
#define BRIMVALE_LINE_FIELD(type, name, encoding, ...)                                 \
  if (std::optional<LayoutField> field = encoding(#name __VA_OPT__(, ) __VA_ARGS__)) { \
    layout.fields.push_back(std::move(*field));                                        \
  }
  BRIMVALE_LINE_PROPERTIES(BRIMVALE_LINE_FIELD)
#undef BRIMVALE_LINE_FIELD
  return layout;
}

std::vector<Column> LineColumns() {
  std::vector<Column> columns;
#define BRIMVALE_LINE_COLUMN(type, name, ...) columns.push_back({#name, TypeOf<type>()});
  BRIMVALE_LINE_PROPERTIES(BRIMVALE_LINE_COLUMN)
#undef BRIMVALE_LINE_COLUMN
  return columns;
}

}  // namespace brimvale
