// Text and boolean readers, and a whole read (parse from memory, then bind every element), each
// beside the same walk written against the DOM directly.
#include "documents.hpp"
#include "pairs.hpp"

#include <quendel/readers.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <string>

namespace quendel::bench {
namespace {

using namespace xercesc;

// Element counts; each serves both as the size of the generated document and as the label of its
// pair.
const std::size_t kCounts[] = {1000, 100000, 1000000};

// --- the library side: what generated code for a class with one member per child element does

[[gnu::noinline]] std::size_t bindTexts(const DOMElement* root) {
  std::u16string value;
  std::size_t units = 0;
  const DOMNode* cursor = root->getFirstChild();
  // Assigns and tests in one step: skipping moves the cursor to the next member element, and null
  // after the last one ends the loop.
  while ((cursor = quendel::eatSpace(cursor)) != nullptr) {
    quendel::readFromDOM(value, cursor->getFirstChild());
    // The total depends on every value read, which gives the caller a result to keep alive so the
    // reads cannot be optimised away.
    units += value.size();
    cursor = cursor->getNextSibling();
  }
  return units;
}

[[gnu::noinline]] std::size_t bindBooleans(const DOMElement* root) {
  std::size_t trues = 0;
  const DOMNode* cursor = root->getFirstChild();
  while ((cursor = quendel::eatSpace(cursor)) != nullptr) {
    bool value = false;
    quendel::readFromDOM(value, cursor->getFirstChild());
    trues += value ? 1 : 0;
    cursor = cursor->getNextSibling();
  }
  return trues;
}

// --- the bare side: the same walk, results and copies, with no library in between

// The whitespace of the classic locale, tested on the UTF-16 units directly.
bool isSpaceUnit(XMLCh unit) { return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D); }

// An empty string counts as whitespace only, since the loop ends at the terminating NUL before
// testing anything.
bool isWhitespaceOnly(const XMLCh* text) {
  for (; *text != 0; ++text) {
    if (!isSpaceUnit(*text)) return false;
  }
  return true;
}

// A CDATA section has its own node type, so it is not text here and ends a run of text in
// readText.
bool isText(const DOMNode* node) { return node->getNodeType() == DOMNode::TEXT_NODE; }

// The cast is unchecked: call it only on a node for which isText has returned true.
const XMLCh* dataOf(const DOMNode* node) { return static_cast<const DOMText*>(node)->getData(); }

const DOMNode* skipSpace(const DOMNode* cursor) {
  while (cursor != nullptr && isText(cursor) && isWhitespaceOnly(dataOf(cursor))) {
    cursor = cursor->getNextSibling();
  }
  return cursor;
}

// Skips whitespace-only nodes, then joins the adjacent text nodes and returns the first node it
// did not consume. Skipping works on whole nodes: a node "  " before "ab" is dropped, but a single
// node "  ab" keeps its two spaces. A null cursor, as from an element without children, gives an
// empty value.
const DOMNode* readText(std::u16string& value, const DOMNode* cursor) {
  cursor = skipSpace(cursor);
  value.clear();
  while (cursor != nullptr && isText(cursor)) {
    value.append(dataOf(cursor));
    cursor = cursor->getNextSibling();
  }
  return cursor;
}

[[gnu::noinline]] std::size_t bindTextsBare(const DOMElement* root) {
  // One string serves all elements; readText clears it, so its buffer can be used again instead of
  // being allocated for each element.
  std::u16string value;
  std::size_t units = 0;
  const DOMNode* cursor = root->getFirstChild();
  while ((cursor = skipSpace(cursor)) != nullptr) {
    readText(value, cursor->getFirstChild());
    units += value.size();
    cursor = cursor->getNextSibling();
  }
  return units;
}

[[gnu::noinline]] std::size_t bindBooleansBare(const DOMElement* root) {
  std::size_t trues = 0;
  const DOMNode* cursor = root->getFirstChild();
  while ((cursor = skipSpace(cursor)) != nullptr) {
    // Made anew for each element, unlike the shared string in bindTextsBare.
    std::u16string text;
    readText(text, cursor->getFirstChild());
    // The first character after leading XML whitespace decides: t, T or 1 is true.
    std::size_t first = 0;
    // The bound is tested before the character, so text that is empty or all whitespace stops at
    // first == size and reads as false. For " true", first becomes 1 and the 't' there gives true.
    while (first < text.size() && (text[first] == u' ' || text[first] == u'\t' ||
                                   text[first] == u'\r' || text[first] == u'\n')) {
      ++first;
    }
    const bool value =
        first < text.size() && (text[first] == u't' || text[first] == u'T' || text[first] == u'1');
    trues += value ? 1 : 0;
    cursor = cursor->getNextSibling();
  }
  return trues;
}

// --- bodies

template <std::size_t (*Bind)(const DOMElement*)>
Body readBody(Content content, std::size_t count) {
  // Captures by value because the body runs after registerReaderPairs has returned. Bind is a
  // template argument, so each walk gets its own body with no function pointer to follow at run
  // time.
  return [content, count](benchmark::State& state) {
    // Obtained before timedLoop, so the loop body holds the walk alone.
    const DOMElement* root = parsedDocument(content, count)->getDocumentElement();
    timedLoop(state, [root] { benchmark::DoNotOptimize(Bind(root)); });
  };
}

template <std::size_t (*Bind)(const DOMElement*)>
Body wholeReadBody(std::size_t count) {
  return [count](benchmark::State& state) {
    const std::string& xml = documentText(Content::text, count);
    // One parser is reused by all iterations, so its construction is not part of the loop body.
    XercesDOMParser parser;
    parser.setDoNamespaces(true);
    // HandlerBase ignores warnings and errors but throws on a fatal one, so malformed input cannot
    // pass as a finished read. It is declared after the parser, which only borrows the pointer.
    HandlerBase errors;
    parser.setErrorHandler(&errors);
    timedLoop(state, [&] {
      // Reads the bytes of xml in place without copying them; "bench" is only the system id used
      // in messages.
      MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "bench");
      parser.parse(source);
      benchmark::DoNotOptimize(Bind(parser.getDocument()->getDocumentElement()));
      // The parser owns each document it builds and would keep them all, so memory would grow with
      // every iteration. The reset must follow Bind, because it frees the tree that Bind walks.
      parser.resetDocumentPool();
    });
  };
}

}  // namespace

void registerReaderPairs() {
  for (std::size_t count : kCounts) {
    const auto n = static_cast<std::int64_t>(count);
    registerPair("text_reader", std::to_string(count), 2.0, n,
                 readBody<bindTexts>(Content::text, count),
                 readBody<bindTextsBare>(Content::text, count));
  }
  for (std::size_t count : kCounts) {
    const auto n = static_cast<std::int64_t>(count);
    registerPair("boolean_reader", std::to_string(count), 2.0, n,
                 readBody<bindBooleans>(Content::boolean, count),
                 readBody<bindBooleansBare>(Content::boolean, count));
  }
  for (std::size_t count : kCounts) {
    const auto n = static_cast<std::int64_t>(count);
    // Both sides run the same parse and differ only in the Bind walk, so a gap between the walks
    // weighs less here than in the two reader pairs.
    registerPair("whole_read", std::to_string(count), 1.05, n, wholeReadBody<bindTexts>(count),
                 wholeReadBody<bindTextsBare>(count));
  }
}

}  // namespace quendel::bench
