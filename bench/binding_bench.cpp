// Attribute reader, and text and boolean writers, each beside the same DOM calls made directly.
#include "documents.hpp"
#include "pairs.hpp"

#include <quendel/attribute_reader.hpp>
#include <quendel/writers.hpp>

#include <xercesc/dom/DOM.hpp>

#include <string>

namespace quendel::bench {
namespace {

using namespace xercesc;

// The attribute pairs look up a cached document for each of these sizes, while the writer pairs
// build and release one in each iteration.
const std::size_t kCounts[] = {1000, 100000, 1000000};

const std::u16string kIdName = u"id";
const std::u16string kShortText = u"value 12345";

// --- attribute reader: the id attribute of every child element

[[gnu::noinline]] std::size_t readAttributes(const std::vector<const DOMElement*>& elements) {
  // Declared outside the loop so that its capacity carries over from element to element; the bare
  // version does the same, which keeps allocation alike on both sides.
  std::u16string value;
  std::size_t units = 0;
  for (const DOMElement* element : elements) {
    // A new reader is made for each element, so its construction counts towards the measured time.
    quendel::DOMAttributeReader reader(element);
    reader(kIdName, value);
    units += value.size();
  }
  return units;
}

[[gnu::noinline]] std::size_t readAttributesBare(const std::vector<const DOMElement*>& elements) {
  std::u16string value;
  std::size_t units = 0;
  for (const DOMElement* element : elements) {
    // The DOM returns an empty string for a missing attribute, so the assignment gets a valid
    // pointer and such an element adds 0 units.
    value = element->getAttribute(kIdName.c_str());
    units += value.size();
  }
  // The sum gives the reads a result that the caller can pass to DoNotOptimize, so they cannot be
  // dropped as unused.
  return units;
}

// The function under test is a template argument, so both sides of a pair run through this same
// body and differ just in Read.
template <std::size_t (*Read)(const std::vector<const DOMElement*>&)>
Body attributeBody(std::size_t count) {
  return [count](benchmark::State& state) {
    // The first call for a count parses the document, so it has to stand before timedLoop. The
    // reference points into a cache and holds until releaseDocuments.
    const auto& elements = childElements(Content::attribute, count);
    timedLoop(state, [&elements] { benchmark::DoNotOptimize(Read(elements)); });
  };
}

// --- writers: N appends to the root of a fresh document, made and released outside the timing

[[gnu::noinline]] void writeTexts(DOMDocument* document, std::size_t count) {
  DOMElement* root = document->getDocumentElement();
  for (std::size_t i = 0; i < count; ++i) quendel::writeToDOM(root, kShortText);
}

[[gnu::noinline]] void writeTextsBare(DOMDocument* document, std::size_t count) {
  DOMElement* root = document->getDocumentElement();
  for (std::size_t i = 0; i < count; ++i) {
    // The document owns the new text node, so nothing is freed here; releasing the document frees
    // the nodes with it.
    root->appendChild(document->createTextNode(kShortText.c_str()));
  }
}

[[gnu::noinline]] void writeBooleans(DOMDocument* document, std::size_t count) {
  DOMElement* root = document->getDocumentElement();
  // Even indexes write true and odd ones false, so a count of 1000 gives 500 of each, in the same
  // order as in the bare version.
  for (std::size_t i = 0; i < count; ++i) quendel::writeToDOM(root, i % 2 == 0);
}

[[gnu::noinline]] void writeBooleansBare(DOMDocument* document, std::size_t count) {
  DOMElement* root = document->getDocumentElement();
  for (std::size_t i = 0; i < count; ++i) {
    root->appendChild(document->createTextNode(i % 2 == 0 ? u"true" : u"false"));
  }
}

// Appending makes a document grow, so each iteration needs an empty one. The timer is stopped
// around creation and release and runs again at the end of the lambda, the state in which the next
// iteration expects it.
template <void (*Write)(DOMDocument*, std::size_t)>
Body writeBody(std::size_t count) {
  return [count](benchmark::State& state) {
    timedLoop(state, [&state, count] {
      pauseTiming(state);
      DOMDocument* document = newDocument();
      resumeTiming(state);
      Write(document, count);
      pauseTiming(state);
      document->release();
      resumeTiming(state);
    });
  };
}

}  // namespace

// In each pair the quendel body comes first and the bare one second, both made for the same count.
// That count is also passed as n, since one iteration handles that many elements or appends.
void registerBindingPairs() {
  for (std::size_t count : kCounts) {
    const auto n = static_cast<std::int64_t>(count);
    registerPair("attribute_reader", std::to_string(count), 1.5, n,
                 attributeBody<readAttributes>(count), attributeBody<readAttributesBare>(count));
  }
  for (std::size_t count : kCounts) {
    const auto n = static_cast<std::int64_t>(count);
    registerPair("text_writer", std::to_string(count), 1.1, n, writeBody<writeTexts>(count),
                 writeBody<writeTextsBare>(count));
  }
  for (std::size_t count : kCounts) {
    const auto n = static_cast<std::int64_t>(count);
    registerPair("boolean_writer", std::to_string(count), 1.1, n, writeBody<writeBooleans>(count),
                 writeBody<writeBooleansBare>(count));
  }
}

}  // namespace quendel::bench
