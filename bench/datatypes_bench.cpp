// Typed simple values: reading and writing numbers beside std::from_chars and std::to_chars, and
// reading decimals, dateTimes and base64 beside Xerces-C's own value classes (XMLBigDecimal,
// XMLDateTime, Base64), which a validating parse builds from the same texts.
#include "pairs.hpp"

#include <quendel/datatypes.hpp>
#include <quendel/date_time.hpp>
#include <quendel/utf8.hpp>

#include <xercesc/util/Base64.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLBigDecimal.hpp>
#include <xercesc/util/XMLDateTime.hpp>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace quendel::bench {
namespace {

// The length of each input list and also the item count given at registration, so the two stay in
// step.
constexpr std::size_t kCount = 1000;

// kCount texts made by `make` from a fixed random sequence.
template <class Make>
std::vector<std::string> texts(Make make) {
  // Seeding anew on each call makes a list independent of which other lists were built before it.
  std::mt19937_64 random(1225);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < kCount; ++i) out.push_back(make(random));
  return out;
}

// Built on the first call and kept for the rest of the run. The bodies fetch the list before
// timedLoop, so making the texts is not timed.
const std::vector<std::string>& intTexts() {
  static const auto values = texts([](std::mt19937_64& r) {
    // The shift of 0 to 30 bits varies the number of digits while keeping the sign: 1000000
    // shifted by 10 becomes 976. It stays below the width of 32 bits, as the language requires.
    return std::to_string(static_cast<std::int32_t>(r()) >> (r() % 31));
  });
  return values;
}

const std::vector<double>& doubles() {
  static const std::vector<double> values = [] {
    std::mt19937_64 random(1225);
    std::uniform_real_distribution<double> price(0, 1000);
    std::vector<double> out;
    // Odd indexes take a random value below 1000, which usually needs many digits. Even ones take
    // a hundredth of the index, so 250 gives 2.5, which needs few.
    for (std::size_t i = 0; i < kCount; ++i)
      out.push_back(i % 2 ? price(random) : static_cast<double>(i) * 0.01);
    return out;
  }();
  return values;
}

const std::vector<std::string>& doubleTexts() {
  static const std::vector<std::string> values = [] {
    std::vector<std::string> out;
    // The texts come from quendel's own formatter, and both parsers read these same texts. The
    // call to doubles() builds that list first if needed.
    for (const double d : doubles()) out.push_back(quendel::format(d));
    return out;
  }();
  return values;
}

const std::vector<std::string>& decimalTexts() {
  static const auto values = texts([](std::mt19937_64& r) {
    // The whole part runs from 0 to 99999 and the fraction from 10 to 99, so there are always two
    // fraction digits, as in 4821.37.
    return std::to_string(r() % 100000) + "." + std::to_string(10 + r() % 90);
  });
  return values;
}

const std::vector<std::string>& dateTimeTexts() {
  static const auto values = texts([](std::mt19937_64& r) {
    // Days stop at 28 so that the date exists in each month, February included. Braces evaluate
    // their elements from left to right, so the draws reach the fields in a fixed order.
    const DateTime v{static_cast<std::int32_t>(1900 + r() % 200),
                     static_cast<std::uint8_t>(1 + r() % 12),
                     static_cast<std::uint8_t>(1 + r() % 28),
                     static_cast<std::uint8_t>(r() % 24),
                     static_cast<std::uint8_t>(r() % 60),
                     static_cast<std::uint8_t>(r() % 60),
                     std::to_string(r() % 1000),
                     std::int16_t{60}};
    return quendel::format(v);
  });
  return values;
}

const std::vector<std::string>& base64Texts() {
  static const auto values = texts([](std::mt19937_64& r) {
    // Lengths run from 16 to 63 bytes and so cover each remainder modulo 3, and with it each form
    // of base64 padding: 16 bytes end in two padding characters, 63 in none.
    Bytes bytes(16 + r() % 48);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(r());
    return formatBase64Binary(bytes);
  });
  return values;
}

// UTF-16 copies, for the Xerces-C side.
std::vector<std::u16string> wide(const std::vector<std::string>& narrow) {
  // The order is kept, so entry i is the same value in both encodings.
  std::vector<std::u16string> out;
  for (const std::string& text : narrow) out.push_back(fromUtf8(text));
  return out;
}

Body intParseQuendel() {
  return [](benchmark::State& state) {
    const auto& in = intTexts();
    timedLoop(state, [&] {
      // Passing each result to DoNotOptimize keeps the compiler from removing a parse whose value
      // is not otherwise used.
      for (const std::string& text : in) benchmark::DoNotOptimize(parseInt(text));
    });
  };
}

Body intParseBare() {
  return [](benchmark::State& state) {
    const auto& in = intTexts();
    timedLoop(state, [&] {
      for (const std::string& text : in) {
        // from_chars leaves the value untouched on failure, so it starts at 0 to be defined in
        // that case too. The list holds decimal integers within 32 bits, and the returned error
        // code is not read.
        std::int32_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
      }
    });
  };
}

// The same texts in UTF-16, as DOM values are.
Body intParseUtf16Quendel() {
  return [](benchmark::State& state) {
    // wide returns a new vector, so the body holds its own copy here instead of a reference to a
    // cached list. Converting before timedLoop keeps that cost out of the result.
    const auto in = wide(intTexts());
    timedLoop(state, [&] {
      for (const std::u16string& text : in) {
        benchmark::DoNotOptimize(parseUtf16(text, parseInt));
      }
    });
  };
}

Body intParseUtf16Bare() {
  return [](benchmark::State& state) {
    const auto in = wide(intTexts());
    timedLoop(state, [&] {
      for (const std::u16string& text : in) {
        // No length check is needed for these texts: the longest 32-bit integer, -2147483648, has
        // 11 characters. Longer input would need a larger buffer or a check.
        char buffer[64];
        std::size_t n = 0;
        // Narrowing loses nothing because the texts consist of ASCII digits and a minus sign.
        for (const char16_t c : text) buffer[n++] = static_cast<char>(c);
        std::int32_t value = 0;
        std::from_chars(buffer, buffer + n, value);
        benchmark::DoNotOptimize(value);
      }
    });
  };
}

Body doubleParseQuendel() {
  return [](benchmark::State& state) {
    const auto& in = doubleTexts();
    timedLoop(state, [&] {
      for (const std::string& text : in) benchmark::DoNotOptimize(parseDouble(text));
    });
  };
}

Body doubleParseBare() {
  return [](benchmark::State& state) {
    const auto& in = doubleTexts();
    timedLoop(state, [&] {
      for (const std::string& text : in) {
        // Here too the value is initialised for the failure case, and the error code is ignored.
        double value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        benchmark::DoNotOptimize(value);
      }
    });
  };
}

Body doubleFormatQuendel() {
  return [](benchmark::State& state) {
    const auto& in = doubles();
    timedLoop(state, [&] {
      for (const double value : in) benchmark::DoNotOptimize(quendel::format(value));
    });
  };
}

Body doubleFormatBare() {
  return [](benchmark::State& state) {
    const auto& in = doubles();
    timedLoop(state, [&] {
      for (const double value : in) {
        // The shortest form that reads back exactly takes at most 24 characters for a double, as
        // in -1.7976931348623157e+308, so to_chars cannot run out of room.
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        // Building a string is part of the measured work, since the caller of quendel::format gets
        // its text as a string as well.
        benchmark::DoNotOptimize(std::string(buffer, end));
      }
    });
  };
}

Body decimalParseQuendel() {
  return [](benchmark::State& state) {
    const auto& in = decimalTexts();
    timedLoop(state, [&] {
      for (const std::string& text : in) benchmark::DoNotOptimize(parseDecimal(text));
    });
  };
}

Body decimalParseBare() {
  // Xerces-C takes UTF-16, so the texts are converted beforehand; the quendel side reads the
  // narrow originals.
  return [](benchmark::State& state) {
    const auto in = wide(decimalTexts());
    timedLoop(state, [&] {
      for (const std::u16string& text : in) {
        // The constructor does the parsing. Reading the scale afterwards uses the object, and its
        // destruction also falls within the timing.
        const xercesc::XMLBigDecimal value(text.c_str());
        benchmark::DoNotOptimize(value.getScale());
      }
    });
  };
}

Body dateTimeParseQuendel() {
  return [](benchmark::State& state) {
    const auto& in = dateTimeTexts();
    timedLoop(state, [&] {
      for (const std::string& text : in) benchmark::DoNotOptimize(parseDateTime(text));
    });
  };
}

Body dateTimeParseBare() {
  return [](benchmark::State& state) {
    const auto in = wide(dateTimeTexts());
    timedLoop(state, [&] {
      for (const std::u16string& text : in) {
        // Constructing the object just takes in the text; the fields are filled by parseDateTime,
        // so without that call no parsing would be measured.
        xercesc::XMLDateTime value(text.c_str());
        value.parseDateTime();
        benchmark::DoNotOptimize(value);
      }
    });
  };
}

Body base64ParseQuendel() {
  return [](benchmark::State& state) {
    const auto& in = base64Texts();
    timedLoop(state, [&] {
      for (const std::string& text : in) benchmark::DoNotOptimize(parseBase64Binary(text));
    });
  };
}

Body base64ParseBare() {
  return [](benchmark::State& state) {
    const auto& in = base64Texts();
    // This pointer is set by XMLPlatformUtils::Initialize, so the body must run after it, as it
    // does when main runs the benchmarks.
    xercesc::MemoryManager* const memory = xercesc::XMLPlatformUtils::fgMemoryManager;
    timedLoop(state, [&] {
      for (const std::string& text : in) {
        XMLSize_t length = 0;
        // Base64 reads bytes, not UTF-16, so both sides share the same narrow texts. Conf_Schema
        // selects the lexical rules of XML Schema.
        XMLByte* bytes = xercesc::Base64::decode(reinterpret_cast<const XMLByte*>(text.c_str()),
                                                 &length, memory, xercesc::Base64::Conf_Schema);
        benchmark::DoNotOptimize(bytes);
        // The decoded array belongs to the caller and must go back to the manager that allocated
        // it. This happens for each text within the timed loop, or memory would grow with the
        // iterations.
        memory->deallocate(bytes);
      }
    });
  };
}

}  // namespace

// One iteration of each body goes through the whole list, so n is the number of values handled per
// iteration.
void registerDatatypePairs() {
  const auto n = static_cast<std::int64_t>(kCount);
  const std::string size = std::to_string(kCount);
  registerPair("int_parse", size, 1.8, n, intParseQuendel(), intParseBare());
  registerPair("int_parse_utf16", size, 1.8, n, intParseUtf16Quendel(), intParseUtf16Bare());
  registerPair("double_parse", size, 1.5, n, doubleParseQuendel(), doubleParseBare());
  registerPair("double_format", size, 1.3, n, doubleFormatQuendel(), doubleFormatBare());
  registerPair("decimal_parse", size, 1.2, n, decimalParseQuendel(), decimalParseBare());
  registerPair("datetime_parse", size, 1.0, n, dateTimeParseQuendel(), dateTimeParseBare());
  registerPair("base64_parse", size, 1.0, n, base64ParseQuendel(), base64ParseBare());
}

}  // namespace quendel::bench
