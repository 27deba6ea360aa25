#include <quendel/writers.hpp>
#include <quendel/xml_string.hpp>

#include "binding/boolean_words.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <stdexcept>
#include <string>

namespace quendel {
namespace {

using xercesc::DOMDocument;
using xercesc::DOMNode;
using xercesc::DOMText;

// The document that will own the new text node. Tested before anything is allocated, so that a
// rejected call leaves no trace.
DOMDocument* ownerDocumentOf(DOMNode* node, const char* writer) {
  if (node == nullptr) {
    throw std::invalid_argument(std::string(writer) + ": the node to write into is null");
  }
  DOMDocument* document = node->getOwnerDocument();
  if (document == nullptr) {
    throw std::invalid_argument(
        std::string(writer) +
        ": the node has no owner document (a document node cannot hold text)");
  }
  return document;
}

// The parser-string copy lives only across createTextNode, which copies the characters into the
// document's own storage; it is gone before appendChild runs.
DOMText* newTextNode(DOMDocument* document, const std::u16string& text) {
  const XMLStr data(text);
  return document->createTextNode(data);
}

void appendText(DOMNode* node, DOMDocument* document, const std::u16string& text) {
  node->appendChild(newTextNode(document, text));
}

}  // namespace

void writeToDOM(DOMNode* node, const std::u16string& text) {
  appendText(node, ownerDocumentOf(node, "quendel::writeToDOM (text writer)"), text);
}

void writeToDOM(DOMNode* node, bool value) {
  DOMDocument* document = ownerDocumentOf(node, "quendel::writeToDOM (boolean writer)");
  appendText(node, document, detail::booleanWord<platform::toUtf16>(value));
}

}  // namespace quendel
