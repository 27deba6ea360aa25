/*
 * Turns DOM nodes into words for messages, reading the tree and changing nothing. pathOf climbs
 * the parent links from a node, gathers a step for each element through stepOf or from the
 * position a stream recorded, and joins the steps in reverse. describeNode chooses its words by
 * node type. Both convert names through appendUtf8, while quoted text goes through appendEscaped.
 * Positions come from the siblings present at the time of the call, so a path taken while the tree
 * is still growing can differ from a later one.
 */
#include "document/node_path.hpp"

#include "document/locations.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMCharacterData.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace quendel::detail {

namespace {

using xercesc::DOMNode;
using xercesc::XMLString;

// The UTF-8 form of the NUL-terminated `text` (null reads as empty), appended to `out`.
void appendUtf8(std::string& out, const XMLCh* text) {
  if (text == nullptr) return;
  const std::size_t length = XMLString::stringLen(text);
  for (std::size_t i = 0; i < length;) {
    unsigned char bytes[4];
    std::size_t consumed = 0;
    const std::size_t n = platform::encodeUtf8At(text, i, bytes, consumed);
    out.append(reinterpret_cast<const char*>(bytes), n);
    // A surrogate pair takes two units of the text, so the step is what the encoder consumed, not
    // one.
    i += consumed;
  }
}

// Prefixes don't count when both nodes have local names: p:item and q:item bound to one URI are
// the same name. Nodes created without namespace support have a null local name, and then the
// qualified names decide.
bool sameName(const DOMNode* a, const DOMNode* b) {
  const XMLCh* localA = a->getLocalName();
  const XMLCh* localB = b->getLocalName();
  if (localA != nullptr && localB != nullptr) {
    return XMLString::equals(localA, localB) &&
           XMLString::equals(a->getNamespaceURI(), b->getNamespaceURI());
  }
  return XMLString::equals(a->getNodeName(), b->getNodeName());
}

// The step of `element`: its name, and its position where it has siblings of the same name.
std::string stepOf(const DOMNode* element) {
  std::string step = "/";
  appendUtf8(step, element->getNodeName());
  // The backward loop fixes the position and the forward loop only finds out whether a bracket is
  // needed. Of three item children the first gets [1], though nothing precedes it, and the second
  // [2]; a lone item gets no bracket. Each call may visit all the siblings.
  std::size_t position = 1;
  bool shared = false;
  for (const DOMNode* s = element->getPreviousSibling(); s != nullptr;
       s = s->getPreviousSibling()) {
    if (s->getNodeType() == DOMNode::ELEMENT_NODE && sameName(s, element)) {
      ++position;
      shared = true;
    }
  }
  for (const DOMNode* s = element->getNextSibling(); s != nullptr && !shared;
       s = s->getNextSibling()) {
    shared = s->getNodeType() == DOMNode::ELEMENT_NODE && sameName(s, element);
  }
  if (shared) step += "[" + std::to_string(position) + "]";
  return step;
}

constexpr std::size_t quotedCharacters = 24;

void appendEscaped(std::string& out, const XMLCh* text, std::size_t length) {
  static const char hex[] = "0123456789ABCDEF";
  std::size_t characters = 0;
  std::size_t i = 0;
  for (; i < length && characters < quotedCharacters; ++characters) {
    const XMLCh c = text[i];
    // Escaping the quote and the backslash keeps the text within the quotes that describeNode puts
    // round it.
    if (c < 0x20 || c == 0x7F || c == u'"' || c == u'\\') {
      switch (c) {
        case u'\n':
          out += "\\n";
          break;
        case u'\t':
          out += "\\t";
          break;
        case u'\r':
          out += "\\r";
          break;
        case u'"':
          out += "\\\"";
          break;
        case u'\\':
          out += "\\\\";
          break;
        default:
          out += "\\u00";
          out += hex[(c >> 4) & 0xF];
          out += hex[c & 0xF];
      }
      ++i;
      continue;
    }
    // encodeUtf8At is not told the length, so a lead surrogate in the last unit is replaced here
    // before it could be paired with whatever lies beyond the text.
    if (i + 1 == length && c >= 0xD800 && c <= 0xDBFF) {
      out += "\xEF\xBF\xBD";  // a lead surrogate cut off by the end of the text
      ++i;
      continue;
    }
    unsigned char bytes[4];
    std::size_t consumed = 0;
    const std::size_t n = platform::encodeUtf8At(text, i, bytes, consumed);
    out.append(reinterpret_cast<const char*>(bytes), n);
    i += consumed;
  }
  // A text of exactly 24 characters ends the loop with i at length and gets no dots; a 25th
  // character brings them.
  if (i < length) out += "...";
}

}  // namespace

std::string pathOf(const DOMNode* node) {
  if (node == nullptr) return std::string();
  std::string suffix;
  // An attribute has no parent in the DOM, so the climb has to start from its owner element.
  // Without an owner, only the "/@name" part is returned.
  if (node->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
    suffix = "/@";
    appendUtf8(suffix, node->getNodeName());
    node = static_cast<const xercesc::DOMAttr*>(node)->getOwnerElement();
  }
  while (node != nullptr && node->getNodeType() != DOMNode::ELEMENT_NODE &&
         node->getNodeType() != DOMNode::DOCUMENT_NODE) {
    node = node->getParentNode();
  }
  // A child that a stream handed out stands without its siblings: its position is kept.
  const auto* located =
      node != nullptr ? dynamic_cast<const LocatedDocument*>(node->getOwnerDocument()) : nullptr;
  std::vector<std::string> steps;
  // Ends at the document, or at null for a subtree that is not attached, whose path then starts at
  // its topmost element.
  for (; node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE;
       node = node->getParentNode()) {
    // The bracket is written even for position 1, because this tree can't show whether the child
    // has siblings of its name.
    if (located != nullptr && node == located->streamedChild) {
      std::string step = "/";
      appendUtf8(step, node->getNodeName());
      steps.push_back(step + "[" + std::to_string(located->streamedPosition) + "]");
    } else {
      steps.push_back(stepOf(node));
    }
  }
  std::string path;
  // The steps were gathered innermost first.
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) path += *step;
  path += suffix;
  // No element was found on the way up: the node is the document, a comment beside the root, or a
  // text with no parent.
  if (path.empty()) path = "/";
  return path;
}

// Names are inserted as they are; only the content of a text node is escaped and shortened.
std::string describeNode(const DOMNode* node) {
  if (node == nullptr) return "the end of the content";
  std::string words;
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE:
      words = "<";
      appendUtf8(words, node->getNodeName());
      words += ">";
      return words;
    case DOMNode::TEXT_NODE: {
      const auto* text = static_cast<const xercesc::DOMCharacterData*>(node);
      words = "the text \"";
      appendEscaped(words, text->getData(), text->getLength());
      words += "\"";
      return words;
    }
    case DOMNode::CDATA_SECTION_NODE:
      return "a CDATA section";
    case DOMNode::COMMENT_NODE:
      return "a comment";
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
      words = "the processing instruction <?";
      appendUtf8(words, node->getNodeName());
      words += "?>";
      return words;
    case DOMNode::ATTRIBUTE_NODE:
      words = "the attribute ";
      appendUtf8(words, node->getNodeName());
      return words;
    case DOMNode::ENTITY_REFERENCE_NODE:
      words = "the entity reference &";
      appendUtf8(words, node->getNodeName());
      words += ";";
      return words;
    case DOMNode::DOCUMENT_NODE:
      return "the document";
    // Reached for the remaining types, such as a document type node.
    default:
      return "a node";
  }
}

}  // namespace quendel::detail
