// Parses arbitrary bytes with Xerces-C and, for every element of a document that parses, runs
// eatSpace, both readers and the nil check from every child position, reads every attribute, and
// writes every text it meets into a scratch element and reads it back, checking each result
// against a plain reading of the same nodes. Any mismatch aborts.
#include "check.hpp"

#include <quendel/attribute_reader.hpp>
#include <quendel/readers.hpp>
#include <quendel/values.hpp>
#include <quendel/writers.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace xercesc;

bool isText(const DOMNode* node) { return node->getNodeType() == DOMNode::TEXT_NODE; }

std::u16string dataOf(const DOMNode* node) {
  return static_cast<const DOMCharacterData*>(node)->getData();
}

// Under the classic locale a text is whitespace-only when each of its code units is one of the
// six ASCII space bytes: every other unit gives at least one byte that is content.
bool whitespaceOnly(const std::u16string& text) {
  for (const char16_t unit : text) {
    if (unit != u' ' && (unit < u'\t' || unit > u'\r')) return false;
  }
  return true;
}

bool isXMLSpace(char16_t unit) {
  return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n';
}

void checkReadersAt(const DOMNode* cursor) {
  const DOMNode* stop = cursor;
  while (stop != nullptr && isText(stop) && whitespaceOnly(dataOf(stop))) {
    stop = stop->getNextSibling();
  }
  std::u16string text;
  const DOMNode* after = stop;
  while (after != nullptr && isText(after)) {
    text += dataOf(after);
    after = after->getNextSibling();
  }
  std::size_t first = 0;
  while (first < text.size() && isXMLSpace(text[first])) ++first;
  const bool flag =
      first < text.size() && (text[first] == u't' || text[first] == u'T' || text[first] == u'1');

  CHECK(quendel::eatSpace(cursor) == stop);

  std::u16string value = u"something that was there before";
  CHECK(quendel::readFromDOM(value, cursor) == after);
  CHECK(value == text);

  for (const bool before : {false, true}) {
    bool read = before;
    CHECK(quendel::readFromDOM(read, cursor) == after);
    CHECK(read == flag);
  }

  quendel::nil nothing;
  bool malformed = false;
  try {
    CHECK(quendel::readFromDOM(nothing, cursor) == nullptr);
  } catch (const quendel::MalformedDocumentError&) {
    malformed = true;
  }
  CHECK(malformed == (cursor != nullptr));
}

// The value of the attribute whose qualified name is `name`, found by walking the attribute map.
std::u16string attributeNamed(const DOMElement* element, const std::u16string& name) {
  const DOMNamedNodeMap* attributes = element->getAttributes();
  for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
    const auto* attribute = static_cast<const DOMAttr*>(attributes->item(i));
    if (name == attribute->getName()) return attribute->getValue();
  }
  return {};
}

void checkAttributes(const DOMElement* element) {
  quendel::DOMAttributeReader reader(element);
  const DOMNamedNodeMap* attributes = element->getAttributes();
  std::vector<std::u16string> names{u"", u"absent-attribute"};
  for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
    const std::u16string name = static_cast<const DOMAttr*>(attributes->item(i))->getName();
    names.push_back(name);
    names.push_back(name.substr(0, name.size() / 2));  // a prefix of a name is another name
  }
  for (const std::u16string& name : names) {
    std::u16string value = u"held before";
    reader(name, value);
    CHECK(value == attributeNamed(element, name));
    // The name counts up to its first NUL.
    std::u16string cut = u"held before";
    reader(name + u'\0' + u"rest", cut);
    CHECK(cut == value);
  }
}

// Writing a text and reading it back gives it back, unless it is whitespace-only: the reader then
// skips it and gives the empty string.
void checkRoundTrip(DOMElement* scratch, const std::u16string& text) {
  quendel::writeToDOM(scratch, text);
  quendel::writeToDOM(scratch, text.size() % 2 == 0);
  std::u16string value = u"held before";
  const DOMNode* after = quendel::readFromDOM(value, scratch->getFirstChild());
  // The boolean word follows as a second text node and joins the run when the text is content.
  const std::u16string word = text.size() % 2 == 0 ? u"true" : u"false";
  CHECK(after == nullptr);
  CHECK(value == (whitespaceOnly(text) ? word : text + word));
  while (DOMNode* child = scratch->getFirstChild()) scratch->removeChild(child)->release();

  // The text writer stores the text up to its first NUL.
  quendel::writeToDOM(scratch, text + u'\0' + u"not written");
  CHECK(scratch->getFirstChild() == scratch->getLastChild());
  CHECK(dataOf(scratch->getFirstChild()) == text);
  scratch->removeChild(scratch->getFirstChild())->release();
}

void checkElement(const DOMElement* element, DOMElement* scratch) {
  for (const DOMNode* child = element->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    checkReadersAt(child);
    if (child->getNodeType() == DOMNode::TEXT_NODE) checkRoundTrip(scratch, dataOf(child));
  }
  checkReadersAt(nullptr);
  checkAttributes(element);
}

// Every element of the document, without recursion: nesting may be deep.
void checkDocument(const DOMDocument* document, DOMElement* scratch) {
  std::vector<const DOMNode*> pending{document->getDocumentElement()};
  while (!pending.empty()) {
    const DOMNode* node = pending.back();
    pending.pop_back();
    if (node == nullptr) continue;
    if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
      checkElement(static_cast<const DOMElement*>(node), scratch);
    }
    for (const DOMNode* child = node->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
      pending.push_back(child);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const quendel::XercesInitializerGuard guard;
  if (size == 0) return 0;

  XercesDOMParser parser;
  // The first byte picks the parser's options; no file or network is ever read, and entity
  // expansion is bounded.
  const std::uint8_t options = data[0];
  parser.setDoNamespaces((options & 1) != 0);
  parser.setCreateEntityReferenceNodes((options & 2) != 0);
  parser.setIncludeIgnorableWhitespace((options & 4) == 0);
  parser.setLoadExternalDTD(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setValidationScheme(XercesDOMParser::Val_Never);
  SecurityManager limits;
  limits.setEntityExpansionLimit(1000);
  parser.setSecurityManager(&limits);
  HandlerBase errors;
  parser.setErrorHandler(&errors);

  MemBufInputSource source(data + 1, size - 1, "fuzz input");
  try {
    parser.parse(source);
  } catch (...) {
    return 0;  // not a document: nothing to read
  }
  if (parser.getErrorCount() != 0 || parser.getDocument() == nullptr) return 0;
  DOMDocument* scratch = DOMImplementationRegistry::getDOMImplementation(u"Core")->createDocument(
      nullptr, u"scratch", nullptr);
  checkDocument(parser.getDocument(), scratch->getDocumentElement());
  scratch->release();
  return 0;
}
