/*
 * Tests Pack and Unpack, which write and read a big-endian integer at a 1-based position in a byte
 * string, its width set by a one-letter code. B, C and D are unsigned with 1, 2 and 3 bytes, I, J
 * and K are signed with the same widths, and L is a signed 4-byte field. Pack keeps only the
 * value's low bytes. Checks run in order: unknown code (100), field past the end (31), position
 * below 1 (5). A failed check leaves the data unchanged. A code held in a string variable is
 * upper-cased in place.
 */
#include "codec/field_codec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "support/errors.h"

namespace brimvale {
namespace {

using testing::Bytes;
using testing::ErrorOf;
using testing::RaisedNumber;

struct CodecCase {
  const char* code;
  int32_t value;      // packed
  std::string bytes;  // what Pack writes at position 1
  // read_back differs from value where the code's width or sign cannot hold it.
  int32_t read_back;  // what Unpack gives for those bytes
};

TEST(FieldCodec, EveryCodeBothDirections) {
  const std::vector<CodecCase> cases = {
      {"B", 255, Bytes({255}), 255},
      {"B", 300, Bytes({44}), 44},
      {"B", -1, Bytes({255}), 255},
      {"I", -1, Bytes({255}), -1},
      {"I", 127, Bytes({127}), 127},
      {"I", 128, Bytes({128}), -128},
      {"C", 1000, Bytes({3, 232}), 1000},
      {"C", -1, Bytes({255, 255}), 65535},
      {"C", -2, Bytes({255, 254}), 65534},
      {"J", -2, Bytes({255, 254}), -2},
      {"J", 32767, Bytes({127, 255}), 32767},
      {"J", 32768, Bytes({128, 0}), -32768},
      {"D", 8388608, Bytes({128, 0, 0}), 8388608},
      {"D", 16777216, Bytes({0, 0, 0}), 0},
      {"D", 120526, Bytes({1, 214, 206}), 120526},
      {"K", 8388608, Bytes({128, 0, 0}), -8388608},
      {"K", -1, Bytes({255, 255, 255}), -1},
      {"K", 8388607, Bytes({127, 255, 255}), 8388607},
      {"L", -1, Bytes({255, 255, 255, 255}), -1},
      {"L", -2147483647 - 1, Bytes({128, 0, 0, 0}), -2147483647 - 1},
      {"L", 2147483647, Bytes({127, 255, 255, 255}), 2147483647},
      {"L", 0x01020304, Bytes({1, 2, 3, 4}), 0x01020304},
  };
  for (const CodecCase& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.value));
    std::string data(c.bytes.size(), '\x5A');
    Pack(c.code, data, c.value, 1);
    EXPECT_EQ(data, c.bytes);
    EXPECT_EQ(Unpack(c.code, c.bytes, 1), c.read_back);
  }
}

TEST(FieldCodec, FieldInsideLongerRecordTouchesOnlyItsBytes) {
  std::string data(4, '\0');
  // Position 3 in four bytes writes bytes 3 and 4 only. Read as J the same bytes give 1000, since
  // the top bit is clear.
  Pack("C", data, 1000, 3);
  EXPECT_EQ(data, Bytes({0, 0, 3, 232}));
  EXPECT_EQ(Unpack("C", data, 3), 1000);
  EXPECT_EQ(Unpack("J", data, 3), 1000);
  std::string record = "abcdefgh";
  // K at position 4 writes -2 as 255, 255, 254 over d, e and f.
  Pack("K", record, -2, 4);
  EXPECT_EQ(record, std::string("abc") + Bytes({255, 255, 254}) + "gh");
}

TEST(FieldCodec, ByReferenceCodeIsUpperCasedInPlace) {
  std::string code = "c";
  std::string data(2, '\0');
  Pack(code, data, 513, 1);
  EXPECT_EQ(code, "C");
  EXPECT_EQ(data, Bytes({2, 1}));
  code = "j";
  EXPECT_EQ(Unpack(code, data, 1), 513);
  EXPECT_EQ(code, "J");
  EXPECT_EQ(Unpack("l", Bytes({0, 0, 0, 7}), 1), 7);  // literal lower-case codes work too
}

TEST(FieldCodec, FieldPastTheEndRaises31WithExactDescription) {
  std::string data(5, 'x');
  BBError e = ErrorOf([&] { Pack("C", data, 1, 5); });
  EXPECT_EQ(e.number(), kErrFieldPastEnd);
  EXPECT_EQ(e.source(), "Pack");
  // The text quotes the upper-cased code, the position and the record length. Pack's form lists
  // the arguments, while UnPack's uses call parentheses.
  EXPECT_EQ(e.description(), "Invalid Subscript.  Pack \"C\", Data$, 5   Len(Data$) = 5");
  EXPECT_EQ(data, "xxxxx");

  std::string code = "k";
  e = ErrorOf([&] { Unpack(code, data, 4); });
  EXPECT_EQ(e.number(), kErrFieldPastEnd);
  EXPECT_EQ(e.source(), "UnPack");
  EXPECT_EQ(e.description(), "Invalid Subscript.  UnPack(\"K\", Data$, 4)   Len(Data$) = 5");
  EXPECT_EQ(code, "K");

  e = ErrorOf([&] { Unpack("B", data, 6); });
  EXPECT_EQ(e.description(), "Invalid Subscript.  UnPack(\"B\", Data$, 6)   Len(Data$) = 5");
  // A position near the 32-bit limit cannot wrap past the check.
  e = ErrorOf([&] { Pack("L", data, 0, 2147483647); });
  EXPECT_EQ(e.description(), "Invalid Subscript.  Pack \"L\", Data$, 2147483647   Len(Data$) = 5");
}

TEST(FieldCodec, LastByteBoundaryForEveryCode) {
  // A code of width w fits at 7 - w in six bytes and fails at 8 - w. For L, position 3 fits and 4
  // does not.
  const std::pair<const char*, int32_t> widths[] = {{"B", 1}, {"C", 2}, {"D", 3}, {"I", 1},
                                                    {"J", 2}, {"K", 3}, {"L", 4}};
  for (const auto& [code, width] : widths) {
    SCOPED_TRACE(code);
    std::string data(6, '\0');
    EXPECT_NO_THROW(Pack(code, data, 1, 7 - width));
    EXPECT_NO_THROW(Unpack(code, data, 7 - width));
    EXPECT_THROW(Pack(code, data, 1, 8 - width), BBError);
    EXPECT_THROW(Unpack(code, data, 8 - width), BBError);
    const std::string empty;
    EXPECT_EQ(ErrorOf([&] { Unpack(code, empty, 1); }).number(), kErrFieldPastEnd);
  }
}

TEST(FieldCodec, UnknownCodeRaises100BeforeTheLengthCheck) {
  // Empty data would also fail the length check, so code 100 shows the code is checked first.
  std::string data;
  BBError e = ErrorOf([&] { Unpack("q", data, 1); });
  EXPECT_EQ(e.number(), kErrUnknownOpCode);
  EXPECT_EQ(e.source(), "UnPack");
  EXPECT_EQ(e.description(), "Unknown OpCode = \"Q\"");

  std::string code = "";
  e = ErrorOf([&] { Pack(code, data, 1, 1); });
  EXPECT_EQ(e.number(), kErrUnknownOpCode);
  EXPECT_EQ(e.source(), "Pack");
  EXPECT_EQ(e.description(), "Unknown OpCode = \"\"");

  e = ErrorOf([&] { Pack("cc", data, 1, 1); });
  EXPECT_EQ(e.description(), "Unknown OpCode = \"CC\"");
  // A code must be exactly one letter.
  e = ErrorOf([&] { Unpack("jj", data, 1); });  // two valid letters are not a code
  EXPECT_EQ(e.number(), kErrUnknownOpCode);
  EXPECT_EQ(e.source(), "UnPack");
  EXPECT_EQ(e.description(), "Unknown OpCode = \"JJ\"");
}

// Upper-casing a code folds Windows-1252 letters as well: é becomes É, in the caller's variable
// and in the error text.
TEST(FieldCodec, CodeUpperCasingFoldsWindows1252Letters) {
  std::string data(4, '\0');
  std::string code =
      "\xE9"
      "c\xFF";
  BBError e = ErrorOf([&] { Unpack(code, data, 1); });
  // The letter é (0xE9) becomes É (0xC9) and 0xFF becomes 0x9F, while 0xF7 stays as it is.
  EXPECT_EQ(code,
            "\xC9"
            "C\x9F");
  EXPECT_EQ(e.description(),
            "Unknown OpCode = \"\xC9"
            "C\x9F\"");
  code = "\xE9";
  e = ErrorOf([&] { Pack(code, data, 1, 1); });
  EXPECT_EQ(code, "\xC9");
  EXPECT_EQ(e.description(), "Unknown OpCode = \"\xC9\"");
  EXPECT_EQ(ErrorOf([&] { Unpack("\xF7", data, 1); }).description(), "Unknown OpCode = \"\xF7\"");
}

TEST(FieldCodec, PositionBelowOneRaises5AfterTheOtherChecks) {
  std::string data(4, 'x');
  BBError e = ErrorOf([&] { Pack("C", data, 1, 0); });
  EXPECT_EQ(e.number(), kErrInvalidCall);
  EXPECT_EQ(data, "xxxx");
  EXPECT_EQ(ErrorOf([&] { Unpack("L", data, -3); }).number(), kErrInvalidCall);
  // When the length check fails too, 31 wins: an empty record and position 0 for a 2-byte code.
  EXPECT_EQ(ErrorOf([&] { Unpack("C", std::string(), 0); }).number(), kErrFieldPastEnd);
  EXPECT_EQ(ErrorOf([&] { Unpack("X", data, 0); }).number(), kErrUnknownOpCode);
}

}  // namespace
}  // namespace brimvale
