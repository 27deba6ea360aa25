/*
 * Maps catalogue documents to Catalogue and Item values and back. The parse functions hand a
 * parsed DOM document to readCatalogue, which checks the root's name and then has a Catalogue
 * filled from it, attributes first and child elements after them. Writing runs the other way:
 * writeCatalogue makes a new document, writeToDOM fills its root, and the serialise functions turn
 * that into bytes or a file. A member added to a class has to be added to its constructor, its
 * writeToDOM and its operator== alike, or it is lost on one of these ways.
 */
#include "catalogue/catalogue.hpp"

namespace catalogue {
namespace {

using quendel::XMLName;
using xercesc::DOMElement;

// Names without a namespace: catalogue.xsd has no target namespace.
constexpr XMLName kSku{nullptr, u"sku"};
constexpr XMLName kPrice{nullptr, u"price"};
constexpr XMLName kName{nullptr, u"name"};
constexpr XMLName kAuthor{nullptr, u"author"};
constexpr XMLName kLanguage{nullptr, u"language"};
constexpr XMLName kInStock{nullptr, u"inStock"};
constexpr XMLName kOnSale{nullptr, u"onSale"};
constexpr XMLName kDiscontinued{nullptr, u"discontinued"};
constexpr XMLName kEdition{nullptr, u"edition"};
constexpr XMLName kIssued{nullptr, u"issued"};
constexpr XMLName kCurrency{nullptr, u"currency"};
constexpr XMLName kTitle{nullptr, u"title"};
constexpr XMLName kOpenForOrders{nullptr, u"openForOrders"};
constexpr XMLName kItem{nullptr, u"item"};
// Serves both directions: readCatalogue compares the root with it, and writeCatalogue names the
// new root after its local part.
constexpr XMLName kCatalogue{nullptr, u"catalogue"};

}  // namespace

// Item

Item::Item(const DOMElement* element) {
  quendel::readAttribute(element, kSku, sku);
  quendel::readAttribute(element, kPrice, price);
  quendel::Members members(element);
  members.read(kName, name);
  // The call looks the same for a repeated, an optional and a required element; only the type of
  // the field (vector, optional, plain string) tells them apart.
  members.read(kAuthor, author);
  members.read(kLanguage, language);
  members.read(kInStock, inStock);
  members.read(kOnSale, onSale);
  // An empty element has no text to keep, so whether the optional holds a value is all the
  // information there is.
  members.read(kDiscontinued, discontinued);
  members.end();
}

void Item::writeToDOM(DOMElement* element) const {
  quendel::writeAttribute(element, kSku, sku);
  quendel::writeAttribute(element, kPrice, price);
  quendel::writeMember(element, kName, name);
  quendel::writeMember(element, kAuthor, author);
  quendel::writeMember(element, kLanguage, language);
  quendel::writeMember(element, kInStock, inStock);
  quendel::writeMember(element, kOnSale, onSale);
  quendel::writeMember(element, kDiscontinued, discontinued);
}

// Prices are compared as text, so "9.5" and "9.50" make two items unequal. The order of the
// authors counts as well.
bool Item::operator==(const Item& other) const {
  return sku == other.sku && price == other.price && name == other.name && author == other.author &&
         language == other.language && inStock == other.inStock && onSale == other.onSale &&
         discontinued == other.discontinued;
}

// Catalogue

Catalogue::Catalogue(const DOMElement* element) {
  quendel::readAttribute(element, kEdition, edition);
  quendel::readAttribute(element, kIssued, issued);
  quendel::readAttribute(element, kCurrency, currency);
  quendel::Members members(element);
  members.read(kTitle, title);
  members.read(kOpenForOrders, openForOrders);
  members.read(kItem, item);
  members.end();
}

void Catalogue::writeToDOM(DOMElement* element) const {
  quendel::writeAttribute(element, kEdition, edition);
  quendel::writeAttribute(element, kIssued, issued);
  quendel::writeAttribute(element, kCurrency, currency);
  quendel::writeMember(element, kTitle, title);
  quendel::writeMember(element, kOpenForOrders, openForOrders);
  quendel::writeMember(element, kItem, item);
}

// Items are compared pairwise in document order through Item::operator==, so the same items in
// another order make a different catalogue.
bool Catalogue::operator==(const Catalogue& other) const {
  return edition == other.edition && issued == other.issued && currency == other.currency &&
         title == other.title && openForOrders == other.openForOrders && item == other.item;
}

// The global element <catalogue>

Catalogue parseCatalogue(std::string_view bytes, const std::string& systemId,
                         const quendel::ParseOptions& options) {
  // The temporary document pointer lives until the end of this expression, so the DOM outlasts
  // readCatalogue. The result may outlive the DOM because it holds strings and flags of its own,
  // not nodes.
  return readCatalogue(quendel::parseDocument(bytes, systemId, options).get());
}

Catalogue parseCatalogueFile(const std::string& path, const quendel::ParseOptions& options) {
  return readCatalogue(quendel::parseDocumentFile(path, options).get());
}

Catalogue readCatalogue(const xercesc::DOMDocument* document) {
  const DOMElement* root = document->getDocumentElement();
  // The root is null when the document has no document element; the message then says "no element"
  // and getNodeName is not called.
  if (!quendel::isElementNamed(root, kCatalogue)) {
    throw quendel::DocumentShapeError(
        quendel::locationOf(root), "/", "<catalogue>",
        root == nullptr ? "no element" : "<" + quendel::toUtf8(root->getNodeName()) + ">");
  }
  Catalogue value;
  quendel::readContent(root, value);
  return value;
}

quendel::DocumentPtr writeCatalogue(const Catalogue& value) {
  quendel::DocumentPtr document = quendel::newDocument(nullptr, kCatalogue.local);
  value.writeToDOM(document->getDocumentElement());
  return document;
}

std::string serialiseCatalogue(const Catalogue& value, const quendel::SerialiseOptions& options) {
  return quendel::serialiseDocument(writeCatalogue(value).get(), options);
}

void serialiseCatalogueFile(const Catalogue& value, const std::string& path,
                            const quendel::SerialiseOptions& options) {
  quendel::writeDocumentFile(writeCatalogue(value).get(), path, options);
}

}  // namespace catalogue
