/*
 * Fills a Catalogue from a DOM tree in one forward pass over siblings, without searching or going
 * back. elementAt probes for a member and answers null on a mismatch, which serves optional and
 * repeated members; expectAt turns that null into an exception for required ones. The walkers keep
 * a position that moves on after a match alone, so a failed probe leaves the same node for the
 * next member. endOf closes each level by refusing leftovers.
 */
#include "catalogue_walk.hpp"

#include <quendel/values.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include <string>

namespace quendel::bench {
namespace {

using catalogue::Catalogue;
using catalogue::Item;
using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::XMLString;

// The terminating 0 is not a space, so loops that skip while this holds stop at the end of a
// string.
bool isSpaceUnit(XMLCh unit) { return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D); }

// Returns the first node that is not whitespace-only text, or null at the end of the siblings.
// Text with other characters is returned, and so is a comment, which makes the element check that
// follows fail.
const DOMNode* skipSpace(const DOMNode* node) {
  for (; node != nullptr && node->getNodeType() == DOMNode::TEXT_NODE;
       node = node->getNextSibling()) {
    for (const XMLCh* unit = static_cast<const xercesc::DOMText*>(node)->getData(); *unit != 0;
         ++unit)
      if (!isSpaceUnit(*unit)) return node;
  }
  return node;
}

// Null means either no node left or a different one; the caller decides whether that is an error.
// An element with the right local name but in a namespace does not match.
const DOMElement* elementAt(const DOMNode* node, const XMLCh* local) {
  node = skipSpace(node);
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE ||
      !XMLString::equals(node->getLocalName(), local) || node->getNamespaceURI() != nullptr)
    return nullptr;
  return static_cast<const DOMElement*>(node);
}

const DOMElement* expectAt(const DOMNode* node, const XMLCh* local) {
  const DOMElement* element = elementAt(node, local);
  if (element == nullptr) throw MalformedDocumentError();
  return element;
}

// An element without children gives an empty string, clearing what value held. A comment, a child
// element or a second text node beside the text is refused, so no part of the content is lost
// unnoticed.
void textOf(const DOMElement* element, std::u16string& value) {
  const DOMNode* child = element->getFirstChild();
  if (child == nullptr) {
    value.clear();
  } else if (child->getNodeType() == DOMNode::TEXT_NODE && child->getNextSibling() == nullptr) {
    const auto* text = static_cast<const xercesc::DOMText*>(child);
    value.assign(text->getData(), text->getLength());
  } else {
    throw MalformedDocumentError();
  }
}

// Unlike in textOf, an element without children is an error, because a boolean has no empty form.
// After leading whitespace the first character alone tells true and 1 from false and 0.
bool booleanOf(const DOMElement* element) {
  const DOMNode* child = element->getFirstChild();
  if (child == nullptr || child->getNodeType() != DOMNode::TEXT_NODE || child->getNextSibling())
    throw MalformedDocumentError();
  const XMLCh* unit = static_cast<const xercesc::DOMText*>(child)->getData();
  while (isSpaceUnit(*unit)) ++unit;
  return *unit == u't' || *unit == u'1';
}

// The declared attributes, and no others.
void attributesOf(const DOMElement* element, std::size_t count) {
  // The number alone does not prove the names. Together with one attributeOf call per distinct
  // name it does: two attributes, with sku and price both found, leave no room for a third. A
  // namespace declaration counts as an attribute here.
  if (element->getAttributes()->getLength() != count) throw MalformedDocumentError();
}

// Testing the node instead of its value keeps a missing attribute, which is an error, apart from
// an empty one, which is accepted.
void attributeOf(const DOMElement* element, const XMLCh* name, std::u16string& value) {
  const xercesc::DOMAttr* attribute = element->getAttributeNodeNS(nullptr, name);
  if (attribute == nullptr) throw MalformedDocumentError();
  value.assign(attribute->getValue());
}

void endOf(const DOMNode* node) {
  if (skipSpace(node) != nullptr) throw MalformedDocumentError();
}

// Expects a newly made Item: authors are appended, and optional members are set when present but
// not reset when absent.
void walkItem(const DOMElement* element, Item& value) {
  attributesOf(element, 2);
  attributeOf(element, u"sku", value.sku);
  attributeOf(element, u"price", value.price);
  const DOMElement* at = expectAt(element->getFirstChild(), u"name");
  textOf(at, value.name);
  const DOMNode* next = at->getNextSibling();
  // Zero authors are allowed. With name, author, author, inStock, the loop ends with next just
  // past the second author; the language probe fails there without moving it, and expectAt then
  // finds inStock.
  while ((at = elementAt(next, u"author")) != nullptr) {
    textOf(at, value.author.emplace_back());
    next = at->getNextSibling();
  }
  if ((at = elementAt(next, u"language")) != nullptr) {
    textOf(at, value.language.emplace());
    next = at->getNextSibling();
  }
  at = expectAt(next, u"inStock");
  value.inStock = booleanOf(at);
  at = expectAt(at->getNextSibling(), u"onSale");
  value.onSale = booleanOf(at);
  next = at->getNextSibling();
  if ((at = elementAt(next, u"discontinued")) != nullptr) {
    // The element carries no data, so its presence is what gets recorded. Whitespace inside it is
    // tolerated, other content is not.
    attributesOf(at, 0);
    endOf(at->getFirstChild());
    value.discontinued.emplace();
    next = at->getNextSibling();
  }
  endOf(next);
}

}  // namespace

// Items are appended to those already in value, and an exception leaves the members read so far in
// place.
void walkCatalogue(const DOMElement* element, Catalogue& value) {
  attributesOf(element, 3);
  attributeOf(element, u"edition", value.edition);
  attributeOf(element, u"issued", value.issued);
  attributeOf(element, u"currency", value.currency);
  const DOMElement* at = expectAt(element->getFirstChild(), u"title");
  textOf(at, value.title);
  at = expectAt(at->getNextSibling(), u"openForOrders");
  value.openForOrders = booleanOf(at);
  const DOMNode* next = at->getNextSibling();
  while ((at = elementAt(next, u"item")) != nullptr) {
    walkItem(at, value.item.emplace_back());
    next = at->getNextSibling();
  }
  endOf(next);
}

Catalogue walkCatalogue(const xercesc::DOMDocument* document) {
  const DOMElement* root = document->getDocumentElement();
  if (root == nullptr || !XMLString::equals(root->getLocalName(), u"catalogue") ||
      root->getNamespaceURI() != nullptr)
    throw MalformedDocumentError();
  // Filled locally, so a caller that catches the exception never sees a half-read catalogue.
  Catalogue value;
  walkCatalogue(root, value);
  return value;
}

}  // namespace quendel::bench
