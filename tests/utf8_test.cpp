// toUtf8 and fromUtf8: every code point range, embedded NULs, and each kind of ill-formed input
// becoming U+FFFD.
#include <quendel/utf8.hpp>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Utf8Case {
  const char* name;
  std::u16string utf16;
  std::string utf8;
};

// Without it GoogleTest prints the case's bytes, padding included, which memcheck reports.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

const std::u16string kNul(1, u'\0');

// Well-formed text, the same both ways; the edges of each UTF-8 length included.
const Utf8Case kBothWays[] = {
    {"Empty", u"", ""},
    {"Ascii", u"id-42_x", "id-42_x"},
    {"EmbeddedNul", u"a" + kNul + u"b", std::string("a\0b", 3)},
    {"TwoByteEdges", u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
    {"ThreeByteEdges", u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
    {"BelowAndAboveTheSurrogates", u"\uD7FF\uE000", "\xED\x9F\xBF\xEE\x80\x80"},
    {"FourByteEdges", u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
};

class BothWays : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(BothWays, ConvertsExactly) {
  EXPECT_EQ(quendel::toUtf8(GetParam().utf16), GetParam().utf8);
  EXPECT_EQ(quendel::fromUtf8(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(Table, BothWays, ::testing::ValuesIn(kBothWays),
                         [](const auto& param) { return std::string(param.param.name); });

const std::u16string kR = u"\uFFFD";

// Ill-formed UTF-8: each sequence becomes U+FFFD and the text around it is kept.
const Utf8Case kIllFormedUtf8[] = {
    {"StrayContinuationByte", u"a" + kR + u"b",
     "a\x80"
     "b"},
    {"TruncatedAtTheEnd", u"a" + kR, "a\xE2\x82"},
    {"TruncatedBeforeAscii", kR + u"x", "\xE2\x82x"},
    {"OverlongTwoBytes", kR + kR, "\xC0\xAF"},
    {"OverlongThreeBytes", kR, "\xE0\x80\xAF"},
    {"EncodedSurrogate", kR, "\xED\xA0\x80"},
    {"AboveU10FFFF", kR, "\xF4\x90\x80\x80"},
    {"NoLeadByteAboveF4", kR + kR, "\xF5\x80"},
    {"NulAfterALeadByte", kR + kNul, std::string("\xC3\0", 2)},
};

class IllFormedUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(IllFormedUtf8, BecomesReplacementCharacters) {
  EXPECT_EQ(quendel::fromUtf8(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(Table, IllFormedUtf8, ::testing::ValuesIn(kIllFormedUtf8),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ToUtf8, LoneSurrogatesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(quendel::toUtf8(std::u16string(1, u'\xD800')), r);
  EXPECT_EQ(quendel::toUtf8(u"a" + std::u16string(1, u'\xDC00') + u"b"), "a" + r + "b");
  // A lead surrogate before an embedded NUL is not paired with what follows it.
  EXPECT_EQ(quendel::toUtf8(std::u16string(1, u'\xD83D') + kNul + u"\xDE00"), r + '\0' + r);
}

}  // namespace
