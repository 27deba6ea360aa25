#include <quendel/readers.hpp>
#include <quendel/xml_string.hpp>

#include "binding/text_rules.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMText.hpp>

#include <cstdint>
#include <cstring>
#include <locale>

namespace quendel {
namespace {

using xercesc::DOMNode;

bool isText(const DOMNode* node) { return node->getNodeType() == DOMNode::TEXT_NODE; }

const XMLCh* dataOf(const DOMNode* node) {
  return static_cast<const xercesc::DOMText*>(node)->getData();
}

// Under the classic locale the space class is the one the C standard fixes for the "C" locale:
// the bytes 0x20 and 0x09 to 0x0D.
bool isClassicSpace(unsigned byte) { return byte == 0x20 || byte - 0x09 <= 0x0D - 0x09; }

// True when every byte of the UTF-8 form of `text` is in the space class of `table` (a
// ctype<char> table). The bytes are made one code point at a time and the test stops at the
// first content byte, so a node with content is usually decided by its first character, with no
// copy of its text.
bool isSpaceUnder(const std::ctype_base::mask* table, const XMLCh* text) {
  for (std::size_t i = 0; text[i] != 0;) {
    const XMLCh unit = text[i];
    if (unit < 0x80) {  // toNarrow makes an ASCII character the one byte of the same value
      if ((table[unit] & std::ctype_base::space) == 0) return false;
      ++i;
      continue;
    }
    unsigned char bytes[4];
    std::size_t consumed = 0;
    const std::size_t count = platform::encodeUtf8At(text, i, bytes, consumed);
    for (std::size_t b = 0; b < count; ++b) {
      if ((table[bytes[b]] & std::ctype_base::space) == 0) return false;
    }
    i += consumed;
  }
  return true;
}

// True when every byte of the UTF-8 form of the `size` units at `text` (up to the first NUL, as
// the text reads when taken as a string) is in the space class of the ctype<char> facet of the
// global locale. ctype<char>::is(m, c) is defined as table()[(unsigned char)c] & m, so testing
// the table is testing the facet. The classic locale (the global one unless the process installs
// another) is recognised by identity, which spares use_facet's dynamic_cast: every character
// outside ASCII becomes bytes of 0x80 and above, none of which is in its space class, so its test
// needs only the UTF-16 units, and runs of four spaces (indentation) are taken a word at a time
// (bench/README.md).
bool isWhitespaceOnly(const XMLCh* text, std::size_t size) {
  static const std::locale& classic = std::locale::classic();  // one object for the process
  const std::locale global;  // taken afresh for each node: a change applies from the next node
  if (!(global == classic)) {
    return isSpaceUnder(std::use_facet<std::ctype<char>>(global).table(), text);
  }
  constexpr std::uint64_t kFourSpaces = 0x0020002000200020u;  // the same in either byte order
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    std::uint64_t word = 0;
    std::memcpy(&word, text + i, sizeof word);
    if (word == kFourSpaces) continue;
    for (std::size_t k = i; k < i + 4; ++k) {
      if (text[k] == 0) return true;
      if (!isClassicSpace(text[k])) return false;
    }
  }
  for (; i < size && text[i] != 0; ++i) {
    if (!isClassicSpace(text[i])) return false;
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

namespace detail {

// The skipping of eatSpace and the text reader.
const DOMNode* skipSpace(const DOMNode* cursor) {
  while (
      cursor != nullptr && isText(cursor) &&
      isWhitespaceOnly(dataOf(cursor), static_cast<const xercesc::DOMText*>(cursor)->getLength())) {
    cursor = cursor->getNextSibling();
  }
  return cursor;
}

// The same test for the member readers, a CDATA section (a DOMText too) counting as text.
const DOMNode* skipBlankText(const DOMNode* cursor) {
  while (cursor != nullptr) {
    const auto type = cursor->getNodeType();
    if (type != DOMNode::TEXT_NODE && type != DOMNode::CDATA_SECTION_NODE) break;
    if (!isWhitespaceOnly(dataOf(cursor),
                          static_cast<const xercesc::DOMText*>(cursor)->getLength())) {
      break;
    }
    cursor = cursor->getNextSibling();
  }
  return cursor;
}

// Steps over every text node and CDATA section: between the members of mixed content, text is
// read by readMixedText, not stepped over here.
const DOMNode* skipText(const DOMNode* cursor) noexcept {
  while (cursor != nullptr && (cursor->getNodeType() == DOMNode::TEXT_NODE ||
                               cursor->getNodeType() == DOMNode::CDATA_SECTION_NODE))
    cursor = cursor->getNextSibling();
  return cursor;
}

// A unit below 0x80 has the same value as its UTF-8 byte and every other character becomes
// bytes of 0x80 and above, so testing the units tests the narrow text without making it.
bool isTrueText(const char16_t* text, std::size_t size) noexcept {
  std::size_t first = 0;
  while (first < size && isXMLSpace(text[first])) ++first;
  return first < size && (text[first] == u't' || text[first] == u'T' || text[first] == u'1');
}

}  // namespace detail

using detail::skipSpace;

const DOMNode* eatSpace(const DOMNode* cursor) { return skipSpace(cursor); }

const DOMNode* readFromDOM(std::u16string& value, const DOMNode* cursor) {
  cursor = skipSpace(cursor);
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
  value = detail::isTrueText(text.data(), text.size());
  return next;
}

}  // namespace quendel
