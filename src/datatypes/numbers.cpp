// Booleans, the sized and unbounded integers, decimals and floating-point numbers.
#include <quendel/datatypes.hpp>

#include "datatypes/lexical.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

namespace quendel {

using datatypes::allDigits;
using datatypes::isDigit;
using datatypes::refuse;

namespace {

// An optional sign and the digits after it; false unless the digits are one or more.
bool splitInteger(std::string_view text, bool& negative, std::string_view& digits) noexcept {
  // The outputs are written even when the result is false, so callers test the result before using
  // them. "-12" gives negative and "12"; "+" alone leaves no digits and is refused by allDigits.
  // `digits` is a view into the caller's text.
  negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  digits = text;
  return allDigits(text);
}

// Keeps the last digit even when it is a zero, so "007" becomes "7" and "000" becomes "0", not an
// empty text.
std::string_view withoutLeadingZeros(std::string_view digits) noexcept {
  std::size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') ++i;
  return digits.substr(i);
}

// The lower end is signed and the upper one unsigned, so that one signature covers the full range
// of both std::int64_t and std::uint64_t.
std::string rangeReason(long long min, unsigned long long max) {
  return "out of range " + std::to_string(min) + " to " + std::to_string(max);
}

// Reads sign, leading zeros and digits in place, gathers the magnitude as unsigned 64 bits, and
// applies the sign and the limits of T at the end. Bad syntax is refused without a reason, a
// well-formed number that does not fit with the range as its reason.
template <class T>
T parseSized(std::string_view text, const char* name) {
  const std::string_view trimmed = trimXMLSpace(text);
  constexpr auto min = static_cast<long long>(std::numeric_limits<T>::min());
  constexpr auto max = static_cast<unsigned long long>(std::numeric_limits<T>::max());
  std::size_t i = 0;
  bool negative = false;
  if (i < trimmed.size() && (trimmed[i] == '+' || trimmed[i] == '-')) {
    negative = trimmed[i] == '-';
    ++i;
  }
  // An empty text and a lone sign both end here; the loops below rely on at least one character
  // being left.
  if (i == trimmed.size()) refuse(trimmed, name);
  while (i + 1 < trimmed.size() && trimmed[i] == '0') ++i;
  // One pass that checks and adds up the digits. Nineteen digits cannot overflow; past them only
  // the check goes on here, and the sum is made again with overflow checks.
  std::uint64_t magnitude = 0;
  // Counts the digits after the leading zeros, so a long run of zeros before a small number does
  // not send it down the slow path.
  std::size_t digits = 0;
  for (; i < trimmed.size(); ++i, ++digits) {
    const char c = trimmed[i];
    // The check runs over the whole text before any range is judged: a long number with a letter
    // at its end is reported as malformed, not as out of range.
    if (!isDigit(c)) refuse(trimmed, name);
    if (digits < 19) magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
  }
  // At this point `magnitude` holds just the first nineteen digits, so it has to be replaced.
  // Twenty digits may still fit: 18446744073709551615 is the largest std::uint64_t.
  if (digits > 19) {
    std::uint64_t exact = 0;
    // The last `digits` characters of the text are the significant ones, with the sign and the
    // leading zeros left out.
    if (!datatypes::digitsToUnsigned(withoutLeadingZeros(trimmed.substr(trimmed.size() - digits)),
                                     exact)) {
      refuse(trimmed, name, rangeReason(min, max));
    }
    magnitude = exact;
  }
  if (!negative) {
    if (magnitude > max) refuse(trimmed, name, rangeReason(min, max));
    return static_cast<T>(magnitude);
  }
  // "-0" is plain zero, for the unsigned types too; it also has to leave before the subtraction of
  // one below, which would wrap around.
  if (magnitude == 0) return 0;
  if constexpr (std::is_signed_v<T>) {
    // -min as unsigned, without overflow.
    const std::uint64_t limit = static_cast<std::uint64_t>(-(min + 1)) + 1U;
    // The negative side reaches one further than the positive: for std::int8_t the limit is 128,
    // so "-128" passes and "-129" is refused.
    if (magnitude > limit) refuse(trimmed, name, rangeReason(min, max));
    // Subtracting one first keeps the value within long long before it is negated: 128 becomes
    // 127, then -127, then -128. Negating 2^63 directly would not be possible, as long long cannot
    // hold it.
    return static_cast<T>(-static_cast<long long>(magnitude - 1U) - 1);
  } else {
    refuse(trimmed, name, rangeReason(min, max));
  }
}

// Twenty-four characters are enough for any 64-bit integer, whose longest form has twenty with the
// sign. std::to_chars writes no terminating zero, so the string is built from the returned end.
template <class T>
std::string formatBuiltin(T value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

// --- Booleans -------------------------------------------------------------------------------

bool parseBoolean(std::string_view text) {
  // The comparison is exact, case included: "TRUE" is refused. refuse does not return, which is
  // why no value follows it.
  const std::string_view trimmed = trimXMLSpace(text);
  if (trimmed == "true" || trimmed == "1") return true;
  if (trimmed == "false" || trimmed == "0") return false;
  refuse(trimmed, "boolean");
}

std::string formatBoolean(bool value) { return value ? "true" : "false"; }

// --- Sized integers -------------------------------------------------------------------------

std::int8_t parseByte(std::string_view text) { return parseSized<std::int8_t>(text, "byte"); }
std::int16_t parseShort(std::string_view text) { return parseSized<std::int16_t>(text, "short"); }
std::int32_t parseInt(std::string_view text) { return parseSized<std::int32_t>(text, "int"); }
std::int64_t parseLong(std::string_view text) { return parseSized<std::int64_t>(text, "long"); }
std::uint8_t parseUnsignedByte(std::string_view text) {
  return parseSized<std::uint8_t>(text, "unsignedByte");
}
std::uint16_t parseUnsignedShort(std::string_view text) {
  return parseSized<std::uint16_t>(text, "unsignedShort");
}
std::uint32_t parseUnsignedInt(std::string_view text) {
  return parseSized<std::uint32_t>(text, "unsignedInt");
}
std::uint64_t parseUnsignedLong(std::string_view text) {
  return parseSized<std::uint64_t>(text, "unsignedLong");
}

// The 8-bit and 16-bit types are widened first, which keeps their value and lets them share the
// formatting of int and unsigned.
std::string format(std::int8_t value) { return formatBuiltin(static_cast<int>(value)); }
std::string format(std::int16_t value) { return formatBuiltin(static_cast<int>(value)); }
std::string format(std::int32_t value) { return formatBuiltin(value); }
std::string format(std::int64_t value) { return formatBuiltin(value); }
std::string format(std::uint8_t value) { return formatBuiltin(static_cast<unsigned>(value)); }
std::string format(std::uint16_t value) { return formatBuiltin(static_cast<unsigned>(value)); }
std::string format(std::uint32_t value) { return formatBuiltin(value); }
std::string format(std::uint64_t value) { return formatBuiltin(value); }

// --- Unbounded integers ---------------------------------------------------------------------

void Integer::assign(long long value) {
  // An Integer is a sign and a string of decimal digits. For -5 the steps below give -(-4) = 4,
  // then 4 + 1 = 5.
  negative_ = value < 0;
  // The magnitude as unsigned, without overflow at the minimum.
  const unsigned long long magnitude = negative_
                                           ? static_cast<unsigned long long>(-(value + 1)) + 1U
                                           : static_cast<unsigned long long>(value);
  magnitude_ = formatBuiltin(magnitude);
}

void Integer::assign(unsigned long long value) {
  negative_ = false;
  magnitude_ = formatBuiltin(value);
}

// Establishes the form the other methods count on: no leading zeros, and zero as "0" without a
// sign. "-007" is stored as negative "7", "-0" as plain "0". Comparison by length and the test for
// a differing sign would give wrong answers without it.
Integer Integer::fromDigits(bool negative, std::string_view digits) {
  if (!allDigits(digits)) refuse(digits, "integer");
  Integer result;
  result.magnitude_ = std::string(withoutLeadingZeros(digits));
  result.negative_ = negative && result.magnitude_ != "0";
  return result;
}

Integer Integer::negated() const {
  Integer result = *this;
  // Zero stays without a sign, or it would compare as less than itself.
  result.negative_ = !negative_ && magnitude_ != "0";
  return result;
}

// Converts when the value lies within `min` to `max`; otherwise returns false and leaves `out` as
// it was. A magnitude beyond 64 bits already fails in digitsToUnsigned.
bool Integer::toSigned(long long min, long long max, long long& out) const noexcept {
  std::uint64_t magnitude = 0;
  if (!datatypes::digitsToUnsigned(magnitude_, magnitude)) return false;
  if (!negative_) {
    if (magnitude > static_cast<unsigned long long>(max)) return false;
    out = static_cast<long long>(magnitude);
    return true;
  }
  const std::uint64_t limit = static_cast<std::uint64_t>(-(min + 1)) + 1U;
  if (magnitude > limit) return false;
  // The magnitude is at least 1 here because zero is not stored as negative, so subtracting one
  // cannot wrap. As in parseSized, this order reaches the minimum of long long without overflow.
  out = -static_cast<long long>(magnitude - 1U) - 1;
  return true;
}

bool Integer::toUnsigned(unsigned long long max, unsigned long long& out) const noexcept {
  // Zero carries no sign, so a negative Integer is below every unsigned value and needs no look at
  // its digits.
  if (negative_) return false;
  std::uint64_t magnitude = 0;
  if (!datatypes::digitsToUnsigned(magnitude_, magnitude) || magnitude > max) return false;
  out = magnitude;
  return true;
}

void Integer::throwOutOfRange(long long min, unsigned long long max) const {
  throw ValueError(format(*this),
                   "within the range " + std::to_string(min) + " to " + std::to_string(max));
}

namespace {
// Compares two magnitudes without leading zeros.
int compareMagnitudes(std::string_view a, std::string_view b) noexcept {
  // Without leading zeros the longer number is the larger, "100" over "99". At equal length the
  // order of the characters is the order of the numbers.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  const int order = a.compare(b);
  return order < 0 ? -1 : (order > 0 ? 1 : 0);
}
}  // namespace

int Integer::compare(const Integer& other) const noexcept {
  if (negative_ != other.negative_) return negative_ ? -1 : 1;
  const int order = compareMagnitudes(magnitude_, other.magnitude_);
  // Among negative numbers the larger magnitude is the smaller value: for -5 and -3 the magnitudes
  // give 1, the result is -1.
  return negative_ ? -order : order;
}

Integer parseInteger(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  bool negative = false;
  std::string_view digits;
  if (!splitInteger(trimmed, negative, digits)) refuse(trimmed, "integer");
  return Integer::fromDigits(negative, digits);
}

namespace {
// xs:integer restricted to the values whose sign `accepts` takes.
template <class Accepts>
Integer parseRestrictedInteger(std::string_view text, const char* name, Accepts accepts) {
  const std::string_view trimmed = trimXMLSpace(text);
  bool negative = false;
  std::string_view digits;
  if (!splitInteger(trimmed, negative, digits)) refuse(trimmed, name);
  Integer value = Integer::fromDigits(negative, digits);
  // The sign is asked of the finished value, not of the text, so "-0" counts as zero: it is a
  // nonNegativeInteger but no positiveInteger.
  if (!accepts(value.sign())) refuse(trimmed, name);
  return value;
}
}  // namespace

Integer parseNonNegativeInteger(std::string_view text) {
  return parseRestrictedInteger(text, "nonNegativeInteger", [](int sign) { return sign >= 0; });
}
Integer parsePositiveInteger(std::string_view text) {
  return parseRestrictedInteger(text, "positiveInteger", [](int sign) { return sign > 0; });
}
Integer parseNonPositiveInteger(std::string_view text) {
  return parseRestrictedInteger(text, "nonPositiveInteger", [](int sign) { return sign <= 0; });
}
Integer parseNegativeInteger(std::string_view text) {
  return parseRestrictedInteger(text, "negativeInteger", [](int sign) { return sign < 0; });
}

std::string format(const Integer& value) {
  return value.isNegative() ? "-" + value.magnitude() : value.magnitude();
}

// --- Decimals -------------------------------------------------------------------------------

Decimal Decimal::normalised() const {
  // Drops zeros from the end of the digits, at most as many as there are fraction digits, and
  // lowers the scale by the same number. 12.500 is 12500 with scale 3 and becomes 125 with scale
  // 1; 100 with scale 0 keeps its zeros, as they belong to the whole part.
  const std::string& digits = unscaled_.magnitude();
  std::size_t drop = 0;
  while (drop < scale_ && drop + 1 < digits.size() && digits[digits.size() - 1 - drop] == '0') {
    ++drop;
  }
  // Zero has a single digit that the loop does not drop, so 0.00 would otherwise keep its scale of
  // 2.
  if (digits == "0") return Decimal();
  return Decimal(Integer::fromDigits(unscaled_.isNegative(),
                                     std::string_view(digits).substr(0, digits.size() - drop)),
                 static_cast<std::uint32_t>(scale_ - drop));
}

std::size_t Decimal::totalDigits() const noexcept {
  // i × 10^-n needs max(digits of i, n) digits: 0.045 is 45 × 10^-3, three digits.
  const std::string& digits = unscaled_.magnitude();
  std::size_t trailing = 0;
  while (trailing < scale_ && trailing + 1 < digits.size() &&
         digits[digits.size() - 1 - trailing] == '0') {
    ++trailing;
  }
  // Any zero counts as one digit, whatever its scale; the maximum below would give 2 for 0.00.
  if (digits == "0") return 1;
  const std::size_t significant = digits.size() - trailing;
  const std::size_t scale = scale_ - trailing;
  return significant > scale ? significant : scale;
}

// The scale without the trailing zeros of the fraction: 12.500 gives 1. Zero is answered first,
// since its only digit is kept by the loop and 0.00 would give 2.
std::size_t Decimal::fractionDigits() const noexcept {
  const std::string& digits = unscaled_.magnitude();
  if (digits == "0") return 0;
  std::size_t trailing = 0;
  while (trailing < scale_ && trailing + 1 < digits.size() &&
         digits[digits.size() - 1 - trailing] == '0') {
    ++trailing;
  }
  return scale_ - trailing;
}

// Goes through the decimal text, so that std::from_chars does the rounding once from all the
// digits.
double Decimal::toDouble() const {
  const std::string text = format(*this);
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a double is zero, too large an infinity; the digits tell which.
    const bool large = unscaled_.magnitude().size() > scale_;
    // More digits than the scale means a nonzero whole part, thus a value of at least 1 and an
    // overflow. from_chars leaves `value` unchanged in this case, so it is set here, and the sign
    // with it.
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
    if (unscaled_.isNegative()) value = -value;
  }
  return value;
}

int Decimal::compare(const Decimal& other) const {
  const int signA = unscaled_.sign();
  const int signB = other.unscaled_.sign();
  if (signA != signB) return signA < signB ? -1 : 1;
  // Two zeros are equal whatever their scales.
  if (signA == 0) return 0;
  // The magnitudes at one scale, as if zeros were appended to the one with fewer fraction
  // digits; nothing is appended, so a scale of billions costs nothing here.
  const std::string& a = unscaled_.magnitude();
  const std::string& b = other.unscaled_.magnitude();
  const std::uint64_t lengthA =
      a.size() + std::uint64_t{other.scale_ > scale_ ? other.scale_ - scale_ : 0};
  const std::uint64_t lengthB =
      b.size() + std::uint64_t{scale_ > other.scale_ ? scale_ - other.scale_ : 0};
  int order = 0;
  // With equal scales the longer magnitude is the larger. For 0.5 and 0.05 both digit texts are
  // "5", but the first is padded by one for its smaller scale: 2 against 1.
  if (lengthA != lengthB) {
    order = lengthA < lengthB ? -1 : 1;
  } else {
    // The shorter text reads as '0' past its end, which stands for the padding. 1.5 and 1.25
    // compare as "150" and "125" and differ at the second digit.
    const std::size_t digits = a.size() > b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < digits && order == 0; ++i) {
      const char x = i < a.size() ? a[i] : '0';
      const char y = i < b.size() ? b[i] : '0';
      if (x != y) order = x < y ? -1 : 1;
    }
  }
  return signA < 0 ? -order : order;
}

Decimal parseDecimal(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  std::string_view rest = trimmed;
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  const std::size_t point = rest.find('.');
  const std::string_view whole = rest.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : rest.substr(point + 1);
  // One side of the point may be empty, so "5." and ".5" pass, while "", "+" and "." are refused.
  // A second point falls into `fraction` and fails the digit check there.
  if ((whole.empty() && fraction.empty()) || (!whole.empty() && !allDigits(whole)) ||
      (!fraction.empty() && !allDigits(fraction))) {
    refuse(trimmed, "decimal");
  }
  // The scale is held in 32 bits; a longer fraction would be cut by the cast below and shift the
  // value.
  if (fraction.size() > std::numeric_limits<std::uint32_t>::max()) {
    refuse(trimmed, "decimal", "too many fraction digits");
  }
  // The digits of both sides form the unscaled integer and the fraction's length its scale:
  // "-1.50" is -150 with scale 2. Trailing zeros stay until normalised is called.
  std::string digits;
  digits.reserve(whole.size() + fraction.size());
  digits += whole;
  digits += fraction;
  return Decimal(Integer::fromDigits(negative, digits),
                 static_cast<std::uint32_t>(fraction.size()));
}

std::string format(const Decimal& value) {
  const std::string& digits = value.unscaled().magnitude();
  std::string out;
  if (value.unscaled().isNegative()) out += '-';
  const std::size_t scale = value.scale();
  if (scale == 0) return out + digits;
  // No digit is left for the whole part, so a zero is written there and the fraction is filled up:
  // 5 with scale 2 gives "0.05". In the other branch 150 with scale 2 splits into "1" and "50".
  if (digits.size() <= scale) {
    out += "0.";
    out.append(scale - digits.size(), '0');
    out += digits;
  } else {
    out.append(digits, 0, digits.size() - scale);
    out += '.';
    out.append(digits, digits.size() - scale, scale);
  }
  return out;
}

std::string formatCanonical(const Decimal& value) {
  const Decimal normal = value.normalised();
  std::string out = format(normal);
  // The canonical form here has at least one fraction digit: 7 is written "7.0", and 12.50 becomes
  // "12.5".
  if (normal.scale() == 0) out += ".0";
  return out;
}

// --- Floating point -------------------------------------------------------------------------

namespace {

// Whether from_chars' reading of all of `number` is one of the numbers of xs:float and xs:double.
// from_chars reads the same grammar (digits with an optional point, an optional exponent) but
// for the sign, which the caller handles, and for its own words for infinity and NaN ("inf",
// "nan(...)"), none of which ends in a digit or a point, as every number of the grammar does.
bool endsAsANumber(std::string_view number) noexcept {
  // `number` must not be empty; parseFloating refuses an empty text and a lone plus sign before it
  // comes here.
  const char last = number.back();
  return isDigit(last) || last == '.';
}

// True when the digits of a number before its exponent are all zeros.
bool isZeroNumber(std::string_view text) noexcept {
  for (const char c : text) {
    // The exponent's digits do not make a number nonzero: "0.0e7" is zero.
    if (c == 'e' || c == 'E') break;
    if (isDigit(c) && c != '0') return false;
  }
  return true;
}

template <class T>
T parseFloating(std::string_view text, const char* name) {
  const std::string_view trimmed = trimXMLSpace(text);
  // The special values are matched exactly, case included. Other spellings that from_chars knows,
  // and "+INF", are turned away by endsAsANumber below.
  if (trimmed == "INF") return std::numeric_limits<T>::infinity();
  if (trimmed == "-INF") return -std::numeric_limits<T>::infinity();
  if (trimmed == "NaN") return std::numeric_limits<T>::quiet_NaN();
  if (trimmed.empty()) refuse(trimmed, name);
  // from_chars takes no plus sign; it takes the rest of the grammar, rounds to nearest, and
  // reads no locale.
  std::string_view number = trimmed;
  if (number[0] == '+') {
    number.remove_prefix(1);
    // from_chars would accept the minus sign, so "+-1" has to be refused here.
    if (number.empty() || number[0] == '-') refuse(trimmed, name);
  }
  T value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // Syntax comes before range: from_chars must have used the whole text, so "1e999x" is reported
  // as malformed and "1e999" as out of range.
  if (result.ptr != number.data() + number.size() || !endsAsANumber(number)) {
    refuse(trimmed, name);
  }
  if (result.ec == std::errc::result_out_of_range) refuse(trimmed, name, "out of range");
  if (result.ec != std::errc()) refuse(trimmed, name);
  // A nonzero number that became zero lost its value; from_chars does not always say so.
  if (value == 0 && !isZeroNumber(number)) refuse(trimmed, name, "out of range");
  return value;
}

template <class T>
std::string formatFloating(T value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  char buffer[64];
  // Without a precision std::to_chars writes the shortest text that reads back as the same value,
  // which is well within the buffer. It knows other words for infinity and NaN, hence the two
  // returns above.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

float parseFloat(std::string_view text) { return parseFloating<float>(text, "float"); }
double parseDouble(std::string_view text) { return parseFloating<double>(text, "double"); }
std::string format(float value) { return formatFloating(value); }
std::string format(double value) { return formatFloating(value); }

}  // namespace quendel
