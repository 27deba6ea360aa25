/*
 * Makes benchmark documents on demand and keeps them, both as XML text and as parsed trees, under
 * their content kind and element count. A request for a tree takes its text from the text cache,
 * parses it once and lists the child elements; later requests with the same key return the stored
 * entry. The caches are shared without locking. releaseDocuments empties them and has to run
 * before Xerces-C is terminated, since the trees live in its memory.
 */
#include "documents.hpp"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <map>
#include <stdexcept>
#include <utility>

namespace quendel::bench {
namespace {

using namespace xercesc;

using Key = std::pair<Content, std::size_t>;

// The elements point into the document and dangle once it is released. The struct has no
// destructor that does so; releaseDocuments does.
struct Parsed {
  DOMDocument* document = nullptr;
  std::vector<const DOMElement*> elements;
};

// A map keeps its entries in place when others are added, so references handed out earlier stay
// valid while new sizes are requested.
std::map<Key, std::string>& texts() {
  static std::map<Key, std::string> cache;
  return cache;
}

std::map<Key, Parsed>& parsed() {
  static std::map<Key, Parsed> cache;
  return cache;
}

std::string makeText(Content content, std::size_t count) {
  std::string xml = "<root>\n";
  // An estimate to avoid repeated growth, not a limit. A text line for 12345 takes 21 bytes, but
  // an attribute line with a six-digit number takes 35, and the string then grows as usual.
  xml.reserve(count * 32 + 16);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string number = std::to_string(i);
    switch (content) {
      case Content::text:
        xml += "  <e>value " + number + "</e>\n";
        break;
      case Content::boolean:
        xml += i % 2 == 0 ? "  <e>true</e>\n" : "  <e>false</e>\n";
        break;
      case Content::attribute:
        xml += "  <e id=\"a" + number + "\">value " + number + "</e>\n";
        break;
    }
  }
  xml += "</root>\n";
  return xml;
}

Parsed& parsedEntry(Content content, std::size_t count) {
  auto found = parsed().find({content, count});
  if (found != parsed().end()) return found->second;
  const std::string& xml = documentText(content, count);
  XercesDOMParser parser;
  parser.setDoNamespaces(true);
  // HandlerBase ignores warnings and errors but throws on a fatal error, so malformed XML ends the
  // call before an entry is stored.
  HandlerBase errors;
  parser.setErrorHandler(&errors);
  // The source reads the buffer without copying it, so the text must outlive the parse; the text
  // cache sees to that.
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "bench");
  parser.parse(source);
  Parsed entry;
  // Adopting takes the document away from the parser, which would otherwise destroy it on leaving
  // this function.
  entry.document = parser.adoptDocument();
  // Stepping from element to element passes over the whitespace text between the lines.
  for (const DOMElement* e = entry.document->getDocumentElement()->getFirstElementChild();
       e != nullptr; e = e->getNextElementSibling()) {
    entry.elements.push_back(e);
  }
  if (entry.elements.size() != count) throw std::logic_error("benchmark document lost elements");
  return parsed().emplace(Key{content, count}, std::move(entry)).first->second;
}

}  // namespace

const std::string& documentText(Content content, std::size_t count) {
  auto found = texts().find({content, count});
  if (found != texts().end()) return found->second;
  // Reached on a miss alone, so a text is generated once per key.
  return texts().emplace(Key{content, count}, makeText(content, count)).first->second;
}

const DOMDocument* parsedDocument(Content content, std::size_t count) {
  return parsedEntry(content, count).document;
}

const std::vector<const DOMElement*>& childElements(Content content, std::size_t count) {
  return parsedEntry(content, count).elements;
}

// The trees are released before the map is cleared, because clearing drops just the pointers.
// References from childElements and documentText are invalid afterwards.
void releaseDocuments() {
  for (auto& entry : parsed()) entry.second.document->release();
  parsed().clear();
  texts().clear();
}

// The caller owns the document and must release it; it is not entered in the cache. Its root
// element is in no namespace and has no children.
DOMDocument* newDocument() {
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"Core");
  return impl->createDocument(nullptr, u"root", nullptr);
}

}  // namespace quendel::bench
