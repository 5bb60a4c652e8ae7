#ifndef BRIMVALE_CODEC_DATE_TIME_H_
#define BRIMVALE_CODEC_DATE_TIME_H_

// A calendar date with a time of day, to the second. Held as a serial day count, the number of
// days from 12/31/1967 (so 1/1/1968 is day 1 and the serial day is the host's day number for
// every date but 1/1/1968), plus the seconds since midnight. Years run from 1 to 9999 of the
// proleptic Gregorian calendar.
//
// The default value, "date zero", is 12/31/1967 at midnight: packed as a day number it is the
// empty date 0.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace brimvale {

class DateTime {
 public:
  static constexpr int32_t kSecondsPerDay = 86400;
  static constexpr int32_t kMinYear = 1;
  static constexpr int32_t kMaxYear = 9999;

  constexpr DateTime() = default;

  // The date year/month/day at hour:minute:second. Raises 13 (type mismatch) when the parts do not
  // form a valid date and time (month 1-12, a day of that month, hour 0-23, minute and second
  // 0-59, year 1-9999).
  DateTime(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
           int32_t second = 0);

  // The same without raising: nothing when the parts are invalid.
  static std::optional<DateTime> FromParts(int32_t year, int32_t month, int32_t day,
                                           int32_t hour = 0, int32_t minute = 0,
                                           int32_t second = 0);

  // Serial day (days from 12/31/1967, negative before it) and seconds since midnight. Nothing when
  // the date falls outside years 1-9999 or the seconds outside 0-86399.
  static std::optional<DateTime> FromSerial(int64_t serial_day, int32_t seconds_of_day = 0);

  static bool IsValidDate(int32_t year, int32_t month, int32_t day);

  // The local clock of this computer, to the second.
  static DateTime Now();

  int32_t SerialDay() const { return serial_day_; }
  int32_t SecondsOfDay() const { return seconds_; }

  int32_t Year() const;
  int32_t Month() const;  // 1-12
  int32_t Day() const;    // 1-31
  int32_t Hour() const { return seconds_ / 3600; }
  int32_t Minute() const { return seconds_ / 60 % 60; }
  int32_t Second() const { return seconds_ % 60; }

  // The same date at midnight.
  DateTime DateOnly() const { return FromSerialUnchecked(serial_day_, 0); }

  // Shifted by a number of days, time of day kept. Nothing when the result leaves years 1-9999.
  std::optional<DateTime> AddDays(int64_t days) const;

  std::string ToIsoDate() const;      // "YYYY-MM-DD"
  std::string ToIsoDateTime() const;  // "YYYY-MM-DD HH:MM:SS"
  std::string ToShortDate() const;    // "MM/DD/YYYY"
  std::string ToTimeText() const;     // "HH:MM:SS"

  friend bool operator==(const DateTime&, const DateTime&) = default;
  friend auto operator<=>(const DateTime&, const DateTime&) = default;

 private:
  static constexpr DateTime FromSerialUnchecked(int32_t serial_day, int32_t seconds) {
    DateTime t;
    t.serial_day_ = serial_day;
    t.seconds_ = seconds;
    return t;
  }

  int32_t serial_day_ = 0;
  int32_t seconds_ = 0;
};

// A two-digit year as a full year: 30-99 are 1930-1999, 0-29 are 2000-2029. Other values are
// returned unchanged.
int32_t FullYearFromTwoDigits(int32_t two_digit_year);

}  // namespace brimvale

#endif  // BRIMVALE_CODEC_DATE_TIME_H_
