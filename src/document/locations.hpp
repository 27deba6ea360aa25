// The document class that parses make: a Xerces-C document that also owns the table of its
// parsed nodes' locations, freed with it. Internal to the library.
#pragma once

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/impl/DOMDocumentImpl.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quendel::detail {

// A line or column beyond 32 bits is kept as 0, unknown.
struct NodeLocation {
  const xercesc::DOMNode* node;
  std::uint32_t line;
  std::uint32_t column;
};

inline std::uint32_t narrowPosition(std::uint64_t value) noexcept {
  return value > UINT32_MAX ? 0 : static_cast<std::uint32_t>(value);
}

// The locations of one document's parsed nodes, appended in document order while parsing and put
// in node order by the first lookup (thread-safe).
class LocationTable {
 public:
  std::string systemId;

  void add(const xercesc::DOMNode* node, std::uint64_t line, std::uint64_t column) {
    entries_.push_back({node, narrowPosition(line), narrowPosition(column)});
  }
  // The entry of `node`, or null.
  const NodeLocation* find(const xercesc::DOMNode* node) const;

 private:
  mutable std::vector<NodeLocation> entries_;
  mutable std::once_flag sorted_;
};

// A document with a location table. Released like any other: the table goes with it. (Not a
// user-data entry: a document that holds user data walks its whole tree, recursively, when it is
// released.)
class LocatedDocument final : public xercesc::DOMDocumentImpl {
 public:
  LocatedDocument(xercesc::MemoryManager* manager, std::string systemId)
      : xercesc::DOMDocumentImpl(xercesc::DOMImplementation::getImplementation(), manager) {
    locations.systemId = std::move(systemId);
  }

  LocationTable locations;
  // The child of the root that an ElementStream hands out in this document, and its position
  // among the root's children of its name, which its path gives (its siblings are not here).
  const xercesc::DOMNode* streamedChild = nullptr;
  std::uint64_t streamedPosition = 0;
};

}  // namespace quendel::detail
