#ifndef BRIMVALE_LINES_LINE_FIELDS_H_
#define BRIMVALE_LINES_LINE_FIELDS_H_

// The properties of a LINE record, listed once: clsLines declares its members from this list,
// Unpack and Pack take their steps from it, and the property listing takes its names and values
// from it. Each entry is X(type, name, encoding, arguments...), in property order, which is also
// position order: the encoding names how the property is stored in the joined LINEL + ELINEL
// record (positions 1-based):
//   Binary, position, code       integer by type code (codec/field_codec.h)
//   Text, position, width        width characters as they stand
//   Packed, position, width      width bytes of packed text (Crm/Ucm): 3 characters to 2 bytes
//   Amount, position             "L" hundredths
//   YtdAmount, position, month   "L" hundredths stored without the month-to-date amount
//   YtdCount, position, month    "L" stored without the month-to-date count
//   Flag, position               "Y" true, anything else false
//   LineType, position           "U" or "R", any other byte reads as "P"
//   Date, position               "J" day number (codec/dates.h)
//   ComodityWalk, position       the flag at position, then the COMODI walk (see Unpack)
//   NotStored                    not a field of the record

#define BRIMVALE_LINE_PROPERTIES(X)                                                               \
  X(int32_t, Line, Binary, 3, 'C')                                                                \
  X(std::string, Alpha_Line, Packed, 5, 2)                                                        \
  X(Variant, AlternateAlpha, NotStored) /* not a field: never read or written */                  \
  X(std::string, Line_Name, Packed, 7, 20)                                                        \
  X(std::string, Auto_Order, Text, 27, 1)                                                         \
  X(std::string, Comodity, Text, 28, 1)                                                           \
  X(Variant, Comodities, ComodityWalk, 28)        /* list of 1-character texts */                 \
  X(int32_t, Distributor_Number, Binary, 29, 'B') /* 30-32 not decoded */                         \
  X(int32_t, Stock_Depth, Binary, 33, 'C')                                                        \
  X(int32_t, Re_Order_Percent, Binary, 35, 'C')                                                   \
  X(int32_t, Low_GP_Waring_Perc, Binary, 37, 'C')                                                 \
  X(std::string, Sequencing_ANAN, Text, 39, 6)                                                    \
  X(std::string, Sequencing_Prior, Text, 45, 6)                                                   \
  X(int32_t, Price_Def_1_Level, Binary, 51, 'B')                                                  \
  X(int32_t, Price_Def_1_Use, Binary, 52, 'B')                                                    \
  X(int32_t, Price_Def_1_Perc, Binary, 53, 'J')                                                   \
  X(int32_t, Price_Def_2_Level, Binary, 55, 'B')                                                  \
  X(int32_t, Price_Def_2_Use, Binary, 56, 'B')                                                    \
  X(int32_t, Price_Def_2_Perc, Binary, 57, 'J')                                                   \
  X(int32_t, Price_Def_3_Level, Binary, 59, 'B')                                                  \
  X(int32_t, Price_Def_3_Use, Binary, 60, 'B')                                                    \
  X(int32_t, Price_Def_3_Perc, Binary, 61, 'J')                                                   \
  X(int32_t, Price_Def_4_Level, Binary, 63, 'B')                                                  \
  X(int32_t, Price_Def_4_Use, Binary, 64, 'B')                                                    \
  X(int32_t, Price_Def_4_Perc, Binary, 65, 'J')                                                   \
  X(int32_t, Price_Def_5_Level, Binary, 67, 'B')                                                  \
  X(int32_t, Price_Def_5_Use, Binary, 68, 'B')                                                    \
  X(int32_t, Price_Def_5_Perc, Binary, 69, 'J')                                                   \
  X(int32_t, Price_Def_6_Level, Binary, 71, 'B')                                                  \
  X(int32_t, Price_Def_6_Use, Binary, 72, 'B')                                                    \
  X(int32_t, Price_Def_6_Perc, Binary, 73, 'J')                                                   \
  X(Money, Cost_of_Mdse, Amount, 75)                                                              \
  X(Money, Cost_of_Freight, Amount, 79)                                                           \
  X(int32_t, MTD_No_Sales, Binary, 83, 'L')                                                       \
  X(Money, MTD_Sales, Amount, 87)                                                                 \
  X(Money, MTD_COGS, Amount, 91)                                                                  \
  X(int32_t, YTD_No_Sales, YtdCount, 95,                                                          \
    &clsLines::MTD_No_Sales)                               /* stored without the current month */ \
  X(Money, YTD_Sales, YtdAmount, 99, &clsLines::MTD_Sales) /* stored without the current month */ \
  X(Money, YTD_COGS, YtdAmount, 103, &clsLines::MTD_COGS)  /* stored without the current month */ \
  X(int32_t, PYTD_No_Sales, Binary, 107, 'L')                                                     \
  X(Money, PYTD_Sales, Amount, 111)                                                               \
  X(Money, PYTD_COGS, Amount, 115)                                                                \
  X(int32_t, Default_Cost_GP, Binary, 119, 'C')                                                   \
  X(std::string, Taxable, Text, 121, 1)                                                           \
  X(int32_t, Default_Frt_Markup, Binary, 122, 'C')                                                \
  X(bool, ReCalculateMax, Flag, 124)                                                              \
  X(int32_t, High_Stock_Amount, Binary, 125, 'C')                                                 \
  X(std::string, DataBase_Name, Packed, 127, 2)                                                   \
  X(int32_t, Warranty, Binary, 129, 'B')                                                          \
  X(int32_t, SerPol_No_Months_1, Binary, 130, 'B')                                                \
  X(int32_t, SerPol_List_Perc_1, Binary, 131, 'C')                                                \
  X(int32_t, SerPol_No_Months_2, Binary, 133, 'B')                                                \
  X(int32_t, SerPol_List_Perc_2, Binary, 134, 'C')                                                \
  X(int32_t, SerPol_No_Months_3, Binary, 136, 'B')                                                \
  X(int32_t, SerPol_List_Perc_3, Binary, 137, 'C')                                                \
  X(int32_t, SerPol_No_Months_4, Binary, 139, 'B')                                                \
  X(int32_t, SerPol_List_Perc_4, Binary, 140, 'C')                                                \
  X(std::string, Line_Type, LineType, 142)                                                        \
  X(int32_t, Unit_Counter, Binary, 143, 'L')                                                      \
  X(int32_t, A_P_Company, Binary, 147, 'B')                                                       \
  X(int32_t, A_P_Vendor, Binary, 148, 'L')                                                        \
  X(int32_t, MTD_Items_Ordered, Binary, 152, 'J')                                                 \
  X(int32_t, MTD_Items_Filled, Binary, 154, 'J')                                                  \
  X(int32_t, MTD_Pieces_Ordered, Binary, 156, 'K')                                                \
  X(int32_t, MTD_Pieces_Filled, Binary, 159, 'K')                                                 \
  X(int32_t, MTD_Dollars_Ord, Binary, 162, 'L')                                                   \
  X(int32_t, MTD_Dollars_Filled, Binary, 166, 'L')                                                \
  X(int32_t, YTD_Items_Ordered, Binary, 170, 'K')                                                 \
  X(int32_t, YTD_Items_Filled, Binary, 173, 'K')                                                  \
  X(int32_t, YTD_Pieces_Ordered, Binary, 176, 'L')                                                \
  X(int32_t, YTD_Pieces_Filled, Binary, 180, 'L')                                                 \
  X(int32_t, YTD_Dollars_Ord, Binary, 184, 'L')                                                   \
  X(int32_t, YTD_Dollars_Filled, Binary, 188, 'L') /* 192 not decoded */                          \
  X(int32_t, Primary_Vendor, Binary, 193, 'L')                                                    \
  X(std::string, Order_Type_Switch, Text, 197, 1)                                                 \
  X(int32_t, Seas_percentage, Binary, 198, 'B')    /* 199-202 not decoded */                      \
  X(std::string, Seas_ReOrder_Codes, Text, 203, 5) /* overlaps the next two fields */             \
  X(DateTime, Seas_Date_Last_Gen, Date, 205)                                                      \
  X(int32_t, EOM_Mdse_Cost, Binary, 207, 'L')                                                     \
  X(int32_t, EOM_Freight_Cost, Binary, 211, 'L')                                                  \
  X(int32_t, EOY_Mdse_Cost, Binary, 215, 'L')                                                     \
  X(int32_t, EOY_Freight_Cost, Binary, 219, 'L')                                                  \
  X(int32_t, RecNo, NotStored) /* not a field: the record number Read loaded */

#endif  // BRIMVALE_LINES_LINE_FIELDS_H_
