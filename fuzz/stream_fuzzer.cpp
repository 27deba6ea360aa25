// Reads arbitrary bytes both whole and through ElementStream (first byte: the options), the
// stream handing out the root's children named <e>, and checks that the two agree: the same
// children, node for node, with the same locations and paths, in the same order, and the same
// error (kind and message) where the whole document fails, after the children before it.
#include "check.hpp"

#include "document/node_path.hpp"

#include <quendel/document.hpp>
#include <quendel/stream.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using xercesc::DOMElement;
using xercesc::DOMNode;

const XMLCh kName[] = u"e";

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
  options.dropWhitespaceBetweenElements = (bits & 32) != 0;
  return options;
}

bool isChild(const DOMNode* node) {
  return node->getNodeType() == DOMNode::ELEMENT_NODE && node->getNamespaceURI() == nullptr &&
         xercesc::XMLString::equals(node->getLocalName(), kName);
}

// The trees under the streamed child `a` and the whole document's child `b`, the `position`th of
// `count`, are the same, with the same locations and paths, apart from the child's step: a
// streamed child always gives its position, the whole document only where it has siblings.
void checkSame(const DOMNode* a, const DOMNode* b, std::size_t position, std::size_t count) {
  CHECK(a->isEqualNode(b));
  const std::string step = "/e[" + std::to_string(position) + "]";
  const std::string root = quendel::detail::pathOf(b->getParentNode());
  const std::string streamed = root + step;
  const std::string inWhole = root + (count > 1 ? step : "/e");
  std::vector<std::pair<const DOMNode*, const DOMNode*>> pending{{a, b}};
  while (!pending.empty()) {
    const auto [x, y] = pending.back();
    pending.pop_back();
    const quendel::Location lx = quendel::locationOf(x);
    const quendel::Location ly = quendel::locationOf(y);
    CHECK(lx.line == ly.line && lx.column == ly.column && lx.systemId == ly.systemId);
    const std::string px = quendel::detail::pathOf(x);
    const std::string py = quendel::detail::pathOf(y);
    CHECK(px.compare(0, streamed.size(), streamed) == 0);
    CHECK(py.compare(0, inWhole.size(), inWhole) == 0);
    CHECK(px.substr(streamed.size()) == py.substr(inWhole.size()));
    const DOMNode* cx = x->getFirstChild();
    const DOMNode* cy = y->getFirstChild();
    for (; cx != nullptr && cy != nullptr; cx = cx->getNextSibling(), cy = cy->getNextSibling()) {
      pending.emplace_back(cx, cy);
    }
    CHECK(cx == nullptr && cy == nullptr);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quendel::XercesInitializerGuard guard;
  if (size == 0) return 0;
  const quendel::ParseOptions options = optionsFrom(data[0]);
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  quendel::DocumentPtr whole;
  std::string error;
  quendel::ParseError::Kind kind{};
  try {
    whole = quendel::parseDocument(bytes, "fuzz.xml", options);
  } catch (const quendel::ParseError& e) {
    error = e.what();
    kind = e.kind();
  }
  std::vector<const DOMElement*> expected;
  if (whole) {
    for (const DOMNode* n = whole->getDocumentElement()->getFirstChild(); n != nullptr;
         n = n->getNextSibling()) {
      if (isChild(n)) expected.push_back(static_cast<const DOMElement*>(n));
    }
  }

  std::size_t handed = 0;
  std::string streamError;
  quendel::ParseError::Kind streamKind{};
  try {
    quendel::ElementStream stream(bytes, "fuzz.xml", nullptr, kName, options);
    while (const DOMElement* child = stream.next()) {
      if (whole) {
        CHECK(handed < expected.size());
        checkSame(child, expected[handed], handed + 1, expected.size());
      }
      ++handed;
    }
    CHECK(stream.count() == handed);
  } catch (const quendel::ParseError& e) {
    streamError = e.what();
    streamKind = e.kind();
  }
  CHECK(streamError == error);
  if (!error.empty()) CHECK(streamKind == kind);
  if (whole) CHECK(handed == expected.size());
  return 0;
}
