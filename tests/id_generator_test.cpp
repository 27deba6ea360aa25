// IDGenerator through the shared library, as generated binding code calls it.
#include <quendel/id_generator.hpp>

#include "support/ctype_locale.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <locale>
#include <memory>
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

// Stem of the automatic identifiers: the tests append the decimal counter to it, so the first
// automatic call on a fresh generator is expected to give this text followed by 1. It also serves
// as input to the naming form, to collide with automatic identifiers.
const std::string prefix = "__quendel_auto_id_";

// One call: the naming form given `name`, or the automatic form when there is no name.
struct Call {
  // Absent and empty differ: nullopt selects the automatic form, while an empty string is an
  // ordinary name whose results run "", "1", "2".
  std::optional<std::string> name;
  std::string result;
};

Call named(std::string name, std::string result) { return {std::move(name), std::move(result)}; }
Call automatic(std::string result) { return {std::nullopt, std::move(result)}; }

std::string call(IDGenerator& ids, const Call& c) { return c.name ? ids(*c.name) : ids(); }

// Compares character ranges instead of calling isalnum, so the expected value does not move with
// the LC_CTYPE locale that some tests switch.
bool isAsciiAlnum(char c) {
  return ('0' <= c && c <= '9') || ('A' <= c && c <= 'Z') || ('a' <= c && c <= 'z');
}

TEST(IDGenerator, CallSequencesOnAFreshGeneratorGiveTheirIdentifiers) {
  struct Sequence {
    const char* what;
    std::vector<Call> calls;
  };
  // The length is given because construction from the bare literal would stop at the NUL and yield
  // "a".
  const std::string nul(std::string("a\0b", 3));
  // The calls of a sequence share one generator, so their order decides the numbers. In the "taken
  // candidate" row "x1" and "x" are free and use no number; the second "x" tries 1, finds "x1"
  // taken, and settles on 2; the automatic call then gets 3, as 1 was spent although it was
  // rejected.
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

TEST(IDGenerator, IdentifiersAreNulTerminated) {
  IDGenerator ids;
  const std::string longName(100, '-');  // beyond any small-string buffer
  // Asking twice for a name gives both a plain and a suffixed result: longName turns into 100
  // underscores, then into the same with a number behind it.
  const std::string results[] = {ids("fresh"),  ids("fresh"), ids(longName),
                                 ids(longName), ids(),        ids("caf\xC3\xA9")};
  for (const std::string& id : results) {
    EXPECT_EQ(id.c_str()[id.size()], '\0') << "after " << id;
  }
}

TEST(IDGenerator, UnderTheCAndUtf8LocalesOnlyAsciiLettersAndDigitsStay) {
  std::string every;
  // The counter is an int because an unsigned char could not reach 256 and the loop would not end.
  // Position i of the string holds byte value i, so a failing index names the byte.
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const ScopedCtype ctype(locale);
    ASSERT_EQ(ctype.failure(), "");
    // A new generator has nothing taken, so no suffix is added and the result must be as long as
    // the name. The size is asserted first because the loop below indexes both strings together.
    const std::string id = IDGenerator()(every);
    ASSERT_EQ(id.size(), every.size());
    for (std::size_t i = 0; i < every.size(); ++i) {
      EXPECT_EQ(id[i], isAsciiAlnum(every[i]) ? every[i] : '_') << "byte " << i;
    }
  }
}

TEST(IDGenerator, EveryByteOfAMultibyteCharacterBecomesAnUnderscore) {
  // 0x81 0x41 is one GBK (and GB18030) character whose second byte is the code of 'A' (0x30:
  // '0', 0x39: '9').
  EXPECT_EQ(IDGenerator()("a\x81\x41z"), "a_Az") << "single-byte reading, for contrast";

  struct Case {
    const char* charmap;  // null: a locale the system has
    const char* locale;
    std::string name;
    std::string id;
  };
  const Case cases[] = {
      {"GBK", "zh_CN.GBK", "a\x81\x41z", "a__z"},
      {"GBK", "zh_CN.GBK", "ab\x81", "ab_"},  // a lead byte in the last position
      {"GBK", "zh_CN.GBK", "\x81\x41\x81\x41\x81", "_____"},
      {"GBK", "zh_CN.GBK", "\x81\x30q", "__q"},  // the byte after a lead byte is not tested
      // 0x80 and 0xFF begin no GBK or GB18030 character, so they are left to isalnum alone.
      {"GBK", "zh_CN.GBK", "\x80\x41\xFF\x41", "_A_A"},
      {"GB18030", "zh_CN.GB18030", "a\x81\x41z", "a__z"},
      {"GB18030", "zh_CN.GB18030", "\x81\x30\x81\x30", "____"},  // four bytes, two digits
      {"GB18030", "zh_CN.GB18030", "x\x81\x30\x81\x30\x39", "x____9"},
      {"GB18030", "zh_CN.GB18030", "ab\x81", "ab_"},
      {"GB18030", "zh_CN.GB18030", "ab\x81\x30", "ab__"},  // cut off by the end of the name
      {"GB18030", "zh_CN.GB18030", "\x81 A", "__A"},       // a space cannot continue the character
      {"GB18030", "zh_CN.GB18030", "\x80\x41\xFF\x41", "_A_A"},
      {nullptr, "C.UTF-8", "caf\xC3\xA9", "caf__"},
      {nullptr, "C.UTF-8", "\xC3\x41\xE6\xBC\xA2", "_A___"},
  };
  for (const Case& c : cases) {
    // The index identifies the case, since the names hold raw bytes. The subtraction works because
    // c is a reference into the array; a copy would have an unrelated address.
    SCOPED_TRACE(std::string(c.locale) + ", case " + std::to_string(&c - cases));
    // Both constructors are reached through one pointer type, and the object lives to the end of
    // the pass so that the locale is still in force when the generator runs.
    const auto ctype = c.charmap == nullptr
                           ? std::make_unique<ScopedCtype>(c.locale)
                           : std::make_unique<ScopedCtype>(c.charmap, "zh_CN", c.locale);
    ASSERT_EQ(ctype->failure(), "");
    EXPECT_EQ(IDGenerator()(c.name), c.id);
  }
}

TEST(IDGenerator, NumbersArePlainDigitsUnderAGroupingGlobalLocale) {
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
  };
  struct GlobalLocale {
    // std::locale::global returns the locale it replaces, which the destructor puts back even when
    // an ASSERT leaves the test early. The locale object takes ownership of the new facet.
    std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    ~GlobalLocale() { std::locale::global(previous); }
  } grouping;
  // A stream takes the global locale when it is constructed, so this one must come after the
  // switch.
  std::ostringstream grouped;
  grouped << 1000;
  ASSERT_EQ(grouped.str(), "1,000") << "the global locale does not group digits";

  IDGenerator ids;
  // These calls use the numbers 1 to 999. The next takes 1000, the free name "x" takes none, and
  // the repeated "x" therefore gets 1001.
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
  // Draws from 0 to n - 1. n must not be zero, because n - 1 would wrap around; that is why
  // results is tested for emptiness before an element is drawn from it.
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
        // Engages the optional with an empty string, so that a drawn length of zero tests the
        // empty name and not the automatic form.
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
      // Digits that belong to the name stay in the stem: for the name "x1" and the result "x12"
      // this leaves "2", not "12".
      const std::string digits = id.substr(stem.size());
      ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << id;
      if (!name || !digits.empty()) {
        // A number is used only once and only ever grows: the counter keeps every increment.
        ASSERT_FALSE(digits.empty() || digits[0] == '0') << id;
        const std::int64_t number = std::stoll(digits);
        // lastNumber starts at 0, so the first number must be at least 1. Gaps are allowed, since
        // rejected candidates use up numbers too.
        ASSERT_GT(number, lastNumber) << id;
        lastNumber = number;
      }
      results.push_back(id);
    }
  }
}

}  // namespace
