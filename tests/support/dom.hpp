// Small DOM fixtures for tests: a document with one root element, and helpers that append
// children of every kind to it.
#pragma once

#include <xercesc/dom/DOM.hpp>

#include <memory>
#include <string>

namespace quendel::test {

// Owns one DOM document. REQUIRES: the parser is initialised for the document's lifetime.
class Dom {
 public:
  // A new document whose root element is <root/>.
  Dom();
  // The document parsed from `xml` (namespace processing on, no validation). Throws
  // std::runtime_error when the text does not parse.
  static std::unique_ptr<Dom> parse(const std::string& xml);
  ~Dom();
  Dom(const Dom&) = delete;
  Dom& operator=(const Dom&) = delete;

  xercesc::DOMDocument* document() const { return document_; }
  xercesc::DOMElement* root() const { return document_->getDocumentElement(); }

  // Each appends a new child of the given kind to `parent` (the root when null) and returns it.
  xercesc::DOMNode* text(const std::u16string& data, xercesc::DOMNode* parent = nullptr);
  xercesc::DOMNode* comment(const std::u16string& data, xercesc::DOMNode* parent = nullptr);
  xercesc::DOMNode* cdata(const std::u16string& data, xercesc::DOMNode* parent = nullptr);
  xercesc::DOMNode* pi(const std::u16string& target, xercesc::DOMNode* parent = nullptr);
  xercesc::DOMElement* element(const std::u16string& name, xercesc::DOMNode* parent = nullptr);

  // The document serialised by DOMLSSerializer into a UTF-16 string.
  std::u16string serialise() const;

 private:
  explicit Dom(xercesc::DOMDocument* document) : document_(document) {}
  xercesc::DOMNode* append(xercesc::DOMNode* child, xercesc::DOMNode* parent);

  xercesc::DOMDocument* document_;
};

// The character data of a text-like node (empty for null).
std::u16string dataOf(const xercesc::DOMNode* node);

}  // namespace quendel::test
