// Facet checks for typed simple values: length, minLength and maxLength; minInclusive,
// maxInclusive, minExclusive and maxExclusive; totalDigits and fractionDigits; enumeration; and
// pattern, through Xerces-C's own XML Schema regular expressions.
//
// Every check returns normally when the value satisfies the facet and throws ValueError naming
// the facet otherwise, e.g. `"300" is not at most 255 (maxInclusive)`. Only Pattern needs the
// parser initialised; the rest keep no state and may be called on any thread.
#pragma once

#include <quendel/datatypes.hpp>
#include <quendel/date_time.hpp>
#include <quendel/export.hpp>
#include <quendel/qname.hpp>

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

XERCES_CPP_NAMESPACE_BEGIN
class RegularExpression;
XERCES_CPP_NAMESPACE_END

namespace quendel {

// The number of characters (code points) of UTF-8 text: what length facets count for strings.
// Bytes that do not begin a character are not counted.
QUENDEL_API std::size_t countCharacters(std::string_view text) noexcept;

// length, minLength and maxLength of a value whose length (characters of a string, octets of
// binary data, items of a list) is `actual`; `shown` is the value's text for the message.
QUENDEL_API void checkLength(std::string_view shown, std::size_t actual, std::size_t length);
QUENDEL_API void checkMinLength(std::string_view shown, std::size_t actual, std::size_t minLength);
QUENDEL_API void checkMaxLength(std::string_view shown, std::size_t actual, std::size_t maxLength);

// totalDigits and fractionDigits of a decimal (of an integer, through Decimal's constructors):
// digits of the value, so trailing fraction zeros do not count ("24.90" has 3 and 1).
QUENDEL_API void checkTotalDigits(const Decimal& value, std::size_t totalDigits);
QUENDEL_API void checkFractionDigits(const Decimal& value, std::size_t fractionDigits);

namespace detail {

// The text a facet error quotes for a value.
inline std::string shown(const std::string& value) { return value; }
inline std::string shown(std::string_view value) { return std::string(value); }
inline std::string shown(const Bytes& value) { return formatHexBinary(value); }
inline std::string shown(const QName& value) {
  return value.ns.empty() ? value.local : "{" + value.ns + "}" + value.local;
}
template <class T>
auto shown(const T& value) -> decltype(format(value)) {
  return format(value);
}

// The order of two values: -1, 0, 1, or none when they are unordered (NaN; dates with and without
// a time zone close together; durations such as P1M and P30D).
template <class T>
std::optional<int> orderOf(const T& a, const T& b) {
  if constexpr (std::is_arithmetic_v<T>) {
    if (a < b) return -1;
    if (b < a) return 1;
    if (a == b) return 0;
    return std::nullopt;
  } else if constexpr (std::is_same_v<T, Integer> || std::is_same_v<T, Decimal>) {
    return a.compare(b);
  } else {
    return compareValues(a, b);
  }
}

// Value equality, as enumeration decides it.
template <class T>
bool sameValue(const T& a, const T& b) {
  if constexpr (std::is_arithmetic_v<T> || std::is_same_v<T, std::string> ||
                std::is_same_v<T, Bytes> || std::is_same_v<T, QName> ||
                std::is_same_v<T, Integer> || std::is_same_v<T, Decimal>) {
    return a == b;
  } else {
    const std::optional<int> order = orderOf(a, b);
    return order && *order == 0;
  }
}

[[noreturn]] QUENDEL_API void throwBoundError(const std::string& value, const char* relation,
                                              const std::string& bound, const char* facet);
[[noreturn]] QUENDEL_API void throwEnumerationError(const std::string& value,
                                                    const std::string& allowed);

}  // namespace detail

// minInclusive: value >= bound. Unordered values (NaN, see detail::orderOf) fail every bound.
template <class T>
void checkMinInclusive(const T& value, const T& bound) {
  const std::optional<int> order = detail::orderOf(value, bound);
  if (!order || *order < 0) {
    detail::throwBoundError(detail::shown(value), "at least", detail::shown(bound), "minInclusive");
  }
}
// maxInclusive: value <= bound.
template <class T>
void checkMaxInclusive(const T& value, const T& bound) {
  const std::optional<int> order = detail::orderOf(value, bound);
  if (!order || *order > 0) {
    detail::throwBoundError(detail::shown(value), "at most", detail::shown(bound), "maxInclusive");
  }
}
// minExclusive: value > bound.
template <class T>
void checkMinExclusive(const T& value, const T& bound) {
  const std::optional<int> order = detail::orderOf(value, bound);
  if (!order || *order <= 0) {
    detail::throwBoundError(detail::shown(value), "greater than", detail::shown(bound),
                            "minExclusive");
  }
}
// maxExclusive: value < bound.
template <class T>
void checkMaxExclusive(const T& value, const T& bound) {
  const std::optional<int> order = detail::orderOf(value, bound);
  if (!order || *order >= 0) {
    detail::throwBoundError(detail::shown(value), "less than", detail::shown(bound),
                            "maxExclusive");
  }
}

// enumeration: value equals one of the `count` values at `allowed` (by value: 24.90 is 24.9).
template <class T>
void checkEnumeration(const T& value, const T* allowed, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (detail::sameValue(value, allowed[i])) return;
  }
  std::string list;
  for (std::size_t i = 0; i < count && list.size() < 200; ++i) {
    if (i != 0) list += ", ";
    list += '"';
    list += detail::shown(allowed[i]);
    list += '"';
  }
  if (count != 0 && list.size() >= 200) list += ", ...";
  detail::throwEnumerationError(detail::shown(value), list);
}
template <class T, std::size_t N>
void checkEnumeration(const T& value, const T (&allowed)[N]) {
  checkEnumeration(value, allowed, N);
}

// An XML Schema regular expression (the pattern facet's language: implicitly anchored, with
// \i, \c, \p{...} and character class subtraction), compiled once by Xerces-C's
// RegularExpression with the "X" option. Copies share the compiled expression; matching does not
// change it (the character classes' lookup tables are built at construction), so one Pattern
// may be used on many threads at once.
// The expression is trusted input, as the schema it comes from is: Xerces-C's matcher recurses,
// and some expressions (a repetition of a group holding a repetition of what matches only the
// empty string, such as "(()*)*d" or "((a{0})*)*d") take it through the stack on any text, as
// they do in Xerces-C's own validation.
// REQUIRES: construction and every match happen while the parser is initialised, within one
// initialisation (the expression uses character tables that the parser builds at start-up and
// frees when it terminates). Destruction is safe at any time, after termination too: the
// expression's own memory comes from the C++ heap.
class QUENDEL_API Pattern {
 public:
  // Compiles `regex` (UTF-8). Throws ValueError when it is not a regular expression
  // (`"[a" is not an XML Schema regular expression (...)`) or nests groups and classes deeper
  // than 256 levels (Xerces-C would recurse through them), std::logic_error when the parser is
  // not initialised, std::bad_alloc when memory runs out.
  explicit Pattern(std::string_view regex);

  // True when the whole of `text` (UTF-8) matches. Throws std::bad_alloc when memory runs out.
  // Matching backtracks, as Xerces-C's validation does: an expression such as "(a|aa)*b" takes
  // time exponential in the length of some texts, so bound untrusted texts or avoid such
  // expressions.
  bool matches(std::string_view text) const;
  // Throws ValueError (`"abc" is not matched by the pattern "[0-9]+"`) unless matches(text).
  void check(std::string_view text) const;
  // The expression as given.
  const std::string& source() const noexcept { return source_; }

 private:
  std::string source_;
  std::shared_ptr<const xercesc::RegularExpression> regex_;
};

}  // namespace quendel
