// Dates, times, the g… types and durations: the forms each reads and writes and those it refuses
// (judged by Xerces-C's validators too), the value order, and the std::chrono conversions.
#include <quendel/date_time.hpp>

#include "support/value_tables.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace {

using quendel::ValueError;
using quendel::test::expectAccepted;
using quendel::test::expectRefused;
using quendel::test::expectRefusedThoughXercesAccepts;
using quendel::test::formatted;
using namespace std::chrono_literals;

TEST(Dates, KeepTheirFieldsAndZone) {
  // In each pair the left text is parsed and the right one is what writing the value gives back.
  // Surrounding whitespace goes, and both +00:00 and -00:00 come out as Z, while -14:00 is the
  // furthest zone and stays as it is.
  expectAccepted("date", quendel::parseDate, formatted,
                 {{"2024-02-29", "2024-02-29"},
                  {"2023-02-28", "2023-02-28"},
                  {"-0004-02-29", "-0004-02-29"} /* leap by its number */,
                  {"12345-01-01", "12345-01-01"},
                  {"2024-01-01Z", "2024-01-01Z"},
                  {"2024-01-01+00:00", "2024-01-01Z"},
                  {"2024-01-01-00:00", "2024-01-01Z"},
                  {"2024-01-01-14:00", "2024-01-01-14:00"},
                  {" 2024-01-01+05:30\n", "2024-01-01+05:30"},
                  {"2000-02-29", "2000-02-29"},
                  {"-2024-06-30", "-2024-06-30"}});
  // Leap days follow the Gregorian rule: 1900 divides by 100 but not by 400, so it has no 29
  // February, whereas 2000 above has one. A zone one minute past 14:00 is refused, and so is a
  // space before the zone, since whitespace is dropped at the ends but not inside.
  expectRefused("date", quendel::parseDate,
                {"2023-02-29",
                 "1900-02-29",
                 "-0001-02-29",
                 "0000-01-01",
                 "02024-01-01",
                 "2024-1-01",
                 "2024-13-01",
                 "2024-00-10",
                 "2024-01-32",
                 "2024-04-31",
                 "2024-01-01+14:01",
                 "2024-01-01+15:00",
                 "2024-01-01+05:60",
                 "2024-01-01T00:00:00",
                 "2024-01-01 Z",
                 "2024-01-01+0500",
                 "24-01-01",
                 "2024/01/01",
                 "",
                 "+2024-01-01"});
  // A year beyond 32 bits is a date for XML Schema, and too large for these fields.
  expectRefusedThoughXercesAccepts("date", quendel::parseDate, {"99999999999-01-01"});
  // The zone is held as signed minutes from UTC, so +05:30 gives 5 * 60 + 30 = 330.
  const quendel::Date date = quendel::parseDate("2024-02-29+05:30");
  EXPECT_EQ(date.year, 2024);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(date.zone, std::optional<std::int16_t>(330));
  // A missing zone is an empty optional, which differs from Z, a zone of zero minutes; the two
  // compare differently further down.
  EXPECT_FALSE(quendel::parseDate("2024-02-29").zone);
}

TEST(Times, KeepTheFractionDigitsAsWritten) {
  // The fraction is kept as text, so trailing zeros and digits finer than a nanosecond survive.
  // Hour 24 is written back as 24 and not folded to 00.
  expectAccepted("time", quendel::parseTime, formatted,
                 {{"13:20:00", "13:20:00"},
                  {"13:20:00.500", "13:20:00.500"},
                  {"24:00:00", "24:00:00"},
                  {"23:59:59.999999999999", "23:59:59.999999999999"},
                  {"00:00:00-05:00", "00:00:00-05:00"},
                  {"12:00:00.0Z", "12:00:00.0Z"},
                  {"23:59:60Z", "23:59:60Z"} /* a leap second */});
  // Hour 24 is valid with zero minutes and seconds alone. Second 60 passes above but 61 does not,
  // and a point needs at least one digit after it.
  expectRefused("time", quendel::parseTime,
                {"24:00:01", "24:01:00", "25:00:00", "12:60:00", "12:00:61", "12:00", "12:00:00.",
                 "1:00:00", "12:00:00,5", "12:00:00Z+01:00", "T12:00:00"});
}

TEST(DateTimes, ReadTheDateAndTimeTogether) {
  // The end of 31 December stays 24:00:00 on that day when written; that it equals the first
  // instant of the next year shows up in comparison, not in the text.
  expectAccepted("dateTime", quendel::parseDateTime, formatted,
                 {{"2024-02-29T13:20:00.50+01:00", "2024-02-29T13:20:00.50+01:00"},
                  {"2024-12-31T24:00:00Z", "2024-12-31T24:00:00Z"},
                  {"-0044-03-15T12:00:00", "-0044-03-15T12:00:00"}});
  expectRefused("dateTime", quendel::parseDateTime,
                {"2024-02-29 13:20:00", "2024-02-29T13:20", "2024-02-29T13:20:00+1:00",
                 "2023-02-29T00:00:00", "2024-02-29T", "2024-02-29t13:20:00", "2024-02-29"});
}

TEST(GregorianParts, ReadTheirOwnForms) {
  expectAccepted("gYear", quendel::parseGYear, formatted,
                 {{"2024", "2024"}, {"-0044", "-0044"}, {"2024Z", "2024Z"}, {"10000", "10000"}});
  expectRefused("gYear", quendel::parseGYear, {"24", "0000", "2024-01", "02024", "-"});
  expectAccepted("gYearMonth", quendel::parseGYearMonth, formatted,
                 {{"2024-02", "2024-02"}, {"2024-12+01:00", "2024-12+01:00"}});
  expectRefused("gYearMonth", quendel::parseGYearMonth, {"2024-13", "2024", "2024-2"});
  expectAccepted("gMonth", quendel::parseGMonth, formatted,
                 {{"--02", "--02"}, {"--12Z", "--12Z"}, {"--02-05:00", "--02-05:00"}});
  expectRefused("gMonth", quendel::parseGMonth, {"--13", "-02", "--2", "--00", "--02-"});
  // The first edition's form, which Xerces-C no longer reads.
  EXPECT_EQ(quendel::format(quendel::parseGMonth("--02--")), "--02");
  // Without a year, 29 February has to be accepted, because some years have it; 30 February and 31
  // April exist in none.
  expectAccepted("gMonthDay", quendel::parseGMonthDay, formatted,
                 {{"--02-29", "--02-29"}, {"--04-30Z", "--04-30Z"}});
  expectRefused("gMonthDay", quendel::parseGMonthDay, {"--02-30", "--04-31", "--13-01", "02-01"});
  expectAccepted("gDay", quendel::parseGDay, formatted, {{"---31", "---31"}, {"---01Z", "---01Z"}});
  expectRefused("gDay", quendel::parseGDay, {"---32", "---00", "--31", "---1"});
}

TEST(Durations, KeepEachFieldAsWritten) {
  // Fields are not carried into larger ones: PT36H does not become a day and a half, nor P14M a
  // year and two months. Zero fields are dropped, a zero duration loses its sign and is written
  // PT0S, but a written fraction of zeros stays. The last entry is 2^64 - 1, the greatest count a
  // field holds.
  expectAccepted("duration", quendel::parseDuration, formatted,
                 {{"P1Y2M3DT4H5M6.7S", "P1Y2M3DT4H5M6.7S"},
                  {"-P1D", "-P1D"},
                  {"PT36H", "PT36H"},
                  {"P14M", "P14M"},
                  {"PT0.000S", "PT0.000S"},
                  {"P0Y", "PT0S"},
                  {"-P0D", "PT0S"},
                  {"P1DT0H", "P1D"},
                  {"PT1M30.5S", "PT1M30.5S"},
                  {"P18446744073709551615D", "P18446744073709551615D"}});
  // Designators must come in order and once each, T must be followed by a field, H and S need the
  // T before them, and seconds alone may have a fraction, with digits on both sides of the point.
  expectRefused("duration", quendel::parseDuration,
                {"P", "PT", "P1YT", "1Y", "P-1Y", "P1.5Y", "PT1.5M", "P1M1Y", "P1H", "PT1D",
                 "P1Y1Y", "-", "P1S", "PT1S2M", "P 1Y", "P.5S", "PT5.S"});
  // Fields of more than 64 bits.
  expectRefusedThoughXercesAccepts("duration", quendel::parseDuration, {"P18446744073709551616D"});
  // The sign is stored once for the whole duration and the fields are unsigned; the fraction holds
  // the digits after the point without the point.
  const quendel::Duration d = quendel::parseDuration("-P1Y14MT36H0.25S");
  EXPECT_TRUE(d.negative);
  EXPECT_EQ(d.years, 1U);
  EXPECT_EQ(d.months, 14U);
  EXPECT_EQ(d.hours, 36U);
  EXPECT_EQ(d.fraction, "25");
}

TEST(DateTimeValues, RefuseToWriteFieldsOutOfRange) {
  // The message is checked as well as the type, so this case catches by hand; FAIL is reached when
  // nothing is thrown.
  try {
    (void)quendel::format(quendel::Date{2023, 2, 29, {}});
    FAIL();
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(), "\"2023-02-29\" is not an xs:date");
  }
  EXPECT_THROW((void)quendel::format(quendel::Date{0, 1, 1, {}}), ValueError);
  // 841 minutes is 14:01, one past the widest zone.
  EXPECT_THROW((void)quendel::format(quendel::Date{2024, 1, 1, std::int16_t{841}}), ValueError);
  EXPECT_THROW((void)quendel::format(quendel::Time{12, 0, 0, "5a", {}}), ValueError);
  EXPECT_THROW((void)quendel::format(quendel::GMonthDay{2, 30, {}}), ValueError);
  EXPECT_THROW((void)quendel::format(quendel::GDay{0, {}}), ValueError);
  // The fraction is free text in the struct, so writing has to check that it is all digits;
  // otherwise this would come out as PT1.-5S.
  quendel::Duration bad;
  bad.seconds = 1;
  bad.fraction = "-5";
  EXPECT_THROW((void)quendel::format(bad), ValueError);
  // Numbers are padded to two digits, the fraction keeps its leading zero, and -90 minutes becomes
  // -01:30, with the sign applying to hours and minutes together.
  EXPECT_EQ(quendel::format(quendel::DateTime{2024, 5, 6, 7, 8, 9, "01", std::int16_t{-90}}),
            "2024-05-06T07:08:09.01-01:30");
}

// The expected result of comparing a with b: -1, 0 or 1, or empty when XML Schema leaves the two
// unordered.
struct Order {
  const char* a;
  const char* b;
  std::optional<int> order;
};

template <class Parse>
void expectOrder(Parse parse, std::initializer_list<Order> cases) {
  for (const Order& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " against " + c.b);
    EXPECT_EQ(quendel::compareValues(parse(c.a), parse(c.b)), c.order);
    // Swapping the operands must negate the result; equal stays 0 and unordered stays empty, so
    // the negation is applied to a present value alone.
    const std::optional<int> reverse =
        c.order ? std::optional<int>(-*c.order) : std::optional<int>();
    EXPECT_EQ(quendel::compareValues(parse(c.b), parse(c.a)), reverse);
  }
}

const std::optional<int> unordered;

TEST(DateTimeValues, OrderAsXMLSchemaDoes) {
  // A value without a zone may lie up to 14 hours either side of UTC. Local 14:00:00 could be as
  // early as 00:00:00Z, which ties with the other operand and leaves the pair unordered; at
  // 14:00:01 even the earliest reading is later, so the result is -1.
  expectOrder(quendel::parseDateTime, {{"2024-01-01T00:00:00Z", "2024-01-01T01:00:00+01:00", 0},
                                       {"2024-01-01T00:00:00.5Z", "2024-01-01T00:00:00.50Z", 0},
                                       {"2024-01-01T00:00:00.5Z", "2024-01-01T00:00:00.05Z", 1},
                                       {"2024-01-01T00:00:00", "2024-01-01T00:00:00Z", unordered},
                                       {"2024-01-01T00:00:00Z", "2024-01-01T14:00:00", unordered},
                                       {"2024-01-01T00:00:00Z", "2024-01-01T14:00:01", -1},
                                       {"2024-12-31T24:00:00Z", "2025-01-01T00:00:00Z", 0},
                                       {"-0001-12-31T00:00:00Z", "0001-01-01T00:00:00Z", -1},
                                       {"2024-01-01T00:00:00", "2024-01-01T00:00:01", -1}});
  // A date compares by the moment it starts: at -01:00 the day begins at 01:00Z, after the same
  // day in Z.
  expectOrder(quendel::parseDate, {{"2024-01-01", "2024-01-02", -1},
                                   {"2024-01-01Z", "2024-01-01-01:00", -1},
                                   {"2024-01-01Z", "2024-01-01", unordered}});
  expectOrder(quendel::parseTime, {{"24:00:00", "00:00:00", 0},
                                   {"23:00:00-05:00", "01:00:00Z", 1},
                                   {"12:00:00.000", "12:00:00", 0}});
  expectOrder(quendel::parseGMonthDay, {{"--02-29", "--03-01", -1}});
  expectOrder(quendel::parseGYear, {{"-0001", "0001", -1}, {"2024", "2024Z", unordered}});
  // A month has 28 to 31 days and a year 365 or 366, so P1M against P30D and P1Y against P365D
  // have no order, while P364D is shorter than any year. The last pair would go wrong if years
  // were turned into months in 64 bits, as the product overflows.
  expectOrder(quendel::parseDuration, {{"P1M", "P30D", unordered},
                                       {"P1Y", "P12M", 0},
                                       {"P1Y", "P365D", unordered},
                                       {"P1Y", "P364D", 1},
                                       {"PT24H", "P1D", 0},
                                       {"-PT1S", "PT0S", -1},
                                       {"-PT0.5S", "-PT0.25S", -1},
                                       {"P18446744073709551615Y", "P1Y", 1}});
}

TEST(Chrono, DateTimesWithAZoneAreInstants) {
  EXPECT_EQ(quendel::toTimePoint(quendel::parseDateTime("1970-01-01T00:00:00Z")),
            std::chrono::system_clock::time_point());
  // 2000-01-01T00:00:00Z is 946684800 seconds after the epoch, and the +01:00 zone takes off 3600.
  // Digits past the ninth are cut, not rounded.
  const auto instant =
      quendel::toTimePoint(quendel::parseDateTime("2000-01-01T00:00:00.123456789123+01:00"));
  EXPECT_EQ(instant.time_since_epoch(), 946681200s + 123456789ns);
  EXPECT_EQ(
      quendel::toTimePoint(quendel::parseDateTime("1969-12-31T23:59:59.5Z")).time_since_epoch(),
      -500ms);
  EXPECT_THROW(quendel::toTimePoint(quendel::parseDateTime("2024-01-01T00:00:00")), ValueError);
  // A signed 64-bit count of nanoseconds ends in the year 2262, so this instant must be refused
  // and not wrap round.
  EXPECT_THROW(quendel::toTimePoint(quendel::parseDateTime("3000-01-01T00:00:00Z")), ValueError);

  EXPECT_EQ(quendel::format(
                quendel::dateTimeFromTimePoint(std::chrono::system_clock::time_point(1500ms))),
            "1970-01-01T00:00:01.5Z");
  // Instants before the epoch round down to the second below, leaving a positive fraction: -1ns is
  // -1s plus 999999999ns.
  EXPECT_EQ(
      quendel::format(quendel::dateTimeFromTimePoint(std::chrono::system_clock::time_point(-1ns))),
      "1969-12-31T23:59:59.999999999Z");
  // The fixed seed gives the same points on each run. The 64 random bits are taken as a signed
  // count, so points fall on both sides of the epoch, and each goes through text and back without
  // losing a nanosecond.
  std::mt19937_64 random(7);
  for (int i = 0; i < 10000; ++i) {
    const std::chrono::system_clock::time_point point(
        std::chrono::system_clock::duration(static_cast<std::int64_t>(random())));
    const quendel::DateTime value = quendel::dateTimeFromTimePoint(point);
    ASSERT_EQ(quendel::toTimePoint(quendel::parseDateTime(quendel::format(value))), point)
        << quendel::format(value);
  }
}

TEST(Chrono, DatesAreDaysAndDurationsWithoutMonthsAreNanoseconds) {
  EXPECT_EQ(quendel::toDays(quendel::parseDate("1970-01-01")).count(), 0);
  // 1 January 2000 is day 10957; 31 days of January and 29 of February make 11017.
  EXPECT_EQ(quendel::toDays(quendel::parseDate("2000-03-01")).count(), 11017);
  EXPECT_EQ(quendel::toDays(quendel::parseDate("-0001-12-31")).count(), -719163);
  // Day -719163 and the next one straddle the change of era: 31 December of year -1 is followed
  // directly by 1 January of year 1, with no year 0 between.
  EXPECT_EQ(quendel::format(quendel::dateFromDays(quendel::Days(-719163))), "-0001-12-31");
  EXPECT_EQ(quendel::format(quendel::dateFromDays(quendel::Days(-719162))), "0001-01-01");
  for (std::int64_t days = -800000; days < 800000; days += 997) {
    ASSERT_EQ(quendel::toDays(quendel::dateFromDays(quendel::Days(days))).count(), days);
  }
  // So many days would need a year too large for the year field.
  EXPECT_THROW(quendel::dateFromDays(quendel::Days(std::numeric_limits<std::int64_t>::max() / 2)),
               ValueError);

  // 24:00:00 converts to a full day here, although comparison treats it as equal to 00:00:00.
  EXPECT_EQ(quendel::sinceMidnight(quendel::parseTime("24:00:00")), 24h);
  // 3600 + 120 + 3 seconds, and 4.9 nanoseconds cut to 4.
  EXPECT_EQ(quendel::sinceMidnight(quendel::parseTime("01:02:03.0000000049")), 3723s + 4ns);

  EXPECT_EQ(quendel::toNanoseconds(quendel::parseDuration("P1DT1.5S")), 86401500ms);
  EXPECT_EQ(quendel::toNanoseconds(quendel::parseDuration("-PT0.000000001S")), -1ns);
  // A month has no fixed length, so it has no count of nanoseconds. A million days has one,
  // 8.64e19, but that exceeds the 64-bit limit of about 9.22e18.
  EXPECT_THROW(quendel::toNanoseconds(quendel::parseDuration("P1M")), ValueError);
  EXPECT_THROW(quendel::toNanoseconds(quendel::parseDuration("P1000000D")), ValueError);
  EXPECT_EQ(quendel::format(quendel::durationFromNanoseconds(86401500ms)), "P1DT1.5S");
  EXPECT_EQ(quendel::format(quendel::durationFromNanoseconds(-90min)), "-PT1H30M");
  EXPECT_EQ(quendel::format(quendel::durationFromNanoseconds(0ns)), "PT0S");
  // The least value has no positive counterpart in 64 signed bits, so taking its magnitude by
  // plain negation would overflow; it must still survive the round trip.
  const std::chrono::nanoseconds least(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(quendel::toNanoseconds(quendel::durationFromNanoseconds(least)), least);
}

}  // namespace
