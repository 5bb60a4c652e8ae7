#include "lines/cls_lines.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "bb/c_business_basic.h"
#include "codec/dates.h"
#include "codec/field_codec.h"
#include "codec/text_helpers.h"
#include "keyed/key_walk.h"
#include "lines/line_data_layer.h"
#include "platform/error.h"
#include "state/process_state.h"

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
  kNotStored,   // a property without a field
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

// The encodings of line_fields.h; each takes the property's member last.
constexpr Field Binary(int32_t position, char code, int32_t clsLines::*member) {
  return {Kind::kBinary, position, 0, code, member, nullptr, nullptr, nullptr, nullptr};
}
constexpr Field Text(int32_t position, int32_t width, std::string clsLines::*member) {
  return {Kind::kText, position, width, '\0', nullptr, member, nullptr, nullptr, nullptr};
}
constexpr Field Packed(int32_t position, int32_t width, std::string clsLines::*member) {
  return {Kind::kPacked, position, width, '\0', nullptr, member, nullptr, nullptr, nullptr};
}
constexpr Field Amount(int32_t position, Money clsLines::*member) {
  return {Kind::kMoney, position, 4, 'L', nullptr, nullptr, member, nullptr, nullptr};
}
constexpr Field YtdAmount(int32_t position, Money clsLines::*month, Money clsLines::*member) {
  return {Kind::kYtdMoney, position, 4, 'L', nullptr, nullptr, member, month, nullptr};
}
constexpr Field YtdCount(int32_t position, int32_t clsLines::*month, int32_t clsLines::*member) {
  return {Kind::kYtdCount, position, 4, 'L', member, nullptr, nullptr, nullptr, month};
}
constexpr Field Special(Kind kind, int32_t position) {
  return {kind, position, 1, '\0', nullptr, nullptr, nullptr, nullptr, nullptr};
}
constexpr Field Flag(int32_t position, bool clsLines::*) { return Special(Kind::kFlag, position); }
constexpr Field LineType(int32_t position, std::string clsLines::*) {
  return Special(Kind::kLineType, position);
}
constexpr Field Date(int32_t position, DateTime clsLines::*) {
  Field field = Special(Kind::kDate, position);
  field.code = 'J';  // day number
  return field;
}
constexpr Field ComodityWalk(int32_t position, Variant clsLines::*) {
  return Special(Kind::kComodities, position);
}
template <class Member>
constexpr Field NotStored(Member) {
  return Special(Kind::kNotStored, 0);
}

#define BRIMVALE_LINE_FIELD(type, name, encoding, ...) \
  encoding(__VA_OPT__(__VA_ARGS__, ) & clsLines::name),
constexpr Field kProperties[] = {BRIMVALE_LINE_PROPERTIES(BRIMVALE_LINE_FIELD)};
#undef BRIMVALE_LINE_FIELD

constexpr size_t kFieldCount = static_cast<size_t>(
    std::count_if(std::begin(kProperties), std::end(kProperties),
                  [](const Field& field) { return field.kind != Kind::kNotStored; }));

// Every stored field in position order: the order of Unpack's and Pack's steps.
constexpr std::array<Field, kFieldCount> StoredFields() {
  std::array<Field, kFieldCount> fields{};
  size_t n = 0;
  for (const Field& field : kProperties) {
    if (field.kind != Kind::kNotStored) fields[n++] = field;
  }
  return fields;
}
constexpr std::array<Field, kFieldCount> kFields = StoredFields();

std::string_view Code(const Field& field) { return std::string_view(&field.code, 1); }

// The kinds read by type code, which raise on a field past the end.
constexpr bool IsInteger(Kind kind) {
  return kind == Kind::kBinary || kind == Kind::kMoney || kind == Kind::kYtdMoney ||
         kind == Kind::kYtdCount;
}

// The record length a field's step needs: an integer field must fit whole; a text field is cut to
// the record but must start inside it. A record shorter than that makes the step raise (the field
// past the end) before it changes anything, so Unpack and Pack skip such a field without raising:
// a short record is the usual damage, and raising once a field would cost far more than decoding.
constexpr size_t Needs(const Field& field) {
  const size_t first = static_cast<size_t>(field.position);
  if (!IsInteger(field.kind) && field.kind != Kind::kDate) return first;
  return first + FieldWidth(field.code) - 1;
}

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

// The line's commodity flag, then the commodity byte of each COMODI key of the line, walked from
// the line's own commodity on. A failing walk keeps what it found so far.
Variant::List ComodityList(std::string_view flag, int32_t Line, const std::string& Comodity) {
  Variant::List list;
  list.reserve(8);  // the flag and the usual few commodities
  list.emplace_back(std::string(flag));
  SkipOnError([&] {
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
    for (KeyWalk walk(comodi.Resolve(), buff, key, rec, orb);
         walk.Valid() && rec > 0 && brimvale::Unpack("C", key, 1) == Line; walk.Next()) {
      list.emplace_back(key.substr(2, 1));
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
    Raise(kErrIllegalRecord, kRuntimeSource, "Illegal Record Number");
  }
  cBusinessBasic& bb = LineDataLayer();
  std::string record = bb.LreadFile(linel_, RecordNumber, Orb.get());
  if (!elinel_) Raise(kErrFileArgument, "LogicalOpen", "File not Found: \"ELINEL\"");
  record += bb.LreadFile(elinel_, RecordNumber, Orb.get());
  Unpack(record);
  RecNo = RecordNumber;
}

void clsLines::Unpack(const std::string& Rec) {
  for (const Field& field : kFields) {
    // Only the integer kinds raise there: a text field past the end reads as "", a date as the
    // empty date.
    if (IsInteger(field.kind) && Rec.size() < Needs(field)) continue;
    SkipOnError([&] {
      switch (field.kind) {
        case Kind::kBinary:
          this->*field.integer = brimvale::Unpack(Code(field), Rec, field.position);
          break;
        case Kind::kText:
          (this->*field.text).assign(MidView(Rec, field.position, field.width));
          break;
        case Kind::kPacked: {
          std::string packed = Mid(Rec, field.position, field.width);
          this->*field.text = Ucm(packed, Process().code_alphabet);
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
          Seas_Date_Last_Gen = UnPackDate(Code(field), Rec, field.position);
          break;
        case Kind::kComodities:
          Comodities = Variant(ComodityList(MidView(Rec, field.position, 1), Line, Comodity));
          break;
        case Kind::kNotStored:
          break;
      }
    });
  }
}

void clsLines::Pack(std::string& Rec) {
  for (const Field& field : kFields) {
    if (Rec.size() < Needs(field)) continue;
    SkipOnError([&] {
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
          // Crm pads the property itself.
          std::string packed = Crm(this->*field.text, Process().code_alphabet);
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
          PackDate(Code(field), Rec, field.position, Seas_Date_Last_Gen);
          break;
        case Kind::kComodities:
        case Kind::kNotStored:
          break;
      }
    });
  }
}

}  // namespace brimvale
