// The example's catalogue through the classes quendel-gen generates from catalogue.xsd, beside
// hand-written code over the same DOM: reading (the generated constructor, and the binding
// toolkit's calls written by hand as the generator emits them, each beside the DOM walk of
// catalogue_walk.hpp, which fills the same classes with the same checks, the baseline that
// quendel_peer_bench's bind_vs_walk uses too) and writing (writeToDOM beside the bare DOM calls
// that make the same elements, attributes and text). The catalogue is the example's large one
// (make_large_catalogue.cmake's text, as quendel_peer_bench makes it), parsed once with node
// locations, and bound in every iteration; the documents written into are made and released
// outside the timing.
#include "catalogue_walk.hpp"
#include "pairs.hpp"
#include "peer/inputs.hpp"

#include "catalogue.hpp"

#include <quendel/document.hpp>
#include <quendel/members.hpp>

#include <xercesc/dom/DOM.hpp>

#include <map>
#include <string>

namespace quendel::bench {
namespace {

using catalogue::Catalogue;
using catalogue::Item;
using xercesc::DOMElement;

const std::size_t kItems[] = {1000, 20000};

std::map<std::size_t, DocumentPtr>& documents() {
  static std::map<std::size_t, DocumentPtr> parsed;
  return parsed;
}

const DOMElement* catalogueElement(std::size_t items) {
  DocumentPtr& document = documents()[items];
  if (!document) document = parseDocument(peer::catalogueText(items), "catalogue.xml");
  return document->getDocumentElement();
}

// ---- Reading -----------------------------------------------------------------------------------

[[gnu::noinline]] void readByHand(const DOMElement* element, Catalogue& value) {
  walkCatalogue(element, value);
}

[[gnu::noinline]] void readGenerated(const DOMElement* element, Catalogue& value) {
  value = Catalogue(element);
}

// The toolkit's calls (Members, readAttribute, readContent) written out by hand, so that the
// toolkit's own cost is seen apart from the generator's.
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

void readItemThroughToolkit(const DOMElement* element, Item& value) {
  readAttribute(element, kSku, value.sku);
  readAttribute(element, kPrice, value.price);
  Members members(element);
  members.read(kName, value.name);
  members.read(kAuthor, value.author);
  members.read(kLanguage, value.language);
  members.read(kInStock, value.inStock);
  members.read(kOnSale, value.onSale);
  members.read(kDiscontinued, value.discontinued);
  members.end();
}

[[gnu::noinline]] void readThroughToolkit(const DOMElement* element, Catalogue& value) {
  readAttribute(element, kEdition, value.edition);
  readAttribute(element, kIssued, value.issued);
  readAttribute(element, kCurrency, value.currency);
  Members members(element);
  members.read(kTitle, value.title);
  members.read(kOpenForOrders, value.openForOrders);
  while (const DOMElement* item = members.take(kItem)) {
    readItemThroughToolkit(item, value.item.emplace_back());
  }
  members.end();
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
    registerPair("bind_catalogue", std::to_string(items), 1.25, n,
                 readBody<readThroughToolkit>(items), readBody<readByHand>(items));
    registerPair("generated_write", std::to_string(items), 1.10, n,
                 writeBody<writeGenerated>(items), writeBody<writeByHand>(items));
  }
}

void releaseGeneratedDocuments() { documents().clear(); }

}  // namespace quendel::bench
