// Names and namespace scope for the member, attribute and wildcard code. Internal to the library:
// nothing here is exported.
#pragma once

#include <quendel/members.hpp>

#include <xercesc/dom/DOMNode.hpp>

#include <string>

namespace quendel::detail {

// Whether `node` (an element or an attribute) is named `name`, by the rule of XMLName.
bool hasName(const xercesc::DOMNode* node, XMLName name) noexcept;

// quendel::nameIndex, called directly inside the library.
std::size_t nameIndex(const xercesc::DOMNode* node, const XMLName* names, std::size_t count,
                      std::size_t first = 0) noexcept;

// Whether a namespace URI stands for "no namespace" (null or empty).
inline bool isNoNamespace(const XMLCh* ns) noexcept { return ns == nullptr || *ns == 0; }

// `name` for messages: "local", or "{namespace}local" when it has a namespace.
std::string nameText(XMLName name);

// The namespace URI bound to `prefix` (null or empty: the default namespace) in scope at `node`,
// by the node's own name and the xmlns attributes of it and its ancestors, nearest first; null when
// none is (for the default: no default namespace, or one undeclared with xmlns=""). "xml" and
// "xmlns" are always bound. Walks up iteratively.
const XMLCh* namespaceInScope(const xercesc::DOMNode* node, const XMLCh* prefix) noexcept;

// A non-empty prefix bound to `ns` in scope at `node` and not rebound closer to it; null when
// there is none. The pointer is owned by the DOM.
const XMLCh* prefixInScope(const xercesc::DOMNode* node, const XMLCh* ns) noexcept;

// The namespace URI of namespace declarations and of the XML Schema instance attributes.
extern const XMLCh* const kXmlnsNamespace;
extern const XMLCh* const kXsiNamespace;

// Whether `attribute` is a namespace declaration (xmlns or xmlns:*).
bool isNamespaceDeclaration(const xercesc::DOMNode* attribute) noexcept;

// The prefix that an xmlns attribute declares: empty for the default namespace, null when
// `attribute` is no namespace declaration.
const XMLCh* declaredPrefix(const xercesc::DOMNode* attribute) noexcept;

}  // namespace quendel::detail
