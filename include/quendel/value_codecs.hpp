// Codecs of XML Schema's built-in simple types: how generated code (and hand-written classes)
// read a typed value from text and write it as text, through the binding toolkit's typed readers
// and writers (readValue, writeValue, ... in binding_support.hpp).
//
// A codec is a type with
//   using type = T;                                                    // the C++ value
//   static T parse(std::string_view text, const xercesc::DOMElement* scope);   // throws ValueError
//   static std::string format(const T& value, xercesc::DOMElement* scope);
// where `scope` is the element whose content or attribute holds the value (a QName resolves its
// prefix there, and declares one there when written). Text is UTF-8. Each codec here reads the
// type's lexical space (surrounding whitespace stripped) and writes its canonical form, except
// that a decimal keeps its scale ("24.90" is written "24.90") and a double or float is written
// in the shortest form that reads back to the same bits. The string codecs keep the text exactly.
// Stateless: every codec may be used on any thread.
#pragma once

#include <quendel/datatypes.hpp>
#include <quendel/date_time.hpp>
#include <quendel/facets.hpp>
#include <quendel/qname.hpp>

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace quendel::codec {

// A codec from a parse and a format function of datatypes.hpp or date_time.hpp.
template <class T, T (*Parse)(std::string_view)>
struct Simple {
  using type = T;
  static T parse(std::string_view text, const xercesc::DOMElement*) { return Parse(text); }
  static std::string format(const T& value, xercesc::DOMElement*) { return quendel::format(value); }
};

using Byte = Simple<std::int8_t, parseByte>;
using Short = Simple<std::int16_t, parseShort>;
using Int = Simple<std::int32_t, parseInt>;
using Long = Simple<std::int64_t, parseLong>;
using UnsignedByte = Simple<std::uint8_t, parseUnsignedByte>;
using UnsignedShort = Simple<std::uint16_t, parseUnsignedShort>;
using UnsignedInt = Simple<std::uint32_t, parseUnsignedInt>;
using UnsignedLong = Simple<std::uint64_t, parseUnsignedLong>;
using Integer = Simple<quendel::Integer, parseInteger>;
using NonNegativeInteger = Simple<quendel::Integer, parseNonNegativeInteger>;
using PositiveInteger = Simple<quendel::Integer, parsePositiveInteger>;
using NonPositiveInteger = Simple<quendel::Integer, parseNonPositiveInteger>;
using NegativeInteger = Simple<quendel::Integer, parseNegativeInteger>;
using Decimal = Simple<quendel::Decimal, parseDecimal>;
using Float = Simple<float, parseFloat>;
using Double = Simple<double, parseDouble>;
using Boolean = Simple<bool, parseBoolean>;
using Date = Simple<quendel::Date, parseDate>;
using Time = Simple<quendel::Time, parseTime>;
using DateTime = Simple<quendel::DateTime, parseDateTime>;
using GYear = Simple<quendel::GYear, parseGYear>;
using GYearMonth = Simple<quendel::GYearMonth, parseGYearMonth>;
using GMonth = Simple<quendel::GMonth, parseGMonth>;
using GMonthDay = Simple<quendel::GMonthDay, parseGMonthDay>;
using GDay = Simple<quendel::GDay, parseGDay>;
using Duration = Simple<quendel::Duration, parseDuration>;

struct Base64Binary {
  using type = Bytes;
  static Bytes parse(std::string_view text, const xercesc::DOMElement*) {
    return parseBase64Binary(text);
  }
  static std::string format(const Bytes& value, xercesc::DOMElement*) {
    return formatBase64Binary(value);
  }
};

struct HexBinary {
  using type = Bytes;
  static Bytes parse(std::string_view text, const xercesc::DOMElement*) {
    return parseHexBinary(text);
  }
  static std::string format(const Bytes& value, xercesc::DOMElement*) {
    return formatHexBinary(value);
  }
};

// xs:QName: resolved in scope at `scope`; written with a prefix declared there when none is.
struct QName {
  using type = quendel::QName;
  // Without a scope (a default value of the schema) only the prefix "xml" is declared.
  static type parse(std::string_view text, const xercesc::DOMElement* scope) {
    if (scope == nullptr) {
      return parseQName(text, [](std::string_view) { return std::optional<std::string>(); });
    }
    return resolveQName(text, scope);
  }
  static std::string format(const type& value, xercesc::DOMElement* scope) {
    return formatQName(value, scope);
  }
};

// The string types (xs:string, token, anyURI, ID, ...): the text exactly as written.
struct String {
  using type = std::string;
  static std::string parse(std::string_view text, const xercesc::DOMElement*) {
    return std::string(text);
  }
  static std::string format(const std::string& value, xercesc::DOMElement*) { return value; }
};

// An enumeration held as the enum class E, whose generated functions `void fromText(
// std::string_view, E&)` (throws ValueError for a text that names none of its values) and
// `std::string_view toText(E)` are found by argument-dependent lookup.
template <class E>
struct Enumeration {
  using type = E;
  static E parse(std::string_view text, const xercesc::DOMElement*) {
    E value{};
    fromText(text, value);
    return value;
  }
  static std::string format(const E& value, xercesc::DOMElement*) {
    return std::string(toText(value));
  }
};

// xs:list of the item codec's type: a vector of items, written separated by single spaces.
template <class Item>
struct List {
  using type = std::vector<typename Item::type>;
  static type parse(std::string_view text, const xercesc::DOMElement* scope) {
    return parseList(text, [scope](std::string_view item) { return Item::parse(item, scope); });
  }
  static std::string format(const type& value, xercesc::DOMElement* scope) {
    return formatList(
        value, [scope](const typename Item::type& item) { return Item::format(item, scope); });
  }
};

// xs:union of the member codecs, tried in order: alternative i of the variant is member i's.
// `Expected` gives the words of the error when no member reads the text ("a Size").
template <class Expected, class... Members>
struct Union {
  using type = std::variant<typename Members::type...>;
  static type parse(std::string_view text, const xercesc::DOMElement* scope) {
    return parseUnion(text, Expected::words(),
                      [scope](std::string_view t) { return Members::parse(t, scope); }...);
  }
  static std::string format(const type& value, xercesc::DOMElement* scope) {
    return formatAt(value, scope, std::index_sequence_for<Members...>());
  }

 private:
  template <std::size_t... I>
  static std::string formatAt(const type& value, xercesc::DOMElement* scope,
                              std::index_sequence<I...>) {
    std::string text;
    (void)((value.index() == I ? (text = std::tuple_element_t<I, std::tuple<Members...>>::format(
                                      std::get<I>(value), scope),
                                  true)
                               : false) ||
           ...);
    return text;
  }
};

}  // namespace quendel::codec
