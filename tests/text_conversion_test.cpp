// The platform layer's text conversion (internal; linked from the static twin of the library).
#include "platform/text_conversion.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using quendel::platform::encodeUtf8At;
using quendel::platform::toNarrow;
using quendel::platform::toUtf16;

TEST(TextConversion, WellFormedTextRoundTrips) {
  struct Case {
    std::u16string utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"plain ASCII \t\r\n", "plain ASCII \t\r\n"},
      {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
      {u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"é漢", "\xC3\xA9\xE6\xBC\xA2"},
      {u"\U00010000\U0010FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(toNarrow(c.utf16), c.utf8);
    if (c.utf8.find('\0') == std::string::npos) {
      EXPECT_EQ(toUtf16(c.utf8.c_str()), c.utf16);
    }
  }
}

TEST(TextConversion, AsciiKeepsItsValueEveryWay) {
  for (char16_t unit = 1; unit < 0x80; ++unit) {
    const std::string narrow = toNarrow(std::u16string(1, unit));
    ASSERT_EQ(narrow, std::string(1, static_cast<char>(unit)));
    ASSERT_EQ(toUtf16(narrow.c_str()), std::u16string(1, unit));
  }
  EXPECT_EQ(toUtf16(""), u"");
  EXPECT_EQ(toUtf16(nullptr), u"");
}

TEST(TextConversion, LoneSurrogatesBecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_EQ(toNarrow(u"\xD800"), replacement);
  EXPECT_EQ(toNarrow(u"\xDC00x"), replacement + "x");
  EXPECT_EQ(toNarrow(u"a\xD800\xD800\xDC00"), "a" + replacement + "\xF0\x90\x80\x80");
  EXPECT_EQ(toNarrow(u"\xDBFF"), replacement);
}

TEST(TextConversion, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"\x80", u"\uFFFD"},              // continuation without a lead
      {"\xC3", u"\uFFFD"},              // truncated at the end
      {"\xC3x", u"\uFFFDx"},            // broken by an ASCII byte, which is kept
      {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong lead bytes are never valid
      {"\xE0\x80\xAF", u"\uFFFD"},      // overlong three-byte form
      {"\xED\xA0\x80", u"\uFFFD"},      // an encoded surrogate
      {"\xED\xBF\xBF", u"\uFFFD"},      // the last encoded surrogate
      {"\xED\x9F\xBF", u"\uD7FF"},      // the last character before them
      {"\xEF\xBF\xBF", u"\uFFFF"},      // a noncharacter, but well-formed
      {"\xF4\x90\x80\x80", u"\uFFFD"},  // above U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
      {"ok\xE6\xBC", u"ok\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(toUtf16(c.utf8), c.utf16);
  }
}

TEST(TextConversion, LazyEncodingGivesTheBytesOfToNarrow) {
  const std::u16string text = u"a é\xD800漢\U0001F600\xDC00z";
  std::string lazy;
  unsigned char bytes[4];
  std::size_t consumed = 0;
  for (std::size_t i = 0; i < text.size(); i += consumed) {
    const std::size_t n = encodeUtf8At(text.c_str(), i, bytes, consumed);
    lazy.append(reinterpret_cast<const char*>(bytes), n);
  }
  EXPECT_EQ(lazy, toNarrow(text));
}

}  // namespace
