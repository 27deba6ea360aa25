// xs:QName values: a namespace URI and a local name, resolved from "prefix:local" text through
// the namespace declarations in scope, and written back with a prefix that is declared where it
// is written (one is added when none is).
//
// Text is UTF-8 with whiteSpace="collapse" (see datatypes.hpp). The prefix and the local part
// must be NCNames of XML 1.0 (Xerces-C's character tables decide). Errors are ValueError.
#pragma once

#include <quendel/datatypes.hpp>
#include <quendel/export.hpp>

#include <xercesc/dom/DOMElement.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quendel {

// A namespace URI (empty: no namespace) and a local name.
struct QName {
  std::string ns;
  std::string local;
  bool operator==(const QName& other) const { return ns == other.ns && local == other.local; }
  bool operator!=(const QName& other) const { return !(*this == other); }
};

// A QName as written: its prefix (empty when it has none) and its local part, views into the
// text that was split.
struct PrefixedName {
  std::string_view prefix;
  std::string_view local;
};

// "p:name" into "p" and "name", "name" into "" and "name", after the surrounding whitespace is
// stripped. Throws ValueError (`"a:b:c" is not an xs:QName`) unless both parts are NCNames.
QUENDEL_API PrefixedName splitQName(std::string_view text);

// The namespace URI a prefix is bound to ("" asks for the default namespace), or none when it is
// not declared (an empty URI for "" means no default namespace).
using PrefixLookup = std::function<std::optional<std::string>(std::string_view prefix)>;

// The QName `text` names: an unprefixed name is in the default namespace (none when `lookup`
// gives none or ""), a prefixed one in its prefix's namespace; the prefix "xml" is always bound
// to the XML namespace. Throws ValueError when a prefix is not declared
// (`"p:x" is not an xs:QName (the prefix "p" is not declared)`); whatever `lookup` throws passes.
QUENDEL_API QName parseQName(std::string_view text, const PrefixLookup& lookup);

// parseQName with the declarations in scope at `scope` (DOMNode::lookupNamespaceURI).
// REQUIRES: the parser is initialised, `scope` is not null; calls on one document serialised.
QUENDEL_API QName resolveQName(std::string_view text, const xercesc::DOMElement* scope);

// The text of `name` at `scope`: its local name alone when its namespace is the default one in
// scope (or it has none and no default namespace is in scope), else a prefix bound to its
// namespace in scope and the local name. When no prefix is bound, the first of "ns1", "ns2", ...
// that is free at `scope` is declared on it (an xmlns attribute is added to `scope`).
// Throws ValueError for a local name that is not an NCName and for a name in no namespace where a
// default namespace is in scope (it cannot be written there without changing the meaning of the
// element's own names); DOM exceptions pass.
// REQUIRES: the parser is initialised, `scope` is not null; calls on one document serialised.
QUENDEL_API std::string formatQName(const QName& name, xercesc::DOMElement* scope);

}  // namespace quendel
