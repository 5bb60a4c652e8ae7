#ifndef BRIMVALE_LINES_CLS_LINES_H_
#define BRIMVALE_LINES_CLS_LINES_H_

// clsLines: one record of the LINE master file, a product line with its pricing levels, sales
// statistics, service-policy terms and seasonal settings. The record lives in two logical files
// with the same record numbers, LINEL and its extension ELINEL; the record string is the LINEL
// record followed directly by the ELINEL record, and every field position below is 1-based in
// that joined string (the last field ends at 222).
//
// Encodings: binary fields by type code (codec/field_codec.h); money fields hold hundredths as an
// "L" integer; packed text three characters to two bytes (Crm/Ucm); "Y"/"N" flags; the date as a
// "J" day number (codec/dates.h). Texts are taken as they stand, trailing blanks included.

#include <cstdint>
#include <memory>
#include <string>

#include "bb/optional_ref.h"
#include "codec/date_time.h"
#include "codec/money.h"
#include "codec/variant.h"
#include "lines/line_fields.h"
#include "logical/c_logical_file.h"

namespace brimvale {

class clsLines {
 public:
  // Opens LINEL and then ELINEL through LogicalOpen of the process-wide data layer instance, which
  // serves every file call of the class. Raises 91 when that instance does not exist. A file that
  // cannot be opened leaves its reference empty: Read then fails (91 without LINEL, -10
  // "LogicalOpen" "File not Found: "ELINEL"" without ELINEL).
  clsLines();

  // Properties, in property order (the list, with positions and encodings, in line_fields.h).
#define BRIMVALE_LINE_MEMBER(type, name, ...) type name{};
  BRIMVALE_LINE_PROPERTIES(BRIMVALE_LINE_MEMBER)
#undef BRIMVALE_LINE_MEMBER

  // Loads record RecordNumber of LINEL and of ELINEL, joins them, decodes them with Unpack and
  // sets RecNo. Raises 81 "Illegal Record Number" (nothing changed) unless 1 <= RecordNumber <=
  // LINEL's LastRecord; the record reads' errors (ELINEL's own range among them) end Read with
  // no property changed. Changes: Orb becomes False.
  void Read(int32_t RecordNumber, OrbArgument Orb = {});

  // Decodes a record string into the properties. Never fails: each field is a step of its own,
  // and a step that fails (a field past the end of Rec) keeps that property's previous value.
  // Text fields take the characters that lie inside Rec (none beyond it). YTD_No_Sales,
  // YTD_Sales and YTD_COGS add the month-to-date property to the stored value.
  //
  // Comodities: the Comodity character first, then the third character of every COMODI key that
  // follows, in key order, the first key at or above the search key (line as "C", the Comodity
  // character, a zero byte) while the key still carries this line: KFind, then KNext once, then
  // KNext per element. So keys of the line that sort before its own code are not included, and
  // neither is the first key found when it is not the search key itself. When COMODI cannot be
  // opened or searched, or a KNext fails, the walk ends with what it has (at least the own code).
  void Unpack(const std::string& Rec);

  // Encodes the properties into Rec, which should be 222 bytes or longer; positions 1-2, 30-32,
  // 192 and 199-202 keep their bytes. Never fails: a failing step (a field past the end of Rec,
  // an amount beyond 32 bits) is skipped. Texts are padded with blanks or cut to their width;
  // packed texts are packed with Crm, which pads the properties Alpha_Line, Line_Name and
  // DataBase_Name themselves with blanks to a multiple of 3 characters. Money is stored in
  // hundredths, rounded half to even; the year-to-date fields store year-to-date minus
  // month-to-date. Fields are written in position order, so Seas_ReOrder_Codes keeps only its
  // first two characters once the date and EOM_Mdse_Cost are written over it.
  void Pack(std::string& Rec);

 private:
  std::shared_ptr<cLogicalFile> linel_;
  std::shared_ptr<cLogicalFile> elinel_;
};

}  // namespace brimvale

#endif  // BRIMVALE_LINES_CLS_LINES_H_
