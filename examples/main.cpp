// Parses a document and prints what the readers read from the children of its root element.
#include <quendel/quendel.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/XMLString.hpp>

#include <iostream>
#include <memory>
#include <string>

namespace {

std::string utf8(const std::u16string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // Joins a surrogate pair and consumes its second unit: D83D DE00 gives 0x10000 + (0x3D << 10)
    // + 0x200 = 0x1F600. The bound keeps the look ahead inside the text.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t{text[++i]} - 0xDC00);
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      // U+00E9 becomes C3 A9: the top five bits go into the lead byte, the low six into the
      // second.
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // U+20AC becomes E2 82 AC.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      // U+1F600 becomes F0 9F 98 80.
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quendel-example FILE.xml\n";
    return 2;
  }
  // Declared before the parser so that it is destroyed after it, while Xerces-C is still
  // initialised.
  quendel::XercesInitializerGuard guard;
  xercesc::XercesDOMParser parser;
  // HandlerBase throws on fatal errors and ignores warnings and plain errors, so only fatal ones
  // reach the catch below.
  xercesc::HandlerBase errors;
  parser.setErrorHandler(&errors);
  try {
    parser.parse(argv[1]);
  } catch (const xercesc::SAXParseException& e) {
    std::cerr << "quendel-example: " << argv[1] << ":" << e.getLineNumber() << ":"
              << e.getColumnNumber() << ": "
              << utf8(quendel::XMLStr(e.getMessage())) << "\n";
    return 1;
  }
  // The parser still owns the document and has to outlive the loop.
  const xercesc::DOMElement* root = parser.getDocument()->getDocumentElement();
  for (const xercesc::DOMNode* child = quendel::eatSpace(root->getFirstChild()); child != nullptr;
       child = quendel::eatSpace(child->getNextSibling())) {
    // Fresh for each child, so that no value carries over from the one before.
    std::u16string text;
    bool flag = false;
    quendel::readFromDOM(text, child->getFirstChild());
    quendel::readFromDOM(flag, child->getFirstChild());
    std::cout << utf8(quendel::XMLStr(child->getNodeName())) << ": \"" << utf8(text)
              << "\" (as boolean: " << (flag ? "true" : "false") << ")\n";
  }
  return 0;
}
