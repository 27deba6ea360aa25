// Facet checks, the pattern facet through Xerces-C's regular expressions, and QNames resolved and
// written in the scope of a DOM element.
#include <quendel/document.hpp>
#include <quendel/facets.hpp>
#include <quendel/qname.hpp>
#include <quendel/utf8.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using quendel::ValueError;

// The message of the ValueError that `check` throws, or "" when it throws none.
template <class Check>
std::string messageOf(Check check) {
  // Another exception type is not caught here: it leaves the helper and fails the test, so ""
  // means that `check` returned normally.
  try {
    check();
  } catch (const ValueError& error) {
    return error.what();
  }
  return "";
}

TEST(LengthFacets, CountCharactersOctetsOrItemsAndNameTheFacet) {
  // Counted in characters, not bytes: é takes two bytes and the emoji four, so these 11 bytes are
  // 7 characters.
  EXPECT_EQ(quendel::countCharacters("h\xC3\xA9llo \xF0\x9F\x99\x82"), 7U);
  EXPECT_EQ(messageOf([] { quendel::checkLength("abcd", 4, 4); }), "");
  // The caller measures: the second argument is the length found and the third the bound. The text
  // itself serves the message.
  EXPECT_EQ(messageOf([] { quendel::checkLength("abc", 3, 4); }),
            "\"abc\" is not of length 4 (length)");
  EXPECT_EQ(messageOf([] { quendel::checkMinLength("ab", 2, 3); }),
            "\"ab\" is not at least 3 long (minLength)");
  EXPECT_EQ(messageOf([] { quendel::checkMaxLength("abcd", 4, 3); }),
            "\"abcd\" is not at most 3 long (maxLength)");
  EXPECT_EQ(messageOf([] { quendel::checkMaxLength("abc", 3, 3); }), "");
}

TEST(RangeFacets, CompareValuesOfEachType) {
  // The literals are ints, so the type is named to get the 8-bit case. Its value must be printed
  // as the number 200, not as the character with that code.
  EXPECT_EQ(messageOf([] { quendel::checkMaxInclusive<std::uint8_t>(200, 100); }),
            "\"200\" is not at most 100 (maxInclusive)");
  // Value and bound are equal here and in the next check, the one case that tells an exclusive
  // bound from an inclusive one.
  EXPECT_EQ(messageOf([] { quendel::checkMinExclusive(5, 5); }),
            "\"5\" is not greater than 5 (minExclusive)");
  EXPECT_EQ(messageOf([] { quendel::checkMaxExclusive(4.5, 4.5); }),
            "\"4.5\" is not less than 4.5 (maxExclusive)");
  EXPECT_EQ(messageOf([] { quendel::checkMinInclusive(-1, 0); }),
            "\"-1\" is not at least 0 (minInclusive)");
  EXPECT_EQ(messageOf([] { quendel::checkMinInclusive(0, 0); }), "");
  // NaN is in no range.
  EXPECT_NE(messageOf([] { quendel::checkMinInclusive(std::nan(""), 0.0); }), "");
  // Each comparison with NaN is false, so a check that threw on `value > bound` would let NaN
  // through. Testing a lower and an upper bound shows that both refuse it.
  EXPECT_NE(messageOf([] { quendel::checkMaxInclusive(std::nan(""), 0.0); }), "");
  // Decimals and integers by value.
  EXPECT_EQ(messageOf([] {
              quendel::checkMaxInclusive(quendel::parseDecimal("24.90"),
                                         quendel::parseDecimal("24.9"));
            }),
            "");
  EXPECT_EQ(messageOf([] {
              // 10^20 and 10^20 - 1 exceed 64 bits, and as doubles they round to the same number,
              // so this refusal needs an exact comparison.
              quendel::checkMaxExclusive(quendel::parseInteger("100000000000000000000"),
                                         quendel::parseInteger("99999999999999999999"));
            }),
            "\"100000000000000000000\" is not less than 99999999999999999999 (maxExclusive)");
  // Dates by their order: one without a zone is unordered against one with a zone nearby.
  EXPECT_EQ(messageOf([] {
              quendel::checkMinInclusive(quendel::parseDate("2024-01-01"),
                                         quendel::parseDate("2023-12-31"));
            }),
            "");
  EXPECT_EQ(messageOf([] {
              // A date without a zone may lie up to 14 hours either side of UTC, so neither date
              // is known to be the later one. An undecided order counts as a failed check.
              quendel::checkMinInclusive(quendel::parseDate("2024-01-01"),
                                         quendel::parseDate("2024-01-01Z"));
            }),
            "\"2024-01-01\" is not at least 2024-01-01Z (minInclusive)");
  EXPECT_NE(messageOf([] {
              // A month has 28 to 31 days, so P1M is neither at most nor more than P30D, and the
              // check refuses it like the undecided dates above.
              quendel::checkMaxInclusive(quendel::parseDuration("P1M"),
                                         quendel::parseDuration("P30D"));
            }),
            "");
}

TEST(DigitFacets, CountTheDigitsOfTheValue) {
  // The trailing zero is not part of the value: 123.450 is 123.45, which has five digits and just
  // fits.
  EXPECT_EQ(messageOf([] { quendel::checkTotalDigits(quendel::parseDecimal("123.450"), 5); }), "");
  EXPECT_EQ(messageOf([] { quendel::checkTotalDigits(quendel::parseDecimal("123.45"), 4); }),
            "\"123.45\" is not of at most 4 digits (totalDigits)");
  EXPECT_EQ(messageOf([] { quendel::checkTotalDigits(quendel::Integer(12345), 4); }),
            "\"12345\" is not of at most 4 digits (totalDigits)");
  EXPECT_EQ(messageOf([] { quendel::checkFractionDigits(quendel::parseDecimal("1.50"), 1); }), "");
  // A zero between the point and the last digit does count: 1.05 has two fraction digits, while
  // 1.50 above has one.
  EXPECT_EQ(messageOf([] { quendel::checkFractionDigits(quendel::parseDecimal("1.05"), 1); }),
            "\"1.05\" is not of at most 1 fraction digits (fractionDigits)");
}

TEST(EnumerationFacet, ComparesValuesAndListsTheAllowedOnes) {
  const quendel::Decimal prices[] = {quendel::parseDecimal("24.9"), quendel::Decimal(1)};
  EXPECT_EQ(messageOf([&] { quendel::checkEnumeration(quendel::parseDecimal("24.90"), prices); }),
            "");
  // The message lists the allowed values in array order, each in its own written form.
  EXPECT_EQ(messageOf([&] { quendel::checkEnumeration(quendel::parseDecimal("2"), prices); }),
            "\"2\" is not one of \"24.9\", \"1\" (enumeration)");
  const std::string words[] = {"red", "green"};
  EXPECT_EQ(messageOf([&] { quendel::checkEnumeration(std::string("green"), words); }), "");
  EXPECT_NE(messageOf([&] { quendel::checkEnumeration(std::string("Green"), words); }), "");
  // Time zones compare as instants: 13:00+01:00 is 12:00Z.
  const quendel::Time noon[] = {quendel::parseTime("12:00:00Z")};
  EXPECT_EQ(
      messageOf([&] { quendel::checkEnumeration(quendel::parseTime("13:00:00+01:00"), noon); }),
      "");
}

TEST(PatternFacet, MatchesTheWholeTextInXMLSchemaSyntax) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  };
  const Case cases[] = {
      {"[0-9]+", "123", true},
      {"[0-9]+", "12a", false},  // anchored at the end
      {"[0-9]+", "a12", false},  // and at the start
      {"\\p{Lu}\\d",
       "\xC3\x89"
       "7",
       true},                        // É, a Unicode upper-case letter
      {"\\i\\c*", "xs:date", true},  // XML name characters
      {"\\i\\c*", "1abc", false},
      {"[a-z-[aeiou]]+", "bcd", true},  // character class subtraction
      {"[a-z-[aeiou]]+", "bad", false},
      {"\xC3\xA9+", "\xC3\xA9\xC3\xA9", true},
      {"a|b", "b", true},
      {"(ab)?", "", true},
      {"^a$", "^a$", true},  // ^ and $ are plain characters in XML Schema
  };
  for (const Case& c : cases) {
    // Compiled afresh for each row. A pattern that is refused throws out of the loop and fails the
    // test, so the later rows would not run.
    const quendel::Pattern pattern(c.pattern);
    EXPECT_EQ(pattern.matches(c.text), c.matches) << c.pattern << " on " << c.text;
  }
  // Where matches() answers false, check() throws, with both the text and the pattern in the
  // message.
  EXPECT_EQ(messageOf([] { quendel::Pattern("[0-9]+").check("abc"); }),
            "\"abc\" is not matched by \"[0-9]+\" (pattern)");
  // Nesting that would take Xerces-C's recursive parser through the stack is refused first.
  const std::string deep = std::string(100000, '(') + "a" + std::string(100000, ')');
  try {
    (void)quendel::Pattern(deep);
    // Without this line a pattern that compiled would skip the catch block, and the test would
    // pass having checked nothing.
    ADD_FAILURE() << "a pattern nested 100000 deep compiled";
  } catch (const ValueError& error) {
    EXPECT_EQ(error.reason(), "nested deeper than 256 levels");
  }
  // 200 groups and the two bracket levels of the class stay under the limit of 256, so legitimate
  // nesting still compiles.
  const std::string nested = std::string(200, '(') + "[a-z-[aeiou]]" + std::string(200, ')');
  EXPECT_TRUE(quendel::Pattern(nested).matches("b"));
  std::string escaped;  // \( three hundred times: literal brackets, which do not nest
  for (int i = 0; i < 300; ++i) escaped += "\\(";
  // 300 is above the limit of 256 on purpose: a depth count that took escaped brackets for groups
  // would refuse this pattern.
  EXPECT_TRUE(quendel::Pattern(escaped).matches(std::string(300, '(')));
  // In order: an unclosed class, an unclosed group, a range whose minimum exceeds its maximum, an
  // unknown property name and a doubled quantifier.
  for (const char* bad : {"[a", "(a", "a{2,1}", "\\p{NoSuchBlock}", "a**"}) {
    try {
      (void)quendel::Pattern(bad);
      ADD_FAILURE() << bad << " compiled";
    } catch (const ValueError& error) {
      EXPECT_EQ(error.expected(), "an XML Schema regular expression") << bad;
      EXPECT_FALSE(error.reason().empty()) << bad;
    }
  }
}

TEST(PatternFacet, OneCompiledPatternServesManyThreads) {
  const quendel::Pattern pattern("[A-Z]{2}-[0-9]{4}");
  const quendel::Pattern copy = pattern;  // shares the expression
  // The threads add up their mismatches here, and the one expectation runs after they have ended.
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // `t` is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference and outlives them thanks to the joins below.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // The remainder keeps the number between 1000 and 9999, so it has the four digits the
        // pattern asks for: i = 0 and t = 3 give "AB-1003".
        const std::string text = "AB-" + std::to_string(1000 + (i * 7 + t) % 9000);
        // Both handles are used at once, one on a text that matches and one on the same text made
        // too long by a character.
        if (!copy.matches(text) || pattern.matches(text + "x")) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

// Gives each test a freshly parsed tree in which <c> adds the prefix q to what <r> declares and
// <s> binds p to another namespace. The fresh parse matters because formatQName may add
// declarations to the elements it is given, which would otherwise change the prefixes a later test
// gets.
class QNames : public ::testing::Test {
 protected:
  void SetUp() override {
    document_ = quendel::parseDocument(
        R"(<r xmlns="urn:d" xmlns:p="urn:p"><c xmlns:q="urn:q"/><s xmlns:p="urn:other"/></r>)",
        "qnames.xml");
    root_ = document_->getDocumentElement();
    child_ = root_->getFirstElementChild();
    shadowing_ = child_->getNextElementSibling();
  }

  // Owns the tree; the three element pointers below point into it and are valid as long as it
  // lives.
  quendel::DocumentPtr document_;
  xercesc::DOMElement* root_ = nullptr;
  xercesc::DOMElement* child_ = nullptr;
  xercesc::DOMElement* shadowing_ = nullptr;
};

TEST_F(QNames, ResolveThroughTheDeclarationsInScope) {
  struct Case {
    const char* text;
    quendel::QName name;
  };
  // A name without a prefix takes the default namespace, surrounding white space is dropped, and
  // xml is bound without a declaration.
  const Case cases[] = {
      {"p:x", {"urn:p", "x"}},
      {"x", {"urn:d", "x"}},
      {"q:y", {"urn:q", "y"}},
      {" p:x\n", {"urn:p", "x"}},
      {"xml:lang", {"http://www.w3.org/XML/1998/namespace", "lang"}},
      {"p:\xC3\xA9t\xC3\xA9", {"urn:p", "\xC3\xA9t\xC3\xA9"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(quendel::resolveQName(c.text, child_), c.name) << c.text;
  }
  EXPECT_EQ(messageOf([&] { (void)quendel::resolveQName("z:y", child_); }),
            "\"z:y\" is not an xs:QName (the prefix \"z\" is not declared)");
  // The same name resolved at <c> above: q is declared on the child, and the lookup goes from an
  // element to its ancestors, not down.
  EXPECT_EQ(messageOf([&] { (void)quendel::resolveQName("q:y", root_); }),
            "\"q:y\" is not an xs:QName (the prefix \"q\" is not declared)");
  // Empty, two colons, a leading digit, an empty prefix, an empty local part, a space inside, a
  // local part starting with a hyphen, and a byte that is not UTF-8.
  for (const char* bad : {"", "a:b:c", "1a", ":a", "a:", "a b", "p:-x", "\xFF"}) {
    EXPECT_THROW((void)quendel::resolveQName(bad, child_), ValueError) << bad;
  }
}

TEST_F(QNames, ResolveThroughAnyPrefixLookup) {
  // std::less<> lets find() take the string_view directly, without building a std::string for each
  // lookup.
  const std::map<std::string, std::string, std::less<>> bound = {{"a", "urn:a"}};
  // Holds `bound` by reference, so it must not outlive the map. An unbound prefix is reported as
  // nullopt.
  const quendel::PrefixLookup lookup = [&](std::string_view prefix) -> std::optional<std::string> {
    const auto found = bound.find(prefix);
    if (found == bound.end()) return std::nullopt;
    return found->second;
  };
  EXPECT_EQ(quendel::parseQName("a:b", lookup), (quendel::QName{"urn:a", "b"}));
  // Nothing is bound to the empty prefix, which puts the name in no namespace, whereas an
  // undeclared prefix is an error.
  EXPECT_EQ(quendel::parseQName("b", lookup), (quendel::QName{"", "b"}));
  // Splitting needs no lookup: it trims the white space and leaves the prefix unresolved.
  const quendel::PrefixedName split = quendel::splitQName(" a:b ");
  EXPECT_EQ(split.prefix, "a");
  EXPECT_EQ(split.local, "b");
}

// The order of these calls matters: each new declaration stays in the tree and decides which
// prefix the next call finds or makes.
TEST_F(QNames, WriteWithAPrefixBoundInScopeOrDeclareOne) {
  EXPECT_EQ(quendel::formatQName({"urn:p", "x"}, child_), "p:x");
  EXPECT_EQ(quendel::formatQName({"urn:q", "x"}, child_), "q:x");
  EXPECT_EQ(quendel::formatQName({"urn:d", "x"}, child_), "x");
  EXPECT_EQ(quendel::formatQName({"http://www.w3.org/XML/1998/namespace", "lang"}, child_),
            "xml:lang");
  // urn:p's prefix is bound to another namespace at <s>: a new one is declared there.
  EXPECT_EQ(quendel::formatQName({"urn:p", "x"}, shadowing_), "ns1:x");
  // ns1 is free here although <s> has just declared it: the two elements are siblings, so neither
  // sees the other's declarations.
  EXPECT_EQ(quendel::formatQName({"urn:new", "y"}, child_), "ns1:y");
  EXPECT_EQ(quendel::formatQName({"urn:new", "z"}, child_), "ns1:z");  // declared by now
  // ns1 now stands for urn:new at <c>, so another namespace gets the next number.
  EXPECT_EQ(quendel::formatQName({"urn:newer", "z"}, child_), "ns2:z");
  // Written as a plain "x" the name would be read back in urn:d, so it is refused rather than
  // changed.
  EXPECT_EQ(messageOf([&] {
              (void)quendel::formatQName({"", "x"}, child_);
            }),
            "\"x\" is not writable as an xs:QName here (it is in no namespace, and a default "
            "namespace is in scope)");
  // A colon in the local part would give "p:a:b", which is not a QName.
  EXPECT_THROW((void)quendel::formatQName({"urn:p", "a:b"}, child_), ValueError);

  // Written and read again, each name resolves to what was written.
  const std::string bytes = quendel::serialiseDocument(document_.get());
  const quendel::DocumentPtr again = quendel::parseDocument(bytes, "again.xml");
  const xercesc::DOMElement* c = again->getDocumentElement()->getFirstElementChild();
  // The assertions end the test on a null pointer, before the lines below use it.
  ASSERT_NE(c, nullptr);
  const xercesc::DOMElement* s = c->getNextElementSibling();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(quendel::resolveQName("ns1:y", c), (quendel::QName{"urn:new", "y"}));
  EXPECT_EQ(quendel::resolveQName("ns2:z", c), (quendel::QName{"urn:newer", "z"}));
  // The same prefix means urn:new at <c> and urn:p at <s>, so each declaration must have been
  // written on its own element.
  EXPECT_EQ(quendel::resolveQName("ns1:x", s), (quendel::QName{"urn:p", "x"}));
}

TEST(QNamesWithoutDefault, WriteANameInNoNamespaceUnprefixed) {
  const quendel::DocumentPtr document = quendel::parseDocument("<r/>", "plain.xml");
  // The counterpart of the refusal above: with no default namespace in scope, a plain "x" is read
  // back in no namespace.
  EXPECT_EQ(quendel::formatQName({"", "x"}, document->getDocumentElement()), "x");
}

}  // namespace
