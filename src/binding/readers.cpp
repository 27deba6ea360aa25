#include <quendel/readers.hpp>
#include <quendel/xml_string.hpp>

#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMText.hpp>

#include <locale>

namespace quendel {
namespace {

using xercesc::DOMNode;

bool isText(const DOMNode* node) { return node->getNodeType() == DOMNode::TEXT_NODE; }

const XMLCh* dataOf(const DOMNode* node) {
  return static_cast<const xercesc::DOMText*>(node)->getData();
}

// True when every byte of the UTF-8 form of `text` is in the space class of the global locale.
// The bytes are made one code point at a time and the test stops at the first content byte, so a
// node with content is usually decided by its first character, with no copy of its text.
bool isWhitespaceOnly(const XMLCh* text) {
  const std::locale global;  // taken afresh for each node: a change applies from the next node
  const auto& ctype = std::use_facet<std::ctype<char>>(global);
  unsigned char bytes[4];
  std::size_t consumed = 0;
  for (std::size_t i = 0; text[i] != 0; i += consumed) {
    const std::size_t count = platform::encodeUtf8At(text, i, bytes, consumed);
    for (std::size_t b = 0; b < count; ++b) {
      if (!ctype.is(std::ctype_base::space, static_cast<char>(bytes[b]))) return false;
    }
  }
  return true;
}

// Appends the text of `node`, taken out of the DOM through its own parser string.
void appendText(std::u16string& value, const DOMNode* node) {
  const XMLStr data(dataOf(node));
  const XMLCh* units = data;
  value.append(units, std::char_traits<XMLCh>::length(units));
}

// XML's own whitespace, which the schema boolean type collapses away.
bool isXMLSpace(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

}  // namespace

const DOMNode* eatSpace(const DOMNode* cursor) {
  while (cursor != nullptr && isText(cursor) && isWhitespaceOnly(dataOf(cursor))) {
    cursor = cursor->getNextSibling();
  }
  return cursor;
}

const DOMNode* readFromDOM(std::u16string& value, const DOMNode* cursor) {
  cursor = eatSpace(cursor);
  // Skipping stopped at content text, at another kind of node or at the end. Everything from
  // here to the end of the run of adjacent text nodes is the value, whitespace nodes included.
  value.clear();
  while (cursor != nullptr && isText(cursor)) {
    appendText(value, cursor);
    cursor = cursor->getNextSibling();
  }
  return cursor;
}

const DOMNode* readFromDOM(bool& value, const DOMNode* cursor) {
  std::u16string text;
  const DOMNode* next = readFromDOM(text, cursor);
  // A unit below 0x80 has the same value as its UTF-8 byte and every other character becomes
  // bytes of 0x80 and above, so testing the units tests the narrow text without making it.
  std::size_t first = 0;
  while (first < text.size() && isXMLSpace(text[first])) ++first;
  value = first < text.size() &&
          (text[first] == u't' || text[first] == u'T' || text[first] == u'1');
  return next;
}

}  // namespace quendel
