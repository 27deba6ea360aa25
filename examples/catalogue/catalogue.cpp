#include "catalogue/catalogue.hpp"

#include "catalogue/binding_support.hpp"

namespace catalogue {

using binding::readElement;
using binding::writeAttribute;
using binding::writeElement;
using xercesc::DOMElement;
using xercesc::DOMNode;

// Item

Item::Item(const DOMElement* element) {
  quendel::DOMAttributeReader attribute(element);
  attribute(u"sku", sku);
  attribute(u"price", price);

  const DOMNode* cursor = element->getFirstChild();
  cursor = readElement(u"name", name, cursor);
  cursor = readElement(u"author", author, cursor);
  cursor = readElement(u"language", language, cursor);
  cursor = readElement(u"inStock", inStock, cursor);
  cursor = readElement(u"onSale", onSale, cursor);
  cursor = readElement(u"discontinued", discontinued, cursor);
  quendel::nil end;
  quendel::readFromDOM(end, quendel::eatSpace(cursor));
}

void Item::writeToDOM(DOMElement* element) const {
  writeAttribute(element, u"sku", sku);
  writeAttribute(element, u"price", price);

  writeElement(element, u"name", name);
  writeElement(element, u"author", author);
  writeElement(element, u"language", language);
  writeElement(element, u"inStock", inStock);
  writeElement(element, u"onSale", onSale);
  writeElement(element, u"discontinued", discontinued);
}

bool Item::operator==(const Item& other) const {
  return sku == other.sku && price == other.price && name == other.name && author == other.author &&
         language == other.language && inStock == other.inStock && onSale == other.onSale &&
         discontinued == other.discontinued;
}

// Catalogue

Catalogue::Catalogue(const DOMElement* element) {
  quendel::DOMAttributeReader attribute(element);
  attribute(u"edition", edition);
  attribute(u"issued", issued);
  attribute(u"currency", currency);

  const DOMNode* cursor = element->getFirstChild();
  cursor = readElement(u"title", title, cursor);
  cursor = readElement(u"openForOrders", openForOrders, cursor);
  cursor = readElement(u"item", item, cursor);
  quendel::nil end;
  quendel::readFromDOM(end, quendel::eatSpace(cursor));
}

void Catalogue::writeToDOM(DOMElement* element) const {
  writeAttribute(element, u"edition", edition);
  writeAttribute(element, u"issued", issued);
  writeAttribute(element, u"currency", currency);

  writeElement(element, u"title", title);
  writeElement(element, u"openForOrders", openForOrders);
  writeElement(element, u"item", item);
}

bool Catalogue::operator==(const Catalogue& other) const {
  return edition == other.edition && issued == other.issued && currency == other.currency &&
         title == other.title && openForOrders == other.openForOrders && item == other.item;
}

// Document element

Catalogue readCatalogue(const xercesc::DOMDocument* document) {
  Catalogue value;
  readElement(u"catalogue", value, document->getDocumentElement());
  return value;
}

void writeCatalogue(xercesc::DOMDocument* document, const Catalogue& value) {
  value.writeToDOM(document->getDocumentElement());
}

}  // namespace catalogue
