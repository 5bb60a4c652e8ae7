#include "lines/cls_lines.h"

#include <utility>

#include "bb/c_business_basic.h"
#include "codec/dates.h"
#include "codec/field_codec.h"
#include "codec/text_helpers.h"
#include "codec/host_formats.h"
#include "lines/line_data_layer.h"
#include "platform/error.h"

namespace brimvale {

namespace {

enum class Kind {
  kBinary,      // integer by type code
  kText,        // width characters as they stand
  kPacked,      // width bytes of packed text
  kMoney,       // "L" hundredths
  kYtdMoney,    // "L" hundredths without the month: the month-to-date amount is added
  kYtdCount,    // "L" without the month: the month-to-date count is added
  kFlag,        // "Y"/"N"
  kLineType,    // "U", "R", otherwise "P"
  kDate,        // "J" day number
  kComodities,  // not stored: the COMODI walk
};

struct Field {
  Kind kind;
  int32_t position;
  int32_t width;
  char code;  // type code of the integer kinds
  int32_t clsLines::*integer;
  std::string clsLines::*text;
  Money clsLines::*money;
  Money clsLines::*month_money;
  int32_t clsLines::*month_count;
};

constexpr Field Binary(int32_t position, char code, int32_t clsLines::*member) {
  return {Kind::kBinary, position, 0, code, member, nullptr, nullptr, nullptr, nullptr};
}
constexpr Field Text(int32_t position, int32_t width, std::string clsLines::*member,
                     Kind kind = Kind::kText) {
  return {kind, position, width, '\0', nullptr, member, nullptr, nullptr, nullptr};
}
constexpr Field Amount(int32_t position, Money clsLines::*member,
                       Money clsLines::*month = nullptr) {
  return {month ? Kind::kYtdMoney : Kind::kMoney,
          position,
          4,
          'L',
          nullptr,
          nullptr,
          member,
          month,
          nullptr};
}
constexpr Field Special(Kind kind, int32_t position) {
  return {kind, position, 1, '\0', nullptr, nullptr, nullptr, nullptr, nullptr};
}

using L = clsLines;

// Every field in position order: the order of Unpack's and Pack's steps.
constexpr Field kFields[] = {
    Binary(3, 'C', &L::Line),
    Text(5, 2, &L::Alpha_Line, Kind::kPacked),
    Text(7, 20, &L::Line_Name, Kind::kPacked),
    Text(27, 1, &L::Auto_Order),
    Text(28, 1, &L::Comodity),
    Special(Kind::kComodities, 28),
    Binary(29, 'B', &L::Distributor_Number),
    Binary(33, 'C', &L::Stock_Depth),
    Binary(35, 'C', &L::Re_Order_Percent),
    Binary(37, 'C', &L::Low_GP_Waring_Perc),
    Text(39, 6, &L::Sequencing_ANAN),
    Text(45, 6, &L::Sequencing_Prior),
    Binary(51, 'B', &L::Price_Def_1_Level),
    Binary(52, 'B', &L::Price_Def_1_Use),
    Binary(53, 'J', &L::Price_Def_1_Perc),
    Binary(55, 'B', &L::Price_Def_2_Level),
    Binary(56, 'B', &L::Price_Def_2_Use),
    Binary(57, 'J', &L::Price_Def_2_Perc),
    Binary(59, 'B', &L::Price_Def_3_Level),
    Binary(60, 'B', &L::Price_Def_3_Use),
    Binary(61, 'J', &L::Price_Def_3_Perc),
    Binary(63, 'B', &L::Price_Def_4_Level),
    Binary(64, 'B', &L::Price_Def_4_Use),
    Binary(65, 'J', &L::Price_Def_4_Perc),
    Binary(67, 'B', &L::Price_Def_5_Level),
    Binary(68, 'B', &L::Price_Def_5_Use),
    Binary(69, 'J', &L::Price_Def_5_Perc),
    Binary(71, 'B', &L::Price_Def_6_Level),
    Binary(72, 'B', &L::Price_Def_6_Use),
    Binary(73, 'J', &L::Price_Def_6_Perc),
    Amount(75, &L::Cost_of_Mdse),
    Amount(79, &L::Cost_of_Freight),
    Binary(83, 'L', &L::MTD_No_Sales),
    Amount(87, &L::MTD_Sales),
    Amount(91, &L::MTD_COGS),
    {Kind::kYtdCount, 95, 4, 'L', &L::YTD_No_Sales, nullptr, nullptr, nullptr, &L::MTD_No_Sales},
    Amount(99, &L::YTD_Sales, &L::MTD_Sales),
    Amount(103, &L::YTD_COGS, &L::MTD_COGS),
    Binary(107, 'L', &L::PYTD_No_Sales),
    Amount(111, &L::PYTD_Sales),
    Amount(115, &L::PYTD_COGS),
    Binary(119, 'C', &L::Default_Cost_GP),
    Text(121, 1, &L::Taxable),
    Binary(122, 'C', &L::Default_Frt_Markup),
    Special(Kind::kFlag, 124),
    Binary(125, 'C', &L::High_Stock_Amount),
    Text(127, 2, &L::DataBase_Name, Kind::kPacked),
    Binary(129, 'B', &L::Warranty),
    Binary(130, 'B', &L::SerPol_No_Months_1),
    Binary(131, 'C', &L::SerPol_List_Perc_1),
    Binary(133, 'B', &L::SerPol_No_Months_2),
    Binary(134, 'C', &L::SerPol_List_Perc_2),
    Binary(136, 'B', &L::SerPol_No_Months_3),
    Binary(137, 'C', &L::SerPol_List_Perc_3),
    Binary(139, 'B', &L::SerPol_No_Months_4),
    Binary(140, 'C', &L::SerPol_List_Perc_4),
    Special(Kind::kLineType, 142),
    Binary(143, 'L', &L::Unit_Counter),
    Binary(147, 'B', &L::A_P_Company),
    Binary(148, 'L', &L::A_P_Vendor),
    Binary(152, 'J', &L::MTD_Items_Ordered),
    Binary(154, 'J', &L::MTD_Items_Filled),
    Binary(156, 'K', &L::MTD_Pieces_Ordered),
    Binary(159, 'K', &L::MTD_Pieces_Filled),
    Binary(162, 'L', &L::MTD_Dollars_Ord),
    Binary(166, 'L', &L::MTD_Dollars_Filled),
    Binary(170, 'K', &L::YTD_Items_Ordered),
    Binary(173, 'K', &L::YTD_Items_Filled),
    Binary(176, 'L', &L::YTD_Pieces_Ordered),
    Binary(180, 'L', &L::YTD_Pieces_Filled),
    Binary(184, 'L', &L::YTD_Dollars_Ord),
    Binary(188, 'L', &L::YTD_Dollars_Filled),
    Binary(193, 'L', &L::Primary_Vendor),
    Text(197, 1, &L::Order_Type_Switch),
    Binary(198, 'B', &L::Seas_percentage),
    Text(203, 5, &L::Seas_ReOrder_Codes),
    Special(Kind::kDate, 205),
    Binary(207, 'L', &L::EOM_Mdse_Cost),
    Binary(211, 'L', &L::EOM_Freight_Cost),
    Binary(215, 'L', &L::EOY_Mdse_Cost),
    Binary(219, 'L', &L::EOY_Freight_Cost),
};

std::string_view Code(const Field& field) { return std::string_view(&field.code, 1); }

// The characters of Rec from the 1-based position on, at most width of them; none when the
// position lies beyond Rec.
std::string_view MidView(const std::string& Rec, int32_t position, int32_t width) {
  const auto start = static_cast<size_t>(position - 1);
  if (start >= Rec.size()) return std::string_view();
  return std::string_view(Rec).substr(start, static_cast<size_t>(width));
}
std::string Mid(const std::string& Rec, int32_t position, int32_t width) {
  return std::string(MidView(Rec, position, width));
}

// Overwrites Rec from the 1-based position with as much of value as fits; a position beyond Rec
// is an invalid argument.
void MidAssign(std::string& Rec, int32_t position, const std::string& value) {
  const auto start = static_cast<size_t>(position - 1);
  if (position < 1 || start >= Rec.size()) RaiseStandard(kErrInvalidCall);
  const size_t count = std::min(value.size(), Rec.size() - start);
  Rec.replace(start, count, value, 0, count);
}

// Runs one decoding or encoding step; a failing step changes nothing more and the next one runs.
template <class Body>
void Step(Body&& step) {
  try {
    step();
  } catch (const BBError&) {
  }
}

// The line's commodity flag, then the commodity byte of each COMODI key of the line, walked from
// the line's own commodity on. A failing walk keeps what it found so far.
Variant::List ComodityList(std::string_view flag, int32_t Line, const std::string& Comodity) {
  Variant::List list;
  list.reserve(8);  // the flag and the usual few commodities
  list.emplace_back(std::string(flag));
  Step([&] {
    std::string key(4, '\0');
    brimvale::Pack("C", key, Line, 1);
    if (!Comodity.empty()) key[2] = Comodity[0];
    std::string buff;
    int32_t rec = 0;
    bool orb = true;
    cBusinessBasic& bb = LineDataLayer();
    const LogicalFileArgument comodi("COMODI");
    bb.KFind(comodi, buff, key, rec, orb);
    bb.KNext(comodi, buff, key, rec, orb);
    // A damaged index whose leaf chain circles among equal keys would be walked for ever: no
    // index holds more keys than its blocks have slots.
    const int64_t most_keys =
        (int64_t{comodi.Resolve()->LastRecord} + 1) * host_format::SlotsThatFit(host_format::kMinSlotSize);
    int64_t steps = 0;
    std::string previous_buff;
    std::string previous_key;
    while (brimvale::Unpack("C", key, 1) == Line && rec > 0 && ++steps <= most_keys) {
      list.emplace_back(key.substr(2, 1));
      previous_buff = buff;  // reuses its storage from the second step on
      previous_key = key;
      const int32_t previous_rec = rec;
      bb.KNext(comodi, buff, key, rec, orb);
      // A cursor that no longer moves would repeat this key for ever.
      if (buff == previous_buff && key == previous_key && rec == previous_rec) break;
    }
  });
  return list;
}

}  // namespace

clsLines::clsLines() {
  cBusinessBasic& bb = LineDataLayer();
  linel_ = bb.LogicalOpen("LINEL");
  elinel_ = bb.LogicalOpen("ELINEL");
}

void clsLines::Read(int32_t RecordNumber, OrbArgument Orb) {
  if (!linel_) RaiseStandard(kErrObjectNotSet);
  if (RecordNumber > linel_->LastRecord || RecordNumber < 1) {
    Raise(81, kRuntimeSource, "Illegal Record Number");
  }
  cBusinessBasic& bb = LineDataLayer();
  std::string record = bb.LreadFile(linel_, RecordNumber, Orb.get());
  if (!elinel_) Raise(-10, "LogicalOpen", "File not Found: \"ELINEL\"");
  record += bb.LreadFile(elinel_, RecordNumber, Orb.get());
  Unpack(record);
  RecNo = RecordNumber;
}

void clsLines::Unpack(const std::string& Rec) {
  for (const Field& field : kFields) {
    Step([&] {
      switch (field.kind) {
        case Kind::kBinary:
          this->*field.integer = brimvale::Unpack(Code(field), Rec, field.position);
          break;
        case Kind::kText:
          (this->*field.text).assign(MidView(Rec, field.position, field.width));
          break;
        case Kind::kPacked: {
          std::string packed = Mid(Rec, field.position, field.width);
          this->*field.text = Ucm(packed);
          break;
        }
        case Kind::kMoney:
          this->*field.money =
              Money::FromHundredths(brimvale::Unpack(Code(field), Rec, field.position));
          break;
        case Kind::kYtdMoney:
          this->*field.money =
              Money::FromHundredths(brimvale::Unpack(Code(field), Rec, field.position)) +
              this->*field.month_money;
          break;
        case Kind::kYtdCount:
          this->*field.integer = CheckedAdd32(brimvale::Unpack(Code(field), Rec, field.position),
                                              this->*field.month_count);
          break;
        case Kind::kFlag:
          ReCalculateMax = FlagFromText(Mid(Rec, field.position, 1));
          break;
        case Kind::kLineType: {
          const std::string type = Mid(Rec, field.position, 1);
          Line_Type = (type == "U" || type == "R") ? type : "P";
          break;
        }
        case Kind::kDate:
          Seas_Date_Last_Gen = UnPackDate("J", Rec, field.position);
          break;
        case Kind::kComodities:
          Comodities = Variant(ComodityList(MidView(Rec, field.position, 1), Line, Comodity));
          break;
      }
    });
  }
}

void clsLines::Pack(std::string& Rec) {
  for (const Field& field : kFields) {
    Step([&] {
      switch (field.kind) {
        case Kind::kBinary:
          brimvale::Pack(Code(field), Rec, this->*field.integer, field.position);
          break;
        case Kind::kText: {
          std::string text = this->*field.text + std::string(static_cast<size_t>(field.width), ' ');
          text.resize(static_cast<size_t>(field.width));
          MidAssign(Rec, field.position, text);
          break;
        }
        case Kind::kPacked: {
          std::string packed = Crm(this->*field.text);  // pads the property itself
          packed.resize(static_cast<size_t>(field.width), '\0');
          MidAssign(Rec, field.position, packed);
          break;
        }
        case Kind::kMoney:
          brimvale::Pack(Code(field), Rec, Checked32((this->*field.money).ToHundredths()),
                         field.position);
          break;
        case Kind::kYtdMoney:
          brimvale::Pack(Code(field), Rec,
                         Checked32((this->*field.money - this->*field.month_money).ToHundredths()),
                         field.position);
          break;
        case Kind::kYtdCount:
          brimvale::Pack(Code(field), Rec,
                         CheckedAdd32(this->*field.integer, -int64_t{this->*field.month_count}),
                         field.position);
          break;
        case Kind::kFlag:
          MidAssign(Rec, field.position, FlagToText(ReCalculateMax));
          break;
        case Kind::kLineType:
          MidAssign(Rec, field.position, (Line_Type + " ").substr(0, 1));
          break;
        case Kind::kDate:
          PackDate("J", Rec, field.position, Seas_Date_Last_Gen);
          break;
        case Kind::kComodities:
          break;
      }
    });
  }
}

}  // namespace brimvale
