// A program built outside the quendel tree against an installed or embedded quendel: it reads a
// small document with the library's readers and prints the signature of what it read.
// Usage: quendel-consumer KEY   (prints "<text> <signature>" and checks the signature)
#include <quendel/quendel.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include <iostream>
#include <string>

namespace {

const char document[] = "<note lang=\"en\">signed by a consumer<!-- end --></note>";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quendel-consumer KEY\n";
    return 2;
  }
  quendel::XercesInitializerGuard guard;
  std::u16string lang;
  std::u16string text;
  {
    xercesc::XercesDOMParser parser;
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document),
                                      sizeof document - 1, "note");
    parser.parse(source);
    const xercesc::DOMElement* note = parser.getDocument()->getDocumentElement();
    quendel::DOMAttributeReader attributes(note);
    attributes(u"lang", lang);
    // The members family: the same attribute as a required one, by namespace and local name.
    std::u16string required;
    quendel::readAttribute(note, quendel::XMLName{nullptr, u"lang"}, required);
    if (required != lang) {
      std::cerr << "quendel-consumer: readAttribute and DOMAttributeReader disagree\n";
      return 1;
    }
    const xercesc::DOMNode* rest = quendel::readFromDOM(text, note->getFirstChild());
    if (rest == nullptr || rest->getNodeType() != xercesc::DOMNode::COMMENT_NODE) {
      std::cerr << "quendel-consumer: the text did not stop at the comment\n";
      return 1;
    }
  }
  if (lang != u"en") {
    std::cerr << "quendel-consumer: lang attribute not read\n";
    return 1;
  }
  // The document is ASCII, so each code unit is one byte.
  const std::string content(text.begin(), text.end());
  if (quendel::toUtf8(text) != content) {
    std::cerr << "quendel-consumer: toUtf8 changed ASCII text\n";
    return 1;
  }
  const std::string signature = quendel::signContent(content, argv[1]);
  if (!quendel::verifyContent(content, argv[1], signature)) {
    std::cerr << "quendel-consumer: the signature does not verify\n";
    return 1;
  }
  std::cout << content << ' ' << signature << '\n';
  return 0;
}
