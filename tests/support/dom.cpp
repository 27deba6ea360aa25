/*
 * Builds, parses and serialises DOM documents through Xerces. A Dom holds one document, either
 * created with an empty root or taken over from a parser, and releases it in its destructor. Nodes
 * are created by that same document and attached through append, so they belong to it and their
 * pointers end with the Dom.
 */
#include "support/dom.hpp"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <stdexcept>

namespace quendel::test {

using namespace xercesc;

Dom::Dom() {
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"Core");
  document_ = impl->createDocument(nullptr, u"root", nullptr);
}

std::unique_ptr<Dom> Dom::parse(const std::string& xml) {
  XercesDOMParser parser;
  parser.setDoNamespaces(true);
  HandlerBase errors;
  // HandlerBase throws SAXParseException on a fatal error, which the catch below turns into a
  // runtime_error; errors that are not fatal it ignores.
  parser.setErrorHandler(&errors);
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "test");
  try {
    parser.parse(source);
  } catch (const SAXParseException&) {
    throw std::runtime_error("test document does not parse: " + xml);
  }
  // The parser would release the document in its own destructor at this return, so ownership has
  // to be adopted first.
  return std::unique_ptr<Dom>(new Dom(parser.adoptDocument()));
}

Dom::~Dom() { document_->release(); }

DOMNode* Dom::append(DOMNode* child, DOMNode* parent) {
  return (parent != nullptr ? parent : root())->appendChild(child);
}

DOMNode* Dom::text(const std::u16string& data, DOMNode* parent) {
  return append(document_->createTextNode(data.c_str()), parent);
}
DOMNode* Dom::comment(const std::u16string& data, DOMNode* parent) {
  return append(document_->createComment(data.c_str()), parent);
}
DOMNode* Dom::cdata(const std::u16string& data, DOMNode* parent) {
  return append(document_->createCDATASection(data.c_str()), parent);
}
DOMNode* Dom::pi(const std::u16string& target, DOMNode* parent) {
  return append(document_->createProcessingInstruction(target.c_str(), u"data"), parent);
}
DOMElement* Dom::element(const std::u16string& name, DOMNode* parent) {
  return static_cast<DOMElement*>(append(document_->createElement(name.c_str()), parent));
}

std::u16string Dom::serialise() const {
  DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(u"LS");
  DOMLSSerializer* serializer = static_cast<DOMImplementationLS*>(impl)->createLSSerializer();
  XMLCh* text = serializer->writeToString(document_);
  std::u16string result(text);
  XMLString::release(&text);
  serializer->release();
  return result;
}

std::u16string dataOf(const DOMNode* node) {
  if (node == nullptr) return {};
  // The cast is unchecked: the node must be text, a CDATA section or a comment, since a processing
  // instruction is no DOMCharacterData.
  return static_cast<const DOMCharacterData*>(node)->getData();
}

}  // namespace quendel::test
