// Binding classes for catalogue.xsd: one class per complex type, one member per attribute and
// element, in schema order. Text is UTF-16 as the DOM holds it; decimals and dates are kept as
// their text. The empty type Marker binds to quendel::nil.
//
// REQUIRES: the parser is initialised (a quendel::XercesInitializerGuard is alive) while a class
// reads or writes. Reading throws quendel::MalformedDocumentError, naming the element, when the
// document does not have the schema's shape.
#pragma once

#include <quendel/quendel.hpp>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <optional>
#include <string>
#include <vector>

namespace catalogue {

// complexType Item: one book or map on offer.
class Item {
 public:
  Item() = default;
  // Reads an <item> element.
  explicit Item(const xercesc::DOMElement* element);
  // Fills an empty <item> element.
  void writeToDOM(xercesc::DOMElement* element) const;

  bool operator==(const Item& other) const;
  bool operator!=(const Item& other) const { return !(*this == other); }

  // attributes
  std::u16string sku;
  std::u16string price;
  // elements
  std::u16string name;
  std::vector<std::u16string> author;
  std::optional<std::u16string> language;
  bool inStock = false;
  bool onSale = false;
  std::optional<quendel::nil> discontinued;
};

// complexType Catalogue: the document element <catalogue>.
class Catalogue {
 public:
  Catalogue() = default;
  // Reads a <catalogue> element.
  explicit Catalogue(const xercesc::DOMElement* element);
  // Fills an empty <catalogue> element.
  void writeToDOM(xercesc::DOMElement* element) const;

  bool operator==(const Catalogue& other) const;
  bool operator!=(const Catalogue& other) const { return !(*this == other); }

  // attributes
  std::u16string edition;
  std::u16string issued;
  std::u16string currency;
  // elements
  std::u16string title;
  bool openForOrders = false;
  std::vector<Item> item;
};

// Reads the document element of `document`, which must be a <catalogue>.
Catalogue readCatalogue(const xercesc::DOMDocument* document);

// Fills `document`, which holds an empty document element, with `value`.
void writeCatalogue(xercesc::DOMDocument* document, const Catalogue& value);

}  // namespace catalogue
