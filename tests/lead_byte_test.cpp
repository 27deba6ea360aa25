// The platform layer's lead-byte test (internal; linked from the static twin of the library).
#include "platform/lead_byte.hpp"

#include "support/ctype_locale.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using quendel::platform::characterLength;
using quendel::platform::hasLeadBytes;
using quendel::platform::isLeadByte;
using quendel::test::ScopedCtype;

// A locale: one the system has (no charmap), or one compiled by localedef.
struct Locale {
  const char* name;
  const char* charmap;
  const char* source;

  std::unique_ptr<ScopedCtype> enter() const {
    return charmap == nullptr ? std::make_unique<ScopedCtype>(name)
                              : std::make_unique<ScopedCtype>(charmap, source, name);
  }
};

const Locale kClassic{"C", nullptr, nullptr};
const Locale kUtf8{"C.UTF-8", nullptr, nullptr};
const Locale kGbk{"zh_CN.GBK", "GBK", "zh_CN"};
const Locale kBig5{"zh_TW.BIG5", "BIG5", "zh_TW"};
const Locale kGb18030{"zh_CN.GB18030", "GB18030", "zh_CN"};

TEST(LeadByte, FollowsTheMultibyteEncodingOfTheLocale) {
  struct Case {
    Locale locale;
    bool multibyte;
    int firstLead;  // the lead bytes are exactly firstLead to lastLead
    int lastLead;
  };
  const Case cases[] = {
      // glibc reads UTF-8 up to its old six-byte forms, so 0xF5 to 0xFD lead characters too.
      {kClassic, false, 1, 0},   {kUtf8, true, 0xC2, 0xFD},    {kGbk, true, 0x81, 0xFE},
      {kBig5, true, 0xA1, 0xF9}, {kGb18030, true, 0x81, 0xFE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name);
    const auto ctype = c.locale.enter();
    ASSERT_EQ(ctype->failure(), "");
    EXPECT_EQ(hasLeadBytes(), c.multibyte);
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_EQ(isLeadByte(static_cast<unsigned char>(byte)),
                c.firstLead <= byte && byte <= c.lastLead)
          << "byte " << byte;
    }
  }
  EXPECT_FALSE(isLeadByte(0x81)) << "the previous locale is back";
}

TEST(LeadByte, CharacterLengthCoversEveryByteOfTheCharacter) {
  struct Case {
    Locale locale;
    std::string text;
    std::size_t length;
  };
  const Case cases[] = {
      // Double-byte: the lead byte and the next one, whatever it is.
      {kGbk, "\x81\x41", 2},
      {kGbk, "\x81\x41\x42", 2},
      {kGbk, "\x81\x30", 2},  // no GBK partner, still taken with its lead byte
      {kGbk, "\x81", 1},
      // GB18030: two- and four-byte characters, with digits as second and fourth bytes.
      {kGb18030, "\x81\x41", 2},
      {kGb18030, "\x81\x41\x30", 2},
      {kGb18030, "\x81\x30\x81\x30", 4},
      {kGb18030, "\x81\x30\x81\x30\x41", 4},
      {kGb18030, "\x81\x30\x81", 3},  // the text ends inside the character
      {kGb18030, "\x81", 1},
      {kGb18030, "\x81\x20", 1},  // a space cannot continue it
      {kGb18030, "\x81\x7F", 1},
      // UTF-8.
      {kUtf8, "\xC3\xA9", 2},
      {kUtf8, "\xE6\xBC\xA2x", 3},
      {kUtf8, "\xF0\x9F\x98\x80", 4},
      {kUtf8, "\xC3\x41", 1},  // 0x41: 'A'
      {kUtf8, "\xE6\xBC\x41", 2},
      {kUtf8, "\xF0\x9F", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale.name) + ", case " + std::to_string(&c - cases));
    const auto ctype = c.locale.enter();
    ASSERT_EQ(ctype->failure(), "");
    ASSERT_TRUE(isLeadByte(static_cast<unsigned char>(c.text[0])));
    EXPECT_EQ(characterLength(c.text.data(), c.text.size()), c.length);
  }
}

}  // namespace
