// The rules every parse of a document keeps, whole (parser.cpp) or child by child
// (stream_reader.cpp): the scanner's safe settings, the limits, the refusals, and the validation
// errors gathered with the paths of their elements. Both parsers hand their scanner's callbacks
// here, so that what one refuses the other refuses in the same words. Internal to the library.
#pragma once

#include <quendel/document.hpp>

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLErrorReporter.hpp>
#include <xercesc/internal/XMLReader.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/util/RefVectorOf.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quendel::detail {

// Sets `parser` (a XercesDOMParser or a SAXParser) and its `scanner` to read nothing but the
// document, expand at most options.maxEntityExpansions entities (`security` must outlive the
// parser's use) and, when `validating`, validate against the cached grammar only, checking values
// without changing them (Xerces-C would otherwise normalise them by their schema types).
template <class Parser>
void applySafeSettings(Parser& parser, xercesc::XMLScanner& scanner,
                       xercesc::SecurityManager& security, const ParseOptions& options,
                       bool validating) {
  security.setEntityExpansionLimit(options.maxEntityExpansions);
  parser.setSecurityManager(&security);
  parser.setDoNamespaces(true);
  parser.setLoadExternalDTD(false);
  parser.setDisableDefaultEntityResolution(true);
  parser.setLoadSchema(false);
  if (validating) {
    parser.setDoSchema(true);
    parser.setValidationScheme(Parser::Val_Always);
    parser.setSkipDTDValidation(true);
    parser.useCachedGrammarInParse(true);
    parser.cacheGrammarFromParse(false);
    scanner.setNormalizeData(false);
  } else {
    parser.setDoSchema(false);
    parser.setValidationScheme(Parser::Val_Never);
  }
}

// A validation error, reported when the parse is over (or, in a stream, when it has to be).
struct Invalidity {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  const xercesc::DOMNode* within = nullptr;  // the element being read; null: the document
  std::string message;
  std::string path;  // once resolved (resolve()): the path of `within`
  bool resolved = false;
  // Where a stream's path holds the position of the child that holds `within`, which the whole
  // document only gives where the child has siblings of its name (npos: nowhere).
  std::size_t bracketAt = std::string::npos;
  std::size_t bracketLength = 0;
};

// One parse's limits, refusals and validation errors. The scanner gives the positions of
// refusals; `systemId` names the document in every error. Throws ParseError as documented on
// ParseOptions; std::bad_alloc passes through.
class ParseRules {
 public:
  static constexpr std::size_t kListedInvalidities = 100;

  ParseRules(const ParseOptions& options, bool validating, const xercesc::XMLScanner& scanner)
      : options_(options), validating_(validating), scanner_(scanner) {}

  // A new document of `bytes` bytes (or, when `growingSize` is not null, of as many bytes as it
  // says have been read so far: a pipe's size is known at its end only), named `systemId`, which
  // must outlive the parse.
  void begin(const std::string& systemId, std::size_t bytes,
             const std::size_t* growingSize = nullptr);

  // Counts `size` towards what the parse makes: twice the document's size and
  // options.maxAddedSize at most.
  // (Inline: called for every start tag and every run of text.)
  void made(std::size_t size) {
    const std::size_t bytes = growingSize_ != nullptr ? *growingSize_ : bytes_;
    // Twice the document's size, plus maxAddedSize: a document's defaults and entities may add
    // in proportion to it (bytes <= maxBytes, far below SIZE_MAX / 2).
    const std::size_t allowance = 2 * bytes + std::min(options_.maxAddedSize, SIZE_MAX - 2 * bytes);
    if (made_ > allowance || size > allowance - made_) refuseAdded(bytes);
    made_ += size;
  }
  // The limits of a start tag at `depth` (counted from 1 for the root), and what it makes.
  void startTag(std::size_t depth, const xercesc::XMLElementDecl& element, const XMLCh* prefix,
                const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                std::size_t attributeCount) {
    if (depth > options_.maxDepth || attributeCount > options_.maxAttributes) {
      refuseStartTag(depth, attributeCount);
    }
    // `<a/>` is the least an element takes in the document, ` a=""` the least an attribute does:
    // their sizes leave one over for a text node beside them.
    std::size_t size = xercesc::XMLString::stringLen(element.getBaseName()) + 2;
    if (prefix != nullptr && prefix[0] != 0) size += xercesc::XMLString::stringLen(prefix) + 1;
    for (std::size_t i = 0; i < attributeCount; ++i) {
      const xercesc::XMLAttr* attribute = attributes.elementAt(i);
      size += xercesc::XMLString::stringLen(attribute->getQName()) +
              xercesc::XMLString::stringLen(attribute->getValue()) + 3;
    }
    made(size);
  }
  // An error of the scanner or the validator: the first error of well-formedness and the entity
  // expansion limit are thrown; a validation error is kept against `within`; warnings are dropped.
  void error(unsigned int code, const XMLCh* domain, xercesc::XMLErrorReporter::ErrTypes type,
             const XMLCh* text, XMLFileLoc line, XMLFileLoc column, const xercesc::DOMNode* within);
  // The validation errors kept since the last markup are those of the start tag of `element`.
  void placeUnplaced(const xercesc::DOMNode* element);
  // Markup other than a start tag has been read: later errors are not the last start tag's.
  void markupRead() noexcept { unplaced_ = invalid_.size(); }

  [[noreturn]] void refuseResource(const xercesc::XMLResourceIdentifier& resource) const;
  void doctype(const XMLCh* systemId, bool hasExternalSubset) const;
  // An entity declaration: refused unless allowed, and never external; its value counts as made.
  void entity(const xercesc::DTDEntityDecl& entity);
  // At the end of the document: the scanner takes a NUL for the end of its input, so characters
  // left in the reader there are the text after a NUL, which is refused.
  void end(const xercesc::XMLReader* reader) const;

  [[noreturn]] void refuse(const std::string& message) const;
  [[noreturn]] void refuseAdded(std::size_t bytes) const;
  [[noreturn]] void refuseStartTag(std::size_t depth, std::size_t attributeCount) const;

  bool invalid() const noexcept { return !invalid_.empty(); }
  std::vector<Invalidity>& invalidities() noexcept { return invalid_; }
  // Takes the path of every validation error not resolved yet: the trees that hold their elements
  // must be whole (the paths count the siblings that follow).
  void resolveAll();
  // Throws ParseError (Invalid) listing every validation error, each with its path, the first
  // placed as the error and the others on lines of their own ("…and N more" past the listed).
  [[noreturn]] void throwInvalid();

  static void resolve(Invalidity& entry);

 private:
  ParseOptions options_;
  bool validating_;
  const xercesc::XMLScanner& scanner_;
  const std::string* systemId_ = nullptr;
  std::size_t bytes_ = 0;
  const std::size_t* growingSize_ = nullptr;
  std::size_t made_ = 0;
  std::vector<Invalidity> invalid_;  // the validation errors listed, in the order found
  std::size_t unlisted_ = 0;         // and the number of those after them
  std::size_t unplaced_ = 0;         // the first of them found since the last markup
};

}  // namespace quendel::detail
