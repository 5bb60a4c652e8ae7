#include "sqlite/sqlite_values.h"

#include "tables/value_text.h"

namespace brimvale {

const char* SqlType(ColumnType type) {
  switch (type) {
    case ColumnType::kInteger:
    case ColumnType::kBoolean:
      return "INTEGER";
    default:
      return "TEXT";
  }
}

std::string SqlIdentifier(const std::string& host_name) {
  std::string quoted = "\"";
  for (char c : EscapedText(host_name)) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

int BindValue(sqlite3_stmt* statement, int index, const Variant& value) {
  switch (value.Kind()) {
    case VariantKind::kEmpty:
      return sqlite3_bind_null(statement, index);
    case VariantKind::kInteger:
    case VariantKind::kLong:
      return sqlite3_bind_int64(statement, index, value.ToLong());
    case VariantKind::kBoolean:
      return sqlite3_bind_int(statement, index, value.ToBoolean() ? 1 : 0);
    default: {
      const std::string text = PlainText(value, false);
      return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
    }
  }
}

void ResultValue(sqlite3_context* context, const Variant& value) {
  switch (value.Kind()) {
    case VariantKind::kEmpty:
      sqlite3_result_null(context);
      return;
    case VariantKind::kInteger:
    case VariantKind::kLong:
      sqlite3_result_int64(context, value.ToLong());
      return;
    case VariantKind::kBoolean:
      sqlite3_result_int(context, value.ToBoolean() ? 1 : 0);
      return;
    default: {
      const std::string text = PlainText(value, false);
      sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
  }
}

}  // namespace brimvale
