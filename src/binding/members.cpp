/*
 * Reads the children of a DOM element in order, turns their text into strings and booleans, and
 * writes such values back as elements and text. Reading runs through a cursor in Members: next()
 * finds the next significant node and caches it, peek looks at it, take and expect step past it,
 * and end() refuses leftovers, so it belongs after the last member. A mismatch becomes a
 * DocumentShapeError that carries a location, a path, and what was expected and found. Writing
 * appends elements to a parent and reuses the namespaces in scope there, so a parent should be
 * attached before its children are appended. Mixed text is written after the child elements exist,
 * because its entries are placed around them.
 */
#include <quendel/members.hpp>
#include <quendel/writers.hpp>

#include "binding/names.hpp"
#include "binding/nil_check.hpp"
#include "binding/text_rules.hpp"
#include "document/node_path.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLString.hpp>

#include <string>
#include <utility>

namespace quendel {
namespace {

using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNode;

const char* const kEndOfContent = "the end of the content";

// "<name>" as the member is declared.
std::string memberText(XMLName name) { return '<' + detail::nameText(name) + '>'; }

// "<a>, <b>".
std::string namesText(const XMLName* names, std::size_t count) {
  // A count of zero gives an empty string, and `names` is then not read.
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ", ";
    text += memberText(names[i]);
  }
  return text;
}

// "<a>", or "one of <a>, <b>" for a choice.
std::string alternativesText(const XMLName* names, std::size_t count) {
  // Two names give "one of <a>, <b>"; a single name stands alone, so the message does not offer a
  // choice that does not exist.
  return count == 1 ? memberText(names[0]) : "one of " + namesText(names, count);
}

// "<p:name>" as the element is written in its document.
std::string elementText(const DOMNode* element) {
  return '<' + platform::toNarrow(element->getNodeName()) + '>';
}

// What `node` is, in words; the end of the content for null.
std::string foundText(const DOMNode* node) {
  return node != nullptr ? detail::describeNode(node) : std::string(kEndOfContent);
}

// A failure inside `element`, at `node` (its child, or null at the end of its content).
[[noreturn]] void failAt(const DOMElement* element, const DOMNode* node, std::string expected) {
  // The location is that of the offending child when there is one, but the path is that of
  // `element` in both cases. At the end of the content there is no child to point at, so the
  // location falls back to `element`.
  throw DocumentShapeError(locationOf(node != nullptr ? node : element), detail::pathOf(element),
                           std::move(expected), foundText(node));
}

// Text as the member readers take it: a text node or a CDATA section (a parser that keeps CDATA
// sections as nodes, as Xerces-C's own does by default, splits one text into both kinds).
bool isText(const DOMNode* node) {
  const auto type = node->getNodeType();
  return type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE;
}

// Both kinds of text are DOMText: a CDATA section's interface derives from it.
const xercesc::DOMText* asText(const DOMNode* node) {
  // The cast is unchecked: callers first establish through isText or firstNonText that the node is
  // text.
  return static_cast<const xercesc::DOMText*>(node);
}

// The first child of `element` that is not text, or null; so whether it holds only text.
const DOMNode* firstNonText(const DOMElement* element) {
  // Comments and processing instructions count as non-text too, so a value reader that gets one
  // back from here fails at it just as it does at a child element.
  for (const DOMNode* child = element->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    if (!isText(child)) return child;
  }
  return nullptr;
}

// Every text child of `element` joined. REQUIRES: it has no other children and more than one.
std::u16string joinedText(const DOMElement* element) {
  std::u16string text;
  for (const DOMNode* child = element->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    text.append(asText(child)->getData(), asText(child)->getLength());
  }
  return text;
}

// "<system id>:<line>:<column>: <path>: ", each part left out when unknown.
std::string locationPrefix(const Location& location, const std::string& path) {
  std::string message = location.systemId;
  if (location.line != 0) {
    if (!message.empty()) message += ':';
    message += std::to_string(location.line);
    message += ':';
    message += std::to_string(location.column);
  }
  if (!message.empty()) message += ": ";
  message += path;
  message += ": ";
  return message;
}

std::string quotedText(const std::string& text) { return '"' + text + '"'; }

// For text "x", expected "a number" and reason "no digits", the prefix is followed by: "x" is not
// a number (no digits). An empty reason leaves out the parentheses.
std::string valueMessage(const Location& location, const std::string& path, const std::string& text,
                         const std::string& expected, const std::string& reason) {
  std::string message = locationPrefix(location, path) + quotedText(text) + " is not " + expected;
  if (!reason.empty()) message += " (" + reason + ")";
  return message;
}

// Takes its arguments by reference because the constructor moves the same strings into its fields
// afterwards; the base class, which receives this message, is initialised first.
std::string composeMessage(const Location& location, const std::string& path,
                           const std::string& expected, const std::string& found) {
  std::string message = location.systemId;
  if (location.line != 0) {
    if (!message.empty()) message += ':';
    message += std::to_string(location.line);
    message += ':';
    message += std::to_string(location.column);
  }
  if (!message.empty()) message += ": ";
  message += path;
  message += ": expected ";
  message += expected;
  message += ", found ";
  message += found;
  return message;
}

}  // namespace

// ---- DocumentShapeError -------------------------------------------------------------------

DocumentShapeError::DocumentShapeError(Location location, std::string path, std::string expected,
                                       std::string found)
    : MalformedDocumentError(composeMessage(location, path, expected, found).c_str()),
      location_(std::move(location)),
      path_(std::move(path)),
      expected_(std::move(expected)),
      found_(std::move(found)) {}

// For derived errors that word their own message: `text` becomes the whole message as it stands,
// while the four parts are still kept in the fields. InvalidValueError uses it to say "is not"
// instead of "expected ..., found ...".
DocumentShapeError::DocumentShapeError(Location location, std::string path, std::string expected,
                                       std::string found, const std::string& text)
    : MalformedDocumentError(text.c_str()),
      location_(std::move(location)),
      path_(std::move(path)),
      expected_(std::move(expected)),
      found_(std::move(found)) {}

DocumentShapeError::DocumentShapeError(const DocumentShapeError& other) = default;

// Copy-and-swap, so that a failed copy leaves this error as it was.
DocumentShapeError& DocumentShapeError::operator=(const DocumentShapeError& other) {
  if (this != &other) {
    DocumentShapeError copy(other);
    MalformedDocumentError::operator=(copy);
    location_ = std::move(copy.location_);
    path_.swap(copy.path_);
    expected_.swap(copy.expected_);
    found_.swap(copy.found_);
  }
  return *this;
}

// Out of line, so that the vtable and type information live in the library.
DocumentShapeError::~DocumentShapeError() = default;

namespace detail {

// Adds the place of `element` to an error that has none. It must be called from within the handler
// that caught `error`, because the bare `throw` below rethrows the exception being handled and
// terminates the program when there is none.
[[noreturn]] void rethrowWithin(const MalformedDocumentError& error, const DOMElement* element) {
  // An error that already knows its place passes unchanged, so the innermost location wins as the
  // error travels outwards. The bare `throw` also keeps its dynamic type, such as
  // InvalidValueError, which throwing a copy of `error` would slice off.
  if (dynamic_cast<const DocumentShapeError*>(&error) != nullptr) throw;
  // The plain error does not say which node was wrong, only that the content of the member
  // element did not fit: the nil check after its last member, or a check of the class's own.
  const bool nilCheck = dynamic_cast<const NilContentError*>(&error) != nullptr;
  // After a nil check the message reads "expected the end of <a>, found more content"; otherwise
  // the text of the plain error takes the place of what was found.
  throw DocumentShapeError(
      locationOf(element), pathOf(element),
      nilCheck ? "the end of " + elementText(element) : "the content of " + elementText(element),
      nilCheck ? std::string("more content") : std::string(error.what()));
}

}  // namespace detail

// ---- Document elements and refusals ----------------------------------------------------------

const DOMElement* documentElement(const DOMDocument* document, XMLName name) {
  // A null document is treated like one without a root: `root` stays null, the name test fails,
  // and the error says "no document element".
  const DOMElement* root = document != nullptr ? document->getDocumentElement() : nullptr;
  if (isElementNamed(root, name)) return root;
  const std::string local = platform::toNarrow(name.local != nullptr ? name.local : u"");
  std::string expected = '<' + local + '>';
  std::string found = root == nullptr ? std::string("no document element") : elementText(root);
  // The right name in the wrong namespace reads as the same name twice: both namespaces said.
  const XMLCh* rootLocal = root != nullptr ? root->getLocalName() : nullptr;
  // A node made without namespace support has a null local name, so there is nothing to compare
  // and the namespaces are left out.
  if (rootLocal != nullptr && xercesc::XMLString::equals(rootLocal, name.local)) {
    auto in = [](const XMLCh* ns) {
      return detail::isNoNamespace(ns) ? std::string(" in no namespace")
                                       : " in namespace " + platform::toNarrow(ns);
    };
    // The result reads, for example, "expected <order> in namespace urn:a, found <order> in no
    // namespace".
    expected += in(name.ns);
    found += in(root->getNamespaceURI());
  }
  // `root` may be null here; the path is the fixed "/" since there may be no element to derive one
  // from.
  throw DocumentShapeError(locationOf(root), "/", std::move(expected), std::move(found));
}

// Always throws. The location and path are those of the element that carries the attribute; the
// attribute itself is named in the found part.
void refuseAttribute(const DOMElement* element, const AnyAttribute& attribute) {
  throw DocumentShapeError(locationOf(element), detail::pathOf(element),
                           "the content of " + elementText(element),
                           "the attribute " + platform::toNarrow(attribute.name.c_str()) +
                               " is in a namespace the schema does not allow here");
}

// ---- Names --------------------------------------------------------------------------------

bool isElementNamed(const DOMNode* node, XMLName name) {
  // Null is accepted and gives false, so callers can pass the result of a child or root lookup
  // directly. The type is tested before the name, so a non-element never matches.
  return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE &&
         detail::hasName(node, name);
}

std::size_t nameIndex(const DOMElement* element, const XMLName* names, std::size_t count,
                      std::size_t first) noexcept {
  return detail::nameIndex(element, names, count, first);
}

// ---- Content ------------------------------------------------------------------------------

void readContent(const DOMElement* element, std::u16string& value) {
  // An element without children reads as the empty string. A single text node is copied straight
  // from the DOM; several, such as "ab" followed by a CDATA section "c", are joined to "abc".
  // White space is kept as it stands.
  const DOMNode* first = element->getFirstChild();
  if (first == nullptr) {
    value.clear();
    return;
  }
  if (isText(first) && first->getNextSibling() == nullptr) {  // the usual case: one text node
    value.assign(asText(first)->getData(), asText(first)->getLength());
    return;
  }
  // The check comes before the join, which casts each child to text. It also comes before `value`
  // is touched, so a failure leaves the caller's string as it was.
  if (const DOMNode* other = firstNonText(element)) failAt(element, other, "text");
  value = joinedText(element);
}

// Follows the same three paths as the string reader, but an element without children reads as
// false. Text split over several nodes has to be joined before it is judged, since "tr" and "ue"
// mean nothing separately.
void readContent(const DOMElement* element, bool& value) {
  const DOMNode* first = element->getFirstChild();
  if (first == nullptr) {
    value = false;
    return;
  }
  if (isText(first) && first->getNextSibling() == nullptr) {
    value = detail::isTrueText(asText(first)->getData(), asText(first)->getLength());
    return;
  }
  if (const DOMNode* other = firstNonText(element)) failAt(element, other, "a boolean");
  const std::u16string text = joinedText(element);
  value = detail::isTrueText(text.data(), text.size());
}

// The value carries no data, so reading amounts to a check: blank text is let through, and the
// node that skipBlankText stops at is reported as unexpected.
void readContent(const DOMElement* element, nil&) {
  if (const DOMNode* other = detail::skipBlankText(element->getFirstChild())) {
    failAt(element, other, "no content");
  }
}

// An empty string adds no text node. The element stays without children, which readContent turns
// back into the empty string.
void writeContent(DOMElement* element, const std::u16string& value) {
  if (!value.empty()) writeToDOM(element, value);
}

// Unlike an empty string, false is written out, although an element without children would also
// read as false.
void writeContent(DOMElement* element, bool value) { writeToDOM(element, value); }

void writeContent(DOMElement*, const nil&) {}

void readContent(const DOMElement* element, std::string& value) {
  const DOMNode* first = element->getFirstChild();
  if (first == nullptr) {
    value.clear();
  } else if (isText(first) && first->getNextSibling() == nullptr) {
    // Converted aside, so that an exception leaves `value` as it was.
    std::string text;
    // This overload of the usual case converts directly from the DOM buffer, without an
    // intermediate UTF-16 string.
    platform::assignNarrow(text, asText(first)->getData(), asText(first)->getLength());
    value.swap(text);
  } else {
    if (const DOMNode* other = firstNonText(element)) failAt(element, other, "text");
    // The pieces are joined before the conversion, so a character whose two UTF-16 units lie in
    // different nodes is converted whole. The assignment comes last, after both steps have
    // succeeded.
    value = platform::toNarrow(joinedText(element));
  }
}

void writeContent(DOMElement* element, const std::string& value) {
  if (!value.empty()) writeToDOM(element, platform::toUtf16(value.data(), value.size()));
}

// ---- Typed values -------------------------------------------------------------------------

InvalidValueError::InvalidValueError(Location location, std::string path, std::string text,
                                     std::string expected, std::string reason)
    : DocumentShapeError(location, path, expected, quotedText(text),
                         valueMessage(location, path, text, expected, reason)),
      reason_(std::move(reason)) {}

InvalidValueError::InvalidValueError(const InvalidValueError& other) = default;

InvalidValueError& InvalidValueError::operator=(const InvalidValueError& other) {
  if (this != &other) {
    // Copying `other` whole comes first, so running out of memory here changes nothing. The base
    // assignment makes its own copy before it modifies anything, and the final swap of the reason
    // cannot throw; swapping the reason earlier could leave it paired with the old base fields.
    InvalidValueError copy(other);
    DocumentShapeError::operator=(copy);
    reason_.swap(copy.reason_);
  }
  return *this;
}

// Out of line, so that the vtable and type information live in the library.
InvalidValueError::~InvalidValueError() = default;

// Always throws. A ValueError supplies the text, the expectation and the reason, and `element`
// supplies the location and path, so value parsing needs no knowledge of the document.
void failValue(const DOMElement* element, const ValueError& error) {
  throw InvalidValueError(locationOf(element), detail::pathOf(element), error.text(),
                          error.expected(), error.reason());
}

// ---- Members ------------------------------------------------------------------------------

Members::Members(const DOMElement* element) noexcept
    : element_(element), cursor_(element != nullptr ? element->getFirstChild() : nullptr) {}

// The flag is set after the delegated constructor has placed the cursor. That is early enough
// because next() has not run yet; once it has cached a node, changing the flag would not affect
// that answer.
Members::Members(const DOMElement* element, MixedContent) noexcept : Members(element) {
  mixed_ = true;
}

// Finds the next significant node without moving the cursor, and remembers it so that trying
// several names in turn does not scan the same text again. The cached answer, which may be null
// for the end, belongs to one cursor position. The cache is written even though the method is
// const, so calls from several threads on one object need a lock.
const DOMNode* Members::next() const {
  if (!nextKnown_) {
    // In mixed content text between members is legitimate and is collected separately by
    // readMixedText, so it is passed over here. Elsewhere just blank text is skipped.
    next_ = mixed_ ? detail::skipText(cursor_) : detail::skipBlankText(cursor_);
    nextKnown_ = true;
  }
  return next_;
}

namespace {

// `node` as an element named `name`, or null.
inline const DOMElement* elementNamed(const DOMNode* node, XMLName name) {
  return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE &&
                 detail::hasName(node, name)
             ? static_cast<const DOMElement*>(node)
             : nullptr;
}

}  // namespace

// Leaves the cursor where it is, so a later take or expect of the same name returns the same
// element.
const DOMElement* Members::peek(XMLName name) const { return elementNamed(next(), name); }

// Accepts an element of any name, for callers that decide by something other than one fixed name.
const DOMElement* Members::peekElement() const {
  const DOMNode* node = next();
  return node != nullptr && node->getNodeType() == DOMNode::ELEMENT_NODE
             ? static_cast<const DOMElement*>(node)
             : nullptr;
}

// Reads an optional or repeated member: null means the next node is something else, and the cursor
// has not moved. With <a/><a/><b/>, taking "a" succeeds twice, then gives null and leaves <b> for
// the next member.
const DOMElement* Members::take(XMLName name) {
  const DOMElement* member = elementNamed(next(), name);
  if (member != nullptr) moveTo(member->getNextSibling());
  return member;
}

// Reads a required member. Where take returns null, this throws and reports the node found
// instead, or the end of the content; it never returns null.
const DOMElement* Members::expect(XMLName name) {
  const DOMElement* member = elementNamed(next(), name);
  if (member == nullptr) failAt(element_, next(), memberText(name));
  moveTo(member->getNextSibling());
  return member;
}

// Without this call after the last member, leftover elements would go unnoticed, since take and
// expect look no further than the next node.
void Members::end() {
  if (const DOMNode* node = next()) failAt(element_, node, "the end of " + elementText(element_));
}

// Always throws, blaming the node at the cursor, or the end of the content if nothing is left.
void Members::fail(const std::string& expected) const { failAt(element_, next(), expected); }

std::size_t Members::choiceIndex(const XMLName* names, std::size_t count,
                                 const DOMElement* element) {
  return detail::nameIndex(element, names, count);
}

// The error points at `extra` instead of the cursor, so it is right even if the cursor has already
// passed that element. A count of 0 stands for wildcards: "at most 3 wildcard elements"; one name
// gives "at most 1 <a>", and two give "at most 2 of <a>, <b>".
void Members::failTooMany(const XMLName* names, std::size_t count, const DOMElement* extra,
                          std::size_t max) const {
  const std::string what = count == 0   ? std::string("wildcard elements")
                           : count == 1 ? memberText(names[0])
                                        : "of " + namesText(names, count);
  failAt(element_, extra, "at most " + std::to_string(max) + " " + what);
}

// With a minimum of 2 and one element read, the expectation is "at least 2 <a> (1 read)". The
// cursor must still be at the node that ended the repetition, as that is what gets reported as
// found.
void Members::failTooFew(XMLName name, std::size_t count, std::size_t min) const {
  fail("at least " + std::to_string(min) + " " + memberText(name) + " (" + std::to_string(count) +
       " read)");
}

void Members::failChoice(const XMLName* names, std::size_t count) const {
  fail(alternativesText(names, count));
}

// Counts all alternatives together: "at least 2 of <a>, <b> (1 read)" does not say which of them
// was read.
void Members::failChoiceTooFew(const XMLName* names, std::size_t count, std::size_t found,
                               std::size_t min) const {
  fail("at least " + std::to_string(min) + " of " + namesText(names, count) + " (" +
       std::to_string(found) + " read)");
}

// ---- Writing ------------------------------------------------------------------------------

DOMElement* appendElement(DOMNode* parent, XMLName name) {
  // A document node has no owner document, so it has to serve as its own factory.
  DOMDocument* document = parent->getNodeType() == DOMNode::DOCUMENT_NODE
                              ? static_cast<DOMDocument*>(parent)
                              : parent->getOwnerDocument();
  // Namespace declarations are looked up for element parents alone; a root element placed directly
  // in a document has nothing to inherit.
  const bool inElement = parent->getNodeType() == DOMNode::ELEMENT_NODE;
  DOMElement* element = nullptr;
  if (detail::isNoNamespace(name.ns)) {
    element = document->createElementNS(nullptr, name.local);
    // Under a default namespace an unprefixed element would be read as in it.
    if (inElement && detail::namespaceInScope(parent, nullptr) != nullptr) {
      // Writes xmlns="", which cancels the inherited default namespace for this element and its
      // descendants.
      element->setAttributeNS(detail::kXmlnsNamespace, u"xmlns", u"");
    }
  } else if (inElement &&
             xercesc::XMLString::equals(detail::namespaceInScope(parent, nullptr), name.ns)) {
    // The default namespace in scope is already the wanted one, so neither a prefix nor a
    // declaration is needed.
    element = document->createElementNS(name.ns, name.local);
  } else if (const XMLCh* prefix = inElement ? detail::prefixInScope(parent, name.ns) : nullptr) {
    // A prefix bound to the namespace is in scope: "p" and "item" give "p:item". The default
    // namespace is tried first, so a prefix appears just where the default does not fit.
    std::u16string qualified(prefix);
    qualified += u':';
    qualified += name.local;
    element = document->createElementNS(name.ns, qualified.c_str());
  } else {
    // Nothing in scope fits, so the element declares its namespace as the default. Children
    // appended to it later in the same namespace then take the unprefixed branch above and do not
    // repeat the declaration.
    element = document->createElementNS(name.ns, name.local);
    element->setAttributeNS(detail::kXmlnsNamespace, u"xmlns", name.ns);
  }
  parent->appendChild(element);
  return element;
}

}  // namespace quendel

// ---- Nil and mixed content -----------------------------------------------------------------

namespace quendel {

// The nil attribute itself accounts for one, so a length above 1 means there are others, namespace
// declarations included. Those go to checkAttributes with an empty list of names.
bool readNil(const DOMElement* element) {
  if (!readNilKeepingAttributes(element)) return false;
  if (element->getAttributes()->getLength() > 1) checkAttributes(element, nullptr, 0);
  return true;
}

// A missing attribute, or a value other than "true" or "1", gives false and leaves the content
// unexamined. When it is true, a child of any kind is an error, even blank text or a comment.
bool readNilKeepingAttributes(const DOMElement* element) {
  const xercesc::DOMAttr* attribute = element->getAttributeNodeNS(detail::kXsiNamespace, u"nil");
  if (attribute == nullptr) return false;
  const XMLCh* text = attribute->getValue();
  // Trims XML white space from both ends without copying: " true " starts with the range 0 to 6
  // and ends with 1 to 5, a word of 4 units. A blank value leaves an empty range and so counts as
  // not nil.
  std::size_t first = 0, last = xercesc::XMLString::stringLen(text);
  auto space = [](XMLCh c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (first < last && space(text[first])) ++first;
  while (last > first && space(text[last - 1])) --last;
  const std::u16string_view word(reinterpret_cast<const char16_t*>(text) + first, last - first);
  if (word != u"true" && word != u"1") return false;
  if (const DOMNode* child = element->getFirstChild())
    failAt(element, child, "no content in an element with xsi:nil=\"true\"");
  return true;
}

// The element must stay without children afterwards, because the readers of nil refuse any content
// beside this attribute.
void writeNil(DOMElement* element) {
  writeAttribute(element, XMLName{detail::kXsiNamespace, u"nil"}, std::u16string(u"true"));
}

// Produces one entry more than there are child elements: entry i is the text before element i, and
// the last is the text after them all. For x<a/>y<b/> the result is "x", "y" and "". Without any
// text the result is an empty vector instead of a row of empty strings. White space used for
// indentation counts as text.
void readMixedText(const DOMElement* element, std::vector<std::u16string>& text) {
  std::vector<std::u16string> found(1);
  bool any = false;
  for (const DOMNode* child = element->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    switch (child->getNodeType()) {
      case DOMNode::ELEMENT_NODE:
        // Each element closes the current entry and opens the next, which stays empty if no text
        // follows.
        found.emplace_back();
        break;
      case DOMNode::TEXT_NODE:
      case DOMNode::CDATA_SECTION_NODE:
        found.back().append(asText(child)->getData(), asText(child)->getLength());
        any = any || asText(child)->getLength() != 0;
        break;
      // Comments and processing instructions do not open an entry, so the text on either side of
      // them is joined.
      default:
        break;
    }
  }
  if (!any) found.clear();
  // The result is handed over at the very end, so an exception during the collection leaves the
  // caller's vector unchanged.
  text.swap(found);
}

void readMixedText(const DOMElement* element, std::vector<std::string>& text) {
  // Joined as UTF-16 first, so that a surrogate pair split across text and CDATA stays one.
  std::vector<std::u16string> wide;
  readMixedText(element, wide);
  std::vector<std::string> found;
  found.reserve(wide.size());
  for (const std::u16string& entry : wide) found.push_back(platform::toNarrow(entry));
  text.swap(found);
}

// The reverse of readMixedText. The child elements must already be in place, and the element
// should hold no text yet, since existing text is neither replaced nor counted. With "x", "y" and
// "" on <a/><b/>, "x" goes before <a>, "y" before <b>, and no node is made for the last entry.
void writeMixedText(DOMElement* element, const std::vector<std::u16string>& text) {
  if (text.empty()) return;
  DOMDocument* document = element->getOwnerDocument();
  std::size_t index = 0;
  for (DOMNode* child = element->getFirstChild(); child != nullptr && index < text.size();
       child = child->getNextSibling()) {
    if (child->getNodeType() != DOMNode::ELEMENT_NODE) continue;
    if (!text[index].empty())
      element->insertBefore(document->createTextNode(text[index].c_str()), child);
    // The index advances for an empty entry as well; otherwise later texts would slip to an
    // earlier element. The new node is inserted before `child`, so the step to the next sibling
    // does not meet it.
    ++index;
  }
  // What is left belongs after the last element: normally one entry, but if there are more entries
  // than elements call for, they are appended one after another.
  for (; index < text.size(); ++index)
    if (!text[index].empty()) element->appendChild(document->createTextNode(text[index].c_str()));
}

void writeMixedText(DOMElement* element, const std::vector<std::string>& text) {
  if (text.empty()) return;
  std::vector<std::u16string> wide;
  wide.reserve(text.size());
  // Empty entries are converted and kept too, since an entry's position decides which element it
  // precedes.
  for (const std::string& entry : text) wide.push_back(platform::toUtf16(entry.data(), entry.size()));
  writeMixedText(element, wide);
}

}  // namespace quendel
