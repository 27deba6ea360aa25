// Parses arbitrary bytes through the toolkit's safe parser (first byte: the options) and checks
// that the only failure is ParseError; for a document that parses, that every element and text has
// a location and a path, that it serialises (compact and pretty), that the compact form parses
// again to the same compact form, and that the pretty form, read and written again, settles after
// one cycle.
#include "check.hpp"

#include "document/node_path.hpp"

#include <quendel/document.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

using xercesc::DOMNode;

quendel::ParseOptions optionsFrom(std::uint8_t bits) {
  quendel::ParseOptions options;
  options.keepComments = (bits & 1) != 0;
  options.keepProcessingInstructions = (bits & 2) != 0;
  options.allowEntityDeclarations = (bits & 4) != 0;
  options.recordLocations = (bits & 8) == 0;
  if ((bits & 16) != 0) {
    options.maxDepth = 8;
    options.maxAttributes = 4;
    options.maxEntityExpansions = 16;
  }
  return options;
}

// Every node under the document, visited without recursion.
template <typename Visit>
void forEachNode(const DOMNode* root, Visit visit) {
  const DOMNode* node = root;
  while (node != nullptr) {
    visit(node);
    if (node->getFirstChild() != nullptr) {
      node = node->getFirstChild();
      continue;
    }
    while (node != root && node->getNextSibling() == nullptr) node = node->getParentNode();
    node = node == root ? nullptr : node->getNextSibling();
  }
}

quendel::DocumentPtr parseOrNull(std::string_view bytes, const quendel::ParseOptions& options) {
  try {
    return quendel::parseDocument(bytes, "fuzz.xml", options);
  } catch (const quendel::ParseError& e) {
    CHECK(e.systemId() == "fuzz.xml");
    return nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quendel::XercesInitializerGuard guard;
  if (size == 0) return 0;
  const quendel::ParseOptions options = optionsFrom(data[0]);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const quendel::DocumentPtr document = parseOrNull(bytes, options);
  if (!document) return 0;

  forEachNode(document.get(), [&](const DOMNode* node) {
    const quendel::Location location = quendel::locationOf(node);
    CHECK(location.systemId == "fuzz.xml");
    const auto type = node->getNodeType();
    const bool located = type == DOMNode::ELEMENT_NODE || type == DOMNode::TEXT_NODE;
    if (options.recordLocations && located) CHECK(location.line > 0 && location.column > 0);
    if (!options.recordLocations) CHECK(location.line == 0);
    CHECK(type != DOMNode::CDATA_SECTION_NODE);
    CHECK(type != DOMNode::ENTITY_REFERENCE_NODE);
    const std::string path = quendel::detail::pathOf(node);
    CHECK(!path.empty() && path[0] == '/');
    CHECK(!quendel::detail::describeNode(node).empty());
  });

  quendel::SerialiseOptions compact;
  compact.pretty = false;
  std::string once;
  try {
    once = quendel::serialiseDocument(document.get(), compact);
    quendel::serialiseDocument(document.get());
  } catch (const quendel::SerialiseError& e) {
    // An internal subset is written only when it reads back as the same declarations.
    const xercesc::DOMDocumentType* type = document->getDoctype();
    if (type != nullptr && type->getInternalSubset() != nullptr &&
        type->getInternalSubset()[0] != 0) {
      return 0;
    }
    std::fprintf(stderr, "a parsed document did not serialise: %s\n", e.what());
    std::abort();
  }
  quendel::ParseOptions again = options;
  again.maxBytes = once.size();
  const quendel::DocumentPtr reparsed = parseOrNull(once, again);
  CHECK(reparsed != nullptr);
  CHECK(quendel::serialiseDocument(reparsed.get(), compact) == once);

  // Pretty printing settles after one cycle: what it adds is read back and not added again.
  const auto cycled = [&](const std::string& pretty) {
    quendel::ParseOptions larger = options;
    larger.maxBytes = pretty.size();
    const quendel::DocumentPtr read = parseOrNull(pretty, larger);
    CHECK(read != nullptr);
    return quendel::serialiseDocument(read.get());
  };
  const std::string second = cycled(quendel::serialiseDocument(document.get()));
  CHECK(cycled(second) == second);
  return 0;
}
