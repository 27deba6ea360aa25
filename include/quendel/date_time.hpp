// Dates, times and durations of XML Schema: small value types that keep every field as written,
// the fraction digits of the seconds (trailing zeros included) and the time zone or its absence,
// with parsers of their lexical spaces, writers, a value order and conversions to std::chrono.
//
// Years follow XML Schema 1.0: there is no year 0000, and -0001 is the year before 0001; a year
// is a leap year by the Gregorian rule applied to its number as written (so -0004 is one), as
// Xerces-C validates. A year has at least four digits; more only without leading zeros. The hour
// 24 is kept as written ("24:00:00", only with zero minutes, seconds and fraction), and so is a
// leap second (":60"). A time zone is an
// offset from UTC in minutes, -840 to 840 ("-14:00" to "+14:00"); "Z", "+00:00" and "-00:00" all
// read as 0, which is written "Z".
//
// Text is UTF-8 with whiteSpace="collapse" (see datatypes.hpp); parsers throw ValueError naming
// the type. Writers throw ValueError when the fields do not make a value of the type (a month 13,
// 29 February of a year that is not leap, a fraction that is not digits). Nothing keeps state or
// needs the parser initialised.
#pragma once

#include <quendel/datatypes.hpp>
#include <quendel/export.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ratio>
#include <string>
#include <string_view>

namespace quendel {

// An offset from UTC in minutes, or none.
using TimeZone = std::optional<std::int16_t>;

// xs:date: year-month-day with an optional time zone.
struct Date {
  std::int32_t year = 1;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  TimeZone zone;
};

// xs:time: hour:minute:second with the fraction digits of the second (empty: none) and an
// optional time zone.
struct Time {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::string fraction;
  TimeZone zone;
};

// xs:dateTime: a Date's fields and a Time's.
struct DateTime {
  std::int32_t year = 1;
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::string fraction;
  TimeZone zone;
};

// xs:gYear ("2024"), xs:gYearMonth ("2024-02"), xs:gMonth ("--02"), xs:gMonthDay ("--02-29"),
// xs:gDay ("---29"), each with an optional time zone.
struct GYear {
  std::int32_t year = 1;
  TimeZone zone;
};
struct GYearMonth {
  std::int32_t year = 1;
  std::uint8_t month = 1;
  TimeZone zone;
};
struct GMonth {
  std::uint8_t month = 1;
  TimeZone zone;
};
struct GMonthDay {
  std::uint8_t month = 1;
  std::uint8_t day = 1;
  TimeZone zone;
};
struct GDay {
  std::uint8_t day = 1;
  TimeZone zone;
};

// xs:duration: a sign and the six fields as written ("P1Y14M" keeps 14 months; "PT36H" 36 hours),
// with the fraction digits of the seconds.
struct Duration {
  bool negative = false;
  std::uint64_t years = 0;
  std::uint64_t months = 0;
  std::uint64_t days = 0;
  std::uint64_t hours = 0;
  std::uint64_t minutes = 0;
  std::uint64_t seconds = 0;
  std::string fraction;
};

// Field equality: the same fields, fraction digits and zone ("12:00:00.50" differs from
// "12:00:00.5" here, not in compareValues).
QUENDEL_API bool operator==(const Date& a, const Date& b) noexcept;
QUENDEL_API bool operator==(const Time& a, const Time& b) noexcept;
QUENDEL_API bool operator==(const DateTime& a, const DateTime& b) noexcept;
QUENDEL_API bool operator==(const GYear& a, const GYear& b) noexcept;
QUENDEL_API bool operator==(const GYearMonth& a, const GYearMonth& b) noexcept;
QUENDEL_API bool operator==(const GMonth& a, const GMonth& b) noexcept;
QUENDEL_API bool operator==(const GMonthDay& a, const GMonthDay& b) noexcept;
QUENDEL_API bool operator==(const GDay& a, const GDay& b) noexcept;
QUENDEL_API bool operator==(const Duration& a, const Duration& b) noexcept;
inline bool operator!=(const Date& a, const Date& b) noexcept { return !(a == b); }
inline bool operator!=(const Time& a, const Time& b) noexcept { return !(a == b); }
inline bool operator!=(const DateTime& a, const DateTime& b) noexcept { return !(a == b); }
inline bool operator!=(const GYear& a, const GYear& b) noexcept { return !(a == b); }
inline bool operator!=(const GYearMonth& a, const GYearMonth& b) noexcept { return !(a == b); }
inline bool operator!=(const GMonth& a, const GMonth& b) noexcept { return !(a == b); }
inline bool operator!=(const GMonthDay& a, const GMonthDay& b) noexcept { return !(a == b); }
inline bool operator!=(const GDay& a, const GDay& b) noexcept { return !(a == b); }
inline bool operator!=(const Duration& a, const Duration& b) noexcept { return !(a == b); }

// Throw ValueError (`"2023-02-29" is not an xs:date`).
QUENDEL_API Date parseDate(std::string_view text);
QUENDEL_API Time parseTime(std::string_view text);
QUENDEL_API DateTime parseDateTime(std::string_view text);
QUENDEL_API GYear parseGYear(std::string_view text);
QUENDEL_API GYearMonth parseGYearMonth(std::string_view text);
QUENDEL_API GMonth parseGMonth(std::string_view text);  // "--02"; also the old "--02--"
QUENDEL_API GMonthDay parseGMonthDay(std::string_view text);
QUENDEL_API GDay parseGDay(std::string_view text);
// "-P1Y2M3DT4H5M6.7S": at least one field, "T" only before a time field.
QUENDEL_API Duration parseDuration(std::string_view text);

// The fields as written, the zone as "Z" or "+hh:mm"/"-hh:mm". Throw ValueError for fields out of
// their ranges.
QUENDEL_API std::string format(const Date& value);
QUENDEL_API std::string format(const Time& value);
QUENDEL_API std::string format(const DateTime& value);
QUENDEL_API std::string format(const GYear& value);
QUENDEL_API std::string format(const GYearMonth& value);
QUENDEL_API std::string format(const GMonth& value);
QUENDEL_API std::string format(const GMonthDay& value);
QUENDEL_API std::string format(const GDay& value);
// The fields that are not zero, in order ("P1Y14M", "-PT0.5S"); a duration of zero is "PT0S".
QUENDEL_API std::string format(const Duration& value);

// The order of XML Schema on values: -1, 0 or 1, or none where the order leaves the two
// unordered (one with a time zone, one without, less than 14 hours apart; durations such as P1M
// and P30D). Values with time zones are compared in UTC, values without as they are; "24:00:00"
// is the start of the next day; fraction digits compare by value. Throws ValueError for fields
// out of their ranges.
QUENDEL_API std::optional<int> compareValues(const DateTime& a, const DateTime& b);
QUENDEL_API std::optional<int> compareValues(const Date& a, const Date& b);
QUENDEL_API std::optional<int> compareValues(const Time& a, const Time& b);
QUENDEL_API std::optional<int> compareValues(const GYear& a, const GYear& b);
QUENDEL_API std::optional<int> compareValues(const GYearMonth& a, const GYearMonth& b);
QUENDEL_API std::optional<int> compareValues(const GMonth& a, const GMonth& b);
QUENDEL_API std::optional<int> compareValues(const GMonthDay& a, const GMonthDay& b);
QUENDEL_API std::optional<int> compareValues(const GDay& a, const GDay& b);
QUENDEL_API std::optional<int> compareValues(const Duration& a, const Duration& b);

// --- std::chrono ----------------------------------------------------------------------------

using Days = std::chrono::duration<std::int64_t, std::ratio<86400>>;

// The days from 1970-01-01 to the date (its zone ignored); negative before it. Throws ValueError
// for fields out of range.
QUENDEL_API Days toDays(const Date& date);
// The date that many days from 1970-01-01, without a zone. Throws ValueError when the year would
// leave std::int32_t.
QUENDEL_API Date dateFromDays(Days days);

// The instant of a dateTime with a zone, rounded down to the clock's precision (digits beyond it
// are dropped). Throws ValueError for a dateTime without a zone, fields out of range, or an instant
// the clock cannot hold.
QUENDEL_API std::chrono::system_clock::time_point toTimePoint(const DateTime& value);
// The instant in UTC ("Z"), with as many fraction digits as it needs (none for a whole second).
QUENDEL_API DateTime dateTimeFromTimePoint(std::chrono::system_clock::time_point instant);

// The time since midnight of a time of day (its zone ignored; "24:00:00" gives 24 hours), rounded
// down to nanoseconds. Throws ValueError for fields out of range.
QUENDEL_API std::chrono::nanoseconds sinceMidnight(const Time& value);

// A duration without years and months as nanoseconds (digits beyond them dropped, toward zero).
// Throws ValueError when it has years or months (their length in days varies) or does not fit.
QUENDEL_API std::chrono::nanoseconds toNanoseconds(const Duration& value);
// The duration in days, hours, minutes and seconds ("P1DT2H3M4.5S"; zero is "PT0S").
QUENDEL_API Duration durationFromNanoseconds(std::chrono::nanoseconds value);

}  // namespace quendel
