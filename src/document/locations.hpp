// The table of node locations that a parse attaches to its document. Internal to the library.
#pragma once

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quendel::detail {

struct NodeLocation {
  const xercesc::DOMNode* node;
  std::uint64_t line;
  std::uint64_t column;
};

// The locations of one document's parsed nodes. Filled in document order while parsing, then
// sorted by node for lookup.
struct LocationTable {
  std::string systemId;
  std::vector<NodeLocation> entries;
};

// Sorts `table` and attaches it to `document`, which owns it from then on and frees it when it is
// released. On an exception (std::bad_alloc, the parser's OutOfMemoryException) the table is
// freed and the document is left without one.
void attachLocations(xercesc::DOMDocument* document, std::unique_ptr<LocationTable> table);

}  // namespace quendel::detail
