/*
 * Checks the shared error helpers. Standard descriptions are looked up by number, and a raise
 * without a description gets the generic application-defined text. Checked 32-bit multiply and add
 * raise overflow (6) instead of wrapping, and two decimal forms of an integer are compared.
 */
#include "platform/error.h"

#include <gtest/gtest.h>

namespace brimvale {
namespace {

TEST(Error, StandardDescriptions) {
  EXPECT_EQ(StandardDescription(5), "Invalid procedure call or argument");
  EXPECT_EQ(StandardDescription(6), "Overflow");
  EXPECT_EQ(StandardDescription(11), "Division by zero");
  EXPECT_EQ(StandardDescription(13), "Type mismatch");
  EXPECT_EQ(StandardDescription(63), "Bad record number");
  EXPECT_EQ(StandardDescription(91), "Object variable or With block variable not set");
  EXPECT_EQ(StandardDescription(919), "Application-defined or object-defined error");
}

TEST(Error, RaiseFillsTheGenericDescription) {
  try {
    Raise(kErrCouldNotOpen);
    FAIL();
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrCouldNotOpen);
    EXPECT_EQ(e.description(), "Application-defined or object-defined error");
  }
}

TEST(Error, CheckedArithmeticRaisesOverflow) {
  // 4194303 * 512 = 2147483136, which is 511 below the int32 maximum 2147483647; 4194304 * 512 =
  // 2^31 is one past it, so that product must raise.
  EXPECT_EQ(CheckedMul32(4194303, 512), 2147483136);
  EXPECT_THROW(CheckedMul32(4194304, 512), BBError);
  EXPECT_THROW(CheckedAdd32(2147483647, 1), BBError);
  try {
    CheckedAdd32(2147483647, 1);
  } catch (const BBError& e) {
    EXPECT_EQ(e.number(), kErrOverflow);
  }
}

TEST(Error, NumberForms) {
  // SignedBlank puts a space where a minus sign would stand, so zero and positives keep the same
  // width as negatives; PlainDecimal adds no space.
  EXPECT_EQ(SignedBlank(7), " 7");
  EXPECT_EQ(SignedBlank(0), " 0");
  EXPECT_EQ(SignedBlank(-3), "-3");
  EXPECT_EQ(PlainDecimal(-3), "-3");
  EXPECT_EQ(PlainDecimal(42), "42");
}

}  // namespace
}  // namespace brimvale
