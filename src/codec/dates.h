#ifndef BRIMVALE_CODEC_DATES_H_
#define BRIMVALE_CODEC_DATES_H_

// Dates inside record strings, in three forms named by a code compared exactly (upper case only):
//   "C", "J"  day number: days from 12/31/1967, a 2-byte "C" field. 1/1/1968 is stored as 0 and
//             0 and 1 both read back as 1/1/1968 (0 is the empty date).
//   "D", "K"  MMDDYY as a decimal number in a 3-byte "D" field; 0 is the empty date.
//   "R"       YYMMDD as a decimal number in a 3-byte "D" field.
// Two-digit years 30-99 are 1930-1999, 00-29 are 2000-2029.

#include <cstdint>
#include <string>
#include <string_view>

#include "codec/date_time.h"
#include "codec/variant.h"

namespace brimvale {

// Writes the date part of value at the 1-based Position of Data (changed in place). Only 1/1/1968
// at exactly midnight is written as the empty day number 0; at any other time it is day 1. An
// unknown code (lower case included) writes nothing and raises nothing.
// Raises: the errors of Pack (31 when the field does not fit in Data, 5 for a Position below 1);
// 6 (overflow) for a day-number form of a date outside 12/31/1967 to 6/5/2147, which the 2-byte
// field cannot hold (nothing is written rather than a different date).
void PackDate(std::string_view OpCode, std::string& Data, int32_t Position, const DateTime& value);

// The date stored at Position, at midnight. Never raises: a field past the end of Data, a number
// that is not a date and an unknown code all give 1/1/1968.
DateTime UnPackDate(std::string_view OpCode, std::string_view Data, int32_t Position);

// Multi-purpose conversion selected by Var1:
//   10  when Var2 is 0 (empty, a number 0, False, or a text that reads as 0) and Var3 is a text
//       of exactly 4 characters, they replace the first four characters of code_alphabet (for
//       the data layer, the process's code alphabet until the next data-layer start-up).
//   11  day number to date. Var2 is the day number (0 gives 1/1/1968). Var6 becomes the date,
//       Var3 the month, Var4 the day and Var5 the two-digit year, as 16-bit Integers.
//       Raises 13 when Var2 is not a number, 5 when the date falls outside years 1-9999.
//   12  date to day number. Var2 becomes the Long day number of month Var3, day Var4, year Var5
//       (0-99 by the two-digit rule, 100-9999 as given); (1, 1, 68) gives 0 and (1, 1, 1968)
//       gives 1. Raises 13 when the parts are not numbers or do not form a valid date.
//   any other value: nothing.
// Omitted (null) arguments act as empty values; outputs to them are dropped.
void Stma(std::string& code_alphabet, const Variant& Var1, Variant& Var2, Variant* Var3 = nullptr,
          Variant* Var4 = nullptr, Variant* Var5 = nullptr, Variant* Var6 = nullptr);

// System values: 1 day of the month, 2 month, 3 four-digit year (of today by Now), 4 terminal_id
// (this computer's terminal id) as a number, 28 today as MMDDYY, 128 today as YYMMDD, 152 the day
// number of today; any other value 0.
// Raises: for 4, 13 when terminal_id is not a number.
int32_t Sys(int32_t value, std::string_view terminal_id);

// The current date and time of this computer's clock.
DateTime Now();

// The day number of a date as the "C" form stores it (1/1/1968 at midnight is 0), without range
// limit.
int32_t DayNumberOf(const DateTime& value);

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_DATES_H_
