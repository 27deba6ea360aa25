// Parses arbitrary bytes through the toolkit's safe parser (first byte: the options) and checks
// that the only failure is ParseError; for a document that parses, that every element and text has
// a location and a path, that it serialises (compact and pretty), that the compact form parses
// again to the same compact form, and that the pretty form, read and written again, settles after
// one cycle. A parser kept for each set of options and reused for every input must give what the
// one-off parse gives: the same document, or the same error. Edited with namespace declarations and
// names, the document is written so that it reads back with the same names, or refused.
#include "check.hpp"

#include "document/node_path.hpp"

#include <quendel/document.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNode;

quendel::ParseOptions optionsFrom(std::uint8_t bits) {
  quendel::ParseOptions options;
  options.keepComments = (bits & 1) != 0;
  options.keepProcessingInstructions = (bits & 2) != 0;
  options.allowEntityDeclarations = (bits & 4) != 0;
  options.recordLocations = (bits & 8) == 0;
  options.dropWhitespaceBetweenElements = (bits & 32) != 0;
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

// The document, or null with the error's message in `error`.
quendel::DocumentPtr parseOrNull(std::string_view bytes, const quendel::ParseOptions& options,
                                 std::string* error = nullptr) {
  try {
    return quendel::parseDocument(bytes, "fuzz.xml", options);
  } catch (const quendel::ParseError& e) {
    CHECK(e.systemId() == "fuzz.xml");
    if (error != nullptr) *error = e.what();
    return nullptr;
  }
}

std::string compactForm(const DOMNode* document) {
  quendel::SerialiseOptions compact;
  compact.pretty = false;
  return quendel::serialiseDocument(document, compact);
}

// What the parser kept for these options (made at first use, reused for every later input) makes
// of `bytes`: the compact form of the document, or the error's message.
std::string parseReused(std::uint8_t bits, const quendel::ParseOptions& options,
                        std::string_view bytes) {
  static std::unique_ptr<quendel::DocumentParser> parsers[64];
  std::unique_ptr<quendel::DocumentParser>& parser = parsers[bits & 63];
  if (!parser) parser = std::make_unique<quendel::DocumentParser>(options);
  try {
    const quendel::DocumentPtr document = parser->parse(bytes, "fuzz.xml");
    return compactForm(document.get());
  } catch (const quendel::ParseError& e) {
    return e.what();
  }
}

// The reused parser gives `expected` (what the one-off parse gave); both are shown when not.
void checkReusedGives(std::uint8_t bits, const quendel::ParseOptions& options,
                      std::string_view bytes, const std::string& expected) {
  const std::string reused = parseReused(bits, options, bytes);
  if (reused != expected) {
    std::fprintf(stderr, "one-off parse: %s\nreused parser: %s\n", expected.c_str(),
                 reused.c_str());
  }
  CHECK(reused == expected);
}

}  // namespace

// The name of `node` as a reader tells names apart: namespace and local name, or a DOM Level 1
// node's qualified name when `like` is one.
std::string nameOf(const DOMNode* node, const DOMNode* like) {
  const auto narrow = [](const XMLCh* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text & 0x7F);
    return out;
  };
  if (like->getLocalName() == nullptr) return narrow(node->getNodeName());
  return "{" + narrow(node->getNamespaceURI()) + "}" + narrow(node->getLocalName());
}

bool isDeclaration(const DOMNode* attribute) {
  const std::u16string name(attribute->getNodeName());
  return name == u"xmlns" || name.rfind(u"xmlns:", 0) == 0;
}

std::vector<DOMElement*> elementsOf(DOMDocument* root) {
  std::vector<DOMElement*> out;
  const xercesc::DOMNodeList* all = root->getElementsByTagName(u"*");
  for (XMLSize_t i = 0; i < all->getLength(); ++i) {
    out.push_back(static_cast<DOMElement*>(all->item(i)));
  }
  return out;
}

// Edits the parsed document's namespaces the ways programs do, with namespace-aware and DOM
// Level 1 calls, as the input's bytes choose: what the serialiser then writes must read back with
// the same names in the same namespaces, or be refused with SerialiseError.
void checkNamespaceEdits(DOMDocument* document, const quendel::ParseOptions& options,
                         const std::uint8_t* data, std::size_t size) {
  static const XMLCh* const uris[] = {u"urn:a", u"urn:b", u"urn:c"};
  static const XMLCh* const xmlns = u"http://www.w3.org/2000/xmlns/";
  const std::vector<DOMElement*> elements = elementsOf(document);
  for (std::size_t i = 0; i < elements.size() && i < 16; ++i) {
    const std::uint8_t b = data[(i * 7 + 3) % size];
    DOMElement* element = elements[i];
    const XMLCh* uri = uris[(b >> 3) % 3];
    const bool q = (b & 0x40) != 0;
    const std::u16string prefix = q ? u"q" : u"p";
    switch (b & 7) {
      case 1:
        element->setAttributeNS(uri, (prefix + u":a").c_str(), u"v");
        break;
      case 2:
        element->setAttribute((u"xmlns:" + prefix).c_str(), uri);
        break;
      case 3:
        element->setAttributeNS(xmlns, (u"xmlns:" + prefix).c_str(), uri);
        break;
      case 4:
        element->appendChild(document->createElement((prefix + u":c").c_str()));
        break;
      case 5:
        element->appendChild(document->createElementNS(uri, (prefix + u":c").c_str()));
        break;
      case 6:
        element->appendChild(document->createElementNS(nullptr, u"c"));
        break;
      case 7:
        element->setAttribute((prefix + u":b").c_str(), u"v");
        break;
      default:
        break;
    }
  }
  quendel::SerialiseOptions compact;
  compact.pretty = false;
  std::string written;
  try {
    written = quendel::serialiseDocument(document, compact);
  } catch (const quendel::SerialiseError&) {
    return;
  }
  quendel::ParseOptions again = options;
  again.maxBytes = written.size();
  const quendel::DocumentPtr read = parseOrNull(written, again);
  if (read == nullptr) {
    std::fprintf(stderr, "written namespaces do not parse: %s\n", written.c_str());
    std::abort();
  }
  const std::vector<DOMElement*> before = elementsOf(document);
  const std::vector<DOMElement*> after = elementsOf(read.get());
  CHECK(before.size() == after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    CHECK(nameOf(after[i], before[i]) == nameOf(before[i], before[i]));
    const xercesc::DOMNamedNodeMap* attributes = before[i]->getAttributes();
    for (XMLSize_t a = 0; a < attributes->getLength(); ++a) {
      const DOMNode* attribute = attributes->item(a);
      if (isDeclaration(attribute)) continue;
      CHECK((attribute->getLocalName() != nullptr
                 ? after[i]->getAttributeNodeNS(attribute->getNamespaceURI(),
                                                attribute->getLocalName())
                 : after[i]->getAttributeNode(attribute->getNodeName())) != nullptr);
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quendel::XercesInitializerGuard guard;
  if (size == 0) return 0;
  const quendel::ParseOptions options = optionsFrom(data[0]);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string error;
  const quendel::DocumentPtr document = parseOrNull(bytes, options, &error);
  if (!document) {
    checkReusedGives(data[0], options, bytes, error);
    return 0;
  }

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
  checkReusedGives(data[0], options, bytes, once);
  checkNamespaceEdits(document.get(), options, data, size);
  return 0;
}
