#ifndef BRIMVALE_SQLITE_SQLITE_VALUES_H_
#define BRIMVALE_SQLITE_SQLITE_VALUES_H_

// Table values in SQLite: integers and Booleans (0 or 1) as integers; texts, lists, dates
// (YYYY-MM-DD), money (decimal text with four decimals, so that no amount is rounded through a
// floating-point number) and key bytes (hexadecimal) as text; an empty value as NULL. Texts are
// UTF-8 with control bytes written \xNN as the CSV export writes them; a backslash stays single.

#include <string>

#include "codec/variant.h"
#include "sqlite/sqlite_api.h"
#include "tables/field_layout.h"

namespace brimvale {

// The declared type of a column.
const char* SqlType(ColumnType type);

// A column name or table name as an SQL identifier: in double quotes, a quote inside doubled,
// control bytes escaped.
std::string SqlIdentifier(const std::string& host_name);

// Binds value to parameter index of statement; the SQLite result code.
int BindValue(sqlite3_stmt* statement, int index, const Variant& value);

// Sets value as the result of a virtual table's column.
void ResultValue(sqlite3_context* context, const Variant& value);

}  // namespace brimvale

#endif  // BRIMVALE_SQLITE_SQLITE_VALUES_H_
