#include "document/locations.hpp"

#include <quendel/document.hpp>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMUserDataHandler.hpp>

#include <algorithm>
#include <functional>
#include <utility>

namespace quendel {

namespace detail {

namespace {

// The key under which a document holds its LocationTable.
const XMLCh locationsKey[] = u"quendel-locations";

// Frees a document's table when the document is released; cloned, imported and renamed
// documents get no table (their nodes are new).
class LocationTableHandler final : public xercesc::DOMUserDataHandler {
 public:
  void handle(DOMOperationType operation, const XMLCh* /*key*/, void* data,
              const xercesc::DOMNode* /*source*/, xercesc::DOMNode* /*destination*/) override {
    if (operation == NODE_DELETED) delete static_cast<LocationTable*>(data);
  }
};

LocationTableHandler tableHandler;

bool nodeBefore(const NodeLocation& a, const NodeLocation& b) {
  return std::less<const xercesc::DOMNode*>()(a.node, b.node);
}

}  // namespace

void attachLocations(xercesc::DOMDocument* document, std::unique_ptr<LocationTable> table) {
  std::sort(table->entries.begin(), table->entries.end(), nodeBefore);
  document->setUserData(locationsKey, table.get(), &tableHandler);
  table.release();
}

}  // namespace detail

Location locationOf(const xercesc::DOMNode* node) {
  Location location;
  if (node == nullptr) return location;
  if (node->getNodeType() == xercesc::DOMNode::ATTRIBUTE_NODE) {
    const xercesc::DOMElement* owner = static_cast<const xercesc::DOMAttr*>(node)->getOwnerElement();
    if (owner != nullptr) node = owner;
  }
  const xercesc::DOMDocument* document =
      node->getNodeType() == xercesc::DOMNode::DOCUMENT_NODE
          ? static_cast<const xercesc::DOMDocument*>(node)
          : node->getOwnerDocument();
  if (document == nullptr) return location;
  const auto* table = static_cast<const detail::LocationTable*>(
      document->getUserData(detail::locationsKey));
  if (table == nullptr) return location;
  location.systemId = table->systemId;
  const detail::NodeLocation probe{node, 0, 0};
  const auto found = std::lower_bound(table->entries.begin(), table->entries.end(), probe,
                                      detail::nodeBefore);
  if (found != table->entries.end() && found->node == node) {
    location.line = found->line;
    location.column = found->column;
  }
  return location;
}

}  // namespace quendel
