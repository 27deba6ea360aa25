/*
 * Matches DOM nodes against namespace-qualified names and resolves prefixes to namespaces, and
 * back, at a point in the tree. The two directions of scope lookup share one reader of xmlns
 * attributes, which works on the qualified name and so also serves nodes made without namespaces.
 * The search for a prefix walks outward from a node and puts each candidate through the search for
 * a namespace, so both agree on shadowing. No state is kept between calls, and returned pointers
 * refer to strings held by the DOM or to constants.
 */
#include "binding/names.hpp"

#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace quendel::detail {
namespace {

using xercesc::DOMNode;
using xercesc::XMLString;

const XMLCh kXmlns[] = u"xmlns";
const XMLCh kXml[] = u"xml";
constexpr std::size_t kXmlnsLength = 5;

}  // namespace

const XMLCh* const kXmlnsNamespace = xercesc::XMLUni::fgXMLNSURIName;
const XMLCh* const kXsiNamespace = u"http://www.w3.org/2001/XMLSchema-instance";

// Without a local name the namespace half of the name is ignored. XMLString::equals takes null and
// empty as equal, so either spelling of "no namespace" matches the other.
bool hasName(const DOMNode* node, XMLName name) noexcept {
  const XMLCh* local = node->getLocalName();
  // A node made without namespaces has no local name: its qualified name is what it is called.
  if (local == nullptr) return XMLString::equals(node->getNodeName(), name.local);
  return XMLString::equals(local, name.local) &&
         XMLString::equals(node->getNamespaceURI(), name.ns);
}

std::size_t nameIndex(const DOMNode* node, const XMLName* names, std::size_t count,
                      std::size_t first) noexcept {
  // A start past the end wraps to 0, so a caller may pass the index after its last match
  // unchecked.
  if (first >= count) first = 0;
  const XMLCh* local = node->getLocalName();
  // A node made without namespaces has no local name: its qualified name is what it is called.
  const XMLCh* own = local != nullptr ? local : node->getNodeName();
  const XMLCh* ns = nullptr;
  bool nsFetched = false;
  // Visits all candidates once, starting at first and wrapping: with count 4 and first 2 the order
  // is 2, 3, 0, 1.
  for (std::size_t n = 0, i = first; n < count; ++n, i = i + 1 == count ? 0 : i + 1) {
    const XMLCh* candidate = names[i].local;
    // The first unit settles most mismatches.
    if (candidate == nullptr || *candidate != *own || !XMLString::equals(own, candidate)) continue;
    if (local == nullptr) return i;
    // The namespace is asked for only after a local name has matched, then kept for later
    // candidates with the same local name.
    if (!nsFetched) {
      ns = node->getNamespaceURI();
      nsFetched = true;
    }
    if (XMLString::equals(ns, names[i].ns)) return i;
  }
  // count is no valid index and so stands for "no match"; an empty list gives 0.
  return count;
}

std::string nameText(XMLName name) {
  std::string text;
  if (!isNoNamespace(name.ns)) {
    text += '{';
    text += platform::toNarrow(name.ns);
    text += '}';
  }
  text += platform::toNarrow(name.local != nullptr ? name.local : u"");
  return text;
}

// The result points into the attribute's own name: "xmlns:p" gives "p", "xmlns" gives its empty
// tail, and "xmlnsp" is an ordinary attribute.
const XMLCh* declaredPrefix(const DOMNode* attribute) noexcept {
  const XMLCh* qualified = attribute->getNodeName();
  if (!XMLString::startsWith(qualified, kXmlns)) return nullptr;
  if (qualified[kXmlnsLength] == 0) return qualified + kXmlnsLength;  // "": the default
  if (qualified[kXmlnsLength] == u':') return qualified + kXmlnsLength + 1;
  return nullptr;
}

bool isNamespaceDeclaration(const DOMNode* attribute) noexcept {
  return declaredPrefix(attribute) != nullptr;
}

const XMLCh* namespaceInScope(const DOMNode* node, const XMLCh* prefix) noexcept {
  const bool isDefault = prefix == nullptr || *prefix == 0;
  if (!isDefault) {
    // These two prefixes are bound without any declaration, so they are settled before the walk.
    if (XMLString::equals(prefix, kXml)) return xercesc::XMLUni::fgXMLURIName;
    if (XMLString::equals(prefix, kXmlns)) return kXmlnsNamespace;
  }
  for (; node != nullptr; node = node->getParentNode()) {
    const short type = node->getNodeType();
    if (type == DOMNode::DOCUMENT_NODE) break;
    if (type != DOMNode::ELEMENT_NODE) continue;  // an entity reference between elements
    // An element made with namespaces binds its own prefix (none: the default) to its namespace.
    if (node->getLocalName() != nullptr && XMLString::equals(node->getPrefix(), prefix)) {
      const XMLCh* ns = node->getNamespaceURI();
      // An element in no namespace ends the search too; going on would wrongly pick up an outer
      // default namespace.
      return isNoNamespace(ns) ? nullptr : ns;
    }
    const xercesc::DOMNamedNodeMap* attributes = node->getAttributes();
    const XMLSize_t count = attributes != nullptr ? attributes->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
      const DOMNode* attribute = attributes->item(i);
      const XMLCh* declared = declaredPrefix(attribute);
      if (declared != nullptr && XMLString::equals(declared, prefix)) {
        const XMLCh* ns = attribute->getNodeValue();
        // xmlns="" lands here and hides any default declared further out.
        return isNoNamespace(ns) ? nullptr : ns;
      }
    }
  }
  return nullptr;
}

const XMLCh* prefixInScope(const DOMNode* node, const XMLCh* ns) noexcept {
  if (XMLString::equals(ns, xercesc::XMLUni::fgXMLURIName)) return kXml;
  // A candidate counts only when no nearer declaration binds its prefix to something else.
  const auto usable = [&](const XMLCh* prefix) {
    // An outer xmlns:p="urn:a" is rejected when a nearer xmlns:p="urn:b" hides it, and the walk
    // goes on to other prefixes. The default namespace is passed over because it has no prefix to
    // return.
    return prefix != nullptr && *prefix != 0 &&
           XMLString::equals(namespaceInScope(node, prefix), ns);
  };
  for (const DOMNode* at = node; at != nullptr; at = at->getParentNode()) {
    const short type = at->getNodeType();
    if (type == DOMNode::DOCUMENT_NODE) break;
    if (type != DOMNode::ELEMENT_NODE) continue;
    if (at->getLocalName() != nullptr && XMLString::equals(at->getNamespaceURI(), ns) &&
        usable(at->getPrefix())) {
      return at->getPrefix();
    }
    const xercesc::DOMNamedNodeMap* attributes = at->getAttributes();
    const XMLSize_t count = attributes != nullptr ? attributes->getLength() : 0;
    for (XMLSize_t i = 0; i < count; ++i) {
      const DOMNode* attribute = attributes->item(i);
      const XMLCh* declared = declaredPrefix(attribute);
      if (declared != nullptr && XMLString::equals(attribute->getNodeValue(), ns) &&
          usable(declared)) {
        return declared;
      }
    }
  }
  return nullptr;
}

}  // namespace quendel::detail
