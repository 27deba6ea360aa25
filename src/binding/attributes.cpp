/*
 * Moves attribute values between DOM elements and C++ values, checks which attributes an element
 * may carry, and resolves and writes xsi:type. Reading a named attribute goes through
 * findAttribute and then valueOf, whose result is a borrowed view that the reader copies or
 * converts into its target. A missing attribute empties an optional target and raises
 * DocumentShapeError for a plain one. Writing a namespaced name needs a prefix, so the writers ask
 * what is in scope at the element and declare a new one only when nothing fits. The DOM holds all
 * the state, so a declaration made by one write is there for the next to reuse.
 */
#include <quendel/members.hpp>

#include "binding/boolean_words.hpp"
#include "binding/names.hpp"
#include "binding/text_rules.hpp"
#include "document/node_path.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLString.hpp>

#include <string>
#include <utility>

namespace quendel {
namespace {

using xercesc::DOMAttr;
using xercesc::DOMElement;
using xercesc::DOMNode;
using xercesc::XMLString;

// The attribute `name` of `element`, or null. An element parsed without namespaces has only
// attributes of that kind, found by their qualified name.
const DOMAttr* findAttribute(const DOMElement* element, XMLName name) {
  // A null local name marks a node made by the DOM's namespace-unaware calls; `name.ns` plays no
  // part in the search then.
  if (element->getLocalName() == nullptr) return element->getAttributeNode(name.local);
  // The DOM expects null for "no namespace", so whatever isNoNamespace accepts is turned into null
  // before the lookup.
  return element->getAttributeNodeNS(detail::isNoNamespace(name.ns) ? nullptr : name.ns,
                                     name.local);
}

// Reports the element's location and path, not an attribute's, because the attribute in question
// may not exist. Being [[noreturn]], it lets callers go on without a return or a null check after
// it.
[[noreturn]] void failAttribute(const DOMElement* element, std::string expected,
                                std::string found) {
  throw DocumentShapeError(locationOf(element), detail::pathOf(element), std::move(expected),
                           std::move(found));
}

// The value of `attribute` as DOMAttr::getValue gives it: the data of its one text child taken
// directly when that is all it holds (the usual case, which getValue serves the same way after
// checks of its own), else what getValue joins.
struct Value {
  // Borrowed from the DOM and not owned: use it before the attribute is changed or its document
  // released.
  const XMLCh* data;
  // Counted in XMLCh units, without the terminating NUL.
  std::size_t size;
};

Value valueOf(const DOMAttr* attribute) {
  const DOMNode* first = attribute->getFirstChild();
  // Exactly one text child qualifies. An attribute with no children, several, or an entity
  // reference goes to getValue, which has to join the pieces.
  if (first != nullptr && first->getNodeType() == DOMNode::TEXT_NODE &&
      first->getNextSibling() == nullptr) {
    const auto* text = static_cast<const xercesc::DOMText*>(first);
    return {text->getData(), text->getLength()};
  }
  const XMLCh* value = attribute->getValue();
  return {value, XMLString::stringLen(value)};
}

// The lookup for required attributes. It throws before the caller's target is touched, so a failed
// read leaves the old value in place.
Value valueOf(const DOMElement* element, XMLName name) {
  const DOMAttr* attribute = findAttribute(element, name);
  if (attribute == nullptr)
    failAttribute(element, "the attribute " + detail::nameText(name), "none");
  return valueOf(attribute);
}

// Whether `attribute` is in the XML Schema instance namespace (xsi:type, xsi:nil, ...). Without
// namespaces only the conventional prefix tells.
bool isSchemaInstance(const DOMNode* attribute) {
  if (attribute->getLocalName() == nullptr) {
    // The prefix is compared as plain text here, so a document that binds another prefix to the
    // schema instance namespace is not recognised in this mode.
    return XMLString::startsWith(attribute->getNodeName(), u"xsi:");
  }
  return XMLString::equals(attribute->getNamespaceURI(), detail::kXsiNamespace);
}

bool isDeclared(const DOMNode* attribute, const XMLName* declared, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (detail::hasName(attribute, declared[i])) return true;
  }
  return false;
}

// Builds the "expected" half of a message: no names give "no attributes", one gives "only the
// attribute a", two give "only the attributes a, b".
std::string declaredText(const XMLName* declared, std::size_t count) {
  if (count == 0) return "no attributes";
  std::string text = count == 1 ? "only the attribute " : "only the attributes ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ", ";
    text += detail::nameText(declared[i]);
  }
  return text;
}

// A prefix for `ns` that is free at `element`: "xsi" for its own namespace, else ns1, ns2, ...
std::u16string freePrefix(const DOMElement* element, const XMLCh* ns) {
  // "xsi" is taken only while it is unbound at the element; if it already has a meaning there, the
  // numbered prefixes are used for this namespace too.
  if (XMLString::equals(ns, detail::kXsiNamespace) &&
      detail::namespaceInScope(element, u"xsi") == nullptr) {
    return u"xsi";
  }
  // Ends because only finitely many prefixes can be in scope: with ns1 and ns2 bound, the third
  // round returns ns3.
  for (unsigned n = 1;; ++n) {
    std::u16string prefix = u"ns" + platform::toUtf16(std::to_string(n).c_str());
    if (detail::namespaceInScope(element, prefix.c_str()) == nullptr) return prefix;
  }
}

}  // namespace

// An absent attribute and an empty one stay distinct: the first resets `value`, the second leaves
// it holding an empty string.
void readAttribute(const DOMElement* element, XMLName name, std::optional<std::u16string>& value) {
  const DOMAttr* attribute = findAttribute(element, name);
  if (attribute == nullptr) {
    value.reset();
    return;
  }
  const Value text = valueOf(attribute);
  // Assigning into the string already held can reuse its buffer, which helps when one object is
  // read into repeatedly.
  if (value) {
    value->assign(text.data, text.size);
  } else {
    value.emplace(text.data, text.size);
  }
}

void readAttribute(const DOMElement* element, XMLName name, std::u16string& value) {
  const Value text = valueOf(element, name);
  value.assign(text.data, text.size);
}

void readAttribute(const DOMElement* element, XMLName name, std::optional<bool>& value) {
  const DOMAttr* attribute = findAttribute(element, name);
  if (attribute == nullptr) {
    value.reset();
  } else {
    const Value text = valueOf(attribute);
    value = detail::isTrueText(text.data, text.size);
  }
}

void readAttribute(const DOMElement* element, XMLName name, bool& value) {
  const Value text = valueOf(element, name);
  value = detail::isTrueText(text.data, text.size);
}

void readAttribute(const DOMElement* element, XMLName name, std::optional<std::string>& value) {
  const DOMAttr* attribute = findAttribute(element, name);
  if (attribute == nullptr) {
    value.reset();
    return;
  }
  const Value text = valueOf(attribute);
  std::string narrow;  // converted aside, so that an exception leaves `value` as it was
  platform::assignNarrow(narrow, text.data, text.size);
  value = std::move(narrow);
}

void readAttribute(const DOMElement* element, XMLName name, std::string& value) {
  const Value text = valueOf(element, name);
  // Converted aside and swapped in last, so that a conversion that throws leaves `value`
  // unchanged.
  std::string narrow;
  platform::assignNarrow(narrow, text.data, text.size);
  value.swap(narrow);
}

// Turns a ValueError, which knows only the text and the rule it broke, into an InvalidValueError
// that also says where. The path names the attribute when it can be found and otherwise falls back
// to the element; the location is the element's in both cases.
void failAttributeValue(const DOMElement* element, XMLName name, const ValueError& error) {
  const DOMAttr* attribute = findAttribute(element, name);
  throw InvalidValueError(
      locationOf(element),
      detail::pathOf(attribute != nullptr ? static_cast<const DOMNode*>(attribute)
                                          : static_cast<const DOMNode*>(element)),
      error.text(), error.expected(), error.reason());
}

// Collects what `declared` does not name, namespace declarations aside. Schema instance attributes
// are not special here: xsi:type is collected too unless it is declared. The list is built aside,
// so `values` is replaced as a whole, and only on success.
void readAnyAttributes(const DOMElement* element, const XMLName* declared, std::size_t count,
                       std::vector<AnyAttribute>& values) {
  std::vector<AnyAttribute> found;
  const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
  const XMLSize_t length = attributes != nullptr ? attributes->getLength() : 0;
  for (XMLSize_t i = 0; i < length; ++i) {
    const DOMNode* attribute = attributes->item(i);
    if (detail::isNamespaceDeclaration(attribute) || isDeclared(attribute, declared, count)) {
      continue;
    }
    const XMLCh* ns = attribute->getNamespaceURI();
    // No namespace is stored as an empty `ns`, and the name keeps its prefix; writeAnyAttributes
    // relies on both to choose how to write the attribute back.
    found.push_back(AnyAttribute{ns != nullptr ? ns : u"", attribute->getNodeName(),
                                 attribute->getNodeValue()});
  }
  values.swap(found);
}

// Throws at the first stray attribute in the map's order, so a message names one even if there are
// more. Attributes of the schema instance namespace pass whatever their local name.
void checkAttributes(const DOMElement* element, const XMLName* declared, std::size_t count) {
  const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
  const XMLSize_t length = attributes != nullptr ? attributes->getLength() : 0;
  for (XMLSize_t i = 0; i < length; ++i) {
    const DOMNode* attribute = attributes->item(i);
    if (detail::isNamespaceDeclaration(attribute) || isSchemaInstance(attribute) ||
        isDeclared(attribute, declared, count)) {
      continue;
    }
    failAttribute(element, declaredText(declared, count),
                  "the attribute " + platform::toNarrow(attribute->getNodeName()));
  }
}

// The same check as the overload above, but it also keeps the two schema location hints.
// `locations` is assigned only after every attribute has passed; it ends up empty when neither
// hint is present, dropping what it held before.
void checkAttributes(const DOMElement* element, const XMLName* declared, std::size_t count,
                     OptionalBox<SchemaLocations>& locations) {
  OptionalBox<SchemaLocations> found;
  const xercesc::DOMNamedNodeMap* attributes = element->getAttributes();
  const XMLSize_t length = attributes != nullptr ? attributes->getLength() : 0;
  for (XMLSize_t i = 0; i < length; ++i) {
    const DOMNode* attribute = attributes->item(i);
    if (detail::isNamespaceDeclaration(attribute) || isDeclared(attribute, declared, count)) {
      continue;
    }
    if (!isSchemaInstance(attribute)) {
      failAttribute(element, declaredText(declared, count),
                    "the attribute " + platform::toNarrow(attribute->getNodeName()));
    }
    // Without namespaces the name is "xsi:" and the local name (isSchemaInstance).
    const XMLCh* local = attribute->getLocalName() != nullptr ? attribute->getLocalName()
                                                              : attribute->getNodeName() + 4;
    // Stays null for other schema instance attributes such as xsi:type, which are accepted but not
    // recorded.
    std::optional<std::u16string>* slot = nullptr;
    if (XMLString::equals(local, u"schemaLocation")) {
      // The box is filled at the first hint found, and the second hint then goes into the same
      // object.
      slot = &(found ? *found : found.emplace()).schemaLocation;
    } else if (XMLString::equals(local, u"noNamespaceSchemaLocation")) {
      slot = &(found ? *found : found.emplace()).noNamespaceSchemaLocation;
    }
    if (slot != nullptr) *slot = std::u16string(attribute->getNodeValue());
  }
  locations = std::move(found);
}

void writeSchemaLocations(DOMElement* element, const OptionalBox<SchemaLocations>& locations) {
  if (!locations) return;
  writeAttribute(element, XMLName{detail::kXsiNamespace, u"schemaLocation"},
                 locations->schemaLocation);
  writeAttribute(element, XMLName{detail::kXsiNamespace, u"noNamespaceSchemaLocation"},
                 locations->noNamespaceSchemaLocation);
}

// The other overloads shown here convert their value and end in this one. An unprefixed attribute
// is in no namespace, whatever the default namespace is, so a namespaced name must get a prefix.
// Writing {urn:a}id where nothing is bound to urn:a and ns1 is free adds xmlns:ns1="urn:a" and
// then ns1:id.
void writeAttribute(DOMElement* element, XMLName name, const std::u16string& value) {
  if (detail::isNoNamespace(name.ns)) {
    element->setAttributeNS(nullptr, name.local, value.c_str());
    return;
  }
  std::u16string qualified;
  if (const XMLCh* prefix = detail::prefixInScope(element, name.ns)) {
    qualified = prefix;
  } else {
    qualified = freePrefix(element, name.ns);
    // The prefix is declared on the element itself, so that later writes to it can find the prefix
    // in scope instead of making another.
    element->setAttributeNS(detail::kXmlnsNamespace, (u"xmlns:" + qualified).c_str(), name.ns);
  }
  qualified += u':';
  qualified += name.local;
  element->setAttributeNS(name.ns, qualified.c_str(), value.c_str());
}

void writeAttribute(DOMElement* element, XMLName name, const std::string& value) {
  writeAttribute(element, name, platform::toUtf16(value.data(), value.size()));
}

void writeAttribute(DOMElement* element, XMLName name, bool value) {
  writeAttribute(element, name, detail::booleanWord<platform::toUtf16>(value));
}

// Keeps the prefix of each name where it can: as it is when already bound to the same namespace,
// with a new declaration when unbound. Otherwise writeAttribute picks another prefix.
void writeAnyAttributes(DOMElement* element, const std::vector<AnyAttribute>& values) {
  for (const AnyAttribute& attribute : values) {
    if (attribute.ns.empty()) {
      // A name with a prefix but no namespace comes from a document read without namespaces.
      if (attribute.name.find(u':') == std::u16string::npos) {
        element->setAttributeNS(nullptr, attribute.name.c_str(), attribute.value.c_str());
      } else {
        // setAttributeNS rejects a prefixed name without a namespace, so the namespace-unaware
        // call is used.
        element->setAttribute(attribute.name.c_str(), attribute.value.c_str());
      }
      continue;
    }
    const std::size_t colon = attribute.name.find(u':');
    const std::u16string prefix =
        colon == std::u16string::npos ? std::u16string() : attribute.name.substr(0, colon);
    // For an unprefixed name this result goes unused, since both tests below require a prefix.
    const XMLCh* bound = detail::namespaceInScope(element, prefix.c_str());
    if (!prefix.empty() && XMLString::equals(bound, attribute.ns.c_str())) {
      element->setAttributeNS(attribute.ns.c_str(), attribute.name.c_str(),
                              attribute.value.c_str());
    } else if (!prefix.empty() && bound == nullptr) {
      element->setAttributeNS(detail::kXmlnsNamespace, (u"xmlns:" + prefix).c_str(),
                              attribute.ns.c_str());
      element->setAttributeNS(attribute.ns.c_str(), attribute.name.c_str(),
                              attribute.value.c_str());
    } else {  // its prefix means something else here: another one is chosen
      // For p:id in urn:a, where p means urn:b at this element, only "id" is passed on and
      // writeAttribute supplies the prefix. A namespaced name that came without a prefix takes
      // this path too.
      const std::u16string local =
          colon == std::u16string::npos ? attribute.name : attribute.name.substr(colon + 1);
      writeAttribute(element, XMLName{attribute.ns.c_str(), local.c_str()}, attribute.value);
    }
  }
}

}  // namespace quendel

// ---- xsi:type ------------------------------------------------------------------------------

namespace quendel {

namespace {

// "{ns}local" or "local" of each of the types, for messages.
std::string typesText(const XMLName* types, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // The separator goes before each name: nothing before the first, " or " before the last, ", "
    // in between. Three types read "a, b or c".
    text += i == 0 ? "" : i + 1 == count ? " or " : ", ";
    text += detail::nameText(types[i]);
  }
  return text;
}

}  // namespace

// Returns the position in `types` of the type that xsi:type names, or `count` when the attribute
// is absent and not required. Callers must therefore test for `count` before using the result as
// an index.
std::size_t xsiTypeIndex(const DOMElement* element, const XMLName* types, std::size_t count,
                         bool required) {
  const DOMAttr* attribute = element->getAttributeNodeNS(detail::kXsiNamespace, u"type");
  const std::string expected = "xsi:type naming " + typesText(types, count);
  if (attribute == nullptr) {
    if (required) failAttribute(element, expected + " (the declared type is abstract)", "none");
    return count;
  }
  const Value read = valueOf(attribute);
  const XMLCh* text = read.data;
  std::size_t first = 0, last = read.size;
  // Surrounding XML white space is not part of the name. For " p:T\n", `first` stops at 1 and
  // `last` at 4, leaving "p:T". In a value of white space alone the two meet and the name is
  // empty.
  auto space = [](XMLCh c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (first < last && space(text[first])) ++first;
  while (last > first && space(text[last - 1])) --last;
  const std::u16string value(text + first, text + last);
  const std::size_t colon = value.find(u':');
  const std::u16string prefix = colon == std::u16string::npos ? u"" : value.substr(0, colon);
  const std::u16string local = colon == std::u16string::npos ? value : value.substr(colon + 1);
  const std::string found = "xsi:type=\"" + platform::toNarrow(value.c_str()) + "\"";
  // Unlike an attribute's name, an unprefixed type name takes the default namespace, which a null
  // prefix asks for.
  const XMLCh* ns = detail::namespaceInScope(element, prefix.empty() ? nullptr : prefix.c_str());
  // Null is an error only for a prefixed name; for an unprefixed one it means that no default
  // namespace is in scope.
  if (ns == nullptr && !prefix.empty())
    failAttribute(element, expected, found + " (its prefix is not bound)");
  for (std::size_t i = 0; i < count; ++i) {
    // Types without a namespace are matched through isNoNamespace on both sides rather than by
    // comparing strings. If `types` repeats a name, the first entry wins.
    const bool sameNamespace = detail::isNoNamespace(types[i].ns)
                                   ? detail::isNoNamespace(ns)
                                   : XMLString::equals(types[i].ns, ns);
    if (sameNamespace && XMLString::equals(types[i].local, local.c_str())) return i;
  }
  failAttribute(element, expected, found);
}

// The type name is written as attribute text, so the DOM does not see the prefix inside it and the
// code must make sure that it is bound. With nothing in scope, {urn:a}T adds xmlns:ns1="urn:a" and
// gives the value "ns1:T"; writeAttribute then sees to the prefix of xsi:type itself.
void writeXsiType(DOMElement* element, XMLName type) {
  std::u16string value;
  // When the type's namespace is already the default one at the element, the bare local name is
  // enough and no declaration is added.
  if (!detail::isNoNamespace(type.ns) &&
      !XMLString::equals(detail::namespaceInScope(element, nullptr), type.ns)) {
    if (const XMLCh* prefix = detail::prefixInScope(element, type.ns)) {
      value = prefix;
    } else {
      value = freePrefix(element, type.ns);
      element->setAttributeNS(detail::kXmlnsNamespace, (u"xmlns:" + value).c_str(), type.ns);
    }
    value += u':';
  }
  value += type.local;
  writeAttribute(element, XMLName{detail::kXsiNamespace, u"type"}, value);
}

}  // namespace quendel
