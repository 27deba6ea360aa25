// The platform layer's lead-byte test (internal; linked from the static twin of the library).
#include "platform/lead_byte.hpp"

#include "support/ctype_locale.hpp"

#include <gtest/gtest.h>

namespace {

using quendel::platform::hasLeadBytes;
using quendel::platform::isLeadByte;
using quendel::test::ScopedCtype;

TEST(LeadByte, NoByteLeadsInTheCOrAUtf8Locale) {
  // UTF-8 has lead bytes, but of characters up to four bytes long: they must not count.
  for (const char* locale : {"C", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const ScopedCtype ctype(locale);
    ASSERT_EQ(ctype.failure(), "");
    EXPECT_FALSE(hasLeadBytes());
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_FALSE(isLeadByte(static_cast<unsigned char>(byte))) << "byte " << byte;
    }
  }
}

TEST(LeadByte, FollowsTheDoubleByteEncodingOfTheLocale) {
  struct Case {
    const char* charmap;
    const char* source;
    const char* name;
    int firstLead;
    int lastLead;
  };
  const Case cases[] = {
      {"GBK", "zh_CN", "zh_CN.GBK", 0x81, 0xFE},
      {"BIG5", "zh_TW", "zh_TW.BIG5", 0xA1, 0xF9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedCtype ctype(c.charmap, c.source, c.name);
    ASSERT_EQ(ctype.failure(), "");
    EXPECT_TRUE(hasLeadBytes());
    for (int byte = 0; byte < 256; ++byte) {
      EXPECT_EQ(isLeadByte(static_cast<unsigned char>(byte)),
                c.firstLead <= byte && byte <= c.lastLead)
          << "byte " << byte;
    }
  }
  EXPECT_FALSE(isLeadByte(0x81)) << "the previous locale is back";
}

}  // namespace
