// Parses fuzzed bytes with the safe parser and reads the document through binding classes of the
// generator's shape: required, optional and boolean attributes and a wildcard for the rest; one,
// optional and repeated members; a choice; a nested class that contains itself through a Box; and
// wildcard elements. A failure must be a ParseError or a DocumentShapeError, nothing else; an
// object that was read, written back, serialised and read again must equal itself; and a parser
// reused for every input with whitespace between elements dropped must read the same object.
#include "check.hpp"

#include <quendel/document.hpp>
#include <quendel/members.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace {

using namespace quendel;
using xercesc::DOMElement;

const XMLCh kNs[] = u"urn:quendel:order";

constexpr XMLName kOrder{kNs, u"order"};
constexpr XMLName kCustomer{kNs, u"customer"};
constexpr XMLName kNote{kNs, u"note"};
constexpr XMLName kLine{kNs, u"line"};
constexpr XMLName kProduct{kNs, u"product"};
constexpr XMLName kGift{kNs, u"gift"};
constexpr XMLName kPayment[] = {{kNs, u"card"}, {kNs, u"cash"}};
constexpr XMLName kAddress{kNs, u"address"};
constexpr XMLName kStreet{kNs, u"street"};
constexpr XMLName kId{nullptr, u"id"};
constexpr XMLName kPriority{nullptr, u"priority"};
constexpr XMLName kRush{nullptr, u"rush"};
constexpr XMLName kSku{nullptr, u"sku"};
constexpr XMLName kQuantity{nullptr, u"qty"};

bool isForeign(const DOMElement* element) {
  return !xercesc::XMLString::equals(element->getNamespaceURI(), kNs);
}

// <line sku="..." [qty="..."]><product/><gift/>?</line>
struct Line {
  std::u16string sku;
  std::optional<std::u16string> quantity;
  std::u16string product;
  std::optional<nil> gift;

  Line() = default;
  explicit Line(const DOMElement* element) {
    static const XMLName declared[] = {kSku, kQuantity};
    checkAttributes(element, declared, 2);
    readAttribute(element, kSku, sku);
    readAttribute(element, kQuantity, quantity);
    Members members(element);
    members.read(kProduct, product);
    members.read(kGift, gift);
    members.end();
  }
  void writeToDOM(DOMElement* element) const {
    writeAttribute(element, kSku, sku);
    writeAttribute(element, kQuantity, quantity);
    writeMember(element, kProduct, product);
    writeMember(element, kGift, gift);
  }
  bool operator==(const Line& o) const {
    return sku == o.sku && quantity == o.quantity && product == o.product && gift == o.gift;
  }
};

// <address><street/><address/>?</address>
struct Address {
  std::u16string street;
  std::optional<Box<Address>> next;

  Address() = default;
  explicit Address(const DOMElement* element) {
    checkAttributes(element, nullptr, 0);
    Members members(element);
    members.read(kStreet, street);
    members.read(kAddress, next);
    members.end();
  }
  void writeToDOM(DOMElement* element) const {
    writeMember(element, kStreet, street);
    writeMember(element, kAddress, next);
  }
  bool operator==(const Address& o) const { return street == o.street && next == o.next; }
};

// <order id="..." [priority="..."] [rush="..."] ...>
//   <customer/> <note/>? <line/>{0,5} (<card/>|<cash/>) <address/>? (other namespaces)*
// </order>
struct Order {
  std::u16string id;
  std::optional<std::u16string> priority;
  std::optional<bool> rush;
  std::vector<AnyAttribute> otherAttributes;
  std::u16string customer;
  std::optional<std::u16string> note;
  std::vector<Line> lines;
  std::variant<std::u16string, bool> payment;
  std::optional<Address> address;
  std::vector<AnyElement> extensions;

  explicit Order(const DOMElement* element) {
    static const XMLName declared[] = {kId, kPriority, kRush};
    readAttribute(element, kId, id);
    readAttribute(element, kPriority, priority);
    readAttribute(element, kRush, rush);
    readAnyAttributes(element, declared, 3, otherAttributes);
    Members members(element);
    members.read(kCustomer, customer);
    members.read(kNote, note);
    members.read(kLine, lines, 0, 5);
    members.readChoice(kPayment, payment);
    members.read(kAddress, address);
    members.readAny(extensions, 0, unbounded, isForeign);
    members.end();
  }
  void writeToDOM(DOMElement* element) const {
    writeAttribute(element, kId, id);
    writeAttribute(element, kPriority, priority);
    writeAttribute(element, kRush, rush);
    writeAnyAttributes(element, otherAttributes);
    writeMember(element, kCustomer, customer);
    writeMember(element, kNote, note);
    writeMember(element, kLine, lines);
    writeChoice(element, kPayment, payment);
    writeMember(element, kAddress, address);
    writeAny(element, extensions);
  }
  bool operator==(const Order& o) const {
    return id == o.id && priority == o.priority && rush == o.rush &&
           otherAttributes == o.otherAttributes && customer == o.customer && note == o.note &&
           lines == o.lines && payment == o.payment && address == o.address &&
           extensions == o.extensions;
  }
};

// The order in `bytes`, or none when they are not a document or not an order. Parsed by `parser`
// when given, else by a one-off parse with the default options.
std::optional<Order> readOrder(std::string_view bytes, DocumentParser* parser = nullptr) {
  DocumentPtr document;
  try {
    document =
        parser != nullptr ? parser->parse(bytes, "fuzz input") : parseDocument(bytes, "fuzz input");
  } catch (const ParseError&) {
    return std::nullopt;
  }
  const DOMElement* root = document->getDocumentElement();
  if (!isElementNamed(root, kOrder)) return std::nullopt;
  try {
    return Order(root);
  } catch (const DocumentShapeError& e) {
    CHECK(e.what() != nullptr && !e.path().empty());
    return std::nullopt;
  }
}

// Equal in everything but the wildcard elements' content, which holds the whitespace between
// their own children (only their number is compared).
bool equalButWildcards(const Order& a, const Order& b) {
  return a.id == b.id && a.priority == b.priority && a.rush == b.rush &&
         a.otherAttributes == b.otherAttributes && a.customer == b.customer && a.note == b.note &&
         a.lines == b.lines && a.payment == b.payment && a.address == b.address &&
         a.extensions.size() == b.extensions.size();
}

// The parser that generated code advises for many documents: made once, whitespace between
// elements dropped, no locations.
ParseOptions fastOptions() {
  ParseOptions options;
  options.dropWhitespaceBetweenElements = true;
  options.recordLocations = false;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const XercesInitializerGuard guard;
  static DocumentParser reused(fastOptions());
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::optional<Order> order = readOrder(input);
  // The reused parser, every input after the other, reads what the one-off parse reads.
  const std::optional<Order> fast = readOrder(input, &reused);
  CHECK(fast.has_value() == order.has_value());
  if (!order) return 0;
  CHECK(equalButWildcards(*fast, *order));

  const DocumentPtr written = newDocument(kNs, u"order");
  order->writeToDOM(written->getDocumentElement());
  SerialiseOptions compact;
  compact.pretty = false;  // pretty printing would add whitespace to the text members
  const std::string bytes = serialiseDocument(written.get(), compact);
  const std::optional<Order> again = readOrder(bytes);
  if (!again) {
    std::fprintf(stderr, "written order does not read back:\n%s\n", bytes.c_str());
  }
  CHECK(again.has_value());
  if (!(*again == *order)) std::fprintf(stderr, "read back differently:\n%s\n", bytes.c_str());
  CHECK(*again == *order);
  return 0;
}
