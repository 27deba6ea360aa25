// xs:QName: splitting, resolving through the declarations in scope, and writing with a declared
// prefix.
#include <quendel/qname.hpp>

#include "datatypes/lexical.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/util/XMLChar.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <string>

namespace quendel {

namespace {

// The namespace that the prefix "xml" is bound to without a declaration.
constexpr std::string_view kXMLNamespace = "http://www.w3.org/XML/1998/namespace";

// The UTF-8 check comes first, so only well-formed text reaches the conversion to UTF-16 that
// Xerces-C's name check needs.
bool isNCName(std::string_view text) {
  if (text.empty() || !datatypes::isUtf8(text)) return false;
  const std::u16string wide = platform::toUtf16(text.data(), text.size());
  return xercesc::XMLChar1_0::isValidNCName(wide.c_str(), wide.size());
}

// The namespace bound to `prefix` (null: the default one) at `scope`, in UTF-8; none when none is.
std::optional<std::string> namespaceAt(const xercesc::DOMElement* scope, const XMLCh* prefix) {
  const XMLCh* uri = scope->lookupNamespaceURI(prefix);
  if (uri == nullptr) return std::nullopt;
  return platform::toNarrow(std::u16string(uri));
}

}  // namespace

// The parts are views into `text` and live no longer than it does. Only the first colon splits:
// "a:b:c" leaves "b:c" as the local name, which is refused because an NCName has no colon. ":a"
// fails on its empty prefix.
PrefixedName splitQName(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  const std::size_t colon = trimmed.find(':');
  PrefixedName name;
  if (colon == std::string_view::npos) {
    name.local = trimmed;
  } else {
    name.prefix = trimmed.substr(0, colon);
    name.local = trimmed.substr(colon + 1);
    if (!isNCName(name.prefix)) datatypes::refuse(trimmed, "QName");
  }
  if (!isNCName(name.local)) datatypes::refuse(trimmed, "QName");
  return name;
}

QName parseQName(std::string_view text, const PrefixLookup& lookup) {
  const PrefixedName parts = splitQName(text);
  QName name;
  name.local = std::string(parts.local);
  // Answered before the lookup, as this prefix needs no declaration.
  if (parts.prefix == "xml") {
    name.ns = std::string(kXMLNamespace);
    return name;
  }
  std::optional<std::string> ns = lookup(parts.prefix);
  // Only a written prefix must be declared. An unprefixed name for which the lookup finds nothing
  // is in no namespace, and `ns` stays empty.
  if (!ns && !parts.prefix.empty()) {
    datatypes::refuse(trimXMLSpace(text), "QName",
                      "the prefix \"" + std::string(parts.prefix) + "\" is not declared");
  }
  if (ns) name.ns = std::move(*ns);
  return name;
}

QName resolveQName(std::string_view text, const xercesc::DOMElement* scope) {
  return parseQName(text, [scope](std::string_view prefix) -> std::optional<std::string> {
    // An empty prefix asks for the default namespace, which Xerces-C takes as a null prefix.
    if (prefix.empty()) return namespaceAt(scope, nullptr);
    const std::u16string wide = platform::toUtf16(prefix.data(), prefix.size());
    return namespaceAt(scope, wide.c_str());
  });
}

// May add a namespace declaration to `scope` when no usable prefix is found there.
std::string formatQName(const QName& name, xercesc::DOMElement* scope) {
  if (!isNCName(name.local)) datatypes::refuse(name.local, "QName", "the local name is no NCName");
  const std::optional<std::string> defaultNamespace = namespaceAt(scope, nullptr);
  // An empty default namespace counts as none.
  const bool hasDefault = defaultNamespace && !defaultNamespace->empty();
  if (name.ns.empty()) {
    // Written without a prefix, the name would be read back into the default namespace, and no
    // prefix can stand for no namespace.
    if (hasDefault) {
      throw ValueError(name.local, "writable as an xs:QName here",
                       "it is in no namespace, and a default namespace is in scope");
    }
    return name.local;
  }
  if (name.ns == kXMLNamespace) return "xml:" + name.local;
  if (hasDefault && *defaultNamespace == name.ns) return name.local;
  const std::u16string ns = platform::toUtf16(name.ns.data(), name.ns.size());
  const XMLCh* bound = scope->lookupPrefix(ns.c_str());
  if (bound != nullptr && *bound != 0) {
    // A prefix bound further out may be bound to another namespace here.
    const XMLCh* uri = scope->lookupNamespaceURI(bound);
    if (uri != nullptr && ns == uri) {
      return platform::toNarrow(std::u16string(bound)) + ":" + name.local;
    }
  }
  // Takes the first of ns1, ns2 and so on that is unbound at `scope`, counting declarations on its
  // ancestors, so that the new declaration hides none that names inside rely on.
  for (unsigned n = 1;; ++n) {
    const std::string prefix = "ns" + std::to_string(n);
    const std::u16string widePrefix = platform::toUtf16(prefix.data(), prefix.size());
    if (scope->lookupNamespaceURI(widePrefix.c_str()) != nullptr) continue;
    const std::u16string attribute = u"xmlns:" + widePrefix;
    scope->setAttributeNS(xercesc::XMLUni::fgXMLNSURIName, attribute.c_str(), ns.c_str());
    return prefix + ":" + name.local;
  }
}

}  // namespace quendel
