/*
 * Moves values between quendel's readers and writers and the elements of a Xerces DOM, and turns a
 * mismatch into an error that names its place. When reading, a cursor is moved past whitespace and
 * matched by element name, then the content is read and checked for leftovers. An error on its way
 * out gains one path step per enclosing element. When writing, an element is first attached to its
 * parent and then filled. No state is kept between calls.
 */
#include "catalogue/binding_support.hpp"

#include <xercesc/dom/DOMCharacterData.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

namespace catalogue::binding {
namespace {

using xercesc::DOMElement;
using xercesc::DOMNode;

// Compares the whole node name, prefix included, so "x:item" does not match "item". A null node is
// simply no match.
bool isElementNamed(const DOMNode* node, const char16_t* name) {
  return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE &&
         xercesc::XMLString::equals(node->getNodeName(), name);
}

// What a reader found where it expected an element, in words for a message.
std::string describe(const DOMNode* node) {
  if (node == nullptr) return "the end of the element";
  const std::string name = toUTF8(quendel::XMLStr(node->getNodeName()));
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE:
      return "<" + name + ">";
    case DOMNode::TEXT_NODE: {
      std::string text =
          toUTF8(quendel::XMLStr(static_cast<const xercesc::DOMCharacterData*>(node)->getData()));
      constexpr std::size_t shown = 24;
      // The limit counts UTF-8 bytes: a text of 24 is quoted whole, one of 30 is cut to 24 and
      // gets the dots.
      if (text.size() > shown) text = text.substr(0, shown) + "...";
      return "the text \"" + text + "\"";
    }
    case DOMNode::CDATA_SECTION_NODE:
      return "a CDATA section";
    case DOMNode::PROCESSING_INSTRUCTION_NODE:
      return "the processing instruction <?" + name + "?>";
    // Takes the remaining node types, such as a comment, which reads "a node #comment".
    default:
      return "a node " + name;
  }
}

}  // namespace

// The cursor is passed by value, so on null the caller still holds its old position and can try
// another name there. The cast relies on isElementNamed having checked the node type.
const DOMElement* elementAt(const DOMNode* cursor, const char16_t* name) {
  cursor = quendel::eatSpace(cursor);
  return isElementNamed(cursor, name) ? static_cast<const DOMElement*>(cursor) : nullptr;
}

const DOMElement* expectElement(const DOMNode* cursor, const char16_t* name) {
  const DOMElement* element = elementAt(cursor, name);
  if (element == nullptr) {
    // elementAt moved only its own copy of the cursor, so whitespace is skipped again here;
    // otherwise the message could describe the blank text before the offending node.
    const std::string message =
        "expected <" + toUTF8(name) + ">, found " + describe(quendel::eatSpace(cursor));
    throw quendel::MalformedDocumentError(message.c_str());
  }
  return element;
}

// Called once per level while an error travels outwards. "expected <a>" becomes "/item[2]:
// expected <a>" with index 2, and then "/catalogue/item[2]: expected <a>" one level up. Indexes
// count from 1, which leaves 0 free to mean a member that is not repeated.
void rethrowWithin(const quendel::MalformedDocumentError& error, const char16_t* name,
                   std::size_t index) {
  std::string step = "/" + toUTF8(name);
  if (index != 0) step += "[" + std::to_string(index) + "]";
  const std::string inner = error.what();
  // The path grows from the innermost element outwards; the first step gets the separator.
  const bool hasPath = !inner.empty() && inner[0] == '/';
  const std::string message = step + (hasPath ? "" : ": ") + inner;
  throw quendel::MalformedDocumentError(message.c_str());
}

std::string toUTF8(const std::u16string& text) {
  const xercesc::TranscodeToStr utf8(text.c_str(), text.size(), "UTF-8");
  // The transcoder owns its buffer, so the bytes are copied before it goes out of scope. Passing
  // the length keeps NULs inside the text.
  return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

void readContent(std::u16string& value, const DOMElement* element) {
  quendel::nil end;
  // The inner call runs first and returns the cursor behind the value; reading nil from there is
  // the check that nothing else follows.
  quendel::readFromDOM(end, quendel::readFromDOM(value, element->getFirstChild()));
}

void readContent(bool& value, const DOMElement* element) {
  quendel::nil end;
  quendel::readFromDOM(end, quendel::readFromDOM(value, element->getFirstChild()));
}

void readContent(quendel::nil& value, const DOMElement* element) {
  // Whitespace is skipped first, so an element holding only blanks or line breaks still counts as
  // empty.
  quendel::readFromDOM(value, quendel::eatSpace(element->getFirstChild()));
}

DOMElement* appendElement(DOMElement* parent, const char16_t* name) {
  // A DOM node can only be appended within the document that created it, hence the parent's owner.
  // The document also owns the element, so callers must not delete the returned pointer.
  DOMElement* element = parent->getOwnerDocument()->createElement(name);
  parent->appendChild(element);
  return element;
}

void writeAttribute(DOMElement* element, const char16_t* name, const std::u16string& value) {
  // The DOM copies both strings; `value` is NUL-terminated, and ends at its first NUL.
  element->setAttribute(name, value.c_str());
}

void writeContent(DOMElement* element, const std::u16string& value) {
  quendel::writeToDOM(element, value);
}

void writeContent(DOMElement* element, bool value) { quendel::writeToDOM(element, value); }

void writeContent(DOMElement* element, const quendel::nil& value) {
  quendel::writeToDOM(element, value);
}

}  // namespace catalogue::binding
