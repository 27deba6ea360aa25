// Element paths and the words for what a reader found, on parsed documents.
#include "document/node_path.hpp"

#include <quendel/document.hpp>

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <string>

namespace {

using quendel::detail::describeNode;
using quendel::detail::pathOf;
using xercesc::DOMNode;

// Comments and processing instructions are kept because the tests below reach them as child nodes;
// without them those child indexes would land on other nodes or run off the end.
quendel::DocumentPtr parse(const std::string& xml) {
  quendel::ParseOptions options;
  options.keepComments = true;
  options.keepProcessingInstructions = true;
  return quendel::parseDocument(xml, "test.xml", options);
}

// The node reached from the document element by child indexes.
const DOMNode* at(const xercesc::DOMDocument* document, std::initializer_list<int> children) {
  // An empty list leaves the document element itself as the result.
  const DOMNode* node = document->getDocumentElement();
  for (int index : children) {
    // Each index goes one level down and counts every kind of node from zero, text and comments
    // included. So {1, 1} takes the root's second child, then that node's second child. The
    // indexes must exist in the document, since nothing here checks for null.
    node = node->getFirstChild();
    for (int i = 0; i < index; ++i) node = node->getNextSibling();
  }
  return node;
}

TEST(NodePath, IndexesOnlyElementsThatShareTheirNameWithASibling) {
  // There is no whitespace between the tags, so no text nodes shift the child indexes used in the
  // cases.
  const auto document = parse(
      "<catalogue xmlns:p='urn:p'><item><name/></item><item><name/><inStock/></item>"
      "<p:note/><note/><other/><p:note/></catalogue>");
  struct Case {
    std::initializer_list<int> children;
    const char* path;
  };
  const Case cases[] = {
      {{}, "/catalogue"},
      {{0}, "/catalogue/item[1]"},
      {{0, 0}, "/catalogue/item[1]/name"},
      {{1}, "/catalogue/item[2]"},
      {{1, 1}, "/catalogue/item[2]/inStock"},
      // Same local name in another namespace is another name.
      {{2}, "/catalogue/p:note[1]"},
      {{3}, "/catalogue/note"},
      {{4}, "/catalogue/other"},
      {{5}, "/catalogue/p:note[2]"},
  };
  for (const Case& c : cases) EXPECT_EQ(pathOf(at(document.get(), c.children)), c.path);
}

TEST(NodePath, NamesTheHoldingElementForContentAndAnAtSignForAttributes) {
  const auto document = parse("<a><b x='1'>text<!--c--><?pi d?></b><b/></a>");
  const DOMNode* b = at(document.get(), {0});
  // The text has no step of its own and gives the path of its parent, which is b[1] because a
  // second <b/> follows.
  EXPECT_EQ(pathOf(b->getFirstChild()), "/a/b[1]");
  EXPECT_EQ(pathOf(b->getFirstChild()->getNextSibling()), "/a/b[1]");
  EXPECT_EQ(pathOf(b->getAttributes()->item(0)), "/a/b[1]/@x");
  // The document gives the root path, while null gives an empty string, so the two stay distinct.
  EXPECT_EQ(pathOf(document.get()), "/");
  EXPECT_EQ(pathOf(nullptr), "");
}

TEST(NodePath, DeepDocumentsNeedNoRecursion) {
  std::string xml;
  const int depth = 200;
  for (int i = 0; i < depth; ++i) xml += "<e>";
  for (int i = 0; i < depth; ++i) xml += "</e>";
  const auto document = parse(xml);
  const DOMNode* node = document->getDocumentElement();
  while (node->getFirstChild() != nullptr) node = node->getFirstChild();
  std::string expected;
  // Every <e> is an only child, so no step carries an index.
  for (int i = 0; i < depth; ++i) expected += "/e";
  EXPECT_EQ(pathOf(node), expected);
}

TEST(DescribeNode, SaysWhatEachKindOfNodeIs) {
  const auto document =
      parse("<p:a xmlns:p='urn:p'><p:b/>plain<!--c--><?target data?><![CDATA[x]]></p:a>");
  const DOMNode* a = document->getDocumentElement();
  EXPECT_EQ(describeNode(a), "<p:a>");
  EXPECT_EQ(describeNode(a->getFirstChild()), "<p:b>");
  // The CDATA section is merged into the text before it only when adjacent; here a PI separates.
  EXPECT_EQ(describeNode(at(document.get(), {1})), "the text \"plain\"");
  EXPECT_EQ(describeNode(at(document.get(), {2})), "a comment");
  EXPECT_EQ(describeNode(at(document.get(), {3})), "the processing instruction <?target?>");
  // Null is what a walk over siblings yields after the last child.
  EXPECT_EQ(describeNode(nullptr), "the end of the content");
  EXPECT_EQ(describeNode(document.get()), "the document");
  // This node is created directly and never inserted, so it has no parent and can be released
  // below.
  xercesc::DOMCDATASection* cdata = document->createCDATASection(u"x");
  EXPECT_EQ(describeNode(cdata), "a CDATA section");
  cdata->release();
}

TEST(DescribeNode, QuotesTextShortenedOnACharacterBoundaryWithControlsEscaped) {
  struct Case {
    std::u16string text;
    const char* words;
  };
  // The limit is 24 characters, counted as code points: 24 pass whole, and a 25th is replaced by
  // "...". The emoji takes two UTF-16 units but counts once, so 23 letters plus the emoji stay
  // uncut. An unpaired surrogate comes out as U+FFFD.
  const Case cases[] = {
      {u"", "the text \"\""},
      {u"exactly twenty-four char", "the text \"exactly twenty-four char\""},
      {u"exactly twenty-four chars", "the text \"exactly twenty-four char...\""},
      {u"line\nbreak\ttab\rcr\x01", "the text \"line\\nbreak\\ttab\\rcr\\u0001\""},
      {u"say \"hi\" \\", "the text \"say \\\"hi\\\" \\\\\""},
      // 23 ASCII characters, then a two-byte, a three-byte and a four-byte character.
      {u"abcdefghijklmnopqrstuvw\u00e9\u20ac", "the text \"abcdefghijklmnopqrstuvw\xc3\xa9...\""},
      {u"abcdefghijklmnopqrstuvw\U0001F600x",
       "the text \"abcdefghijklmnopqrstuvw\xf0\x9f\x98\x80...\""},
      {u"abcdefghijklmnopqrstuvw\U0001F600",
       "the text \"abcdefghijklmnopqrstuvw\xf0\x9f\x98\x80\""},
      {u"lone \xd800 surrogate", "the text \"lone \xef\xbf\xbd surrogate\""},
  };
  const auto document = quendel::newDocument(nullptr, u"root");
  for (const Case& c : cases) {
    // The text is passed as a null-terminated string, so a case can't contain an embedded U+0000.
    xercesc::DOMText* text = document->createTextNode(c.text.c_str());
    EXPECT_EQ(describeNode(text), c.words);
    text->release();
  }
}

}  // namespace
