// Binding the example's catalogue through the toolkit (Members, readAttribute, readContent, as
// generated classes call them) beside a hand-written DOM walk that fills the same structs from the
// same DOM, making the same checks: member order and names, required attributes, the nil check of
// the empty member and of every element's end. The catalogue is built in memory with the shape of
// examples/catalogue/make_large_catalogue.cmake (optional and repeated members in every few items),
// parsed once with node locations, and bound in every iteration.
#include "pairs.hpp"

#include <quendel/document.hpp>
#include <quendel/members.hpp>
#include <quendel/values.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quendel::bench {
namespace {

using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::XMLString;

const std::size_t kItems[] = {1000, 20000};

// ---- The structs, filled by both sides -------------------------------------------------------

// Reading an <item> through the toolkit, as the generator emits it; the hand walk fills a
// default-built one instead.
struct Item {
  // bindByHand needs this constructor: it starts from an empty Item and lets walkItem fill it.
  Item() = default;
  explicit Item(const DOMElement* element);

  std::u16string sku;
  std::u16string price;
  std::u16string name;
  std::vector<std::u16string> author;
  std::optional<std::u16string> language;
  bool inStock = false;
  bool onSale = false;
  // Set when the element is present. The element carries no content, so its presence is the whole
  // value.
  std::optional<quendel::nil> discontinued;
};

struct Catalogue {
  std::u16string edition;
  std::u16string issued;
  std::u16string currency;
  std::u16string title;
  bool openForOrders = false;
  std::vector<Item> item;
};

// ---- The document ----------------------------------------------------------------------------

std::string catalogueText(std::size_t items) {
  // Picked by i % 10, as are authors and languages, so each table needs ten entries. The strings
  // go into the markup as they are, hence the already escaped ampersand.
  static const char* const titles[] = {
      "Der Zauberberg",         "À la recherche du temps perdu", "吾輩は猫である",
      "Atlas der Alpen",        "Good Omens &amp; more",         "Ὀδύσσεια",
      "Straßenkarte Köln–Bonn", "Cien años de soledad",          "Война и мир",
      "C++ in 21 Tagen!"};
  // An empty string means that the item gets no author element from this table, which is the case
  // for kinds 3, 6 and 9.
  static const char* const authors[] = {"Thomas Mann",
                                        "Marcel Proust",
                                        "夏目漱石",
                                        "",
                                        "Terry Pratchett",
                                        "Ὅμηρος",
                                        "",
                                        "Gabriel García Márquez",
                                        "Лев Толстой",
                                        ""};
  static const char* const languages[] = {"de",  "fr", "ja", "de", "en",
                                          "grc", "de", "es", "ru", "de"};
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<catalogue edition=\"Gesamtverzeichnis\" issued=\"2026-01-01\" currency=\"EUR\">\n"
      "  <title>Gesamtverzeichnis — alle lieferbaren Titel</title>\n"
      "  <openForOrders>true</openForOrders>\n";
  for (std::size_t i = 1; i <= items; ++i) {
    const std::size_t kind = i % 10;
    // Whole part 5 to 64, fraction 10 to 99, so there are always two digits after the point. For i
    // = 17: 119 % 60 = 59 gives 64, and 629 % 90 = 89 gives 99, so the price is 64.99.
    text += "  <item sku=\"X-" + std::to_string(i) + "\" price=\"" +
            std::to_string(5 + i * 7 % 60) + "." + std::to_string(10 + i * 37 % 90) +
            "\">\n    <name>" + titles[kind] + "</name>\n";
    if (*authors[kind] != 0) text += std::string("    <author>") + authors[kind] + "</author>\n";
    // Multiples of 5 have kind 0 or 5, and both have an author in the table, so these items carry
    // two author elements and exercise the repeated member.
    if (i % 5 == 0) text += "    <author>Übersetzt von Anna Müller</author>\n";
    // Every fourth item has no language. The elements are appended in the order in which both
    // sides read them; changing it here alone makes the hand walk throw.
    if (i % 4 != 0) text += std::string("    <language>") + languages[kind] + "</language>\n";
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

// Parsed once per size, with locations (the default), and kept until releaseMemberDocuments.
const DOMElement* catalogueElement(std::size_t items) {
  // The first use of a size inserts a null pointer, which the next line fills. If parsing throws,
  // the entry stays null and the next call tries again. The map owns the document, so the returned
  // element lives until the map is cleared.
  DocumentPtr& document = documents()[items];
  if (!document) document = parseDocument(catalogueText(items), "catalogue.xml");
  return document->getDocumentElement();
}

// ---- The toolkit side: what generated classes call ------------------------------------------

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

// The member calls follow the document order that catalogueText writes and walkItem expects. A new
// member has to be added at the same place in all three.
Item::Item(const DOMElement* element) {
  readAttribute(element, kSku, sku);
  readAttribute(element, kPrice, price);
  Members members(element);
  members.read(kName, name);
  members.read(kAuthor, author);
  members.read(kLanguage, language);
  members.read(kInStock, inStock);
  members.read(kOnSale, onSale);
  members.read(kDiscontinued, discontinued);
  members.end();
}

// Kept out of line, like bindByHand, so that neither side is merged into its caller and both pay
// for the same call.
[[gnu::noinline]] void bindThroughToolkit(const DOMElement* element, Catalogue& value) {
  readAttribute(element, kEdition, value.edition);
  readAttribute(element, kIssued, value.issued);
  readAttribute(element, kCurrency, value.currency);
  Members members(element);
  members.read(kTitle, value.title);
  members.read(kOpenForOrders, value.openForOrders);
  // One call covers the whole run of items, where bindByHand loops over elementAt.
  members.read(kItem, value.item);
  members.end();
}

// ---- The hand-written side -------------------------------------------------------------------

bool isSpaceUnit(XMLCh unit) { return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D); }

// Steps over text nodes that hold only whitespace. The result is null at the end of the siblings,
// otherwise the first node of another kind, or a text node with some other character in it, which
// the callers then reject.
const DOMNode* skipSpace(const DOMNode* node) {
  for (; node != nullptr && node->getNodeType() == DOMNode::TEXT_NODE;
       node = node->getNextSibling()) {
    for (const XMLCh* unit = static_cast<const xercesc::DOMText*>(node)->getData(); *unit != 0;
         ++unit) {
      if (!isSpaceUnit(*unit)) return node;
    }
  }
  return node;
}

// The element named `local` at `node` (after whitespace), or null.
const DOMElement* elementAt(const DOMNode* node, const XMLCh* local) {
  node = skipSpace(node);
  if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
  // An element that has the right local name but lies in a namespace does not match, in line with
  // the null namespace of the XMLName constants.
  if (!XMLString::equals(node->getLocalName(), local) || node->getNamespaceURI() != nullptr) {
    return nullptr;
  }
  return static_cast<const DOMElement*>(node);
}

// For required members. Optional and repeated ones call elementAt directly and take null as
// absent.
const DOMElement* expectAt(const DOMNode* node, const XMLCh* local) {
  const DOMElement* element = elementAt(node, local);
  if (element == nullptr) throw MalformedDocumentError();
  return element;
}

// Accepts no child, which gives an empty string, or exactly one text node. A child element, a
// comment or a second node beside the text throws.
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

// Decides by the first character after leading whitespace: t, T or 1 gives true, anything else
// gives false, empty text included.
bool booleanOf(const DOMElement* element) {
  std::u16string text;
  textOf(element, text);
  std::size_t first = 0;
  while (first < text.size() && (text[first] == u' ' || text[first] == u'\t' ||
                                 text[first] == u'\r' || text[first] == u'\n')) {
    ++first;
  }
  return first < text.size() && (text[first] == u't' || text[first] == u'T' || text[first] == u'1');
}

void attributeOf(const DOMElement* element, const XMLCh* name, std::u16string& value) {
  // Asking for the node tells a missing attribute, which throws, from one that is present with an
  // empty value, which is accepted.
  const xercesc::DOMAttr* attribute = element->getAttributeNodeNS(nullptr, name);
  if (attribute == nullptr) throw MalformedDocumentError();
  value.assign(attribute->getValue());
}

void endOf(const DOMNode* node) {
  if (skipSpace(node) != nullptr) throw MalformedDocumentError();
}

// `at` is the element matched last and `next` the node where the following search starts. A failed
// optional search makes `at` null but leaves `next` alone. Item 8 has no language: that search
// meets inStock and returns null, and expectAt then finds inStock from the same `next`.
void walkItem(const DOMElement* element, Item& value) {
  attributeOf(element, u"sku", value.sku);
  attributeOf(element, u"price", value.price);
  const DOMElement* at = expectAt(element->getFirstChild(), u"name");
  textOf(at, value.name);
  const DOMNode* next = at->getNextSibling();
  // Together with the resets below, this drops what an Item filled before still holds; otherwise
  // old authors would stay in front of the new ones.
  value.author.clear();
  while ((at = elementAt(next, u"author")) != nullptr) {
    textOf(at, value.author.emplace_back());
    next = at->getNextSibling();
  }
  value.language.reset();
  if ((at = elementAt(next, u"language")) != nullptr) {
    textOf(at, value.language.emplace());
    next = at->getNextSibling();
  }
  at = expectAt(next, u"inStock");
  value.inStock = booleanOf(at);
  at = expectAt(at->getNextSibling(), u"onSale");
  value.onSale = booleanOf(at);
  next = at->getNextSibling();
  value.discontinued.reset();
  if ((at = elementAt(next, u"discontinued")) != nullptr) {
    // The element must be empty apart from whitespace; <discontinued/> has a null first child and
    // passes.
    endOf(at->getFirstChild());
    value.discontinued.emplace();
    next = at->getNextSibling();
  }
  // Also catches a known member that is repeated or out of order, since the searches above stopped
  // in front of it.
  endOf(next);
}

[[gnu::noinline]] void bindByHand(const DOMElement* element, Catalogue& value) {
  attributeOf(element, u"edition", value.edition);
  attributeOf(element, u"issued", value.issued);
  attributeOf(element, u"currency", value.currency);
  const DOMElement* at = expectAt(element->getFirstChild(), u"title");
  textOf(at, value.title);
  at = expectAt(at->getNextSibling(), u"openForOrders");
  value.openForOrders = booleanOf(at);
  const DOMNode* next = at->getNextSibling();
  value.item.clear();
  // Ends at the first node that is not an item; endOf below then tells the real end from
  // unexpected content.
  while ((at = elementAt(next, u"item")) != nullptr) {
    Item item;
    walkItem(at, item);
    value.item.push_back(std::move(item));
    next = at->getNextSibling();
  }
  endOf(next);
}

// The side is a template argument, so both bodies share this code and differ only in the function
// called.
template <void (*Bind)(const DOMElement*, Catalogue&)>
Body bindBody(std::size_t items) {
  return [items](benchmark::State& state) {
    // Fetched before the timed loop, so the parse on the first use of a size is not measured and
    // both sides read the same tree.
    const DOMElement* element = catalogueElement(items);
    timedLoop(state, [element] {
      Catalogue value;  // a fresh object each time, as a reader makes it
      Bind(element, value);
      // Makes the result count as used, so that the compiler cannot drop the binding. Destroying
      // the Catalogue falls within the timed iteration as well.
      benchmark::DoNotOptimize(value.item.data());
    });
  };
}

}  // namespace

// Only records the pairs; a catalogue is parsed when a benchmark body first runs, so the parser
// must be initialised by then.
void registerMemberPairs() {
  for (std::size_t items : kItems) {
    registerPair("bind_catalogue", std::to_string(items), 1.25, static_cast<std::int64_t>(items),
                 bindBody<bindThroughToolkit>(items), bindBody<bindByHand>(items));
  }
}

// Must run before the parser is terminated, because the documents are Xerces objects. Elements
// obtained from catalogueElement dangle afterwards.
void releaseMemberDocuments() { documents().clear(); }

}  // namespace quendel::bench
