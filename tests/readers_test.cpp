/*
 * Checks how eatSpace and the readFromDOM overloads for text and booleans move a cursor along
 * sibling DOM nodes, and what value they leave behind. The cursor tests run from one table: a
 * fixture builds a row's children under a fresh root, and the row's indices are turned back into
 * node pointers to compare with what the functions return. The remaining tests build their own
 * small DOM. Which characters count as space depends on the global C++ locale, so the last tests
 * swap in a locale with altered character classes and restore it by scope.
 */
#include <quendel/readers.hpp>

#include "support/dom.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <locale>
#include <string>
#include <vector>

namespace {

using quendel::eatSpace;
using quendel::readFromDOM;
using quendel::test::Dom;
using xercesc::DOMNode;

// One child of the element under test.
struct Child {
  enum Kind { Text, Comment, CData, Pi, Element } kind;
  // Handed to the Dom helper that matches the kind. For an element or processing instruction it is
  // not compared with the node's data afterwards.
  std::u16string data;
};

constexpr int kNull = -1;  // "the cursor is null" in the expectations below

// A cursor case: the children, where eatSpace stops, and what the text reader gives and returns.
struct CursorCase {
  // Also becomes the test's name suffix, so it must be unique and use characters GoogleTest
  // accepts there.
  const char* name;
  std::vector<Child> children;
  int start;  // index of the child the cursor starts at, or kNull
  // Index of the child eatSpace returns, or kNull when whitespace runs to the last sibling.
  int eatSpaceStops;
  std::u16string text;
  // Index of the first child after the text run, or kNull when the run reaches the last sibling.
  int textReturns;
};

// Leading whitespace is dropped by whole nodes, not by characters. With "  ", " ab ", " " and an
// element, eatSpace stops at index 1, the text reader joins nodes 1 and 2 into " ab  " with its
// leading blank kept, and returns index 3.
const CursorCase kCursorCases[] = {
    {"NullCursor", {{Child::Element, u"e"}}, kNull, kNull, u"", kNull},
    {"SpacesThenElement", {{Child::Text, u"  \n"}, {Child::Element, u"e"}}, 0, 1, u"", 1},
    {"EmptyTextIsSkipped", {{Child::Text, u""}, {Child::Element, u"e"}}, 0, 1, u"", 1},
    {"OnlyWhitespaceRunsOut",
     {{Child::Text, u" \t"}, {Child::Text, u"\r\n"}, {Child::Text, u"\v\f"}},
     0, kNull, u"", kNull},
    {"LeadingWhitespaceDroppedTrailingKept",
     {{Child::Text, u"  "}, {Child::Text, u" ab "}, {Child::Text, u" "}, {Child::Element, u"e"}},
     0, 1, u" ab  ", 3},
    {"ElementAtCursorDoesNotMove", {{Child::Element, u"e"}, {Child::Text, u"x"}}, 0, 0, u"", 0},
    {"CommentEndsTheRun",
     {{Child::Text, u"ab"}, {Child::Text, u"cd"}, {Child::Comment, u"c"}, {Child::Text, u"ef"}},
     0, 0, u"abcd", 2},
    {"CDataIsNotText", {{Child::CData, u"hidden"}, {Child::Text, u"x"}}, 0, 0, u"", 0},
    {"TextThenCData", {{Child::Text, u"abc"}, {Child::CData, u"d"}}, 0, 0, u"abc", 1},
    {"ProcessingInstructionEndsTheRun", {{Child::Text, u"a"}, {Child::Pi, u"p"}}, 0, 0, u"a", 1},
    {"NonAsciiComesBackExactly",
     {{Child::Text, u"\n "}, {Child::Text, u"é漢\U0001F600"}}, 0, 1, u"é漢\U0001F600", kNull},
    // U+0085 and U+00A0 are spaces to Unicode, but their UTF-8 bytes are content in "C".
    {"NonAsciiSpaceIsContent", {{Child::Text, u"\u00A0"}, {Child::Element, u"e"}}, 0, 0,
     u"\u00A0", 1},
    {"LoneSurrogateIsContent", {{Child::Text, u"\xD800"}}, 0, 0, u"\xD800", kNull},
    {"StartsMidway",
     {{Child::Text, u"skipped"}, {Child::Element, u"e"}, {Child::Text, u" "}, {Child::Text, u"v"}},
     2, 3, u"v", kNull},
};

class CursorTest : public ::testing::TestWithParam<CursorCase> {
 protected:
  // Pushes one node per child in table order, which is what lets an index in the row serve as an
  // index into nodes_.
  void SetUp() override {
    for (const Child& c : GetParam().children) {
      switch (c.kind) {
        case Child::Text: nodes_.push_back(dom_.text(c.data)); break;
        case Child::Comment: nodes_.push_back(dom_.comment(c.data)); break;
        case Child::CData: nodes_.push_back(dom_.cdata(c.data)); break;
        case Child::Pi: nodes_.push_back(dom_.pi(c.data)); break;
        case Child::Element: nodes_.push_back(dom_.element(c.data)); break;
      }
    }
  }
  const DOMNode* node(int index) const {
    // at() throws on an index outside the row's children, so a mistyped row fails instead of
    // reading past the vector.
    return index == kNull ? nullptr : nodes_.at(static_cast<std::size_t>(index));
  }

  Dom dom_;
  // Non-owning pointers; the nodes belong to the document held by dom_.
  std::vector<DOMNode*> nodes_;
};

TEST_P(CursorTest, EatSpaceStopsAtContentOrStructure) {
  EXPECT_EQ(eatSpace(node(GetParam().start)), node(GetParam().eatSpaceStops));
}

TEST_P(CursorTest, TextReaderReplacesValueAndMovesPastTheRun) {
  // Starts non-empty so that a reader that appended, or left the value alone when there is no
  // text, would fail.
  std::u16string value = u"previous value";
  EXPECT_EQ(readFromDOM(value, node(GetParam().start)), node(GetParam().textReturns));
  EXPECT_EQ(value, GetParam().text);
}

TEST_P(CursorTest, ReadingChangesNothingInTheDom) {
  std::u16string value;
  readFromDOM(value, node(GetParam().start));
  const DOMNode* child = dom_.root()->getFirstChild();
  for (const Child& c : GetParam().children) {
    // Must be an ASSERT: the loop dereferences child next, and a missing node would otherwise
    // crash the test.
    ASSERT_NE(child, nullptr);
    if (c.kind != Child::Element && c.kind != Child::Pi) {
      EXPECT_EQ(quendel::test::dataOf(child), c.data);
    }
    child = child->getNextSibling();
  }
  // Catches nodes added at the end, which the loop over the expected children would not notice.
  EXPECT_EQ(child, nullptr);
}

std::string caseName(const ::testing::TestParamInfo<CursorCase>& c) { return c.param.name; }
// Without it GoogleTest prints the case's bytes, padding included, which memcheck reports.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Readers, CursorTest, ::testing::ValuesIn(kCursorCases), caseName);

TEST(BooleanReader, DecidesOnTheFirstCharacterAfterXMLWhitespace) {
  struct Case {
    std::u16string text;
    bool expected;
  };
  const Case cases[] = {
      {u"true", true},   {u"True", true},   {u"TRUE", true},    {u"t", true},
      {u"tomato", true}, {u"1", true},      {u" true", true},   {u"\n\t\r 1", true},
      {u"false", false}, {u"0", false},     {u"yes", false},    {u"", false},
      {u" ", false},     {u"\vtrue", false},  // vertical tab is not XML whitespace
      {u"\u00A0true", false}, {u"ｔ", false},  // a full-width t is not t
  };
  for (const Case& c : cases) {
    Dom dom;
    DOMNode* end = dom.element(u"end");
    // An empty case gets no text node, so the cursor starts on the end element itself. The element
    // already exists, hence insertBefore.
    if (!c.text.empty()) dom.root()->insertBefore(dom.document()->createTextNode(c.text.c_str()), end);
    // Both starting values are tried, so a reader that leaves the value untouched fails one of the
    // two rounds.
    for (bool start : {false, true}) {
      bool value = start;
      EXPECT_EQ(readFromDOM(value, dom.root()->getFirstChild()), end);
      EXPECT_EQ(value, c.expected) << "text of " << c.text.size() << " units, case "
                                   << (&c - cases) << ", value before " << start;
    }
  }
}

TEST(BooleanReader, NoTextReadsFalse) {
  bool value = true;
  EXPECT_EQ(readFromDOM(value, nullptr), nullptr);
  EXPECT_FALSE(value);

  Dom dom;
  // A whitespace-only node is passed over, and the decision falls on the "true" in the node after
  // it.
  dom.text(u"\n  ");
  DOMNode* truth = dom.text(u"true");
  (void)truth;
  DOMNode* end = dom.element(u"e");
  value = false;
  EXPECT_EQ(readFromDOM(value, dom.root()->getFirstChild()), end);
  EXPECT_TRUE(value);
}

TEST(Whitespace, ClassicLocaleSkipsExactlyWhatItsCtypeCallsSpace) {
  const auto& classic = std::use_facet<std::ctype<char>>(std::locale::classic());
  // Below 0x80 a unit is a single UTF-8 byte of the same value, so the facet can be asked about it
  // directly. Zero is left out because XML does not allow U+0000.
  for (char16_t unit = 1; unit < 0x80; ++unit) {
    Dom dom;
    DOMNode* text = dom.text(std::u16string(2, unit));
    DOMNode* end = dom.element(u"e");
    const bool space = classic.is(std::ctype_base::space, static_cast<char>(unit));
    EXPECT_EQ(eatSpace(text), space ? end : text) << "unit " << static_cast<int>(unit);
  }
}

// A ctype<char> whose space class is the classic one and the bytes `extra`.
class ExtraSpace : public std::ctype<char> {
 public:
  // The true hands the table to the base class, which frees it with delete[]. The reference count
  // stays at its default of 0, so the locale that takes the facet deletes it.
  explicit ExtraSpace(std::initializer_list<unsigned char> extra)
      : std::ctype<char>(tableWith(extra), true) {}

 private:
  // Static because it runs before the base class is constructed. The bytes are unsigned so that
  // values such as 0xC2 index the table correctly, and the extra class is OR-ed in, so 'x' stays a
  // letter as well.
  static const mask* tableWith(std::initializer_list<unsigned char> extra) {
    mask* t = new mask[table_size];
    std::copy(classic_table(), classic_table() + table_size, t);
    for (const unsigned char byte : extra) t[byte] |= space;
    return t;
  }
};

// Puts a global locale with `facet` in place for its lifetime.
class GlobalCtype {
 public:
  // std::locale::global returns the locale it replaces, which is kept for the destructor to put
  // back.
  explicit GlobalCtype(std::ctype<char>* facet)
      : previous_(std::locale::global(std::locale(std::locale::classic(), facet))) {}
  ~GlobalCtype() { std::locale::global(previous_); }
  // A copy would restore the previous locale a second time, possibly while the original is still
  // meant to be in force.
  GlobalCtype(const GlobalCtype&) = delete;
  GlobalCtype& operator=(const GlobalCtype&) = delete;

 private:
  std::locale previous_;
};

TEST(Whitespace, AMultibyteCharacterIsSpaceOnlyWhenEveryByteIs) {
  struct Case {
    std::initializer_list<unsigned char> spaces;
    bool skipped;
  };
  // U+00A0 is C2 A0 in UTF-8.
  const Case cases[] = {{{0xC2}, false}, {{0xA0}, false}, {{0xC2, 0xA0}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Dom dom;
    DOMNode* text = dom.text(u"\u00A0");
    DOMNode* end = dom.element(u"e");
    // Scoped to one iteration, so the next case starts from the restored locale.
    const GlobalCtype ctype(new ExtraSpace(c.spaces));
    EXPECT_EQ(eatSpace(text), c.skipped ? end : text);
    std::u16string value = u"old";
    // The cursor ends on the element either way: U+00A0 is either skipped as space or read as
    // content. The value tells the two apart.
    EXPECT_EQ(readFromDOM(value, text), end);
    EXPECT_EQ(value, c.skipped ? u"" : u"\u00A0");
  }
}

TEST(Whitespace, FollowsTheGlobalLocaleFromTheNextNode) {
  Dom dom;
  DOMNode* xs = dom.text(u"x x");
  DOMNode* end = dom.element(u"e");

  EXPECT_EQ(eatSpace(xs), xs);
  {
    const GlobalCtype xIsSpace(new ExtraSpace({'x'}));
    // With 'x' added to the classic spaces, all three characters of "x x" are space, so the same
    // node that was content a moment ago is skipped.
    EXPECT_EQ(eatSpace(xs), end);
    std::u16string value = u"old";
    EXPECT_EQ(readFromDOM(value, xs), end);
    EXPECT_EQ(value, u"");
  }
  // The guard has gone, and the node is content again: the classification from the earlier call is
  // not carried over.
  EXPECT_EQ(eatSpace(xs), xs);
}

}  // namespace
