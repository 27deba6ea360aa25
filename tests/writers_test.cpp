#include <quendel/readers.hpp>
#include <quendel/writers.hpp>

#include "support/counting_memory_manager.hpp"
#include "support/dom.hpp"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMException.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using quendel::readFromDOM;
using quendel::writeToDOM;
using quendel::test::dataOf;
using quendel::test::Dom;
using quendel::test::parserMemory;
using xercesc::DOMNode;

// Note: the text is always passed as a std::u16string. A bare u"..." literal would pick the
// boolean writer, since a pointer converts to bool before it converts to a string.
using Text = std::u16string;

// Whether writeToDOM(node, value) compiles for a value of type T.
template <typename T, typename = void>
constexpr bool kWritable = false;
template <typename T>
constexpr bool kWritable<T, std::void_t<decltype(writeToDOM(std::declval<DOMNode*>(),
                                                             std::declval<T>()))>> = true;

static_assert(kWritable<Text> && kWritable<bool>);
// A pointer would otherwise convert to bool and write "true".
static_assert(!kWritable<const char16_t*> && !kWritable<const char*> && !kWritable<DOMNode*>);
using Children = std::vector<std::pair<int, Text>>;

constexpr int kText = DOMNode::TEXT_NODE;
constexpr int kElement = DOMNode::ELEMENT_NODE;

// The children of `parent` as (node type, character data); an element gives its name.
Children childrenOf(const DOMNode* parent) {
  Children result;
  for (const DOMNode* c = parent->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    result.emplace_back(c->getNodeType(),
                        c->getNodeType() == kElement ? Text(c->getNodeName()) : dataOf(c));
  }
  return result;
}

TEST(TextWriter, AppendsOneTextNodeHoldingTheTextUnchanged) {
  struct Case {
    const char* name;
    Text text;
    Text stored;
  };
  const Case cases[] = {
      {"Empty", u"", u""},
      {"CutAtEmbeddedNul", Text(u"a\0b", 3), u"a"},
      {"Markup", u"<a href=\"x\">&amp;</a> ]]>", u"<a href=\"x\">&amp;</a> ]]>"},
      {"Whitespace", u" \t lead and trail \r\n ", u" \t lead and trail \r\n "},
  };
  for (const Case& c : cases) {
    Dom dom;
    writeToDOM(dom.root(), c.text);
    EXPECT_EQ(childrenOf(dom.root()), (Children{{kText, c.stored}})) << c.name;
  }
}

TEST(TextWriter, SerialiserEscapesTheMarkupItStored) {
  Dom dom;
  writeToDOM(dom.root(), Text(u"<b> & ]]> \"q\"\r"));
  EXPECT_NE(dom.serialise().find(u"<root>&lt;b&gt; &amp; ]]&gt; \"q\"&#xD;</root>"), Text::npos)
      << "serialised as: " << testing::PrintToString(dom.serialise());
}

TEST(TextWriter, AppendsLastAndNeverMerges) {
  Dom dom;
  dom.element(u"e");
  dom.text(u"x");
  writeToDOM(dom.root(), Text(u"y"));
  writeToDOM(dom.root(), Text(u"z"));
  EXPECT_EQ(childrenOf(dom.root()),
            (Children{{kElement, u"e"}, {kText, u"x"}, {kText, u"y"}, {kText, u"z"}}));
}

TEST(BooleanWriter, WritesTheLowerCaseWordLikeATextWriteOfIt) {
  for (const bool value : {true, false, true}) {
    const Text word = value ? u"true" : u"false";
    Dom byBoolean;
    Dom byText;
    const std::int64_t before = parserMemory().allocations();
    writeToDOM(byBoolean.root(), value);
    const std::int64_t booleanCost = parserMemory().allocations() - before;
    writeToDOM(byText.root(), word);
    const std::int64_t textCost = parserMemory().allocations() - before - booleanCost;

    EXPECT_EQ(childrenOf(byBoolean.root()), (Children{{kText, word}}));
    EXPECT_EQ(byBoolean.serialise(), byText.serialise());
    EXPECT_EQ(booleanCost, textCost) << "the boolean writer made parser allocations of its own";
  }
}

// Null, a document node (which has no owner document) and a node that may not hold text.
TEST(Writers, RejectNodesThatCannotTakeText) {
  enum Writer { TextWriter, BooleanWriter };
  enum Target { Null, Document, TextNode };
  struct Case {
    Writer writer;
    Target target;
    const char* mentions;  // in the message of std::invalid_argument; null: a DOMException
  };
  const Case cases[] = {
      {TextWriter, Null, "null"},
      {BooleanWriter, Null, "null"},
      {TextWriter, Document, "owner document"},
      {BooleanWriter, Document, "owner document"},
      {TextWriter, TextNode, nullptr},
      {BooleanWriter, TextNode, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Dom dom;
    DOMNode* leaf = dom.text(u"leaf");
    DOMNode* node = c.target == Null ? nullptr : c.target == Document ? dom.document() : leaf;
    const Children before = childrenOf(dom.root());
    const std::int64_t allocations = parserMemory().allocations();
    auto write = [&] {
      if (c.writer == TextWriter) {
        writeToDOM(node, Text(u"v"));
      } else {
        writeToDOM(node, true);
      }
    };

    if (c.mentions == nullptr) {
      EXPECT_THROW(write(), xercesc::DOMException);
    } else {
      try {
        write();
        ADD_FAILURE() << "nothing was thrown";
      } catch (const std::invalid_argument& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(c.writer == TextWriter ? "text writer" : "boolean writer"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
      }
      EXPECT_EQ(parserMemory().allocations(), allocations) << "allocated before rejecting";
    }
    EXPECT_EQ(childrenOf(dom.root()), before);
    EXPECT_EQ(dom.document()->getFirstChild(), dom.root());
    EXPECT_EQ(dom.root()->getNextSibling(), nullptr);
  }
}

// A text written into a fresh element and read back from its first child.
TEST(RoundTrip, TextWrittenIsTextRead) {
  struct Case {
    const char* name;
    Text text;
    Text readBack;
  };
  const Case cases[] = {
      {"Ascii", u"plain", u"plain"},
      {"WhitespaceInside", u"  two\twords \n", u"  two\twords \n"},
      {"NonAscii", u"é漢\u00A0", u"é漢\u00A0"},
      {"SurrogatePairs", u"\U0001F600\U00010348", u"\U0001F600\U00010348"},
      {"Markup", u"<x a='1'>&lt;</x>", u"<x a='1'>&lt;</x>"},
      // By the reader's rules a text node that holds only whitespace is skipped, so such a text
      // (and the empty text) does not come back.
      {"OnlyWhitespaceIsLost", u" \t\r\n", u""},
      {"EmptyIsEmpty", u"", u""},
  };
  for (const Case& c : cases) {
    Dom dom;
    DOMNode* element = dom.element(u"member");
    writeToDOM(element, c.text);
    Text value = u"previous value";
    EXPECT_EQ(readFromDOM(value, element->getFirstChild()), nullptr) << c.name;
    EXPECT_EQ(value, c.readBack) << c.name;
  }
}

TEST(RoundTrip, BooleanWrittenIsBooleanRead) {
  for (const bool written : {true, false}) {
    Dom dom;
    writeToDOM(dom.root(), written);
    bool read = !written;
    EXPECT_EQ(readFromDOM(read, dom.root()->getFirstChild()), nullptr);
    EXPECT_EQ(read, written);
  }
}

}  // namespace
