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
#include "logical/c_logical_file.h"

namespace brimvale {

class clsLines {
 public:
  // Opens LINEL and then ELINEL through LogicalOpen of the process-wide data layer instance, which
  // serves every file call of the class. Raises 91 when that instance does not exist. A file that
  // cannot be opened leaves its reference empty: Read then fails (91 without LINEL, -10
  // "LogicalOpen" "File not Found: "ELINEL"" without ELINEL).
  clsLines();

  // Properties, in field order. Comments give position, width and encoding.
  int32_t Line = 0;                // 3, "C"
  std::string Alpha_Line;          // 5, 2 bytes packed: 3 characters
  Variant AlternateAlpha;          // not a field: never read or written
  std::string Line_Name;           // 7, 20 bytes packed: 30 characters
  std::string Auto_Order;          // 27, text 1
  std::string Comodity;            // 28, text 1
  Variant Comodities;              // not a field: list of 1-character texts, see Unpack
  int32_t Distributor_Number = 0;  // 29, "B" (30-32 not decoded)
  int32_t Stock_Depth = 0;         // 33, "C"
  int32_t Re_Order_Percent = 0;    // 35, "C"
  int32_t Low_GP_Waring_Perc = 0;  // 37, "C"
  std::string Sequencing_ANAN;     // 39, text 6
  std::string Sequencing_Prior;    // 45, text 6
  int32_t Price_Def_1_Level = 0;   // 51, "B"
  int32_t Price_Def_1_Use = 0;     // 52, "B"
  int32_t Price_Def_1_Perc = 0;    // 53, "J"
  int32_t Price_Def_2_Level = 0;   // 55, "B"
  int32_t Price_Def_2_Use = 0;     // 56, "B"
  int32_t Price_Def_2_Perc = 0;    // 57, "J"
  int32_t Price_Def_3_Level = 0;   // 59, "B"
  int32_t Price_Def_3_Use = 0;     // 60, "B"
  int32_t Price_Def_3_Perc = 0;    // 61, "J"
  int32_t Price_Def_4_Level = 0;   // 63, "B"
  int32_t Price_Def_4_Use = 0;     // 64, "B"
  int32_t Price_Def_4_Perc = 0;    // 65, "J"
  int32_t Price_Def_5_Level = 0;   // 67, "B"
  int32_t Price_Def_5_Use = 0;     // 68, "B"
  int32_t Price_Def_5_Perc = 0;    // 69, "J"
  int32_t Price_Def_6_Level = 0;   // 71, "B"
  int32_t Price_Def_6_Use = 0;     // 72, "B"
  int32_t Price_Def_6_Perc = 0;    // 73, "J"
  Money Cost_of_Mdse;              // 75, "L" hundredths
  Money Cost_of_Freight;           // 79, "L" hundredths
  int32_t MTD_No_Sales = 0;        // 83, "L"
  Money MTD_Sales;                 // 87, "L" hundredths
  Money MTD_COGS;                  // 91, "L" hundredths
  int32_t YTD_No_Sales = 0;        // 95, "L", stored without the current month
  Money YTD_Sales;                 // 99, "L" hundredths, stored without the current month
  Money YTD_COGS;                  // 103, "L" hundredths, stored without the current month
  int32_t PYTD_No_Sales = 0;       // 107, "L"
  Money PYTD_Sales;                // 111, "L" hundredths
  Money PYTD_COGS;                 // 115, "L" hundredths
  int32_t Default_Cost_GP = 0;     // 119, "C"
  std::string Taxable;             // 121, text 1
  int32_t Default_Frt_Markup = 0;  // 122, "C"
  bool ReCalculateMax = false;     // 124, "Y" true, anything else false
  int32_t High_Stock_Amount = 0;   // 125, "C"
  std::string DataBase_Name;       // 127, 2 bytes packed: 3 characters
  int32_t Warranty = 0;            // 129, "B"
  int32_t SerPol_No_Months_1 = 0;  // 130, "B"
  int32_t SerPol_List_Perc_1 = 0;  // 131, "C"
  int32_t SerPol_No_Months_2 = 0;  // 133, "B"
  int32_t SerPol_List_Perc_2 = 0;  // 134, "C"
  int32_t SerPol_No_Months_3 = 0;  // 136, "B"
  int32_t SerPol_List_Perc_3 = 0;  // 137, "C"
  int32_t SerPol_No_Months_4 = 0;  // 139, "B"
  int32_t SerPol_List_Perc_4 = 0;  // 140, "C"
  std::string Line_Type;           // 142, text 1: "U" or "R", any other byte reads as "P"
  int32_t Unit_Counter = 0;        // 143, "L"
  int32_t A_P_Company = 0;         // 147, "B"
  int32_t A_P_Vendor = 0;          // 148, "L"
  int32_t MTD_Items_Ordered = 0;   // 152, "J"
  int32_t MTD_Items_Filled = 0;    // 154, "J"
  int32_t MTD_Pieces_Ordered = 0;  // 156, "K"
  int32_t MTD_Pieces_Filled = 0;   // 159, "K"
  int32_t MTD_Dollars_Ord = 0;     // 162, "L"
  int32_t MTD_Dollars_Filled = 0;  // 166, "L"
  int32_t YTD_Items_Ordered = 0;   // 170, "K"
  int32_t YTD_Items_Filled = 0;    // 173, "K"
  int32_t YTD_Pieces_Ordered = 0;  // 176, "L"
  int32_t YTD_Pieces_Filled = 0;   // 180, "L"
  int32_t YTD_Dollars_Ord = 0;     // 184, "L"
  int32_t YTD_Dollars_Filled = 0;  // 188, "L" (192 not decoded)
  int32_t Primary_Vendor = 0;      // 193, "L"
  std::string Order_Type_Switch;   // 197, text 1
  int32_t Seas_percentage = 0;     // 198, "B" (199-202 not decoded)
  std::string Seas_ReOrder_Codes;  // 203, text 5: overlaps the next two fields
  DateTime Seas_Date_Last_Gen;     // 205, "J" day number
  int32_t EOM_Mdse_Cost = 0;       // 207, "L"
  int32_t EOM_Freight_Cost = 0;    // 211, "L"
  int32_t EOY_Mdse_Cost = 0;       // 215, "L"
  int32_t EOY_Freight_Cost = 0;    // 219, "L"
  int32_t RecNo = 0;               // not a field: the record number Read loaded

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
