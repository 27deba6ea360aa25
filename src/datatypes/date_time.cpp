// Dates, times, the g… types and durations: lexical forms, field checks, the value order and
// the conversions to std::chrono.
#include <quendel/date_time.hpp>

#include "datatypes/lexical.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace quendel {

using datatypes::appendPadded;
using datatypes::isDigit;
using datatypes::refuse;

namespace {

// Wide enough for any sum of duration fields in seconds (each below 2^64, times at most 86400).
__extension__ typedef __int128 Wide;

// --- Field rules ----------------------------------------------------------------------------

// XML Schema 1.0's rule (its appendix on adding durations, which Xerces-C follows too), applied
// to the year as written: -0004 is a leap year, -0001 is not.
bool isLeap(Wide year) noexcept { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// month must be 1 to 12, since it indexes the table; callers test validMonth first.
unsigned daysInMonth(Wide year, unsigned month) noexcept {
  static constexpr std::array<unsigned, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeap(year)) return 29;
  return days[month - 1];
}

// Empty passes because an empty fraction means that none was written.
bool allDigitsOrEmpty(const std::string& digits) noexcept {
  for (const char c : digits) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// True for an empty string as well, so a missing fraction counts as zero.
bool allZeros(const std::string& digits) noexcept {
  for (const char c : digits) {
    if (c != '0') return false;
  }
  return true;
}

// A year this library reads: not 0, and one whose magnitude fits in 31 bits.
bool validYear(std::int32_t year) noexcept {
  // Leaving out the minimum makes the range symmetric, -2147483647 to 2147483647, the same range
  // that Reader::year accepts.
  return year != 0 && year != std::numeric_limits<std::int32_t>::min();
}
// The limit is 14 hours in minutes, 14 * 60 = 840. A missing zone is valid.
bool validZone(const TimeZone& zone) noexcept { return !zone || (*zone >= -840 && *zone <= 840); }
bool validMonth(unsigned month) noexcept { return month >= 1 && month <= 12; }
bool validDate(std::int32_t year, unsigned month, unsigned day) noexcept {
  // The order matters: daysInMonth may be called only after validMonth has passed.
  return validYear(year) && validMonth(month) && day >= 1 && day <= daysInMonth(year, month);
}
bool validTime(unsigned hour, unsigned minute, unsigned second, const std::string& fraction) {
  // A second 60 is a leap second: Xerces-C accepts it, and it is kept as written.
  if (!allDigitsOrEmpty(fraction) || minute > 59 || second > 60) return false;
  // Hour 24 is allowed solely as the end of the day: 24:00:00 and 24:00:00.000 pass, 24:00:01 does
  // not.
  if (hour == 24) return minute == 0 && second == 0 && allZeros(fraction);
  return hour <= 23;
}
// A month and day that some year has (29 February included).
bool validMonthDay(unsigned month, unsigned day) noexcept {
  // 2000 is a leap year, which lets 29 February through.
  return validMonth(month) && day >= 1 && day <= daysInMonth(2000, month);
}

// --- Lexical pieces -------------------------------------------------------------------------

class Reader {
 public:
  // A cursor over text that the caller keeps alive. The parsers chain its calls with ||, so the
  // first failure ends the reading; a failed call may already have moved the cursor, and the
  // parsers then refuse the whole text.
  explicit Reader(std::string_view text) : text_(text) {}

  bool atEnd() const noexcept { return pos_ == text_.size(); }
  bool peek(char c) const noexcept { return pos_ < text_.size() && text_[pos_] == c; }
  // Moves only on a match, so a caller can try one character after another at the same place.
  bool take(char c) noexcept {
    if (!peek(c)) return false;
    ++pos_;
    return true;
  }
  // Exactly two digits.
  bool two(std::uint8_t& out) noexcept {
    // Both digits are checked before anything is stored or the cursor moves.
    if (pos_ + 2 > text_.size() || !isDigit(text_[pos_]) || !isDigit(text_[pos_ + 1])) {
      return false;
    }
    // At most 99, which fits the 8-bit field; whether the number makes sense is left to the field
    // checks.
    out = static_cast<std::uint8_t>((text_[pos_] - '0') * 10 + (text_[pos_ + 1] - '0'));
    pos_ += 2;
    return true;
  }
  // One or more digits.
  std::string_view digits() noexcept {
    // May return an empty view; callers that need a digit test for that.
    const std::size_t begin = pos_;
    while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
    return text_.substr(begin, pos_ - begin);
  }
  // An optional minus, four or more digits (more only without a leading zero), not 0000.
  bool year(std::int32_t& out, bool& tooLarge) noexcept {
    const bool negative = take('-');
    const std::string_view d = digits();
    // "999" and "02024" fail here, while "2024" and "12024" pass.
    if (d.size() < 4 || (d.size() > 4 && d[0] == '0')) return false;
    std::uint64_t value = 0;
    // A well-formed year that is too big sets tooLarge, so that the error can name the range
    // instead of the syntax.
    if (!datatypes::digitsToUnsigned(d, value) || value > 2147483647U) {
      tooLarge = true;
      return false;
    }
    // Catches "-0000" as well as "0000".
    if (value == 0) return false;
    // The limit above guarantees that the negated value fits.
    out = negative ? -static_cast<std::int32_t>(value) : static_cast<std::int32_t>(value);
    return true;
  }
  // ":ss" with an optional fraction; hh and mm read by the caller.
  bool fraction(std::string& out) {
    // A missing fraction is a success and leaves out as it was. Digits are otherwise kept as
    // written, trailing zeros included.
    if (!take('.')) return true;
    const std::string_view d = digits();
    // A point must be followed by a digit, so "12:00:00." fails.
    if (d.empty()) return false;
    out.assign(d.data(), d.size());
    return true;
  }
  // An optional zone at the end: "Z" or "+hh:mm"/"-hh:mm", at most 14:00.
  bool zoneAndEnd(TimeZone& zone) noexcept {
    // Text that ends here has no zone, which differs from zone 0.
    if (atEnd()) return true;
    if (take('Z')) {
      zone = 0;
      return atEnd();
    }
    // The sign is noted before the next line consumes it.
    const bool negative = peek('-');
    if (!take('+') && !take('-')) return false;
    std::uint8_t hours = 0;
    std::uint8_t minutes = 0;
    // atEnd is part of the test, so nothing may follow the zone.
    if (!two(hours) || !take(':') || !two(minutes) || !atEnd()) return false;
    if (hours > 14 || minutes > 59 || (hours == 14 && minutes != 0)) return false;
    // "-05:30" gives 5 * 60 + 30 = 330 and is stored as -330. "+00:00" and "-00:00" both become 0
    // and are later written as "Z".
    const int offset = hours * 60 + minutes;
    zone = static_cast<std::int16_t>(negative ? -offset : offset);
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// tooLarge comes from Reader::year; without it the refusal carries no further detail.
[[noreturn]] void refuseYear(std::string_view text, const char* name, bool tooLarge) {
  refuse(text, name, tooLarge ? "the year is out of range" : std::string());
}

// --- Writing --------------------------------------------------------------------------------

void appendYear(std::string& out, std::int32_t year) {
  if (year < 0) out += '-';
  // Widened before the sign is changed, because format writes a year before it checks it and the
  // smallest 32-bit value has no positive counterpart in 32 bits.
  const std::uint64_t magnitude = year < 0
                                      ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(year))
                                      : static_cast<std::uint64_t>(year);
  // The sign is already out and does not count toward the four digits: -4 becomes "-0004".
  appendPadded(out, magnitude, 4);
}

void appendZone(std::string& out, const TimeZone& zone) {
  // No zone writes nothing, so reading the text back gives no zone again.
  if (!zone) return;
  if (*zone == 0) {
    out += 'Z';
    return;
  }
  // Split from the magnitude so that the sign appears once: -330 gives 330, then "05" and "30"
  // after the minus.
  const int offset = *zone < 0 ? -*zone : *zone;
  out += *zone < 0 ? '-' : '+';
  appendPadded(out, static_cast<std::uint64_t>(offset / 60), 2);
  out += ':';
  appendPadded(out, static_cast<std::uint64_t>(offset % 60), 2);
}

// Writes the fields without checking them; format checks them afterwards. The fraction goes out
// digit for digit, so ".50" stays ".50".
void appendTime(std::string& out, unsigned hour, unsigned minute, unsigned second,
                const std::string& fraction) {
  appendPadded(out, hour, 2);
  out += ':';
  appendPadded(out, minute, 2);
  out += ':';
  appendPadded(out, second, 2);
  if (!fraction.empty()) {
    out += '.';
    out += fraction;
  }
}

void appendDate(std::string& out, std::int32_t year, unsigned month, unsigned day) {
  appendYear(out, year);
  out += '-';
  appendPadded(out, month, 2);
  out += '-';
  appendPadded(out, day, 2);
}

// --- Order ----------------------------------------------------------------------------------

// Days from 1970-01-01 to a proleptic Gregorian date of astronomical year `y` (H. Hinnant's
// days_from_civil, over a type wide enough for every year a duration can add).
Wide daysFromCivil(Wide y, unsigned m, unsigned d) noexcept {
  // The year is counted from March, which puts the leap day at its end; January and February
  // belong to the year before.
  y -= m <= 2 ? 1 : 0;
  // Division in C++ rounds toward zero, so negative years are shifted first to round down: -1
  // gives (-1 - 399) / 400 = -1, not 0.
  const Wide era = (y >= 0 ? y : y - 399) / 400;
  // The year within its 400-year era, 0 to 399 for negative years too.
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // (153 * n + 2) / 5 is the number of days before the n-th month after March: 0 for March, 31 for
  // April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 is the count from 1 March of year 0 to 1970-01-01. For that
  // date era is 4 and doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<Wide>(doe) - 719468;
}

// The day number (0 is 1970-01-01) of a date of XML Schema 1.0. Its years before 0001 have the
// lengths of the proleptic Gregorian years of the same number (their leap rule is the same), and
// follow each other without a year 0: -0001-12-31 is the day before 0001-01-01.
Wide dayNumber(Wide year, unsigned month, unsigned day) noexcept {
  // 0001-01-01 is day -719162. -0001-12-31 first comes out as -719529, and adding 366 makes it
  // -719163, the day right before.
  const Wide days = daysFromCivil(year, month, day);
  return year > 0 ? days : days + 366;  // the leap year 0 that is not there
}

// An instant as whole seconds from 1970-01-01T00:00:00 and fraction digits of a second.
struct Instant {
  // Rounded down for times before 1970; the fraction is added on top, so it is not negative even
  // there.
  Wide seconds = 0;
  std::string fraction;
};

// Compares digit by digit without a limit on length, taking missing digits as zeros: "5" equals
// "50" and is greater than "45".
int compareFractions(const std::string& a, const std::string& b) noexcept {
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char x = i < a.size() ? a[i] : '0';
    const char y = i < b.size() ? b[i] : '0';
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// Since both fractions count forward from their whole second, they matter only when the seconds
// are equal, before 1970 too.
int compareInstants(const Instant& a, const Instant& b) noexcept {
  if (a.seconds != b.seconds) return a.seconds < b.seconds ? -1 : 1;
  return compareFractions(a.fraction, b.fraction);
}

// A point on the time line together with whether its place is exact (zoned) or known only to
// within 14 hours either way.
struct Moment {
  Instant local;  // the fields as written, in UTC when there is a zone
  bool zoned = false;
};

// Expects checked fields. Hour 24 and second 60 need no special case, because the sum carries them
// into the next day or minute: 24:00:00 equals 00:00:00 of the following day.
Moment momentOf(std::int32_t year, unsigned month, unsigned day, unsigned hour, unsigned minute,
                unsigned second, const std::string& fraction, const TimeZone& zone) {
  Moment moment;
  moment.local.seconds =
      dayNumber(year, month, day) * 86400 + Wide{hour} * 3600 + Wide{minute} * 60 + Wide{second};
  moment.local.fraction = fraction;
  if (zone) {
    // Local time is ahead of UTC by the offset, so it is subtracted: 12:00 at +02:00 loses 7200
    // seconds and becomes 10:00.
    moment.local.seconds -= Wide{*zone} * 60;
    moment.zoned = true;
  }
  return moment;
}

// The order of XML Schema on dateTime values: values without a zone may lie anywhere within 14
// hours of their fields.
std::optional<int> compareMoments(const Moment& a, const Moment& b) {
  // Two values without a zone are compared by their fields, as though they shared one.
  if (a.zoned == b.zoned) return compareInstants(a.local, b.local);
  const Moment& zoned = a.zoned ? a : b;
  const Moment& floating = a.zoned ? b : a;
  Instant earliest = floating.local;
  // The earliest instant is the one the fields would have at +14:00, the latest the one at -14:00.
  earliest.seconds -= 14 * 3600;
  Instant latest = floating.local;
  latest.seconds += 14 * 3600;
  int order = 0;
  // Strictly outside the window only: a zoned value exactly 14 hours away is still undecided.
  if (compareInstants(zoned.local, earliest) < 0) {
    order = -1;
  } else if (compareInstants(zoned.local, latest) > 0) {
    order = 1;
  } else {
    return std::nullopt;
  }
  // order was worked out for the zoned value; it is turned round when that is b.
  return a.zoned ? order : -order;
}

Moment momentOf(const DateTime& v) {
  // The check comes before the day arithmetic, which needs a real month and day.
  if (!validDate(v.year, v.month, v.day) || !validTime(v.hour, v.minute, v.second, v.fraction) ||
      !validZone(v.zone)) {
    throw ValueError(format(v), datatypes::typeName("dateTime"));
  }
  return momentOf(v.year, v.month, v.day, v.hour, v.minute, v.second, v.fraction, v.zone);
}

// The ten's complement of fraction digits: 1 - 0.f, digit by digit.
std::string complement(const std::string& fraction) {
  // Needs at least one nonzero digit, since all zeros would give 0 instead of 1. From the right,
  // zeros stay, the first nonzero digit is taken from 10 and the rest from 9: "250" becomes "750".
  std::string out(fraction.size(), '0');
  bool nonzero = false;
  for (std::size_t i = fraction.size(); i-- > 0;) {
    const int digit = fraction[i] - '0';
    int result = 0;
    if (!nonzero) {
      result = digit == 0 ? 0 : 10 - digit;
      nonzero = digit != 0;
    } else {
      result = 9 - digit;
    }
    out[i] = static_cast<char>('0' + result);
  }
  return out;
}

// s + d for the first day of a month of astronomical year `year` (XML Schema's algorithm for
// adding a duration to a dateTime, which needs no day clamping on a first day).
Instant addDuration(Wide year, unsigned month, const Duration& d) {
  const Wide sign = d.negative ? -1 : 1;
  // Months are counted from 0 here, so that dividing by 12 gives whole years.
  const Wide months = Wide{month - 1} + sign * Wide{d.months};
  // Rounds down for negative counts. March minus 5 months is 2 - 5 = -3, so carry is -1 and
  // endMonth is -3 + 12 + 1 = 10, October of the year before.
  Wide carry = months >= 0 ? months / 12 : -((-months + 11) / 12);
  const auto endMonth = static_cast<unsigned>(months - carry * 12 + 1);
  const Wide endYear = year + sign * Wide{d.years} + carry;
  Instant instant;
  // Years and months move the date first; days and smaller units are then added as a fixed number
  // of seconds. The year is astronomical, so daysFromCivil is used without the year-0 correction
  // of dayNumber.
  instant.seconds =
      daysFromCivil(endYear, endMonth, 1) * 86400 +
      sign * (Wide{d.days} * 86400 + Wide{d.hours} * 3600 + Wide{d.minutes} * 60 + Wide{d.seconds});
  // Keeps the fraction positive: -PT0.25S becomes second -1 with fraction "75", which is -0.25.
  if (d.negative && !allZeros(d.fraction)) {
    instant.seconds -= 1;
    instant.fraction = complement(d.fraction);
  } else {
    instant.fraction = d.fraction;
  }
  return instant;
}

// The fraction is the one field that can be malformed, as the others are unsigned numbers of any
// size. The digit arithmetic on fractions relies on this check.
void checkDuration(const Duration& d) {
  if (!allDigitsOrEmpty(d.fraction)) throw ValueError(format(d), datatypes::typeName("duration"));
}

// Fraction digits as ticks of 1/den second, rounded down.
Wide fractionTicks(const std::string& fraction, Wide den) {
  Wide value = 0;
  Wide scale = 1;
  // Stops at 18 digits so that value * den stays far inside 128 bits; later digits are dropped.
  for (std::size_t i = 0; i < fraction.size() && i < 18; ++i) {
    value = value * 10 + (fraction[i] - '0');
    scale *= 10;
  }
  // Multiplied before dividing to lose nothing early: "25" with den 1000000000 is 25 * 1000000000
  // / 100 = 250000000.
  return value * den / scale;
}

// The fraction digits of `ticks` of 1/den second (den a power of ten), trailing zeros dropped.
std::string ticksFraction(std::uint64_t ticks, std::uint64_t den) {
  std::string digits;
  // Starts at the tenths and keeps leading zeros: 5000000 of 1000000000 gives "005000000", then
  // "005".
  for (std::uint64_t unit = den / 10; unit > 0; unit /= 10) {
    digits += static_cast<char>('0' + ticks / unit % 10);
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // Zero ticks leave an empty string, which is how the types express "no fraction".
  return digits;
}

}  // namespace

// --- Equality -------------------------------------------------------------------------------

bool operator==(const Date& a, const Date& b) noexcept {
  // Equality compares fields, not instants, and a missing zone is unequal to zone 0. Use
  // compareValues for the order in time.
  return a.year == b.year && a.month == b.month && a.day == b.day && a.zone == b.zone;
}
bool operator==(const Time& a, const Time& b) noexcept {
  // Fractions are compared as text, so .5 and .50 differ, and so do 24:00:00 and 00:00:00,
  // although compareValues returns 0 for both pairs.
  return a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
         a.fraction == b.fraction && a.zone == b.zone;
}
bool operator==(const DateTime& a, const DateTime& b) noexcept {
  // 12:00:00Z and 13:00:00+01:00 on one day are unequal here but the same instant for
  // compareValues.
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second && a.fraction == b.fraction &&
         a.zone == b.zone;
}
bool operator==(const GYear& a, const GYear& b) noexcept {
  return a.year == b.year && a.zone == b.zone;
}
bool operator==(const GYearMonth& a, const GYearMonth& b) noexcept {
  return a.year == b.year && a.month == b.month && a.zone == b.zone;
}
bool operator==(const GMonth& a, const GMonth& b) noexcept {
  return a.month == b.month && a.zone == b.zone;
}
bool operator==(const GMonthDay& a, const GMonthDay& b) noexcept {
  return a.month == b.month && a.day == b.day && a.zone == b.zone;
}
bool operator==(const GDay& a, const GDay& b) noexcept {
  return a.day == b.day && a.zone == b.zone;
}
bool operator==(const Duration& a, const Duration& b) noexcept {
  // P1D and PT24H are unequal here, while compareValues finds them equal in length.
  return a.negative == b.negative && a.years == b.years && a.months == b.months &&
         a.days == b.days && a.hours == b.hours && a.minutes == b.minutes &&
         a.seconds == b.seconds && a.fraction == b.fraction;
}

// --- Parsing --------------------------------------------------------------------------------

Date parseDate(std::string_view text) {
  // The view still points into the caller's text, and the error messages quote it without the
  // outer whitespace.
  const std::string_view trimmed = trimXMLSpace(text);
  Reader in(trimmed);
  Date v;
  bool tooLarge = false;
  // Read apart from the other fields so that a year out of range gets its own message.
  if (!in.year(v.year, tooLarge)) refuseYear(trimmed, "date", tooLarge);
  // Evaluated left to right, so validDate comes last, when the fields are filled. zoneAndEnd has
  // by then made sure that no text is left over.
  if (!in.take('-') || !in.two(v.month) || !in.take('-') || !in.two(v.day) ||
      !in.zoneAndEnd(v.zone) || !validDate(v.year, v.month, v.day)) {
    refuse(trimmed, "date");
  }
  return v;
}

Time parseTime(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  Reader in(trimmed);
  Time v;
  // The fraction must be read before the zone, as it stands between the seconds and the zone.
  // 24:00:00 is accepted and kept as hour 24.
  if (!in.two(v.hour) || !in.take(':') || !in.two(v.minute) || !in.take(':') || !in.two(v.second) ||
      !in.fraction(v.fraction) || !in.zoneAndEnd(v.zone) ||
      !validTime(v.hour, v.minute, v.second, v.fraction)) {
    refuse(trimmed, "time");
  }
  return v;
}

DateTime parseDateTime(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  Reader in(trimmed);
  DateTime v;
  bool tooLarge = false;
  if (!in.year(v.year, tooLarge)) refuseYear(trimmed, "dateTime", tooLarge);
  // Hour 24 does not move the date here; the carry to the next day happens when values are
  // compared or converted.
  if (!in.take('-') || !in.two(v.month) || !in.take('-') || !in.two(v.day) || !in.take('T') ||
      !in.two(v.hour) || !in.take(':') || !in.two(v.minute) || !in.take(':') || !in.two(v.second) ||
      !in.fraction(v.fraction) || !in.zoneAndEnd(v.zone) || !validDate(v.year, v.month, v.day) ||
      !validTime(v.hour, v.minute, v.second, v.fraction)) {
    refuse(trimmed, "dateTime");
  }
  return v;
}

GYear parseGYear(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  Reader in(trimmed);
  GYear v;
  bool tooLarge = false;
  if (!in.year(v.year, tooLarge)) refuseYear(trimmed, "gYear", tooLarge);
  // Only digits belong to the year, so "2024-05:00" is the year 2024 in the zone -05:00.
  if (!in.zoneAndEnd(v.zone)) refuse(trimmed, "gYear");
  return v;
}

GYearMonth parseGYearMonth(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  Reader in(trimmed);
  GYearMonth v;
  bool tooLarge = false;
  if (!in.year(v.year, tooLarge)) refuseYear(trimmed, "gYearMonth", tooLarge);
  // After the two month digits a further minus can only start a zone: "2024-05-05:00" is May 2024
  // at -05:00.
  if (!in.take('-') || !in.two(v.month) || !in.zoneAndEnd(v.zone) || !validMonth(v.month)) {
    refuse(trimmed, "gYearMonth");
  }
  return v;
}

GMonth parseGMonth(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  Reader in(trimmed);
  GMonth v;
  if (!in.take('-') || !in.take('-') || !in.two(v.month)) refuse(trimmed, "gMonth");
  // The form of the first edition of XML Schema 1.0, "--MM--"; a zone never starts with "--".
  if (trimmed.substr(4, 2) == "--") {
    // Four characters have been read by now, so the substr position is at most the end of the view
    // and cannot throw. "--05--Z" loses its two extra minuses here, while the minus of
    // "--05-05:00" is left for the zone.
    in.take('-');
    in.take('-');
  }
  if (!in.zoneAndEnd(v.zone) || !validMonth(v.month)) refuse(trimmed, "gMonth");
  return v;
}

GMonthDay parseGMonthDay(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  Reader in(trimmed);
  GMonthDay v;
  // There is no year to check against, so --02-29 is accepted and --02-30 refused.
  if (!in.take('-') || !in.take('-') || !in.two(v.month) || !in.take('-') || !in.two(v.day) ||
      !in.zoneAndEnd(v.zone) || !validMonthDay(v.month, v.day)) {
    refuse(trimmed, "gMonthDay");
  }
  return v;
}

GDay parseGDay(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  Reader in(trimmed);
  GDay v;
  // Without a month, any day up to 31 is accepted.
  if (!in.take('-') || !in.take('-') || !in.take('-') || !in.two(v.day) || !in.zoneAndEnd(v.zone) ||
      v.day < 1 || v.day > 31) {
    refuse(trimmed, "gDay");
  }
  return v;
}

// Reads pairs of a number and a designator. next holds the first designator still allowed, which
// enforces order and uniqueness at once while letting fields be left out.
Duration parseDuration(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  Reader in(trimmed);
  Duration v;
  v.negative = in.take('-');
  if (!in.take('P')) refuse(trimmed, "duration");
  // any requires at least one field and timeField one after the 'T', so "P" and "P1DT" are both
  // refused.
  bool any = false;
  bool inTime = false;
  bool timeField = false;
  // The designators in order; each field at most once.
  static constexpr char kDate[] = {'Y', 'M', 'D'};
  // 'M' is in both lists: before the 'T' it means months, after it minutes.
  static constexpr char kTime[] = {'H', 'M', 'S'};
  std::uint64_t* dateFields[] = {&v.years, &v.months, &v.days};
  std::uint64_t* timeFields[] = {&v.hours, &v.minutes, &v.seconds};
  std::size_t next = 0;
  while (!in.atEnd()) {
    // A second 'T' is not taken here and then fails as a missing number.
    if (!inTime && in.take('T')) {
      inTime = true;
      // The time designators start again from the first.
      next = 0;
      continue;
    }
    const std::string_view digits = in.digits();
    if (digits.empty()) refuse(trimmed, "duration");
    std::uint64_t value = 0;
    if (!datatypes::digitsToUnsigned(digits, value)) {
      refuse(trimmed, "duration", "a field is out of range");
    }
    std::string fraction;
    if (inTime && in.peek('.')) {
      // Only seconds may have a fraction, so "PT1.5M" stops here. In the date part the point
      // matches no designator and is refused below.
      if (!in.fraction(fraction) || !in.peek('S')) refuse(trimmed, "duration");
    }
    const char* designators = inTime ? kTime : kDate;
    std::uint64_t** fields = inTime ? timeFields : dateFields;
    // Starting at next makes "P1M2Y" fail: after 'M' only 'D' is left to find.
    std::size_t i = next;
    while (i < 3 && !in.peek(designators[i])) ++i;
    if (i == 3) refuse(trimmed, "duration");
    in.take(designators[i]);
    *fields[i] = value;
    // The local fraction is empty unless a point was read, so "PT5S" leaves v.fraction empty.
    if (inTime && i == 2) v.fraction = fraction;
    next = i + 1;
    any = true;
    timeField = timeField || inTime;
  }
  if (!any || (inTime && !timeField)) refuse(trimmed, "duration");
  // A duration of zero has no sign.
  if (v.years == 0 && v.months == 0 && v.days == 0 && v.hours == 0 && v.minutes == 0 &&
      v.seconds == 0 && allZeros(v.fraction)) {
    // Makes "-PT0S" and "PT0S" equal under operator==, which compares the sign.
    v.negative = false;
  }
  return v;
}

// --- Writing --------------------------------------------------------------------------------

std::string format(const Date& v) {
  std::string out;
  // The text is built before the check because the error quotes it, so the append functions must
  // cope with any field values.
  appendDate(out, v.year, v.month, v.day);
  appendZone(out, v.zone);
  if (!validDate(v.year, v.month, v.day) || !validZone(v.zone)) {
    throw ValueError(out, datatypes::typeName("date"));
  }
  return out;
}

std::string format(const Time& v) {
  std::string out;
  // Invalid values are written too, such as minute 75, so that the message shows what was wrong.
  appendTime(out, v.hour, v.minute, v.second, v.fraction);
  appendZone(out, v.zone);
  if (!validTime(v.hour, v.minute, v.second, v.fraction) || !validZone(v.zone)) {
    throw ValueError(out, datatypes::typeName("time"));
  }
  return out;
}

// The other functions here also call this for its field checks: an invalid value throws before it
// can be used.
std::string format(const DateTime& v) {
  std::string out;
  appendDate(out, v.year, v.month, v.day);
  out += 'T';
  appendTime(out, v.hour, v.minute, v.second, v.fraction);
  appendZone(out, v.zone);
  if (!validDate(v.year, v.month, v.day) || !validTime(v.hour, v.minute, v.second, v.fraction) ||
      !validZone(v.zone)) {
    throw ValueError(out, datatypes::typeName("dateTime"));
  }
  return out;
}

std::string format(const GYear& v) {
  std::string out;
  appendYear(out, v.year);
  appendZone(out, v.zone);
  if (!validYear(v.year) || !validZone(v.zone)) {
    throw ValueError(out, datatypes::typeName("gYear"));
  }
  return out;
}

std::string format(const GYearMonth& v) {
  std::string out;
  appendYear(out, v.year);
  out += '-';
  appendPadded(out, v.month, 2);
  appendZone(out, v.zone);
  if (!validYear(v.year) || !validMonth(v.month) || !validZone(v.zone)) {
    throw ValueError(out, datatypes::typeName("gYearMonth"));
  }
  return out;
}

std::string format(const GMonth& v) {
  // The two minuses stand for the missing year; the older form with two more after the month is
  // read but not written.
  std::string out = "--";
  appendPadded(out, v.month, 2);
  appendZone(out, v.zone);
  if (!validMonth(v.month) || !validZone(v.zone)) {
    throw ValueError(out, datatypes::typeName("gMonth"));
  }
  return out;
}

std::string format(const GMonthDay& v) {
  std::string out = "--";
  appendPadded(out, v.month, 2);
  out += '-';
  appendPadded(out, v.day, 2);
  appendZone(out, v.zone);
  // Checks against a leap year, as the parser does, so 29 February can be written.
  if (!validMonthDay(v.month, v.day) || !validZone(v.zone)) {
    throw ValueError(out, datatypes::typeName("gMonthDay"));
  }
  return out;
}

std::string format(const GDay& v) {
  std::string out = "---";
  appendPadded(out, v.day, 2);
  appendZone(out, v.zone);
  if (v.day < 1 || v.day > 31 || !validZone(v.zone)) {
    throw ValueError(out, datatypes::typeName("gDay"));
  }
  return out;
}

std::string format(const Duration& v) {
  std::string out;
  // An explicit zero fraction such as "000" does not count as zero here and is written out as
  // "PT0.000S".
  const bool zero = v.years == 0 && v.months == 0 && v.days == 0 && v.hours == 0 &&
                    v.minutes == 0 && v.seconds == 0 && v.fraction.empty();
  if (zero) return "PT0S";
  if (v.negative) out += '-';
  out += 'P';
  const auto field = [&out](std::uint64_t value, char designator) {
    // Zero fields are left out, and the parser reads a missing field as zero.
    if (value == 0) return;
    appendPadded(out, value, 1);
    out += designator;
  };
  field(v.years, 'Y');
  field(v.months, 'M');
  field(v.days, 'D');
  // The 'T' is written only when a time field follows, since the parser refuses a bare one.
  if (v.hours != 0 || v.minutes != 0 || v.seconds != 0 || !v.fraction.empty()) {
    out += 'T';
    field(v.hours, 'H');
    field(v.minutes, 'M');
    if (v.seconds != 0 || !v.fraction.empty()) {
      // Does not go through field, because a fraction needs a digit before the point even when the
      // seconds are 0: "PT0.5S".
      appendPadded(out, v.seconds, 1);
      if (!v.fraction.empty()) {
        out += '.';
        out += v.fraction;
      }
      out += 'S';
    }
  }
  if (!allDigitsOrEmpty(v.fraction)) throw ValueError(out, datatypes::typeName("duration"));
  return out;
}

// --- Order ----------------------------------------------------------------------------------

std::optional<int> compareValues(const DateTime& a, const DateTime& b) {
  // The DateTime form of momentOf checks the fields, so no separate check is needed.
  return compareMoments(momentOf(a), momentOf(b));
}

std::optional<int> compareValues(const Date& a, const Date& b) {
  (void)format(a), (void)format(b);  // field checks
  // A date stands for its first instant. 2024-01-01Z and 2024-01-01 without a zone lie within 14
  // hours of each other, so the result is empty.
  return compareMoments(momentOf(a.year, a.month, a.day, 0, 0, 0, {}, a.zone),
                        momentOf(b.year, b.month, b.day, 0, 0, 0, {}, b.zone));
}

std::optional<int> compareValues(const Time& a, const Time& b) {
  (void)format(a), (void)format(b);
  // On a reference day; 24:00:00 is the time 00:00:00.
  const auto moment = [](const Time& t) {
    // Without this mapping hour 24 would fall on the next day and sort after 23:59:59. The zone
    // may still move the instant to a neighbouring day: 00:00:00+01:00 comes before 00:00:00Z.
    return momentOf(1972, 12, 31, t.hour == 24 ? 0 : t.hour, t.minute, t.second, t.fraction,
                    t.zone);
  };
  return compareMoments(moment(a), moment(b));
}

std::optional<int> compareValues(const GYear& a, const GYear& b) {
  (void)format(a), (void)format(b);
  // A year is placed at its first instant, so years next to each other are far enough apart to be
  // ordered even when just one has a zone.
  return compareMoments(momentOf(a.year, 1, 1, 0, 0, 0, {}, a.zone),
                        momentOf(b.year, 1, 1, 0, 0, 0, {}, b.zone));
}

std::optional<int> compareValues(const GYearMonth& a, const GYearMonth& b) {
  (void)format(a), (void)format(b);
  return compareMoments(momentOf(a.year, a.month, 1, 0, 0, 0, {}, a.zone),
                        momentOf(b.year, b.month, 1, 0, 0, 0, {}, b.zone));
}

// The recurring types compare within a leap reference year, so that --02-29 has a place.
std::optional<int> compareValues(const GMonth& a, const GMonth& b) {
  (void)format(a), (void)format(b);
  return compareMoments(momentOf(1972, a.month, 1, 0, 0, 0, {}, a.zone),
                        momentOf(1972, b.month, 1, 0, 0, 0, {}, b.zone));
}

std::optional<int> compareValues(const GMonthDay& a, const GMonthDay& b) {
  (void)format(a), (void)format(b);
  return compareMoments(momentOf(1972, a.month, a.day, 0, 0, 0, {}, a.zone),
                        momentOf(1972, b.month, b.day, 0, 0, 0, {}, b.zone));
}

std::optional<int> compareValues(const GDay& a, const GDay& b) {
  (void)format(a), (void)format(b);
  // December has 31 days, so all valid days exist in the reference month.
  return compareMoments(momentOf(1972, 12, a.day, 0, 0, 0, {}, a.zone),
                        momentOf(1972, 12, b.day, 0, 0, 0, {}, b.zone));
}

std::optional<int> compareValues(const Duration& a, const Duration& b) {
  // Both checks come first because complement and compareFractions take digits for granted.
  checkDuration(a);
  checkDuration(b);
  // XML Schema orders durations by what they add to four dateTimes whose months differ in
  // length: a < b only when it is less from all four.
  static constexpr std::pair<int, unsigned> kStarts[] = {
      {1696, 9}, {1697, 2}, {1903, 3}, {1903, 7}};
  std::optional<int> order;
  for (const auto& [year, month] : kStarts) {
    const int here = compareInstants(addDuration(year, month, a), addDuration(year, month, b));
    // One disagreement settles it. P1M and P30D are equal from September 1696 but differ from
    // February 1697, which has 28 days, so they have no order; P1M is less than P32D from all
    // four.
    if (order && *order != here) return std::nullopt;
    order = here;
  }
  return order;
}

// --- std::chrono ----------------------------------------------------------------------------

Days toDays(const Date& date) {
  (void)format(date);
  // The zone does not shift the result: this is the day as written. A 31-bit year gives a day
  // number well inside 64 bits.
  return Days(static_cast<std::int64_t>(dayNumber(date.year, date.month, date.day)));
}

namespace {

// H. Hinnant's civil_from_days: the proleptic Gregorian date of a day number.
void civilFromDays(Wide number, Wide& year, unsigned& month, unsigned& day) noexcept {
  // Moves the origin to 1 March of year 0, undoing the last step of daysFromCivil.
  const Wide z = number + 719468;
  // Rounds down for days before that origin, as the era in daysFromCivil does.
  const Wide era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes out the leap days so that dividing by 365 gives the year: one per 1460 days, put back
  // per 36524, and the era's last day once more.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // The month counted from March, 0 to 11, the inverse of the (153 * n + 2) / 5 formula.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next calendar year. Day 0 gives yoe 369, era 4 and month 1,
  // so 369 + 1600 + 1 = 1970.
  year = Wide{yoe} + era * 400 + (m <= 2 ? 1 : 0);
  month = m;
  day = d;
}

}  // namespace

Date dateFromDays(Days days) {
  Wide year = 0;
  unsigned m = 0;
  unsigned d = 0;
  // The first result is an astronomical year. Day -719163 comes out as 31 December of year 0, so
  // the second call, 366 days earlier, gives the -0001-12-31 that dayNumber maps to the same day.
  civilFromDays(days.count(), year, m, d);
  // Before 0001 the years are those of the same number, a leap year 0 earlier (see dayNumber).
  if (year <= 0) civilFromDays(Wide{days.count()} - 366, year, m, d);
  // The same symmetric limits as validYear, tested while year is still wide, before the narrowing
  // below.
  if (year > std::numeric_limits<std::int32_t>::max() ||
      year < -std::numeric_limits<std::int32_t>::max()) {
    throw ValueError(std::to_string(days.count()) + " days from 1970-01-01",
                     "a date with a year of 32 bits");
  }
  Date date;
  date.year = static_cast<std::int32_t>(year);
  date.month = static_cast<std::uint8_t>(m);
  date.day = static_cast<std::uint8_t>(d);
  return date;
}

std::chrono::system_clock::time_point toTimePoint(const DateTime& value) {
  using Clock = std::chrono::system_clock;
  using Period = Clock::duration::period;
  // With a numerator of 1, den alone is the number of ticks in a second.
  static_assert(Period::num == 1, "a clock that ticks in fractions of a second");
  const Moment moment = momentOf(value);
  // Without a zone the value could be any instant within 14 hours either way, so none is chosen.
  if (!moment.zoned) {
    throw ValueError(format(value), "an instant", "a dateTime without a time zone");
  }
  // The fraction is added even before 1970: 23:59:59.25Z on 1969-12-31 is second -1 plus a
  // quarter, which is -0.75 seconds. Digits finer than a tick are dropped.
  const Wide ticks = moment.local.seconds * Wide{Period::den} +
                     fractionTicks(moment.local.fraction, Wide{Period::den});
  // Compared in 128 bits, since the cast to the clock's type would otherwise lose the excess.
  if (ticks > std::numeric_limits<Clock::rep>::max() ||
      ticks < std::numeric_limits<Clock::rep>::min()) {
    throw ValueError(format(value), "an instant", "outside the range of the system clock");
  }
  return Clock::time_point(Clock::duration(static_cast<Clock::rep>(ticks)));
}

DateTime dateTimeFromTimePoint(std::chrono::system_clock::time_point instant) {
  using Period = std::chrono::system_clock::duration::period;
  const Wide ticks = instant.time_since_epoch().count();
  const Wide den = Period::den;
  Wide seconds = ticks / den;
  Wide rest = ticks % den;
  // Remainders follow the sign of the dividend. One nanosecond before 1970 gives rest -1 and
  // seconds 0, corrected to 999999999 and -1.
  if (rest < 0) {
    rest += den;
    seconds -= 1;
  }
  Wide days = seconds / 86400;
  Wide secondOfDay = seconds % 86400;
  // The same correction for days: second -1 becomes second 86399 of day -1, which is
  // 1969-12-31T23:59:59.
  if (secondOfDay < 0) {
    secondOfDay += 86400;
    days -= 1;
  }
  const Date date = dateFromDays(Days(static_cast<std::int64_t>(days)));
  DateTime v;
  v.year = date.year;
  v.month = date.month;
  v.day = date.day;
  // secondOfDay is 0 to 86399, so hour 24 and second 60 do not arise here.
  v.hour = static_cast<std::uint8_t>(secondOfDay / 3600);
  v.minute = static_cast<std::uint8_t>(secondOfDay / 60 % 60);
  v.second = static_cast<std::uint8_t>(secondOfDay % 60);
  v.fraction = ticksFraction(static_cast<std::uint64_t>(rest), static_cast<std::uint64_t>(den));
  // Marks the fields as UTC, which toTimePoint needs to turn the value back into the same instant.
  v.zone = 0;
  return v;
}

std::chrono::nanoseconds sinceMidnight(const Time& value) {
  (void)format(value);
  // Here 24:00:00 gives a full 86400 seconds, not 0 as in compareValues, and the zone plays no
  // part.
  const Wide seconds = Wide{value.hour} * 3600 + Wide{value.minute} * 60 + Wide{value.second};
  return std::chrono::nanoseconds(
      static_cast<std::int64_t>(seconds * 1000000000 + fractionTicks(value.fraction, 1000000000)));
}

std::chrono::nanoseconds toNanoseconds(const Duration& value) {
  checkDuration(value);
  // Years and months vary in length, so they are refused even when days are given as well; a day
  // counts as 86400 seconds.
  if (value.years != 0 || value.months != 0) {
    throw ValueError(format(value), "a fixed length of time", "it has years or months");
  }
  const Wide seconds = Wide{value.days} * 86400 + Wide{value.hours} * 3600 +
                       Wide{value.minutes} * 60 + Wide{value.seconds};
  // Worked out in 128 bits, which holds even the largest 64-bit number of days in nanoseconds.
  Wide nanoseconds = seconds * 1000000000 + fractionTicks(value.fraction, 1000000000);
  // Negated after the fraction was cut off, so digits below a nanosecond are dropped toward zero
  // for both signs.
  if (value.negative) nanoseconds = -nanoseconds;
  // Tested after the sign is applied because the negative range reaches one nanosecond further.
  if (nanoseconds > std::numeric_limits<std::int64_t>::max() ||
      nanoseconds < std::numeric_limits<std::int64_t>::min()) {
    throw ValueError(format(value), "a fixed length of time", "beyond 64 bits of nanoseconds");
  }
  return std::chrono::nanoseconds(static_cast<std::int64_t>(nanoseconds));
}

Duration durationFromNanoseconds(std::chrono::nanoseconds value) {
  Duration d;
  const std::int64_t count = value.count();
  d.negative = count < 0;
  // Adding 1 before negating avoids overflow for the smallest value: -(count + 1) is 2^63 - 1, and
  // the final 1 is added in unsigned arithmetic.
  const std::uint64_t magnitude =
      count < 0 ? static_cast<std::uint64_t>(-(count + 1)) + 1U : static_cast<std::uint64_t>(count);
  const std::uint64_t seconds = magnitude / 1000000000U;
  d.fraction = ticksFraction(magnitude % 1000000000U, 1000000000U);
  // Days take all that is left, as months have no fixed length: 90061 seconds become 1 day, 1
  // hour, 1 minute and 1 second.
  d.days = seconds / 86400;
  d.hours = seconds / 3600 % 24;
  d.minutes = seconds / 60 % 60;
  d.seconds = seconds % 60;
  return d;
}

}  // namespace quendel
