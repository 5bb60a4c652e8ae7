/*
 * Converts between calendar dates and DateTime's stored serial day plus seconds, checks date and
 * time parts, reads the local clock and formats dates as text. A civil date is first counted in
 * days from 1970-01-01 and then shifted by kEpoch into a serial day. Year, month and day are
 * worked out again from the serial day on each call, so only the two integer fields are stored.
 * Each factory checks its ranges before building through FromSerialUnchecked, and the constructor
 * raises 13 where FromParts would return nothing.
 */
#include "codec/date_time.h"

#include <cstdio>
#include <ctime>

#include "platform/error.h"

namespace brimvale {

namespace {

// Days from 1970-01-01 to a civil date, and back (era-based Gregorian arithmetic).
constexpr int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March so the leap day comes last: January and February belong to the
  // year before (1968-01-01 is counted with y = 1967).
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  int32_t year;
  int32_t month;
  int32_t day;
};

constexpr Civil CivilFromDays(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int32_t>(yoe + era * 400 + (m <= 2)), static_cast<int32_t>(m),
          static_cast<int32_t>(d)};
}

// 1968 and 1969 hold 731 days, so kEpoch is -732, and 1968-01-01 (day -731 from 1970) becomes
// serial day 1.
constexpr int64_t kEpoch = DaysFromCivil(1967, 12, 31);
// These bounds keep FromSerial and AddDays inside years 1-9999, the range CivilOf and the
// formatters rely on.
constexpr int64_t kMinSerial = DaysFromCivil(DateTime::kMinYear, 1, 1) - kEpoch;
constexpr int64_t kMaxSerial = DaysFromCivil(DateTime::kMaxYear, 12, 31) - kEpoch;

Civil CivilOf(int32_t serial_day) { return CivilFromDays(serial_day + kEpoch); }

std::string Format(const char* format, int32_t a, int32_t b, int32_t c) {
  char buffer[48];
  // At most three 11-character integers plus two separators, so the buffer is never truncated.
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

}  // namespace

bool DateTime::IsValidDate(int32_t year, int32_t month, int32_t day) {
  if (year < kMinYear || year > kMaxYear || month < 1 || month > 12 || day < 1) return false;
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1900 is not a leap year and 2000 is.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<DateTime> DateTime::FromParts(int32_t year, int32_t month, int32_t day, int32_t hour,
                                            int32_t minute, int32_t second) {
  if (!IsValidDate(year, month, day) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59) {
    return std::nullopt;
  }
  // For example, 1968-01-01 12:00:00 becomes serial day 1 with 43200 seconds.
  return FromSerialUnchecked(static_cast<int32_t>(DaysFromCivil(year, month, day) - kEpoch),
                             hour * 3600 + minute * 60 + second);
}

DateTime::DateTime(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                   int32_t second) {
  const std::optional<DateTime> t = FromParts(year, month, day, hour, minute, second);
  if (!t) RaiseStandard(kErrTypeMismatch);
  *this = *t;
}

std::optional<DateTime> DateTime::FromSerial(int64_t serial_day, int32_t seconds_of_day) {
  // The check is made in 64 bits, before the narrowing cast, so an out-of-range day cannot wrap
  // into a valid one.
  if (serial_day < kMinSerial || serial_day > kMaxSerial || seconds_of_day < 0 ||
      seconds_of_day >= kSecondsPerDay) {
    return std::nullopt;
  }
  return FromSerialUnchecked(static_cast<int32_t>(serial_day), seconds_of_day);
}

DateTime DateTime::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);  // a leap second is :59
}

// Each accessor converts the whole date again, so the formatters call CivilOf once and read all
// three parts from that.
int32_t DateTime::Year() const { return CivilOf(serial_day_).year; }
int32_t DateTime::Month() const { return CivilOf(serial_day_).month; }
int32_t DateTime::Day() const { return CivilOf(serial_day_).day; }

std::optional<DateTime> DateTime::AddDays(int64_t days) const {
  // The sum is widened to 64 bits so that a large shift cannot overflow before FromSerial rejects
  // it.
  return FromSerial(static_cast<int64_t>(serial_day_) + days, seconds_);
}

std::string DateTime::ToIsoDate() const {
  const Civil c = CivilOf(serial_day_);
  return Format("%04d-%02d-%02d", c.year, c.month, c.day);
}

std::string DateTime::ToIsoDateTime() const { return ToIsoDate() + " " + ToTimeText(); }

std::string DateTime::ToShortDate() const {
  const Civil c = CivilOf(serial_day_);
  return Format("%02d/%02d/%04d", c.month, c.day, c.year);
}

std::string DateTime::ToTimeText() const {
  return Format("%02d:%02d:%02d", Hour(), Minute(), Second());
}

int32_t FullYearFromTwoDigits(int32_t two_digit_year) {
  if (two_digit_year >= 30 && two_digit_year <= 99) return 1900 + two_digit_year;
  if (two_digit_year >= 0 && two_digit_year <= 29) return 2000 + two_digit_year;
  return two_digit_year;
}

}  // namespace brimvale
