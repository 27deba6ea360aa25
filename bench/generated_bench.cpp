// The example's catalogue through the classes quendel-gen generates from catalogue.xsd, beside
// hand-written code over the same DOM: reading (the generated constructor beside a DOM walk that
// fills the same classes with the same checks: member order and names, the declared attributes,
// the empty member and every element's end) and writing (writeToDOM beside the bare DOM calls that
// make the same elements, attributes and text). The catalogue is built in memory (optional and
// repeated members every few items), parsed once with node locations, and bound in every
// iteration; the documents written into are made and released outside the timing.
#include "pairs.hpp"

#include "catalogue.hpp"

#include <quendel/document.hpp>
#include <quendel/values.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include <map>
#include <string>

namespace quendel::bench {
namespace {

using catalogue::Catalogue;
using catalogue::Item;
using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::XMLString;

const std::size_t kItems[] = {1000, 20000};

std::string generatedCatalogueText(std::size_t items) {
  static const char* const names[] = {"Der Zauberberg", "吾輩は猫である", "Atlas der Alpen",
                                      "Good Omens &amp; more", "Война и мир"};
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<catalogue edition=\"Herbst\" issued=\"2026-09-01\" currency=\"EUR\">\n"
      "  <title>Alle lieferbaren Titel</title>\n  <openForOrders>true</openForOrders>\n";
  for (std::size_t i = 1; i <= items; ++i) {
    text += "  <item sku=\"S-" + std::to_string(i) + "\" price=\"" + std::to_string(3 + i % 50) +
            ".95\">\n    <name>" + names[i % 5] + "</name>\n";
    if (i % 3 != 0) text += "    <author>Anna Müller</author>\n";
    if (i % 7 == 0) text += "    <author>Jan Nowak</author>\n";
    if (i % 2 == 0) text += "    <language>de</language>\n";
    text += i % 3 == 0 ? "    <inStock>false</inStock>\n" : "    <inStock>true</inStock>\n";
    text += i % 11 == 0 ? "    <onSale>true</onSale>\n" : "    <onSale>false</onSale>\n";
    if (i % 13 == 0) text += "    <discontinued/>\n";
    text += "  </item>\n";
  }
  return text + "</catalogue>\n";
}

std::map<std::size_t, DocumentPtr>& documents() {
  static std::map<std::size_t, DocumentPtr> parsed;
  return parsed;
}

const DOMElement* catalogueElement(std::size_t items) {
  DocumentPtr& document = documents()[items];
  if (!document) document = parseDocument(generatedCatalogueText(items), "catalogue.xml");
  return document->getDocumentElement();
}

// ---- Reading by hand ---------------------------------------------------------------------------

bool isSpaceUnit(XMLCh unit) { return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D); }

const DOMNode* skipSpace(const DOMNode* node) {
  for (; node != nullptr && node->getNodeType() == DOMNode::TEXT_NODE;
       node = node->getNextSibling()) {
    for (const XMLCh* unit = static_cast<const xercesc::DOMText*>(node)->getData(); *unit != 0;
         ++unit)
      if (!isSpaceUnit(*unit)) return node;
  }
  return node;
}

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
  if (element->getAttributes()->getLength() != count) throw MalformedDocumentError();
}

void attributeOf(const DOMElement* element, const XMLCh* name, std::u16string& value) {
  const xercesc::DOMAttr* attribute = element->getAttributeNodeNS(nullptr, name);
  if (attribute == nullptr) throw MalformedDocumentError();
  value.assign(attribute->getValue());
}

void endOf(const DOMNode* node) {
  if (skipSpace(node) != nullptr) throw MalformedDocumentError();
}

void walkItem(const DOMElement* element, Item& value) {
  attributesOf(element, 2);
  attributeOf(element, u"sku", value.sku);
  attributeOf(element, u"price", value.price);
  const DOMElement* at = expectAt(element->getFirstChild(), u"name");
  textOf(at, value.name);
  const DOMNode* next = at->getNextSibling();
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
    attributesOf(at, 0);
    endOf(at->getFirstChild());
    value.discontinued.emplace();
    next = at->getNextSibling();
  }
  endOf(next);
}

[[gnu::noinline]] void readByHand(const DOMElement* element, Catalogue& value) {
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

[[gnu::noinline]] void readGenerated(const DOMElement* element, Catalogue& value) {
  value = Catalogue(element);
}

template <void (*Read)(const DOMElement*, Catalogue&)>
Body readBody(std::size_t items) {
  return [items](benchmark::State& state) {
    const DOMElement* element = catalogueElement(items);
    timedLoop(state, [element] {
      Catalogue value;
      Read(element, value);
      benchmark::DoNotOptimize(value.item.data());
    });
  };
}

// ---- Writing by hand ---------------------------------------------------------------------------

DOMElement* appendBare(DOMElement* parent, const XMLCh* name) {
  DOMElement* child = parent->getOwnerDocument()->createElementNS(nullptr, name);
  parent->appendChild(child);
  return child;
}

void appendText(DOMElement* parent, const XMLCh* name, const std::u16string& text) {
  DOMElement* child = appendBare(parent, name);
  if (!text.empty()) child->appendChild(parent->getOwnerDocument()->createTextNode(text.c_str()));
}

void appendBool(DOMElement* parent, const XMLCh* name, bool value) {
  DOMElement* child = appendBare(parent, name);
  child->appendChild(parent->getOwnerDocument()->createTextNode(value ? u"true" : u"false"));
}

[[gnu::noinline]] void writeByHand(const Catalogue& value, DOMElement* element) {
  element->setAttributeNS(nullptr, u"edition", value.edition.c_str());
  element->setAttributeNS(nullptr, u"issued", value.issued.c_str());
  element->setAttributeNS(nullptr, u"currency", value.currency.c_str());
  appendText(element, u"title", value.title);
  appendBool(element, u"openForOrders", value.openForOrders);
  for (const Item& item : value.item) {
    DOMElement* e = appendBare(element, u"item");
    e->setAttributeNS(nullptr, u"sku", item.sku.c_str());
    e->setAttributeNS(nullptr, u"price", item.price.c_str());
    appendText(e, u"name", item.name);
    for (const std::u16string& author : item.author) appendText(e, u"author", author);
    if (item.language) appendText(e, u"language", *item.language);
    appendBool(e, u"inStock", item.inStock);
    appendBool(e, u"onSale", item.onSale);
    if (item.discontinued) appendBare(e, u"discontinued");
  }
}

[[gnu::noinline]] void writeGenerated(const Catalogue& value, DOMElement* element) {
  value.writeToDOM(element);
}

template <void (*Write)(const Catalogue&, DOMElement*)>
Body writeBody(std::size_t items) {
  return [items](benchmark::State& state) {
    const Catalogue value(catalogueElement(items));
    timedLoop(state, [&value, &state] {
      pauseTiming(state);
      DocumentPtr document = newDocument(nullptr, u"catalogue");
      resumeTiming(state);
      Write(value, document->getDocumentElement());
      pauseTiming(state);
      document.reset();
      resumeTiming(state);
    });
  };
}

}  // namespace

void registerGeneratedPairs() {
  for (std::size_t items : kItems) {
    const auto n = static_cast<std::int64_t>(items);
    registerPair("generated_read", std::to_string(items), 1.25, n, readBody<readGenerated>(items),
                 readBody<readByHand>(items));
    registerPair("generated_write", std::to_string(items), 1.10, n,
                 writeBody<writeGenerated>(items), writeBody<writeByHand>(items));
  }
}

void releaseGeneratedDocuments() { documents().clear(); }

}  // namespace quendel::bench
