// IDGenerator through the shared library, as generated binding code calls it.
#include <quendel/id_generator.hpp>

#include "support/ctype_locale.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using quendel::IDGenerator;
using quendel::test::ScopedCtype;

const std::string prefix = "__quendel_auto_id_";

// One call: the naming form given `name`, or the automatic form when there is no name.
struct Call {
  std::optional<std::string> name;
  std::string result;
};

Call named(std::string name, std::string result) { return {std::move(name), std::move(result)}; }
Call automatic(std::string result) { return {std::nullopt, std::move(result)}; }

std::string call(IDGenerator& ids, const Call& c) { return c.name ? ids(*c.name) : ids(); }

bool isAsciiAlnum(char c) {
  return ('0' <= c && c <= '9') || ('A' <= c && c <= 'Z') || ('a' <= c && c <= 'z');
}

TEST(IDGenerator, CallSequencesOnAFreshGeneratorGiveTheirIdentifiers) {
  struct Sequence {
    const char* what;
    std::vector<Call> calls;
  };
  const std::string nul(std::string("a\0b", 3));
  const Sequence sequences[] = {
      {"both forms share one counter",
       {named("x", "x"), named("x", "x1"), automatic(prefix + "2"), named("x", "x3")}},
      {"names that sanitise alike", {named("a-b", "a_b"), named("a+b", "a_b1")}},
      {"a free name of letters and digits stays and uses no number",
       {named("Abc123", "Abc123"), automatic(prefix + "1")}},
      {"a taken candidate is skipped and its number never used again",
       {named("x1", "x1"), named("x", "x"), named("x", "x2"), automatic(prefix + "3")}},
      {"suffixes are not padded",
       {named("x", "x"), named("x", "x1"), named("x", "x2"), named("x", "x3"), named("x", "x4"),
        named("x", "x5"), named("x", "x6"), named("x", "x7"), named("x", "x8"), named("x", "x9"),
        named("x", "x10")}},
      {"the empty name", {named("", ""), named("", "1"), named("", "2")}},
      {"case is not folded", {named("X", "X"), named("x", "x"), named("X", "X1")}},
      {"an embedded NUL is an ordinary byte", {named(nul, "a_b"), named(nul, "a_b1")}},
      {"the automatic form skips identifiers the naming form handed out",
       {named(prefix + "1", prefix + "1"), automatic(prefix + "2"),
        named(prefix + "3", prefix + "3"), automatic(prefix + "4"), named("x", "x"),
        named("x", "x5")}},
      {"the naming form given an automatic identifier",
       {automatic(prefix + "1"), named(prefix + "1", prefix + "12")}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.what);
    IDGenerator ids;
    for (const Call& c : sequence.calls) {
      EXPECT_EQ(call(ids, c), c.result) << "naming form given " << c.name.value_or("(automatic)");
    }
  }
}

TEST(IDGenerator, UnderTheCLocaleOnlyAsciiLettersAndDigitsStay) {
  const ScopedCtype classic("C");
  ASSERT_EQ(classic.failure(), "");
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  const std::string id = IDGenerator()(every);
  ASSERT_EQ(id.size(), every.size());
  for (std::size_t i = 0; i < every.size(); ++i) {
    EXPECT_EQ(id[i], isAsciiAlnum(every[i]) ? every[i] : '_') << "byte " << i;
  }
}

TEST(IDGenerator, BothBytesOfADoubleByteCharacterBecomeUnderscores) {
  // 0x81 0x41 is one GBK character whose second byte is the code of 'A'.
  const std::string character = "\x81\x41";
  EXPECT_EQ(IDGenerator()("a" + character + "b"), "a_Ab") << "single-byte reading, for contrast";

  const ScopedCtype gbk("GBK", "zh_CN", "zh_CN.GBK");
  ASSERT_EQ(gbk.failure(), "");
  IDGenerator ids;
  EXPECT_EQ(ids("a" + character + "b"), "a__b");
  EXPECT_EQ(ids("ab\x81"), "ab_") << "a lead byte in the last position";
  EXPECT_EQ(ids(character + character + "\x81"), "_____");
  // 0x80 and 0xFF begin no GBK character, so they are left to isalnum alone.
  EXPECT_EQ(ids(std::string{'\x80', 'A', '\xFF', 'A'}), "_A_A");
}

TEST(IDGenerator, NumbersArePlainDigitsUnderAGroupingGlobalLocale) {
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
  };
  struct GlobalLocale {
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    ~GlobalLocale() { std::locale::global(previous); }
  } grouping;
  std::ostringstream grouped;
  grouped << 1000;
  ASSERT_EQ(grouped.str(), "1,000") << "the global locale does not group digits";

  IDGenerator ids;
  for (int i = 1; i < 1000; ++i) ids();
  EXPECT_EQ(ids(), prefix + "1000");
  EXPECT_EQ(ids("x"), "x");
  EXPECT_EQ(ids("x"), "x1001");
}

// Names from a small alphabet, taken results fed back and names that look like automatic
// identifiers make collisions of every kind frequent.
TEST(IDGenerator, RandomMixedCallsNeverRepeatAnIdentifier) {
  std::mt19937 random(20240917);
  const std::string alphabet("xX1_-. \0\xC3\x81", 11);
  auto draw = [&random](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (int sequence = 0; sequence < 200; ++sequence) {
    IDGenerator ids;
    std::set<std::string> handedOut;
    std::vector<std::string> results;
    std::int64_t lastNumber = 0;
    for (int i = 0; i < 300; ++i) {
      std::optional<std::string> name;
      std::size_t kind = draw(8);
      if (kind == 0) {
        // the automatic form
      } else if (kind == 1 && !results.empty()) {
        name = results[draw(results.size())];
      } else if (kind == 2) {
        name = prefix + std::to_string(draw(400));
      } else {
        name.emplace();
        for (std::size_t n = draw(4); n > 0; --n) *name += alphabet[draw(alphabet.size())];
      }
      const std::string id = name ? ids(*name) : ids();
      SCOPED_TRACE("sequence " + std::to_string(sequence) + ", call " + std::to_string(i));

      ASSERT_TRUE(handedOut.insert(id).second) << "handed out twice: " << id;
      for (char c : id) ASSERT_TRUE(isAsciiAlnum(c) || c == '_') << "in " << id;
      std::string stem = prefix;
      if (name) {
        stem = *name;
        for (char& c : stem) c = isAsciiAlnum(c) ? c : '_';
      }
      ASSERT_EQ(id.compare(0, stem.size(), stem), 0) << id << " does not begin with " << stem;
      const std::string digits = id.substr(stem.size());
      ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << id;
      if (!name || !digits.empty()) {
        // A number is used only once and only ever grows: the counter keeps every increment.
        ASSERT_FALSE(digits.empty() || digits[0] == '0') << id;
        const std::int64_t number = std::stoll(digits);
        ASSERT_GT(number, lastNumber) << id;
        lastNumber = number;
      }
      results.push_back(id);
    }
  }
}

}  // namespace
