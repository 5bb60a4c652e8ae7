#ifndef BRIMVALE_TABLES_FIELD_LAYOUT_H_
#define BRIMVALE_TABLES_FIELD_LAYOUT_H_

// A record layout: the named fields of one logical file's records, so that the file reads as a
// table. Every kind is one the data layer already decodes:
//   integer  one of the seven codes of the field codec (B C D I J K L)
//   text     a fixed width of Windows-1252 text, trailing blanks kept or trimmed
//   packed   N characters of packed text over the code alphabet (3 characters to 2 bytes)
//   date     one of the packed date forms (C or J day number, D or K MMDDYY, R YYMMDD)
//   money    an integer code holding an amount with a number of decimals (0 to 4)
//   flag     one byte, "Y" true and anything else false
// Positions are 1-based in the record; with an extension file the record is the file's record
// followed directly by the extension's record of the same number.

#include <cstdint>
#include <string>
#include <vector>

#include "codec/variant.h"

namespace brimvale {

enum class FieldKind { kInteger, kText, kPacked, kDate, kMoney, kFlag };

struct LayoutField {
  std::string name;
  int32_t position = 1;
  FieldKind kind = FieldKind::kInteger;
  char code = 'L';    // integer and money: the field code; date: the date form
  int32_t width = 0;  // text: bytes; packed: characters
  bool trim = false;  // text: trailing blanks removed
  int32_t scale = 0;  // money: decimals
  bool key = false;   // the field is the record's key
  int32_t line = 0;   // the layout file's line that declared it (0 when built in)

  // Bytes the field takes in the record.
  int32_t Bytes() const;
};

// The type a column holds, whatever writes it (CSV, JSON, SQLite).
enum class ColumnType { kInteger, kText, kDate, kMoney, kBoolean, kBytes };

struct Column {
  std::string name;
  ColumnType type = ColumnType::kText;
};

struct Layout {
  std::string file;       // the logical file it describes
  std::string extension;  // a logical file whose records continue the file's, or empty
  std::string index;      // the index whose keys are the key field's bytes, or empty
  std::vector<LayoutField> fields;
  std::string source;        // the layout file it was read from, or "built-in"
  bool line_record = false;  // the built-in LINE layout: decoded as the line test decodes it

  const LayoutField* KeyField() const;
};

ColumnType ColumnTypeOf(const LayoutField& field);

// The value of field in record (which holds at least field.position + Bytes() - 1 bytes):
// integers as Long, texts as text, dates as dates, money as Money, the flag as Boolean.
Variant DecodeField(const LayoutField& field, const std::string& record,
                    const std::string& code_alphabet);

// The bytes a key field holds for value, as an index on that field stores them: texts blank-padded
// or cut to the width, integers packed by their code. Nothing for a value of the wrong type or
// kind (a date or a packed text key is not searched by the engine).
bool EncodeKeyField(const LayoutField& field, const Variant& value, std::string& bytes);

}  // namespace brimvale

#endif  // BRIMVALE_TABLES_FIELD_LAYOUT_H_
