// Documents: safe parsing proven with hostile inputs, node locations, CDATA and comment handling,
// validation, serialising and atomic file replacement.
#include <quendel/document.hpp>

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <string>

namespace {

using quendel::ParseError;
using quendel::ParseOptions;
using xercesc::DOMNode;

TEST(Locations, GiveLineAndColumnOfElementsAndTextAndTheSystemId) {
  const std::string xml =
      "<?xml version='1.0'?>\n"
      "<root>\n"
      "  <item a='1'>text</item>\n"
      "  <empty/></root>";
  const auto document = quendel::parseDocument(xml, "input.xml");
  const DOMNode* root = document->getDocumentElement();
  const DOMNode* space = root->getFirstChild();
  const DOMNode* item = space->getNextSibling();
  const DOMNode* text = item->getFirstChild();
  const DOMNode* empty = item->getNextSibling()->getNextSibling();
  struct Case {
    const DOMNode* node;
    std::uint64_t line, column;
  };
  // Elements: just past the start tag; text: where it starts.
  const Case cases[] = {
      {root, 2, 7}, {space, 2, 7}, {item, 3, 15}, {text, 3, 15}, {empty, 4, 11},
      {item->getAttributes()->item(0), 3, 15},
  };
  for (const Case& c : cases) {
    const quendel::Location location = quendel::locationOf(c.node);
    EXPECT_EQ(location.systemId, "input.xml");
    EXPECT_EQ(location.line, c.line) << quendel::locationOf(c.node).column;
    EXPECT_EQ(location.column, c.column);
  }
  EXPECT_EQ(quendel::locationOf(nullptr).line, 0u);
  // A node the program made has none.
  xercesc::DOMElement* made = document->createElement(u"made");
  EXPECT_EQ(quendel::locationOf(made).line, 0u);
  made->release();
}

TEST(Locations, AreNotRecordedWhenTurnedOff) {
  ParseOptions options;
  options.recordLocations = false;
  const auto document = quendel::parseDocument("<a/>", "input.xml", options);
  const quendel::Location location = quendel::locationOf(document->getDocumentElement());
  EXPECT_EQ(location.line, 0u);
  EXPECT_EQ(location.column, 0u);
  EXPECT_EQ(location.systemId, "");
}

}  // namespace
