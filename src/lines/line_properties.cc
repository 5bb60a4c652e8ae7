#include "lines/line_properties.h"

#include <iterator>

namespace brimvale {

namespace {

// In property order; LineProperties lists the values in the same order.
constexpr const char* kPropertyNames[] = {
    "Line", "Alpha_Line", "AlternateAlpha", "Line_Name", "Auto_Order", "Comodity", "Comodities",
    "Distributor_Number", "Stock_Depth", "Re_Order_Percent", "Low_GP_Waring_Perc",
    "Sequencing_ANAN", "Sequencing_Prior", "Price_Def_1_Level", "Price_Def_1_Use",
    "Price_Def_1_Perc", "Price_Def_2_Level", "Price_Def_2_Use", "Price_Def_2_Perc",
    "Price_Def_3_Level", "Price_Def_3_Use", "Price_Def_3_Perc", "Price_Def_4_Level",
    "Price_Def_4_Use", "Price_Def_4_Perc", "Price_Def_5_Level", "Price_Def_5_Use",
    "Price_Def_5_Perc", "Price_Def_6_Level", "Price_Def_6_Use", "Price_Def_6_Perc", "Cost_of_Mdse",
    "Cost_of_Freight", "MTD_No_Sales", "MTD_Sales", "MTD_COGS", "YTD_No_Sales", "YTD_Sales",
    "YTD_COGS", "PYTD_No_Sales", "PYTD_Sales", "PYTD_COGS", "Default_Cost_GP", "Taxable",
    "Default_Frt_Markup", "ReCalculateMax", "High_Stock_Amount", "DataBase_Name", "Warranty",
    "SerPol_No_Months_1", "SerPol_List_Perc_1", "SerPol_No_Months_2", "SerPol_List_Perc_2",
    "SerPol_No_Months_3", "SerPol_List_Perc_3", "SerPol_No_Months_4", "SerPol_List_Perc_4",
    "Line_Type", "Unit_Counter", "A_P_Company", "A_P_Vendor", "MTD_Items_Ordered",
    "MTD_Items_Filled", "MTD_Pieces_Ordered", "MTD_Pieces_Filled", "MTD_Dollars_Ord",
    "MTD_Dollars_Filled", "YTD_Items_Ordered", "YTD_Items_Filled", "YTD_Pieces_Ordered",
    "YTD_Pieces_Filled", "YTD_Dollars_Ord", "YTD_Dollars_Filled", "Primary_Vendor",
    "Order_Type_Switch", "Seas_percentage", "Seas_ReOrder_Codes", "Seas_Date_Last_Gen",
    "EOM_Mdse_Cost", "EOM_Freight_Cost", "EOY_Mdse_Cost", "EOY_Freight_Cost", "RecNo",
};

}  // namespace

std::vector<std::string> LinePropertyNames() {
  return std::vector<std::string>(std::begin(kPropertyNames), std::end(kPropertyNames));
}

std::vector<std::pair<std::string, Variant>> LineProperties(const clsLines& lines) {
  const Variant values[] = {
      Variant(lines.Line), Variant(lines.Alpha_Line), Variant(lines.AlternateAlpha),
      Variant(lines.Line_Name), Variant(lines.Auto_Order), Variant(lines.Comodity),
      Variant(lines.Comodities), Variant(lines.Distributor_Number), Variant(lines.Stock_Depth),
      Variant(lines.Re_Order_Percent), Variant(lines.Low_GP_Waring_Perc),
      Variant(lines.Sequencing_ANAN), Variant(lines.Sequencing_Prior),
      Variant(lines.Price_Def_1_Level), Variant(lines.Price_Def_1_Use),
      Variant(lines.Price_Def_1_Perc), Variant(lines.Price_Def_2_Level),
      Variant(lines.Price_Def_2_Use), Variant(lines.Price_Def_2_Perc),
      Variant(lines.Price_Def_3_Level), Variant(lines.Price_Def_3_Use),
      Variant(lines.Price_Def_3_Perc), Variant(lines.Price_Def_4_Level),
      Variant(lines.Price_Def_4_Use), Variant(lines.Price_Def_4_Perc),
      Variant(lines.Price_Def_5_Level), Variant(lines.Price_Def_5_Use),
      Variant(lines.Price_Def_5_Perc), Variant(lines.Price_Def_6_Level),
      Variant(lines.Price_Def_6_Use), Variant(lines.Price_Def_6_Perc), Variant(lines.Cost_of_Mdse),
      Variant(lines.Cost_of_Freight), Variant(lines.MTD_No_Sales), Variant(lines.MTD_Sales),
      Variant(lines.MTD_COGS), Variant(lines.YTD_No_Sales), Variant(lines.YTD_Sales),
      Variant(lines.YTD_COGS), Variant(lines.PYTD_No_Sales), Variant(lines.PYTD_Sales),
      Variant(lines.PYTD_COGS), Variant(lines.Default_Cost_GP), Variant(lines.Taxable),
      Variant(lines.Default_Frt_Markup), Variant(lines.ReCalculateMax),
      Variant(lines.High_Stock_Amount), Variant(lines.DataBase_Name), Variant(lines.Warranty),
      Variant(lines.SerPol_No_Months_1), Variant(lines.SerPol_List_Perc_1),
      Variant(lines.SerPol_No_Months_2), Variant(lines.SerPol_List_Perc_2),
      Variant(lines.SerPol_No_Months_3), Variant(lines.SerPol_List_Perc_3),
      Variant(lines.SerPol_No_Months_4), Variant(lines.SerPol_List_Perc_4),
      Variant(lines.Line_Type), Variant(lines.Unit_Counter), Variant(lines.A_P_Company),
      Variant(lines.A_P_Vendor), Variant(lines.MTD_Items_Ordered), Variant(lines.MTD_Items_Filled),
      Variant(lines.MTD_Pieces_Ordered), Variant(lines.MTD_Pieces_Filled),
      Variant(lines.MTD_Dollars_Ord), Variant(lines.MTD_Dollars_Filled),
      Variant(lines.YTD_Items_Ordered), Variant(lines.YTD_Items_Filled),
      Variant(lines.YTD_Pieces_Ordered), Variant(lines.YTD_Pieces_Filled),
      Variant(lines.YTD_Dollars_Ord), Variant(lines.YTD_Dollars_Filled),
      Variant(lines.Primary_Vendor), Variant(lines.Order_Type_Switch),
      Variant(lines.Seas_percentage), Variant(lines.Seas_ReOrder_Codes),
      Variant(lines.Seas_Date_Last_Gen), Variant(lines.EOM_Mdse_Cost),
      Variant(lines.EOM_Freight_Cost), Variant(lines.EOY_Mdse_Cost),
      Variant(lines.EOY_Freight_Cost), Variant(lines.RecNo),
  };
  static_assert(std::size(values) == std::size(kPropertyNames));
  std::vector<std::pair<std::string, Variant>> properties;
  properties.reserve(std::size(values));
  for (size_t i = 0; i < std::size(values); ++i) properties.emplace_back(kPropertyNames[i], values[i]);
  return properties;
}

}  // namespace brimvale
