// Typed simple values of XML Schema and their text: the sized and unbounded integers, decimals,
// floating-point numbers, booleans, binary data, lists, unions and the whitespace rules, each with
// a parser of its lexical space and a writer of its canonical form. Dates, times and durations are
// in date_time.hpp, QNames in qname.hpp, facet checks in facets.hpp.
//
// Text is UTF-8 in a std::string_view (it need not be NUL-terminated); every parser first strips
// the leading and trailing XML whitespace (space, tab, CR, LF) that whiteSpace="collapse" removes,
// and refuses anything else that is not of the type's lexical space with a ValueError. Parsing and
// writing are locale-independent and need no parser initialisation; no function keeps state, so
// all may be called on any thread.
#pragma once

#include <quendel/export.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quendel {

// A text that is not a value of the type it was read as, or a value that breaks a facet. what()
// is
//   "<text>" is not <expected>
// followed by " (<reason>)" when there is a reason, for example
//   "zero" is not an xs:unsignedByte
//   "300" is not an xs:unsignedByte (out of range 0 to 255)
// The text is quoted as given, shortened on a character boundary past 64 bytes (with "..."), with
// control characters written as \n, \t, \r or \xNN. Generated readers prefix the location and path.
// Constructors and assignment throw std::bad_alloc when the strings cannot be copied.
class QUENDEL_API ValueError : public std::exception {
 public:
  ValueError(std::string_view text, std::string expected, std::string reason = {});
  ValueError(const ValueError& other);
  ValueError& operator=(const ValueError& other);
  ~ValueError() override;

  const char* what() const noexcept override;
  // The offending text (shortened as in what(), unquoted).
  const std::string& text() const noexcept { return text_; }
  // What the text should have been, e.g. "an xs:unsignedByte".
  const std::string& expected() const noexcept { return expected_; }
  // Why it is not, e.g. "out of range 0 to 255"; empty when the grammar alone refuses it.
  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string text_;
  std::string expected_;
  std::string reason_;
  std::string message_;
};

// --- Whitespace -----------------------------------------------------------------------------

// True for the four XML whitespace characters: space, tab, CR and LF.
constexpr bool isXMLSpace(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// `text` without its leading and trailing XML whitespace (a view into `text`).
QUENDEL_API std::string_view trimXMLSpace(std::string_view text) noexcept;

// whiteSpace="replace": every tab, CR and LF becomes a space.
QUENDEL_API std::string replaceXMLSpace(std::string_view text);

// whiteSpace="collapse": replace, then every run of spaces becomes one and leading and trailing
// spaces go.
QUENDEL_API std::string collapseXMLSpace(std::string_view text);

// --- Booleans -------------------------------------------------------------------------------

// xs:boolean: "true" or "1" gives true, "false" or "0" false; nothing else (no other case).
// Throws ValueError: `"yes" is not an xs:boolean`.
QUENDEL_API bool parseBoolean(std::string_view text);
// "true" or "false".
QUENDEL_API std::string formatBoolean(bool value);
// The same, for code that writes every value with format(). A template, so that only a bool
// takes it: a pointer is not taken for a boolean, and a bool is not promoted to an int ("1").
template <class T, std::enable_if_t<std::is_same_v<T, bool>, int> = 0>
std::string format(T value) {
  return formatBoolean(value);
}

// --- Sized integers -------------------------------------------------------------------------
// Each accepts an optional sign and one or more decimal digits, leading zeros allowed ("+007",
// "-0"), and refuses a value outside its range with the reason "out of range <min> to <max>".
// Throws ValueError.

QUENDEL_API std::int8_t parseByte(std::string_view text);             // xs:byte
QUENDEL_API std::int16_t parseShort(std::string_view text);           // xs:short
QUENDEL_API std::int32_t parseInt(std::string_view text);             // xs:int
QUENDEL_API std::int64_t parseLong(std::string_view text);            // xs:long
QUENDEL_API std::uint8_t parseUnsignedByte(std::string_view text);    // xs:unsignedByte
QUENDEL_API std::uint16_t parseUnsignedShort(std::string_view text);  // xs:unsignedShort
QUENDEL_API std::uint32_t parseUnsignedInt(std::string_view text);    // xs:unsignedInt
QUENDEL_API std::uint64_t parseUnsignedLong(std::string_view text);   // xs:unsignedLong

// The canonical form: no sign unless negative, no leading zeros ("-7", "0", "255").
QUENDEL_API std::string format(std::int8_t value);
QUENDEL_API std::string format(std::int16_t value);
QUENDEL_API std::string format(std::int32_t value);
QUENDEL_API std::string format(std::int64_t value);
QUENDEL_API std::string format(std::uint8_t value);
QUENDEL_API std::string format(std::uint16_t value);
QUENDEL_API std::string format(std::uint32_t value);
QUENDEL_API std::string format(std::uint64_t value);
// long long and unsigned long long where they are other types than std::int64_t/std::uint64_t.
template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                        !std::is_same_v<T, char> && sizeof(T) == 8 &&
                                        !std::is_same_v<T, std::int64_t> &&
                                        !std::is_same_v<T, std::uint64_t>,
                                    int> = 0>
std::string format(T value) {
  if constexpr (std::is_signed_v<T>) {
    return format(static_cast<std::int64_t>(value));
  } else {
    return format(static_cast<std::uint64_t>(value));
  }
}

// --- Unbounded integers ---------------------------------------------------------------------

// An exact integer of any size: the value space of xs:integer and of its unbounded restrictions.
// It keeps a sign and the decimal digits of the magnitude (no leading zeros); zero is never
// negative. Compares by value. Copies own their digits. Operations throw nothing but
// std::bad_alloc, except to<T> and fromDigits, which throw ValueError as they say. A moved-from
// Integer may only be assigned to or destroyed.
class QUENDEL_API Integer {
 public:
  Integer() = default;  // zero
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Integer(T value) {  // NOLINT(google-explicit-constructor): every builtin integer is one
    if constexpr (std::is_signed_v<T>) {
      assign(static_cast<long long>(value));
    } else {
      assign(static_cast<unsigned long long>(value));
    }
  }

  // -1, 0 or 1.
  int sign() const noexcept { return negative_ ? -1 : (magnitude_ == "0" ? 0 : 1); }
  bool isNegative() const noexcept { return negative_; }
  // The decimal digits of the absolute value, without leading zeros: "0" for zero.
  const std::string& magnitude() const noexcept { return magnitude_; }

  // True when the value is within T's range.
  template <class T>
  bool fits() const noexcept {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if constexpr (std::is_signed_v<T>) {
      long long out = 0;
      return toSigned(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), out);
    } else {
      unsigned long long out = 0;
      return toUnsigned(std::numeric_limits<T>::max(), out);
    }
  }
  // The value as T. Throws ValueError when it is outside T's range:
  // `"300" is not within the range 0 to 255`.
  template <class T>
  T to() const {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if constexpr (std::is_signed_v<T>) {
      long long out = 0;
      if (!toSigned(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), out)) {
        throwOutOfRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
      }
      return static_cast<T>(out);
    } else {
      unsigned long long out = 0;
      if (!toUnsigned(std::numeric_limits<T>::max(), out)) {
        throwOutOfRange(0, std::numeric_limits<T>::max());
      }
      return static_cast<T>(out);
    }
  }

  // -1, 0 or 1 as this is less than, equal to or greater than `other`.
  int compare(const Integer& other) const noexcept;
  bool operator==(const Integer& other) const noexcept {
    return negative_ == other.negative_ && magnitude_ == other.magnitude_;
  }
  bool operator!=(const Integer& other) const noexcept { return !(*this == other); }
  bool operator<(const Integer& other) const noexcept { return compare(other) < 0; }
  bool operator<=(const Integer& other) const noexcept { return compare(other) <= 0; }
  bool operator>(const Integer& other) const noexcept { return compare(other) > 0; }
  bool operator>=(const Integer& other) const noexcept { return compare(other) >= 0; }

  // The value -this.
  Integer negated() const;

  // Builds a value from a sign and digits already checked: `digits` is one or more decimal
  // digits, leading zeros allowed (they are dropped). Throws ValueError for anything else.
  static Integer fromDigits(bool negative, std::string_view digits);

 private:
  void assign(long long value);
  void assign(unsigned long long value);
  bool toSigned(long long min, long long max, long long& out) const noexcept;
  bool toUnsigned(unsigned long long max, unsigned long long& out) const noexcept;
  [[noreturn]] void throwOutOfRange(long long min, unsigned long long max) const;

  bool negative_ = false;
  std::string magnitude_ = "0";
};

// xs:integer: an optional sign and one or more digits, of any length. Throws ValueError.
QUENDEL_API Integer parseInteger(std::string_view text);
// xs:nonNegativeInteger (>= 0), xs:positiveInteger (> 0), xs:nonPositiveInteger (<= 0) and
// xs:negativeInteger (< 0): xs:integer with the range checked ("-1" is not an
// xs:nonNegativeInteger). Throws ValueError.
QUENDEL_API Integer parseNonNegativeInteger(std::string_view text);
QUENDEL_API Integer parsePositiveInteger(std::string_view text);
QUENDEL_API Integer parseNonPositiveInteger(std::string_view text);
QUENDEL_API Integer parseNegativeInteger(std::string_view text);
// The canonical form: "-" for a negative value, then the magnitude.
QUENDEL_API std::string format(const Integer& value);

// --- Decimals -------------------------------------------------------------------------------

// An exact decimal number: an unscaled Integer and a scale, the value being unscaled × 10^-scale.
// The scale is the number of fraction digits as written, so "24.90" is 2490 at scale 2 and keeps
// its trailing zero. The comparison operators compare values (24.90 == 24.9);
// sameRepresentation also compares the scale.
class QUENDEL_API Decimal {
 public:
  Decimal() = default;  // 0 at scale 0
  // unscaled × 10^-scale; an Integer alone is that integer at scale 0.
  Decimal(Integer unscaled, std::uint32_t scale = 0)  // NOLINT(google-explicit-constructor)
      : unscaled_(std::move(unscaled)), scale_(scale) {}
  template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
  Decimal(T value) : unscaled_(value) {}  // NOLINT(google-explicit-constructor)

  const Integer& unscaled() const noexcept { return unscaled_; }
  std::uint32_t scale() const noexcept { return scale_; }

  // The number of digits the value needs, what totalDigits limits: the value is i × 10^-n with
  // the smallest n, and this is the larger of the digits of i and n ("24.90" has 3, "0.0450"
  // has 3, "120" has 3, "0" has 1).
  std::size_t totalDigits() const noexcept;
  // The fraction digits of the value, trailing zeros left out ("24.90" has 1): what
  // fractionDigits limits.
  std::size_t fractionDigits() const noexcept;
  // The same value at the smallest scale (trailing fraction zeros dropped).
  Decimal normalised() const;
  // The nearest double (correctly rounded; too large a value gives an infinity, too small a
  // nonzero one zero). Writes the value out first: its cost grows with the scale.
  double toDouble() const;

  // -1, 0 or 1 by value. Throws nothing but std::bad_alloc.
  int compare(const Decimal& other) const;
  // Same value and same scale.
  bool sameRepresentation(const Decimal& other) const noexcept {
    return scale_ == other.scale_ && unscaled_ == other.unscaled_;
  }
  bool operator==(const Decimal& other) const { return compare(other) == 0; }
  bool operator!=(const Decimal& other) const { return compare(other) != 0; }
  bool operator<(const Decimal& other) const { return compare(other) < 0; }
  bool operator<=(const Decimal& other) const { return compare(other) <= 0; }
  bool operator>(const Decimal& other) const { return compare(other) > 0; }
  bool operator>=(const Decimal& other) const { return compare(other) >= 0; }

 private:
  Integer unscaled_;
  std::uint32_t scale_ = 0;
};

// xs:decimal: an optional sign, digits with an optional decimal point (at least one digit; "5.",
// ".5" and "-0.0" are decimals), no exponent. Throws ValueError.
QUENDEL_API Decimal parseDecimal(std::string_view text);
// The value at its scale: no plus sign, no leading zeros beyond the one before the point, the
// fraction digits the scale gives ("24.90", "0.5", "-3", "0.00"; a negative zero loses its sign).
// Reading this text gives back the same representation.
QUENDEL_API std::string format(const Decimal& value);
// The canonical form of XML Schema 1.0: at least one digit on each side of the point, no other
// leading or trailing zeros ("24.9", "3.0", "-0.5").
QUENDEL_API std::string formatCanonical(const Decimal& value);

// --- Floating point -------------------------------------------------------------------------

// xs:float and xs:double: a decimal number with an optional exponent ("1", "-1.5e-3", ".5E+2"),
// or "INF", "-INF" or "NaN" (exactly in that case; "+INF" is XML Schema 1.1 and refused), rounded
// to the nearest value. A number whose magnitude is too large for the type, or a nonzero one too
// small for it to keep, is refused with the reason "out of range" rather than made an infinity or
// zero. Throws ValueError.
QUENDEL_API float parseFloat(std::string_view text);
QUENDEL_API double parseDouble(std::string_view text);
// The shortest text that reads back to the same value ("0.1", "1e+20", "-0", "INF", "-INF",
// "NaN"); every NaN is written "NaN" and reads back as the quiet NaN.
QUENDEL_API std::string format(float value);
QUENDEL_API std::string format(double value);

// --- Binary ---------------------------------------------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// xs:base64Binary: groups of four characters of the base64 alphabet (A-Z a-z 0-9 + /), the last
// one padded with "=" where the data ends early, with XML whitespace allowed anywhere between
// the characters (line breaks included). The bits that padding leaves over must be zero, as the
// type's grammar demands. Throws ValueError.
QUENDEL_API Bytes parseBase64Binary(std::string_view text);
// The canonical form: one line, padded, no whitespace.
QUENDEL_API std::string formatBase64Binary(const Bytes& bytes);

// xs:hexBinary: pairs of hexadecimal digits, either case. Throws ValueError.
QUENDEL_API Bytes parseHexBinary(std::string_view text);
// The canonical form: upper-case digits.
QUENDEL_API std::string formatHexBinary(const Bytes& bytes);

// --- Lists ----------------------------------------------------------------------------------

// The items of an xs:list value: the runs of non-whitespace characters of `text`, in order (views
// into `text`; none is empty).
QUENDEL_API std::vector<std::string_view> splitList(std::string_view text);

namespace detail {
// Appends `item` to a list text, separated by one space. Throws ValueError when the item is empty
// or holds XML whitespace: it would not read back as one item.
QUENDEL_API void appendListItem(std::string& list, std::string_view item);
}  // namespace detail

// The items of an xs:list value, each read by `parseItem` (a callable taking std::string_view),
// which may throw. An empty or all-whitespace text gives no items.
template <class ParseItem>
auto parseList(std::string_view text, ParseItem&& parseItem)
    -> std::vector<std::decay_t<decltype(parseItem(std::string_view()))>> {
  std::vector<std::decay_t<decltype(parseItem(std::string_view()))>> items;
  for (const std::string_view item : splitList(text)) items.push_back(parseItem(item));
  return items;
}

// The list text of `items`, each written by `formatItem` (a callable returning text), separated by
// single spaces. Throws ValueError when an item's text is empty or holds whitespace.
template <class T, class FormatItem>
std::string formatList(const std::vector<T>& items, FormatItem&& formatItem) {
  std::string list;
  for (const T& item : items) detail::appendListItem(list, formatItem(item));
  return list;
}

// --- UTF-16 text -----------------------------------------------------------------------------

namespace detail {
// The UTF-8 form of UTF-16 text (a lone surrogate becomes U+FFFD).
QUENDEL_API std::string utf8Of(std::u16string_view text);
}  // namespace detail

// `parse` (any of the parsers here, or a callable taking std::string_view) run on UTF-16 text,
// such as a DOM attribute's value: a text of up to 64 ASCII characters (every number, date and
// duration) is narrowed on the stack, without an allocation; anything else is converted to
// UTF-8 first. Returns what `parse` returns and lets its exceptions pass.
template <class Parse>
auto parseUtf16(std::u16string_view text, Parse&& parse) -> decltype(parse(std::string_view())) {
  constexpr std::size_t kShort = 64;
  if (text.size() <= kShort) {
    char buffer[kShort];
    std::size_t n = 0;
    for (const char16_t c : text) {
      if (c >= 0x80) break;
      buffer[n++] = static_cast<char>(c);
    }
    if (n == text.size()) return parse(std::string_view(buffer, n));
  }
  const std::string narrow = detail::utf8Of(text);
  return parse(std::string_view(narrow));
}

// --- Unions ---------------------------------------------------------------------------------

namespace detail {
template <class Variant, class Parsers, std::size_t... I>
bool parseFirstMember(std::optional<Variant>& out, std::string_view text, Parsers& parsers,
                      std::index_sequence<I...>) {
  const auto tryMember = [&](auto index) {
    try {
      out.emplace(std::in_place_index<decltype(index)::value>,
                  std::get<decltype(index)::value>(parsers)(text));
      return true;
    } catch (const ValueError&) {
      return false;
    }
  };
  return (tryMember(std::integral_constant<std::size_t, I>()) || ...);
}
}  // namespace detail

// An xs:union: the value of the first of `parsers` (callables taking std::string_view) that
// reads `text`, in a std::variant whose alternative i is what parser i returns (so two members
// of one C++ type stay apart by index). Throws ValueError(text, expected) when none reads it;
// exceptions other than ValueError pass from the parser that threw them.
template <class... Parsers>
auto parseUnion(std::string_view text, const std::string& expected, Parsers... parsers)
    -> std::variant<std::decay_t<decltype(parsers(text))>...> {
  using Variant = std::variant<std::decay_t<decltype(parsers(text))>...>;
  std::tuple<Parsers...> all(std::move(parsers)...);
  std::optional<Variant> out;
  if (!detail::parseFirstMember(out, text, all, std::index_sequence_for<Parsers...>())) {
    throw ValueError(trimXMLSpace(text), expected);
  }
  return std::move(*out);
}

}  // namespace quendel
