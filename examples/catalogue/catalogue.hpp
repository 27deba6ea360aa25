// Binding classes for catalogue.xsd: one class per complex type, one member per attribute and
// element, in schema order. Text is UTF-16 as the DOM holds it, kept exactly as written; decimals
// and dates are kept as their text. The empty type Marker binds to quendel::nil.
//
// REQUIRES: the parser is initialised (a quendel::XercesInitializerGuard is alive) while a class
// reads or writes. Reading throws quendel::DocumentShapeError, saying where and what was found,
// when a document does not have the schema's shape.
#pragma once

#include <quendel/quendel.hpp>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <optional>
#include <string>
#include <string_view>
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

// The global element <catalogue>. Parsing throws quendel::ParseError; reading a document whose
// document element is not <catalogue> throws quendel::DocumentShapeError.
Catalogue parseCatalogue(std::string_view bytes, const std::string& systemId,
                         const quendel::ParseOptions& options = {});
Catalogue parseCatalogueFile(const std::string& path, const quendel::ParseOptions& options = {});
Catalogue readCatalogue(const xercesc::DOMDocument* document);
quendel::DocumentPtr writeCatalogue(const Catalogue& value);
std::string serialiseCatalogue(const Catalogue& value,
                               const quendel::SerialiseOptions& options = {});
void serialiseCatalogueFile(const Catalogue& value, const std::string& path,
                            const quendel::SerialiseOptions& options = {});

}  // namespace catalogue
