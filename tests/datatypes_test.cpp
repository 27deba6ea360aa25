// The typed simple values of datatypes.hpp: for each type, a table of texts it reads with the
// text it writes back, and a table of texts it refuses; Xerces-C's own validator of the type
// judges every entry too.
#include <quendel/datatypes.hpp>
#include <quendel/date_time.hpp>
#include <quendel/qname.hpp>

#include "support/value_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using quendel::ValueError;
using quendel::test::expectAccepted;
using quendel::test::expectRefused;
using quendel::test::expectRefusedThoughXercesAccepts;
using quendel::test::formatted;

// Pins down which texts the typed parsers read, what is written back and how errors are worded.
// The table tests hand a parser to shared helpers: accepted entries pair an input with its written
// form, refused entries list inputs that must fail, and a separate helper covers texts that
// Xerces-C accepts but this library refuses. Other tests work on the values themselves, checking
// conversion, order and digit counts of Integer and Decimal, and bit-exact round trips of
// floating-point numbers. The final ones cover binary data, lists, UTF-16 input and unions, which
// build on the same parsers.
TEST(ValueError, QuotesTheTextAndNamesTheType) {
  try {
    (void)quendel::parseUnsignedByte("zero");
    FAIL();
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(), "\"zero\" is not an xs:unsignedByte");
  }
  try {
    (void)quendel::parseUnsignedByte(" 300\n");
    FAIL();
  } catch (const ValueError& error) {
    // The message quotes the text without its surrounding whitespace. Unlike "zero" above, 300 is
    // a well-formed number, so the message adds the range as the reason.
    EXPECT_STREQ(error.what(), "\"300\" is not an xs:unsignedByte (out of range 0 to 255)");
    EXPECT_EQ(error.reason(), "out of range 0 to 255");
  }
  // Control characters are escaped; a long text is cut on a character boundary.
  const std::string long_text = std::string(63, 'x') + "\xC3\xA9" + std::string(10, 'y');
  // The two-byte character occupies bytes 64 and 65. The message keeps the 63 bytes before it and
  // drops it whole, since keeping half of it would leave invalid UTF-8.
  const ValueError cut(long_text, "an xs:int");
  EXPECT_EQ(std::string(cut.what()), "\"" + std::string(63, 'x') + "...\" is not an xs:int");
  EXPECT_STREQ(ValueError("a\tb\x01", "an xs:int").what(), "\"a\\tb\\x01\" is not an xs:int");
  const ValueError copy = cut;
  EXPECT_STREQ(copy.what(), cut.what());
}

TEST(Whitespace, TrimsReplacesAndCollapsesOnlyXMLSpace) {
  EXPECT_EQ(quendel::trimXMLSpace(" \t\r\n a b \n"), "a b");
  EXPECT_EQ(quendel::trimXMLSpace("\v1\f"), "\v1\f");  // not XML whitespace
  // Replacing works character by character, so the CR LF pair becomes two spaces and the length
  // stays the same; only collapsing merges runs.
  EXPECT_EQ(quendel::replaceXMLSpace("a\tb\r\nc"), "a b  c");
  EXPECT_EQ(quendel::collapseXMLSpace("  a \t\n b  c "), "a b c");
  EXPECT_EQ(quendel::collapseXMLSpace(" \n "), "");
}

TEST(Boolean, ReadsTheFourWords) {
  expectAccepted(
      "boolean", quendel::parseBoolean, quendel::formatBoolean,
      {{"true", "true"}, {"false", "false"}, {"1", "true"}, {"0", "false"}, {" \ttrue\n", "true"}});
  // The words are case-sensitive, and 1 and 0 count as words rather than numbers, so "01" and "+1"
  // are refused although they have the value 1.
  expectRefused("boolean", quendel::parseBoolean,
                {"", "True", "TRUE", "yes", "t", "2", "tru e", "01", "+1"});
  // format() writes a bool as a word, not as the int it would be promoted to.
  EXPECT_EQ(quendel::format(true), "true");
  EXPECT_EQ(quendel::format(false), "false");
  // The other integer types reach the overload of their size.
  EXPECT_EQ(quendel::format(-1LL), "-1");
  // This is the largest 64-bit unsigned value; passing through a signed type would print -1.
  EXPECT_EQ(quendel::format(18446744073709551615ULL), "18446744073709551615");
  // A char is written as the number it holds, not as a character.
  EXPECT_EQ(quendel::format('\x07'), "7");
}

// The tables sit on both sides of each limit: the extreme values must be read and their neighbours
// just outside refused.
TEST(SizedIntegers, ReadSignsAndLeadingZerosWithinTheirRanges) {
  expectAccepted("byte", quendel::parseByte, formatted,
                 {{"-128", "-128"}, {"127", "127"}, {"+0", "0"}, {"-0", "0"}, {"-007", "-7"}});
  expectRefused("byte", quendel::parseByte, {"128", "-129", "1000"});
  expectAccepted("short", quendel::parseShort, formatted,
                 {{"-32768", "-32768"}, {"32767", "32767"}});
  expectRefused("short", quendel::parseShort, {"32768", "-32769"});
  // The last entry has far more digits than an int can hold, but leading zeros add nothing to the
  // value, so the range check must not go by length.
  expectAccepted("int", quendel::parseInt, formatted,
                 {{"2147483647", "2147483647"},
                  {"-2147483648", "-2147483648"},
                  {"\n 000000000000000000000000042 ", "42"}});
  expectRefused("int", quendel::parseInt, {"2147483648", "-2147483649"});
  expectAccepted("long", quendel::parseLong, formatted,
                 {{"9223372036854775807", "9223372036854775807"},
                  {"-9223372036854775808", "-9223372036854775808"}});
  expectRefused("long", quendel::parseLong,
                {"9223372036854775808", "-9223372036854775809", "99999999999999999999999"});
  // A minus sign is allowed in front of zero even for unsigned types; "-0" reads as 0 while "-1"
  // is refused below.
  expectAccepted("unsignedByte", quendel::parseUnsignedByte, formatted,
                 {{"0", "0"},
                  {"255", "255"},
                  {"+7", "7"},
                  {"-0", "0"},
                  {" 12 ", "12"},
                  {"0000000000000000000000255", "255"}});
  // Digits outside ASCII are refused, even though Unicode classes them as decimal digits.
  expectRefused("unsignedByte", quendel::parseUnsignedByte,
                {"zero", "256", "-1", "", " ", "1 2", "0x10", "1.0", "1e2", "+", "-", "--1", "+-1",
                 "\xD9\xA1" /* ARABIC-INDIC DIGIT ONE */, "１" /* FULLWIDTH ONE */});
  expectAccepted("unsignedShort", quendel::parseUnsignedShort, formatted, {{"65535", "65535"}});
  expectRefused("unsignedShort", quendel::parseUnsignedShort, {"65536"});
  expectAccepted("unsignedInt", quendel::parseUnsignedInt, formatted,
                 {{"4294967295", "4294967295"}});
  expectRefused("unsignedInt", quendel::parseUnsignedInt, {"4294967296", "-1"});
  expectAccepted("unsignedLong", quendel::parseUnsignedLong, formatted,
                 {{"18446744073709551615", "18446744073709551615"}});
  // The first text is one above the maximum, so it overflows only when the last digit is added.
  // The second is ten times the maximum, so it already overflows in the multiplication.
  expectRefused("unsignedLong", quendel::parseUnsignedLong,
                {"18446744073709551616", "184467440737095516150"});
}

TEST(UnboundedIntegers, ReadAnyLengthAndCheckTheirSigns) {
  expectAccepted("integer", quendel::parseInteger, formatted,
                 {{"123456789012345678901234567890", "123456789012345678901234567890"},
                  {"-000", "0"},
                  {"+5", "5"},
                  {"-0012", "-12"}});
  expectRefused("integer", quendel::parseInteger, {"", "1.0", "1e3", "- 1", "12a", "+-0"});
  // The sign rules go by value, not by the sign character: "-0" is a valid nonNegativeInteger, and
  // further down it is refused as positive and as negative because it is zero.
  expectAccepted("nonNegativeInteger", quendel::parseNonNegativeInteger, formatted,
                 {{"-0", "0"}, {"99999999999999999999", "99999999999999999999"}});
  expectRefused("nonNegativeInteger", quendel::parseNonNegativeInteger, {"-1"});
  expectAccepted("positiveInteger", quendel::parsePositiveInteger, formatted, {{"+01", "1"}});
  expectRefused("positiveInteger", quendel::parsePositiveInteger, {"0", "-0", "-5"});
  expectAccepted("nonPositiveInteger", quendel::parseNonPositiveInteger, formatted,
                 {{"0", "0"}, {"+0", "0"}, {"-99999999999999999999", "-99999999999999999999"}});
  expectRefused("nonPositiveInteger", quendel::parseNonPositiveInteger, {"1"});
  expectAccepted("negativeInteger", quendel::parseNegativeInteger, formatted, {{"-1", "-1"}});
  expectRefused("negativeInteger", quendel::parseNegativeInteger, {"0", "-0", "1"});
}

TEST(UnboundedIntegers, ConvertToBuiltinIntegersOnlyWithinRange) {
  const quendel::Integer big = quendel::parseInteger("300");
  EXPECT_TRUE(big.fits<std::int16_t>());
  EXPECT_FALSE(big.fits<std::uint8_t>());
  EXPECT_EQ(big.to<std::uint16_t>(), 300);
  try {
    (void)big.to<std::uint8_t>();
    FAIL();
  } catch (const ValueError& error) {
    EXPECT_STREQ(error.what(), "\"300\" is not within the range 0 to 255");
  }
  // The magnitude of this minimum is 9223372036854775808, one more than the signed maximum, so it
  // cannot be obtained by negating within 64 signed bits. The lines below check that the negated
  // value fits the unsigned type but not the signed one.
  const quendel::Integer minimum(std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(quendel::format(minimum), "-9223372036854775808");
  EXPECT_EQ(minimum.to<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(minimum.negated().fits<std::int64_t>());
  EXPECT_EQ(minimum.negated().to<std::uint64_t>(), 9223372036854775808ULL);
  EXPECT_FALSE(quendel::Integer(-1).fits<std::uint64_t>());
  EXPECT_EQ(quendel::Integer(std::numeric_limits<std::uint64_t>::max()).magnitude(),
            "18446744073709551615");
  EXPECT_FALSE(quendel::parseInteger("18446744073709551616").fits<std::uint64_t>());
  // Zero has a single form without a sign, so negating it must not produce a negative zero.
  EXPECT_EQ(quendel::Integer(0).negated().sign(), 0);
  EXPECT_THROW(quendel::Integer::fromDigits(false, "1x"), ValueError);
}

TEST(UnboundedIntegers, OrderByValue) {
  // The order differs from that of the texts: "99" sorts after "100" as text, and among negatives
  // the larger magnitude comes first. The loops compare every pair, so the position in this table
  // is the expected order.
  const std::vector<const char*> ascending = {
      "-100000000000000000000", "-99", "-1", "0", "1", "99", "100", "100000000000000000000"};
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    for (std::size_t j = 0; j < ascending.size(); ++j) {
      const quendel::Integer a = quendel::parseInteger(ascending[i]);
      const quendel::Integer b = quendel::parseInteger(ascending[j]);
      EXPECT_EQ(a < b, i < j) << ascending[i] << " < " << ascending[j];
      EXPECT_EQ(a == b, i == j) << ascending[i] << " == " << ascending[j];
      EXPECT_EQ(a.compare(b), i < j ? -1 : (i == j ? 0 : 1));
    }
  }
}

// Trailing zeros of the fraction are part of what is kept, so "24.90" comes back unchanged.
// Leading zeros, a plus sign and a bare point are not: "007.50" gives "7.50" and "5." gives "5". A
// zero loses its minus sign but keeps its scale, as "-0.0" shows.
TEST(Decimals, KeepTheScaleAsWritten) {
  expectAccepted("decimal", quendel::parseDecimal, formatted,
                 {{"24.90", "24.90"},
                  {"+.5", "0.5"},
                  {"5.", "5"},
                  {"-0.0", "0.0"},
                  {"007.50", "7.50"},
                  {"-12.345", "-12.345"},
                  {"0", "0"},
                  {" 1.0\n", "1.0"},
                  {"-.000100", "-0.000100"},
                  {"123456789012345678901234567890.123456789012345678901234567890",
                   "123456789012345678901234567890.123456789012345678901234567890"}});
  expectRefused("decimal", quendel::parseDecimal,
                {"", "+", "1e3", "1,5", "1.2.3", "- 1", "INF", "NaN", "1 .5", "0x1"});
}

TEST(Decimals, WriteTheCanonicalFormOnRequest) {
  // The canonical form drops trailing zeros but keeps at least one digit on each side of the
  // point, so "100" becomes "100.0" and "24.90" becomes "24.9".
  const quendel::test::Accepted cases[] = {{"24.90", "24.9"}, {"5.", "5.0"},
                                           {"-0.0", "0.0"},   {"100", "100.0"},
                                           {"0.050", "0.05"}, {"-007.10", "-7.1"}};
  for (const quendel::test::Accepted& c : cases) {
    EXPECT_EQ(quendel::formatCanonical(quendel::parseDecimal(c.text)), c.written) << c.text;
  }
}

TEST(Decimals, CompareByValueAndCountTheDigitsOfTheValue) {
  const quendel::Decimal a = quendel::parseDecimal("24.90");
  const quendel::Decimal b = quendel::parseDecimal("24.9");
  EXPECT_EQ(a, b);
  // The values are equal, but one is 2490 with scale 2 and the other 249 with scale 1. Normalising
  // removes the trailing zero, after which the representations match too.
  EXPECT_FALSE(a.sameRepresentation(b));
  EXPECT_TRUE(a.normalised().sameRepresentation(b));
  EXPECT_LT(quendel::parseDecimal("-0.5"), quendel::parseDecimal("0"));
  EXPECT_LT(quendel::parseDecimal("-24.91"), quendel::parseDecimal("-24.9"));
  EXPECT_GT(quendel::parseDecimal("100.001"), quendel::parseDecimal("99.999999"));
  EXPECT_EQ(quendel::parseDecimal("-0.00"), quendel::Decimal(0));
  EXPECT_EQ(quendel::Decimal(quendel::Integer(2490), 2), a);
  // Scales far apart compare without writing out the digits between them.
  const quendel::Decimal tiny(quendel::Integer(1), 4000000000U);
  EXPECT_LT(tiny, quendel::Decimal(1));
  EXPECT_GT(tiny, quendel::Decimal(0));
  EXPECT_LT(quendel::Decimal(quendel::Integer(-1), 4000000000U), tiny);
  // The zeros between the point and the first significant digit count, as for 0.045 below, so a
  // single digit at this scale has four thousand million digits.
  EXPECT_EQ(tiny.totalDigits(), 4000000000U);

  struct Digits {
    const char* text;
    std::size_t total;
    std::size_t fraction;
  };
  // Digits are counted on the value, not the text: trailing fraction zeros and leading zeros are
  // ignored. "-1234.5600" counts as 1234.56, six digits with two in the fraction, and zero still
  // counts as one digit.
  const Digits digits[] = {{"24.90", 3, 1}, {"0.045", 3, 3},      {"120", 3, 0},
                           {"0.00", 1, 0},  {"-1234.5600", 6, 2}, {"000.1", 1, 1}};
  for (const Digits& d : digits) {
    const quendel::Decimal value = quendel::parseDecimal(d.text);
    EXPECT_EQ(value.totalDigits(), d.total) << d.text;
    EXPECT_EQ(value.fractionDigits(), d.fraction) << d.text;
  }
  EXPECT_EQ(quendel::parseDecimal("12.37").toDouble(), 12.37);
  // Conversion to double does not refuse what the type cannot hold, unlike parseDouble. A 1 with
  // 400 zeros is beyond the largest double and gives infinity; 1e-401 two lines on is below the
  // smallest and gives zero.
  EXPECT_EQ(quendel::parseDecimal("-1" + std::string(400, '0')).toDouble(),
            -std::numeric_limits<double>::infinity());
  EXPECT_EQ(quendel::parseDecimal("0." + std::string(400, '0') + "1").toDouble(), 0.0);
}

TEST(FloatingPoint, ReadsTheLexicalFormsAndWritesTheShortestExactText) {
  // The output is the shortest text that reads back to the same double, so it may differ from the
  // input: "4.9e-324" and "5e-324" both name the smallest positive double, and the shorter one is
  // written.
  expectAccepted("double", quendel::parseDouble, formatted,
                 {{"1", "1"},
                  {"-1.5e-3", "-0.0015"},
                  {".5E+2", "50"},
                  {"INF", "INF"},
                  {"-INF", "-INF"},
                  {"NaN", "NaN"},
                  {"-0", "-0"},
                  {"12.37", "12.37"},
                  {"2147483647", "2147483647"},
                  {"1e20", "1e+20"},
                  {"0.1", "0.1"},
                  {"1.7976931348623157e308", "1.7976931348623157e+308"},
                  {"4.9e-324", "5e-324"},
                  {"+3.", "3"},
                  {"00012.5000", "12.5"}});
  expectRefused("double", quendel::parseDouble,
                {"", " ", "inf", "Infinity", "nan", "NAN", "1e", "e5", ".", "1.5f", "0x1p3", "1 e5",
                 "1e+", "--1", "1.5.", "+NaN", "-NaN"});
  // 16777217 is 2^24 + 1, which a float cannot represent; it is read as the neighbour 16777216
  // rather than refused, because rounding is not a range error.
  expectAccepted("float", quendel::parseFloat, formatted,
                 {{"3.4028235e38", "3.4028235e+38"},
                  {"0.1", "0.1"},
                  {"16777217", "16777216"},
                  {"-INF", "-INF"},
                  {"1.4e-45", "1e-45"}});
  expectRefused("float", quendel::parseFloat, {"INFINITY", "1,0"});
  // XML Schema 1.1 spells it so; 1.0, which Xerces-C implements, does not.
  expectRefused("double", quendel::parseDouble, {"+INF"});
}

TEST(FloatingPoint, RefusesMagnitudesTheTypeCannotHold) {
  // Xerces-C makes them infinities or zero; read so, they would write back as another value.
  expectRefusedThoughXercesAccepts("double", quendel::parseDouble, {"1e400", "-1e400", "1e-400"});
  // The first text lies above the largest float, about 3.4028235e38, and the second is too small
  // for the smallest, about 1.4e-45. Both would be ordinary doubles.
  expectRefusedThoughXercesAccepts("float", quendel::parseFloat, {"3.5e38", "1e-50"});
  // The digits are all zero, so the value is exactly zero whatever the exponent; the range check
  // must not take this for an overflow, nor the next line for an underflow.
  EXPECT_EQ(quendel::parseDouble("0e999999"), 0.0);
  EXPECT_EQ(quendel::parseDouble("0.000e-999"), 0.0);
}

TEST(FloatingPoint, EveryValueReadsBackToTheSameBits) {
  // The fixed seed makes the run repeatable, so a failing value turns up again. Random bits rather
  // than random numbers reach subnormals, infinities and extreme exponents as well.
  std::mt19937_64 random(20261225);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = random();
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    // NaNs are left out because the text "NaN" carries neither sign nor payload, so their bits
    // cannot survive; the check after the loop asks only that a NaN comes back as a NaN.
    if (std::isnan(value)) continue;
    const double back = quendel::parseDouble(quendel::format(value));
    std::uint64_t backBits = 0;
    std::memcpy(&backBits, &back, sizeof back);
    // Comparing bits rather than values also tells -0 from 0, which compare equal as doubles.
    ASSERT_EQ(backBits, bits) << quendel::format(value);

    // The low half of the same random number serves as a float, so each pass tests both types.
    const auto floatBits = static_cast<std::uint32_t>(bits);
    float single = 0;
    std::memcpy(&single, &floatBits, sizeof single);
    if (std::isnan(single)) continue;
    const float singleBack = quendel::parseFloat(quendel::format(single));
    std::uint32_t singleBackBits = 0;
    std::memcpy(&singleBackBits, &singleBack, sizeof singleBack);
    ASSERT_EQ(singleBackBits, floatBits) << quendel::format(single);
  }
  EXPECT_TRUE(std::isnan(quendel::parseDouble(quendel::format(-std::nan("7")))));
}

TEST(Binary, Base64ReadsPaddedQuadsWithWhitespaceBetween) {
  expectAccepted("base64Binary", quendel::parseBase64Binary, quendel::formatBase64Binary,
                 {{"", ""},
                  {"QUJD", "QUJD"},
                  {"QUI=", "QUI="},
                  {"QQ==", "QQ=="},
                  {" QU\nJD\r\n", "QUJD"},
                  {"Q U J D", "QUJD"},
                  {"QQ = =", "QQ=="},
                  {"+/+/", "+/+/"},
                  {"AAECAwQFBgcICQ==", "AAECAwQFBgcICQ=="}});
  // The bits that padding leaves unused must be zero. In "QR==" the R stands for 17, binary
  // 010001, whose last four bits are not zero, while the Q of "QQ==" is 16, binary 010000, and
  // passes. "QUJ=" fails in the same way on its last two bits. The other entries have missing,
  // surplus or misplaced padding, data after it, or foreign characters.
  expectRefused("base64Binary", quendel::parseBase64Binary,
                {"QUJ", "QUI", "Q===", "QR==", "QUJ=", "QUJD=", "====", "QU=D", "QU*D", "QQ==QUJD",
                 "QUJDQQ", "QUJD\x01"});
  const quendel::Bytes abc = {'A', 'B', 'C'};
  EXPECT_EQ(quendel::parseBase64Binary("QUJD"), abc);
}

TEST(Binary, HexReadsPairsOfEitherCaseAndWritesUpperCase) {
  expectAccepted("hexBinary", quendel::parseHexBinary, quendel::formatHexBinary,
                 {{"", ""}, {"0fA1", "0FA1"}, {" 00ff\n", "00FF"}});
  // Whitespace may surround the digits but not separate them, so "0 0" is refused where base64
  // would allow the gap.
  expectRefused("hexBinary", quendel::parseHexBinary, {"0", "0G", "0x00", "0 0", "abc"});
  const quendel::Bytes bytes = {0x00, 0x7F, 0x80, 0xFF};
  EXPECT_EQ(quendel::parseHexBinary(quendel::formatHexBinary(bytes)), bytes);
}

TEST(Lists, SplitOnWhitespaceAndReadEachItem) {
  EXPECT_EQ(quendel::splitList(" a  b\tc\n"), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_TRUE(quendel::splitList(" \n ").empty());
  EXPECT_EQ(quendel::parseList("1 -2\n3", quendel::parseInt),
            (std::vector<std::int32_t>{1, -2, 3}));
  EXPECT_TRUE(quendel::parseList("", quendel::parseInt).empty());
  try {
    (void)quendel::parseList("1 x 3", quendel::parseInt);
    FAIL();
  } catch (const ValueError& error) {
    // The error names the item that failed and not the whole list.
    EXPECT_STREQ(error.what(), "\"x\" is not an xs:int");
  }
  EXPECT_EQ(quendel::formatList(std::vector<std::int32_t>{1, -2}, formatted), "1 -2");
  EXPECT_EQ(quendel::formatList(std::vector<std::int32_t>{}, formatted), "");
  const auto identity = [](const std::string& item) { return item; };
  // A list is separated by spaces, so "a b" would read back as two items and the empty item on the
  // next line would disappear. Both are refused instead of being written as a different list.
  EXPECT_THROW(quendel::formatList(std::vector<std::string>{"a b"}, identity), ValueError);
  EXPECT_THROW(quendel::formatList(std::vector<std::string>{"a", ""}, identity), ValueError);
}

TEST(Utf16Text, ReadsThroughTheSameParsers) {
  EXPECT_EQ(quendel::parseUtf16(u" 255\n", quendel::parseUnsignedByte), 255);
  EXPECT_EQ(quendel::format(quendel::parseUtf16(u"24.90", quendel::parseDecimal)), "24.90");
  // Long texts and non-ASCII ones take the converting path, with the same result or error.
  const std::u16string longNumber = u"  " + std::u16string(70, u'0') + u"42  ";
  EXPECT_EQ(quendel::parseUtf16(longNumber, quendel::parseInt), 42);
  try {
    (void)quendel::parseUtf16(u"\u0664\u0662", quendel::parseInt);  // ARABIC-INDIC 42
    FAIL();
  } catch (const ValueError& error) {
    // The quoted text is the UTF-8 form of the two UTF-16 digits, so errors look the same
    // whichever encoding the input had.
    EXPECT_STREQ(error.what(), "\"\xD9\xA4\xD9\xA2\" is not an xs:int");
  }
  // This lookup knows no prefix at all, which is enough here because the name has none; the point
  // is that its accented letters arrive as UTF-8.
  const quendel::PrefixLookup none = [](std::string_view) { return std::nullopt; };
  EXPECT_EQ(
      quendel::parseUtf16(u"\u00e9t\u00e9",
                          [&](std::string_view text) { return quendel::parseQName(text, none); })
          .local,
      "\xC3\xA9t\xC3\xA9");
}

TEST(Unions, TakeTheFirstMemberThatReadsTheText) {
  // A union of xs:int, xs:date and the token "unbounded", as maxOccurs-like attributes have.
  const auto unbounded = [](std::string_view text) {
    // Throwing ValueError is how a member says the text is not its own, which lets the union go on
    // to the next parser.
    if (quendel::trimXMLSpace(text) != "unbounded") throw ValueError(text, "unbounded");
    return std::string("unbounded");
  };
  const auto read = [&](std::string_view text) {
    return quendel::parseUnion(text, "an int, a date or \"unbounded\"", quendel::parseInt,
                               quendel::parseDate, unbounded);
  };
  // The index is the parser's place in the argument list: 0 for the int, 1 for the date and 2 for
  // the token.
  EXPECT_EQ(read(" 42 ").index(), 0U);
  EXPECT_EQ(std::get<0>(read("42")), 42);
  EXPECT_EQ(read("2024-02-29").index(), 1U);
  EXPECT_EQ(read("unbounded").index(), 2U);
  try {
    (void)read(" many ");
    FAIL();
  } catch (const ValueError& error) {
    // When every member refuses, the message uses the description given to the union, not the one
    // from the last member tried.
    EXPECT_STREQ(error.what(), "\"many\" is not an int, a date or \"unbounded\"");
  }
  // Members of one type stay apart by their place.
  const auto twice = quendel::parseUnion("7", "a small or a large number", quendel::parseByte,
                                         quendel::parseLong, quendel::parseLong);
  // 7 fits all three members and the first one wins.
  EXPECT_EQ(twice.index(), 0U);
  const auto large = quendel::parseUnion("700", "a small or a large number", quendel::parseByte,
                                         quendel::parseLong, quendel::parseLong);
  // 700 is outside the range of a byte, so the first of the two identical long members takes it;
  // the index is what tells them apart.
  EXPECT_EQ(large.index(), 1U);
}

}  // namespace
