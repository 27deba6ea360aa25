/*
 * Finds where a DOM node stood in its source. locationOf goes from the node to its document, and
 * from there to the table that document owns, which find searches by node address. The first
 * lookup sorts the entries once, so an entry added later would be out of order and could be
 * missed.
 */
#include "document/locations.hpp"

#include <quendel/document.hpp>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <algorithm>
#include <functional>

namespace quendel {

namespace detail {

namespace {

// std::less orders pointers to unrelated objects, for which the built-in < promises no order.
bool nodeBefore(const NodeLocation& a, const NodeLocation& b) {
  return std::less<const xercesc::DOMNode*>()(a.node, b.node);
}

}  // namespace

const NodeLocation* LocationTable::find(const xercesc::DOMNode* node) const {
  std::call_once(sorted_, [this] { std::sort(entries_.begin(), entries_.end(), nodeBefore); });
  const NodeLocation probe{node, 0, 0};
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), probe, nodeBefore);
  return found != entries_.end() && found->node == node ? &*found : nullptr;
}

// Sealed, the table is complete and may be put in order here.
void LocationTable::forget(const xercesc::DOMNode* node) {
  // A lookup here would sort a table still being filled.
  if (!sealed_ || entries_.empty()) return;
  if (const NodeLocation* entry = find(node)) {
    auto& kept = const_cast<NodeLocation&>(*entry);
    // Zeroing the position instead of erasing the entry keeps the order and the pointers that find
    // returned.
    kept.line = 0;
    kept.column = 0;
  }
}

}  // namespace detail

Location locationOf(const xercesc::DOMNode* node) {
  Location location;
  if (node == nullptr) return location;
  if (node->getNodeType() == xercesc::DOMNode::ATTRIBUTE_NODE) {
    const xercesc::DOMNode* owner = static_cast<const xercesc::DOMAttr*>(node)->getOwnerElement();
    if (owner != nullptr) node = owner;
  }
  // getOwnerDocument() returns null for a document node itself.
  const xercesc::DOMDocument* document = node->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE
                                             ? static_cast<const xercesc::DOMDocument*>(node)
                                             : node->getOwnerDocument();
  const auto* located = dynamic_cast<const detail::LocatedDocument*>(document);
  if (located == nullptr) return location;
  location.systemId = located->locations.systemId;
  if (const detail::NodeLocation* entry = located->locations.find(node)) {
    location.line = entry->line;
    location.column = entry->column;
  }
  return location;
}

}  // namespace quendel
