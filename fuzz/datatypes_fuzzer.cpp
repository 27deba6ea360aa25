// Reads the input as the text of one typed simple value, chosen by the first byte, and checks
// that parsing and writing agree: a text that reads writes a text that reads back to the same
// value (the same representation: fields, scale, fraction digits, bits) and writes again the same
// text. A refusal must be a ValueError. The readers are also checked against each other: a sized
// integer against the unbounded one, an integer against a decimal, a decimal against a double.
#include "check.hpp"

#include <quendel/datatypes.hpp>
#include <quendel/date_time.hpp>
#include <quendel/facets.hpp>
#include <quendel/qname.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

using quendel::ValueError;

// The value `parse` reads from `text`, or none when it refuses it with a ValueError.
template <class Parse>
auto tryParse(Parse parse, std::string_view text) -> std::optional<decltype(parse(text))> {
  try {
    return parse(text);
  } catch (const ValueError&) {
    return std::nullopt;
  }
}

// parse → write → parse gives the same value by `same`, and writing it again the same text.
template <class Parse, class Write, class Same>
void roundTrip(std::string_view text, Parse parse, Write write, Same same) {
  const auto first = tryParse(parse, text);
  if (!first) return;
  const std::string written = write(*first);
  const auto second = tryParse(parse, written);
  CHECK(second.has_value());
  CHECK(same(*first, *second));
  CHECK(write(*second) == written);
}

const auto formatted = [](const auto& value) { return quendel::format(value); };
const auto equal = [](const auto& a, const auto& b) { return a == b; };
// Equal fields, and equal by the value order.
const auto sameMoment = [](const auto& a, const auto& b) {
  return a == b && quendel::compareValues(a, b) == std::optional<int>(0);
};

template <class T>
bool sameBits(T a, T b) {
  if (std::isnan(a)) return std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A sized integer reads a text exactly when the unbounded reader does and the value fits.
template <class T, class Parse>
void sized(std::string_view text, Parse parse) {
  roundTrip(text, parse, formatted, equal);
  const auto value = tryParse(parse, text);
  const auto wide = tryParse(quendel::parseInteger, text);
  CHECK(value.has_value() == (wide.has_value() && wide->template fits<T>()));
  if (value) {
    CHECK(wide->template to<T>() == *value);
    CHECK(quendel::Integer(*value) == *wide);
  }
  // The UTF-16 form of an ASCII text reads the same, on the stack or through the conversion.
  std::u16string utf16;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return;
    utf16 += static_cast<char16_t>(c);
  }
  const auto fromUtf16 =
      tryParse([&](std::string_view) { return quendel::parseUtf16(utf16, parse); }, text);
  CHECK(fromUtf16 == value);
}

void integers(std::string_view text) {
  roundTrip(text, quendel::parseInteger, formatted, equal);
  const auto value = tryParse(quendel::parseInteger, text);
  const auto decimal = tryParse(quendel::parseDecimal, text);
  if (value) {
    CHECK(decimal.has_value() && *decimal == quendel::Decimal(*value));
    CHECK(value->negated().negated() == *value);
  }
  const auto nonNegative = tryParse(quendel::parseNonNegativeInteger, text);
  const auto positive = tryParse(quendel::parsePositiveInteger, text);
  const auto nonPositive = tryParse(quendel::parseNonPositiveInteger, text);
  const auto negative = tryParse(quendel::parseNegativeInteger, text);
  CHECK(nonNegative.has_value() == (value && value->sign() >= 0));
  CHECK(positive.has_value() == (value && value->sign() > 0));
  CHECK(nonPositive.has_value() == (value && value->sign() <= 0));
  CHECK(negative.has_value() == (value && value->sign() < 0));
}

void decimals(std::string_view text) {
  roundTrip(
      text, quendel::parseDecimal, formatted,
      [](const quendel::Decimal& a, const quendel::Decimal& b) { return a.sameRepresentation(b); });
  const auto value = tryParse(quendel::parseDecimal, text);
  if (!value) return;
  const std::string canonical = quendel::formatCanonical(*value);
  const auto again = tryParse(quendel::parseDecimal, canonical);
  CHECK(again.has_value() && *again == *value);
  CHECK(quendel::formatCanonical(*again) == canonical);
  CHECK(value->totalDigits() >= value->fractionDigits());
  // Both round correctly from the same digits; a double refuses only what it cannot hold.
  try {
    CHECK(quendel::parseDouble(text) == value->toDouble());
  } catch (const ValueError& error) {
    CHECK(error.reason() == "out of range");
  }
}

// A double without an exponent, other than INF, -INF and NaN, is a decimal.
void doubles(std::string_view text) {
  roundTrip(text, quendel::parseDouble, formatted,
            [](double a, double b) { return sameBits(a, b); });
  const auto number = tryParse(quendel::parseDouble, text);
  const std::string_view trimmed = quendel::trimXMLSpace(text);
  if (!number || trimmed == "INF" || trimmed == "-INF" || trimmed == "NaN" ||
      trimmed.find_first_of("eE") != std::string_view::npos) {
    return;
  }
  const auto decimal = tryParse(quendel::parseDecimal, text);
  CHECK(decimal.has_value() && decimal->toDouble() == *number);
}

template <class T, class Parse>
void floating(std::string_view text, Parse parse) {
  roundTrip(text, parse, formatted, [](T a, T b) { return sameBits(a, b); });
}

void durations(std::string_view text) {
  roundTrip(text, quendel::parseDuration, formatted, sameMoment);
  const auto value = tryParse(quendel::parseDuration, text);
  if (!value || value->years != 0 || value->months != 0) return;
  std::chrono::nanoseconds length{};
  try {
    length = quendel::toNanoseconds(*value);
  } catch (const ValueError&) {
    return;  // beyond 64 bits of nanoseconds
  }
  // Back from nanoseconds: the same length, to the nanosecond.
  const quendel::Duration back = quendel::durationFromNanoseconds(length);
  CHECK(quendel::toNanoseconds(back) == length);
}

void dateTimes(std::string_view text) {
  roundTrip(text, quendel::parseDateTime, formatted, sameMoment);
  const auto value = tryParse(quendel::parseDateTime, text);
  if (!value || !value->zone || value->fraction.size() > 9) return;
  std::chrono::system_clock::time_point instant;
  try {
    instant = quendel::toTimePoint(*value);
  } catch (const ValueError&) {
    return;  // beyond the clock
  }
  CHECK(quendel::compareValues(quendel::dateTimeFromTimePoint(instant), *value) ==
        std::optional<int>(0));
}

void dates(std::string_view text) {
  roundTrip(text, quendel::parseDate, formatted, sameMoment);
  const auto value = tryParse(quendel::parseDate, text);
  if (!value) return;
  quendel::Date back = quendel::dateFromDays(quendel::toDays(*value));
  back.zone = value->zone;
  CHECK(back == *value);
}

void binary(std::string_view text, bool hex) {
  const auto parse = hex ? quendel::parseHexBinary : quendel::parseBase64Binary;
  const auto write = hex ? quendel::formatHexBinary : quendel::formatBase64Binary;
  roundTrip(text, parse, write, equal);
}

void lists(std::string_view text) {
  const auto parseItems = [](std::string_view list) {
    return quendel::parseList(list, quendel::parseLong);
  };
  const auto writeItems = [](const std::vector<std::int64_t>& items) {
    return quendel::formatList(items, formatted);
  };
  roundTrip(text, parseItems, writeItems, equal);
  CHECK(quendel::collapseXMLSpace(quendel::collapseXMLSpace(text)) ==
        quendel::collapseXMLSpace(text));
  CHECK(quendel::splitList(text).size() ==
        quendel::splitList(quendel::collapseXMLSpace(text)).size());
}

void names(std::string_view text) {
  std::optional<quendel::PrefixedName> name;
  try {
    name = quendel::splitQName(text);
  } catch (const ValueError&) {
    return;
  }
  const std::string joined = name->prefix.empty()
                                 ? std::string(name->local)
                                 : std::string(name->prefix) + ":" + std::string(name->local);
  CHECK(joined == quendel::trimXMLSpace(text));
  // Every prefix resolves to a namespace of its own name.
  const auto lookup = [](std::string_view prefix) -> std::optional<std::string> {
    return "urn:" + std::string(prefix);
  };
  const quendel::QName resolved = quendel::parseQName(text, lookup);
  CHECK(resolved.local == name->local);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 26) {
    case 0:
      roundTrip(text, quendel::parseBoolean, quendel::formatBoolean, equal);
      break;
    case 1:
      sized<std::int8_t>(text, quendel::parseByte);
      break;
    case 2:
      sized<std::int16_t>(text, quendel::parseShort);
      break;
    case 3:
      sized<std::int32_t>(text, quendel::parseInt);
      break;
    case 4:
      sized<std::int64_t>(text, quendel::parseLong);
      break;
    case 5:
      sized<std::uint8_t>(text, quendel::parseUnsignedByte);
      break;
    case 6:
      sized<std::uint16_t>(text, quendel::parseUnsignedShort);
      break;
    case 7:
      sized<std::uint32_t>(text, quendel::parseUnsignedInt);
      break;
    case 8:
      sized<std::uint64_t>(text, quendel::parseUnsignedLong);
      break;
    case 9:
      integers(text);
      break;
    case 10:
      decimals(text);
      break;
    case 11:
      floating<float>(text, quendel::parseFloat);
      break;
    case 12:
      doubles(text);
      break;
    case 13:
      dates(text);
      break;
    case 14:
      roundTrip(text, quendel::parseTime, formatted, sameMoment);
      break;
    case 15:
      dateTimes(text);
      break;
    case 16:
      roundTrip(text, quendel::parseGYear, formatted, sameMoment);
      break;
    case 17:
      roundTrip(text, quendel::parseGYearMonth, formatted, sameMoment);
      break;
    case 18:
      roundTrip(text, quendel::parseGMonth, formatted, sameMoment);
      break;
    case 19:
      roundTrip(text, quendel::parseGMonthDay, formatted, sameMoment);
      break;
    case 20:
      roundTrip(text, quendel::parseGDay, formatted, sameMoment);
      break;
    case 21:
      durations(text);
      break;
    case 22:
      binary(text, false);
      break;
    case 23:
      binary(text, true);
      break;
    case 24:
      lists(text);
      break;
    default:
      names(text);
      break;
  }
  return 0;
}
