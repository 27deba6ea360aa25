#include <quendel/xerces_initializer_guard.hpp>
#include <quendel/xml_string.hpp>

#include "support/counting_memory_manager.hpp"

#include <gtest/gtest.h>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Stands for a string of 2^31 code units, which would need 4 GiB for each copy.
constexpr std::u16string_view kVeryLong = u"stands for a string of 2^31 code units";

}  // namespace

// XMLString::compareString as the library calls it (this definition interposes the parser's): the
// parser's own function, except for one null argument beside kVeryLong. There it returns what the
// parser's function returns beside a string of 2^31 code units: the length cut to int, INT_MIN,
// for either order of the arguments.
int xercesc::XMLString::compareString(const XMLCh* const str1, const XMLCh* const str2) {
  using Fn = int (*)(const XMLCh*, const XMLCh*);
  static const Fn real = [] {
    void* f = dlsym(RTLD_NEXT, "_ZN11xercesc_3_29XMLString13compareStringEPKDsS2_");
    if (f == nullptr) {
      std::fprintf(stderr, "xml_string_test: no real XMLString::compareString\n");
      std::abort();
    }
    return reinterpret_cast<Fn>(f);
  }();
  auto veryLong = [](const XMLCh* text) { return text != nullptr && text == kVeryLong; };
  if ((str1 == nullptr && veryLong(str2)) || (str2 == nullptr && veryLong(str1))) {
    return std::numeric_limits<int>::min();
  }
  return real(str1, str2);
}

namespace {

using quendel::XMLStr;
using quendel::test::parserMemory;

std::u16string text(const XMLStr& s) { return static_cast<std::u16string>(s); }
const XMLCh* ptr(const XMLStr& s) { return static_cast<XMLCh*>(s); }

// Every test checks that the handles it made gave back every block they took from the parser.
class XMLStrTest : public ::testing::Test {
 protected:
  void SetUp() override { live_ = parserMemory().live(); }
  void TearDown() override { EXPECT_EQ(parserMemory().live(), live_) << "parser memory leaked"; }

 private:
  std::int64_t live_ = 0;
  quendel::XercesInitializerGuard guard_;  // nests inside the program's own initialisation
};

TEST_F(XMLStrTest, CopiesUpToTheFirstNul) {
  const std::u16string withNul(u"ab\0cd", 5);
  EXPECT_EQ(text(XMLStr(withNul)), u"ab");
  EXPECT_EQ(text(XMLStr(std::u16string(u"plain"))), u"plain");
  EXPECT_EQ(text(XMLStr(u"é漢")), u"é漢");
}

TEST_F(XMLStrTest, NullHandleBehavesAsEmptyText) {
  const XMLStr none(static_cast<const XMLCh*>(nullptr));
  const XMLStr empty(std::u16string{});
  EXPECT_EQ(ptr(none), nullptr);
  EXPECT_NE(ptr(empty), nullptr);
  EXPECT_TRUE(none == empty);
  EXPECT_FALSE(none != empty);
  EXPECT_FALSE(none < empty);
  EXPECT_FALSE(empty < none);
  EXPECT_EQ(text(none), u"");
}

TEST_F(XMLStrTest, OrdersByCodeUnits) {
  struct Case {
    const char16_t* left;
    const char16_t* right;
    bool less;
  };
  const Case cases[] = {
      {u"a", u"b", true},   {u"b", u"a", false}, {u"a", u"ab", true}, {u"ab", u"a", false},
      {u"a", u"a", false},  {u"", u"a", true},   {u"Z", u"a", true},  // 0x5A < 0x61
      {u"\uFFFF", u"\U00010000", false},  // code-unit order: 0xFFFF > 0xD800
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    EXPECT_EQ(XMLStr(c.left) < XMLStr(c.right), c.less);
    EXPECT_EQ(XMLStr(c.left) == XMLStr(c.right), std::u16string(c.left) == c.right);
  }
}

TEST_F(XMLStrTest, AHandleWithoutAStringOrdersAsEmptyBesideAVeryLongString) {
  const XMLStr none(static_cast<const XMLCh*>(nullptr));
  const XMLStr veryLong(std::u16string{kVeryLong});
  EXPECT_TRUE(none < veryLong);
  EXPECT_FALSE(veryLong < none);
}

TEST_F(XMLStrTest, AssignmentCopiesAndKeepsSelf) {
  XMLStr a(u"first");
  const XMLStr b(u"second");
  const XMLCh* before = ptr(a);
  a = b;
  EXPECT_EQ(text(a), u"second");
  EXPECT_NE(ptr(a), ptr(b)) << "assignment must copy, not share";
  EXPECT_NE(ptr(a), before);

  const XMLCh* held = ptr(a);
  XMLStr& self = a;
  a = self;
  EXPECT_EQ(text(a), u"second");
  EXPECT_EQ(ptr(a), held);

  a = static_cast<const XMLCh*>(nullptr);
  EXPECT_EQ(ptr(a), nullptr);
  a = u"again";
  EXPECT_EQ(text(a), u"again");
}

TEST_F(XMLStrTest, AssignmentFromItsOwnStringReadsNoFreedMemory) {
  XMLStr s(u"abcdef");
  s = ptr(s) + 2;
  EXPECT_EQ(text(s), u"cdef");
  s = ptr(s);
  EXPECT_EQ(text(s), u"cdef");
}

TEST_F(XMLStrTest, CopyOwnsItsOwnStringAndMoveTakesItOver) {
  XMLStr original(u"shared?");
  XMLStr copy(original);
  EXPECT_EQ(text(copy), u"shared?");
  EXPECT_NE(ptr(copy), ptr(original));

  const XMLCh* held = ptr(original);
  XMLStr moved(std::move(original));
  EXPECT_EQ(ptr(moved), held);
  EXPECT_EQ(ptr(original), nullptr);  // NOLINT(bugprone-use-after-move): the state is specified

  copy = std::move(moved);
  EXPECT_EQ(ptr(copy), held);
  EXPECT_EQ(ptr(moved), nullptr);  // NOLINT(bugprone-use-after-move)
}

TEST_F(XMLStrTest, FailedAssignmentKeepsTheOldString) {
  XMLStr s(u"old");
  parserMemory().failAfter(1);
  EXPECT_THROW(s = u"new", xercesc::OutOfMemoryException);
  parserMemory().failAfter(0);
  EXPECT_EQ(text(s), u"old");

  parserMemory().failAfter(1);
  EXPECT_THROW(XMLStr(u"never"), xercesc::OutOfMemoryException);
  parserMemory().failAfter(0);
}

}  // namespace
