// ElementStream: a progressive SAX parse that builds one small document per repeated child.
//
// Why SAX into per-child documents rather than a progressive DOM parse: a Xerces-C document owns
// every node and string made in it in one heap that is only given back when the whole document is
// released, so a DOM parse of a large file grows to the size of the file however many children
// are removed on the way. Here the scanner's events build each child in a document of its own,
// released before the next child is read. The scan is progressive (parseFirst/parseNext), so the
// caller's code runs between scanner steps rather than inside the scanner's callbacks: the stream
// is a pull of children, and what the caller throws never crosses Xerces-C's frames.
//
// The safe settings are those of the whole-document parser (parser.cpp): no DTD loaded, no entity
// resolved, entity declarations refused unless allowed, expansion bounded, the limits checked at
// each start tag, CDATA sections made text, comments and processing instructions inside elements
// dropped unless asked for.
#include <quendel/stream.hpp>

#include "document/dom_links.hpp"
#include "document/locations.hpp"
#include "document/schema_grammar.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMComment.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/dom/impl/DOMAttrImpl.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLAttDefList.hpp>
#include <xercesc/framework/XMLBuffer.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/framework/XMLValidityCodes.hpp>
#include <xercesc/internal/ElemStack.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quendel {

namespace detail {

namespace {

using xercesc::DOMNode;
using xercesc::XMLString;

std::string narrow(const XMLCh* text) {
  return text == nullptr ? std::string() : platform::toNarrow(std::u16string(text));
}

bool isWhitespace(const XMLCh* characters, std::size_t length) noexcept {
  for (std::size_t i = 0; i < length; ++i) {
    const XMLCh c = characters[i];
    if (c != u' ' && c != u'\n' && c != u'\t' && c != u'\r') return false;
  }
  return true;
}

bool sameNamespace(const XMLCh* a, const XMLCh* b) noexcept {
  const bool noneA = a == nullptr || a[0] == 0;
  const bool noneB = b == nullptr || b[0] == 0;
  if (noneA || noneB) return noneA && noneB;
  return XMLString::equals(a, b);
}

// A file descriptor owned for the stream's life.
class File {
 public:
  explicit File(int fd) noexcept : fd_(fd) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const noexcept { return fd_; }

 private:
  int fd_;
};

// The bytes of an open file, counted against the document size limit as they are read.
class FileStream final : public xercesc::BinInputStream {
 public:
  FileStream(int fd, const std::string& path, std::size_t maxBytes)
      : fd_(fd), path_(path), maxBytes_(maxBytes) {}

  XMLFilePos curPos() const override { return read_; }
  XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override {
    if (read_ > maxBytes_) throwLimit();
    for (;;) {
      const ssize_t n = ::read(fd_, toFill, maxToRead);
      if (n < 0) {
        if (errno == EINTR) continue;
        const int error = errno;
        throw ParseError(ParseError::Kind::Unreadable, path_, 0, 0,
                         std::string("cannot read the file: ") + std::strerror(error));
      }
      const XMLFilePos before = read_;
      read_ += static_cast<XMLFilePos>(n);
      if (read_ > maxBytes_) {
        // Xerces-C's reader does not release its buffer when its first read throws: that read
        // hands out the bytes within the limit (one when it is 0: an empty read ends the input),
        // and the next one throws.
        if (before == 0) return static_cast<XMLSize_t>(maxBytes_ > 0 ? maxBytes_ : 1);
        throwLimit();
      }
      return static_cast<XMLSize_t>(n);
    }
  }
  const XMLCh* getContentType() const override { return nullptr; }

 private:
  [[noreturn]] void throwLimit() const {
    throw ParseError(
        ParseError::Kind::LimitExceeded, path_, 0, 0,
        "the document has more than the limit of " + std::to_string(maxBytes_) + " bytes");
  }

  int fd_;
  const std::string& path_;
  std::size_t maxBytes_;
  XMLFilePos read_ = 0;
};

// The open file as the parser's input; the stream it makes reads the descriptor it is given.
class FileSource final : public xercesc::InputSource {
 public:
  FileSource(int fd, const std::string& path, std::size_t maxBytes, const XMLCh* systemId)
      : xercesc::InputSource(systemId), fd_(fd), path_(path), maxBytes_(maxBytes) {}
  xercesc::BinInputStream* makeStream() const override {
    return new FileStream(fd_, path_, maxBytes_);
  }

 private:
  int fd_;
  const std::string& path_;
  std::size_t maxBytes_;
};

}  // namespace

// The scanner's events made into documents: the root's copy in `header_`, each repeated child in
// a document of its own.
class StreamParser final : public xercesc::SAXParser {
 public:
  StreamParser(const ParseOptions& options, const std::string& systemId, const XMLCh* childNs,
               const XMLCh* childName)
      : xercesc::SAXParser(nullptr, xercesc::XMLPlatformUtils::fgMemoryManager,
                           options.schema ? options.schema.grammar()->pool() : nullptr),
        options_(options),
        systemId_(systemId),
        childNs_(childNs != nullptr ? childNs : u""),
        childName_(childName != nullptr ? childName : u""),
        validating_(static_cast<bool>(options.schema)) {
    // SAXParser hands the scanner's events, errors and entity requests to itself only while a
    // handler of each kind is installed; the overrides below take them all, so these handlers are
    // never called.
    setDocumentHandler(&unused_);
    setDTDHandler(&unused_);
    setErrorHandler(&unused_);
    setEntityResolver(&unused_);
    security_.setEntityExpansionLimit(options.maxEntityExpansions);
    setSecurityManager(&security_);
    setDoNamespaces(true);
    setLoadExternalDTD(false);
    setDisableDefaultEntityResolution(true);
    setLoadSchema(false);
    if (validating_) {
      setDoSchema(true);
      setValidationScheme(Val_Always);
      setSkipDTDValidation(true);
      useCachedGrammarInParse(true);
      cacheGrammarFromParse(false);
    } else {
      setDoSchema(false);
      setValidationScheme(Val_Never);
    }
  }

  // A child has been read whole: handed over, the parser holds it no more.
  bool ready() const noexcept { return static_cast<bool>(ready_); }
  DocumentPtr takeReady() noexcept { return std::move(ready_); }
  bool ended() const noexcept { return ended_; }
  const xercesc::DOMElement* root() const noexcept { return headerRoot_; }
  std::uint64_t count() const noexcept { return count_; }

  // Frees the child being built after a failed step.
  void dropPartial() noexcept {
    child_.reset();
    parent_ = nullptr;
    parents_.clear();
    text_.clear();
  }

  // ---- XMLDocumentHandler ------------------------------------------------------------------

  void startDocument() override {}
  void endDocument() override { ended_ = true; }
  void resetDocument() override {}
  void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
               const XMLCh* const) override {}
  void startEntityReference(const xercesc::XMLEntityDecl&) override {}
  void endEntityReference(const xercesc::XMLEntityDecl&) override {}

  void startElement(const xercesc::XMLElementDecl& element, const unsigned int uriId,
                    const XMLCh* const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                    const XMLSize_t attributeCount, const bool isEmpty,
                    const bool isRoot) override {
    flushText(true);
    if (++depth_ > options_.maxDepth) {
      refuse("the elements nest deeper than the limit of " + std::to_string(options_.maxDepth));
    }
    if (attributeCount > options_.maxAttributes) {
      refuse("the element has " + std::to_string(attributeCount) +
             " attributes, more than the limit of " + std::to_string(options_.maxAttributes));
    }
    const xercesc::XMLScanner& scanner = getScanner();
    const XMLCh* ns = uriId != scanner.getEmptyNamespaceId() ? scanner.getURIText(uriId) : nullptr;
    const XMLCh* local = element.getBaseName();
    if (isRoot) {
      startRoot(ns, prefix, local, attributes, attributeCount);
    } else {
      if (depth_ == 2 && sameNamespace(ns, childNs_.c_str()) &&
          XMLString::equals(local, childName_.c_str())) {
        startChild();
      }
      xercesc::DOMElement* made =
          makeElement(target_, ns, prefix, local, attributes, attributeCount);
      append(parent_, made);
      parents_.push_back(parent_);
      parent_ = made;
      if (depth_ == 2 && target_ == child_.get()) child_->streamedChild = made;
      notePosition();
      if (options_.recordLocations) targetTable_->add(made, line_, column_);
    }
    hasElementChild_ = false;
    if (isEmpty) endElement(element, uriId, isRoot, prefix);
  }

  void endElement(const xercesc::XMLElementDecl&, const unsigned int, const bool isRoot,
                  const XMLCh* const) override {
    flushText(hasElementChild_);
    --depth_;
    hasElementChild_ = true;
    notePosition();
    if (isRoot) return;
    parent_ = parents_.back();
    parents_.pop_back();
    if (depth_ == 1) {
      if (target_ == child_.get()) {
        ++count_;
        ready_.reset(child_.release());
      }
      // Until the next child, events go to the root's copy.
      target_ = header_.get();
      targetTable_ = &header_->locations;
      parent_ = headerRoot_;
    }
  }

  void docCharacters(const XMLCh* const characters, const XMLSize_t length,
                     const bool cdataSection) override {
    if (depth_ == 0 || length == 0) return;
    if (text_.empty()) {
      textLine_ = line_;
      textColumn_ = column_;
      textSignificant_ = false;
    }
    text_.append(characters, length);
    if (cdataSection || !isWhitespace(characters, length)) textSignificant_ = true;
    notePosition();
  }

  // Only a validating parse reports it (whitespace in element-only content), and there the
  // whole-document parser drops it too.
  void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {
    notePosition();
  }

  void docComment(const XMLCh* const comment) override {
    if (depth_ >= 2 && options_.keepComments) {
      flushText(false);
      xercesc::DOMComment* made = target_->createComment(comment);
      parent_->appendChild(made);
      if (options_.recordLocations) targetTable_->add(made, line_, column_);
    }
    notePosition();
  }

  void docPI(const XMLCh* const target, const XMLCh* const data) override {
    if (depth_ >= 2 && options_.keepProcessingInstructions) {
      flushText(false);
      xercesc::DOMProcessingInstruction* made = target_->createProcessingInstruction(target, data);
      parent_->appendChild(made);
      if (options_.recordLocations) targetTable_->add(made, line_, column_);
    }
    notePosition();
  }

  // ---- XMLErrorReporter, XMLEntityHandler, DocTypeHandler ----------------------------------

  // The first error ends the parse.
  void error(const unsigned int code, const XMLCh* const domain,
             const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
             const XMLCh* const, const XMLCh* const, const XMLFileLoc line,
             const XMLFileLoc column) override {
    // The expansion limit comes as a warning, after which the parser would go on without
    // expanding: a document silently shortened.
    if (code == xercesc::XMLErrs::EntityExpansionLimitExceeded &&
        XMLString::equals(domain, xercesc::XMLUni::fgXMLErrDomain)) {
      throw ParseError(ParseError::Kind::LimitExceeded, systemId_, line, column,
                       "more than " + std::to_string(options_.maxEntityExpansions) +
                           " entity references expanded (" + narrow(text) + ")");
    }
    if (type == xercesc::XMLErrorReporter::ErrType_Warning) return;
    const bool validity = XMLString::equals(domain, xercesc::XMLUni::fgValidityDomain) ||
                          (validating_ && type == xercesc::XMLErrorReporter::ErrType_Error);
    throw ParseError(validity ? ParseError::Kind::Invalid : ParseError::Kind::NotWellFormed,
                     systemId_, line, column, narrow(text));
  }
  void resetErrors() override {}

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    refuse("the external resource \"" + narrow(resource->getSystemId()) +
           "\" is refused: nothing is read but the document");
  }

  void doctypeDecl(const xercesc::DTDElementDecl&, const XMLCh* const, const XMLCh* const systemId,
                   const bool, const bool hasExternalSubset) override {
    if ((systemId != nullptr && systemId[0] != 0) || hasExternalSubset) {
      refuse("the document type names the external DTD \"" + narrow(systemId) +
             "\", which is refused: nothing is read but the document");
    }
  }

  void entityDecl(const xercesc::DTDEntityDecl& entity, const bool, const bool) override {
    if (!options_.allowEntityDeclarations) {
      refuse("the entity declaration \"" + narrow(entity.getName()) +
             "\" is refused (entity declarations are not allowed)");
    }
    if (entity.isExternal() || entity.isUnparsed()) {
      refuse("the external entity \"" + narrow(entity.getName()) + "\" (\"" +
             narrow(entity.getSystemId()) + "\") is refused: nothing is read but the document");
    }
  }

  // The whole-document parse makes each declared attribute that has a default value a node of
  // the document type when its declaration ends (AbstractDOMParser::endAttList), and the DOM
  // refuses a name that is not a namespace-well-formed qualified name (":d", "d:") with a
  // DOMException; the same node made here gives the same error. Its namespace only has to be
  // the one the DOM holds the name's prefix to (xml, xmlns) or some other: prefixes are not
  // resolved in declarations.
  void endAttList(const xercesc::DTDElementDecl& element) override {
    if (!element.hasAttDefs()) return;
    static const XMLCh declared[] = u"urn:quendel:declared";
    xercesc::XMLAttDefList& list = element.getAttDefList();
    for (XMLSize_t i = 0; i < list.getAttDefCount(); ++i) {
      const xercesc::XMLAttDef& attribute = list.getAttDef(i);
      if (attribute.getValue() == nullptr) continue;
      const XMLCh* name = attribute.getFullName();
      const int colon = XMLString::indexOf(name, u':');
      const XMLCh* uri = nullptr;
      if (XMLString::equals(name, xercesc::XMLUni::fgXMLNSString) ||
          (colon == 5 && XMLString::startsWith(name, u"xmlns:"))) {
        uri = xercesc::XMLUni::fgXMLNSURIName;
      } else if (colon == 3 && XMLString::startsWith(name, u"xml:")) {
        uri = xercesc::XMLUni::fgXMLURIName;
      } else if (colon >= 0) {
        uri = declared;
      }
      if (!declarations_) {
        declarations_.reset(xercesc::DOMImplementation::getImplementation()->createDocument());
        static_cast<xercesc::DOMDocumentImpl*>(declarations_.get())->setErrorChecking(false);
      }
      declarations_->createAttributeNS(uri, name);
    }
  }

 private:
  [[noreturn]] void refuse(const std::string& message) {
    const xercesc::Locator* locator = getScanner().getLocator();
    throw ParseError(ParseError::Kind::LimitExceeded, systemId_, locator->getLineNumber(),
                     locator->getColumnNumber(), message);
  }

  void notePosition() {
    const xercesc::Locator* locator = getScanner().getLocator();
    line_ = locator->getLineNumber();
    column_ = locator->getColumnNumber();
  }

  DocumentPtr newLocatedDocument() {
    xercesc::MemoryManager* manager = xercesc::XMLPlatformUtils::fgMemoryManager;
    auto* document = new (manager) LocatedDocument(manager, systemId_);
    document->setErrorChecking(false);
    return DocumentPtr(document);
  }

  // The root is copied into the header, with its attributes; each child's document gets the same
  // copy from it.
  void startRoot(const XMLCh* ns, const XMLCh* prefix, const XMLCh* local,
                 const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                 XMLSize_t attributeCount) {
    DocumentPtr document = newLocatedDocument();
    header_.reset(static_cast<LocatedDocument*>(document.release()));
    xercesc::DOMElement* root =
        makeElement(header_.get(), ns, prefix, local, attributes, attributeCount);
    header_->appendChild(root);
    headerRoot_ = root;
    // Kept to make the root's copy in each child's document (importNode would cost a child's
    // worth of casts).
    rootNs_ = ns != nullptr ? ns : u"";
    rootName_ = root->getTagName();
    rootAttributes_.clear();
    for (XMLSize_t i = 0; i < attributeCount; ++i) {
      const xercesc::DOMAttr* attribute =
          static_cast<const xercesc::DOMAttr*>(root->getAttributes()->item(i));
      const XMLCh* uri = attribute->getNamespaceURI();
      rootAttributes_.push_back({uri != nullptr, uri != nullptr ? uri : u"", attribute->getName(),
                                 attribute->getValue(), attribute->getSpecified()});
    }
    target_ = header_.get();
    targetTable_ = &header_->locations;
    parent_ = root;
    notePosition();
    rootLine_ = line_;
    rootColumn_ = column_;
    if (options_.recordLocations) header_->locations.add(root, line_, column_);
  }

  void startChild() {
    DocumentPtr document = newLocatedDocument();
    child_.reset(static_cast<LocatedDocument*>(document.release()));
    child_->streamedPosition = count_ + 1;
    xercesc::DOMElement* root =
        child_->createElementNS(rootNs_.empty() ? nullptr : rootNs_.c_str(), rootName_.c_str());
#if QUENDEL_LINKS_DIRECTLY
    if (!rootAttributes_.empty()) {
      static_cast<xercesc::DOMElementImpl*>(root)->fAttributes->reserve(rootAttributes_.size());
    }
#endif
    for (const SavedAttribute& a : rootAttributes_) {
      addAttribute(child_.get(), root, a.hasUri ? a.uri.c_str() : nullptr, a.name.c_str(),
                   a.value.c_str(), a.specified);
    }
    child_->appendChild(root);
    if (options_.recordLocations) child_->locations.add(root, rootLine_, rootColumn_);
    target_ = child_.get();
    targetTable_ = &child_->locations;
    parent_ = root;
  }

  // Appends a node made here as the last child of `parent`: linked directly where the DOM's
  // layout is known (dom_links.hpp), since appendChild spends most of a child's time in casts.
  static void append(xercesc::DOMElement* parent, xercesc::DOMElement* child) {
#if QUENDEL_LINKS_DIRECTLY
    appendLast(static_cast<xercesc::DOMElementImpl*>(parent),
               static_cast<xercesc::DOMElementImpl*>(child));
#else
    parent->appendChild(child);
#endif
  }
  static void append(xercesc::DOMElement* parent, xercesc::DOMText* child) {
#if QUENDEL_LINKS_DIRECTLY
    appendLast(static_cast<xercesc::DOMElementImpl*>(parent),
               static_cast<xercesc::DOMTextImpl*>(child));
#else
    parent->appendChild(child);
#endif
  }

  xercesc::DOMElement* makeElement(xercesc::DOMDocument* document, const XMLCh* ns,
                                   const XMLCh* prefix, const XMLCh* local,
                                   const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                                   XMLSize_t attributeCount) {
    const XMLCh* qualified = local;
    if (prefix != nullptr && prefix[0] != 0) {
      name_.assign(prefix);
      name_ += u':';
      name_ += local;
      qualified = name_.c_str();
    }
    xercesc::DOMElement* made = document->createElementNS(ns, qualified);
    const xercesc::XMLScanner& scanner = getScanner();
    const unsigned int emptyId = scanner.getEmptyNamespaceId();
#if QUENDEL_LINKS_DIRECTLY
    // setNamedItemNSFast needs the map's vector made.
    if (attributeCount != 0) {
      static_cast<xercesc::DOMElementImpl*>(made)->fAttributes->reserve(attributeCount);
    }
#endif
    for (XMLSize_t i = 0; i < attributeCount; ++i) {
      const xercesc::XMLAttr* source = attributes.elementAt(i);
      unsigned int attributeUriId = source->getURIId();
      const XMLCh* attributePrefix = source->getPrefix();
      if ((attributePrefix == nullptr || attributePrefix[0] == 0) &&
          XMLString::equals(source->getName(), xercesc::XMLUni::fgXMLNSString)) {
        attributeUriId = scanner.getXMLNSNamespaceId();
      }
      const XMLCh* attributeUri =
          attributeUriId != emptyId ? scanner.getURIText(attributeUriId) : nullptr;
      addAttribute(document, made, attributeUri, source->getQName(), source->getValue(),
                   source->getSpecified());
    }
    return made;
  }

  // Sets the attribute as the whole-document parser does; `specified` is false for an attribute
  // the schema defaulted.
  static void addAttribute(xercesc::DOMDocument* document, xercesc::DOMElement* element,
                           const XMLCh* uri, const XMLCh* qualifiedName, const XMLCh* value,
                           bool specified) {
    auto* attribute =
        static_cast<xercesc::DOMAttrImpl*>(document->createAttributeNS(uri, qualifiedName));
#if QUENDEL_LINKS_DIRECTLY
    static_cast<xercesc::DOMElementImpl*>(element)->fAttributes->setNamedItemNSFast(attribute);
    if (value != nullptr) {
      auto* text = static_cast<xercesc::DOMTextImpl*>(document->createTextNode(value));
      appendLast(attribute->fParent, attribute, text, text->fNode, text->fChild);
    }
#else
    attribute->setValue(value);
    element->setAttributeNodeNS(attribute);
#endif
    attribute->setSpecified(specified);
  }

  // Makes the text run read so far a node, unless it is whitespace-only text that stands between
  // elements (`betweenElements`) and such text is dropped. Whitespace-only text directly in the
  // root is always dropped: kept, it would grow the header with every child.
  void flushText(bool betweenElements) {
    if (text_.empty()) return;
    const bool whitespace = !textSignificant_;
    const bool drop =
        whitespace && (depth_ == 1 || (betweenElements && options_.dropWhitespaceBetweenElements));
    if (!drop && parent_ != nullptr) {
      xercesc::DOMText* made = target_->createTextNode(text_.c_str());
      append(parent_, made);
      if (options_.recordLocations) targetTable_->add(made, textLine_, textColumn_);
    }
    text_.clear();
  }

  ParseOptions options_;
  std::string systemId_;
  std::u16string childNs_;
  std::u16string childName_;
  bool validating_;
  xercesc::HandlerBase unused_;
  xercesc::SecurityManager security_;

  struct Releaser {
    void operator()(LocatedDocument* document) const noexcept { document->release(); }
  };
  std::unique_ptr<LocatedDocument, Releaser> header_;
  xercesc::DOMElement* headerRoot_ = nullptr;
  struct SavedAttribute {
    bool hasUri;
    std::u16string uri;
    std::u16string name;
    std::u16string value;
    bool specified;
  };
  std::u16string rootNs_;
  std::u16string rootName_;
  std::vector<SavedAttribute> rootAttributes_;
  std::unique_ptr<LocatedDocument, Releaser> child_;
  DocumentPtr ready_;
  DocumentPtr declarations_;  // where endAttList makes the declared attributes

  // Where events go: the document, the location table and the element being filled.
  xercesc::DOMDocument* target_ = nullptr;
  LocationTable* targetTable_ = nullptr;
  xercesc::DOMElement* parent_ = nullptr;
  std::vector<xercesc::DOMElement*> parents_;  // those of the open elements below the root

  std::size_t depth_ = 0;
  bool hasElementChild_ = false;
  bool ended_ = false;
  std::uint64_t count_ = 0;
  std::uint64_t line_ = 0;
  std::uint64_t column_ = 0;
  std::uint64_t rootLine_ = 0;
  std::uint64_t rootColumn_ = 0;
  std::u16string text_;  // the run of text not yet made a node, CDATA sections included
  std::uint64_t textLine_ = 0;
  std::uint64_t textColumn_ = 0;
  bool textSignificant_ = false;  // the run holds more than whitespace, or a CDATA section
  std::u16string name_;           // makeElement's prefix:localName
};

class ElementStreamImpl {
 public:
  ElementStreamImpl(const std::string& path, const XMLCh* ns, const XMLCh* name,
                    const ParseOptions& options)
      : systemId_(path), bufferId_(platform::toUtf16(path.c_str())) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      throw ParseError(ParseError::Kind::Unreadable, path, 0, 0,
                       std::string("cannot open the file: ") + std::strerror(error));
    }
    file_ = std::make_unique<File>(fd);
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
      throw ParseError(ParseError::Kind::Unreadable, path, 0, 0,
                       std::string("cannot read the file: ") + std::strerror(EISDIR));
    }
    source_ = std::make_unique<FileSource>(fd, systemId_, options.maxBytes, bufferId_.c_str());
    parser_ = std::make_unique<StreamParser>(options, systemId_, ns, name);
  }

  ElementStreamImpl(std::string_view bytes, const std::string& systemId, const XMLCh* ns,
                    const XMLCh* name, const ParseOptions& options)
      : systemId_(systemId), bufferId_(platform::toUtf16(systemId.c_str())) {
    if (bytes.size() > options.maxBytes) {
      throw ParseError(ParseError::Kind::LimitExceeded, systemId, 0, 0,
                       "the document has " + std::to_string(bytes.size()) +
                           " bytes, more than the limit of " + std::to_string(options.maxBytes));
    }
    source_ = std::make_unique<xercesc::MemBufInputSource>(
        reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), bufferId_.c_str(), false);
    parser_ = std::make_unique<StreamParser>(options, systemId_, ns, name);
  }

  // A stream left before its end resets the scanner, which closes the input it holds.
  ~ElementStreamImpl() {
    current_.reset();
    if (started_ && !done_) {
      try {
        parser_->parseReset(token_);
      } catch (...) {
        // Nothing to do: the parser goes with the stream.
      }
    }
  }

  const xercesc::DOMElement* next() {
    if (failure_) std::rethrow_exception(failure_);
    current_.reset();
    if (done_) return nullptr;
    try {
      if (!started_) {
        started_ = true;
        if (!parser_->parseFirst(*source_, token_)) stopped();
      }
      while (!parser_->ready() && !parser_->ended()) {
        if (!parser_->parseNext(token_) && !parser_->ended()) stopped();
      }
    } catch (const xercesc::OutOfMemoryException&) {
      fail();
      throw;
    } catch (const xercesc::XMLException& error) {
      // What the scanner lets out of its first step (an input it cannot decode), reported as the
      // whole-document parse reports it: it has no position yet.
      try {
        throw ParseError(ParseError::Kind::NotWellFormed, systemId_, 0, 0,
                         narrow(error.getMessage()));
      } catch (...) {
        fail();
        throw;
      }
    } catch (const xercesc::DOMException& error) {
      // The DOM refused what the scanner let through, as for the whole document.
      try {
        throw ParseError(ParseError::Kind::NotWellFormed, systemId_, 0, 0,
                         narrow(error.getMessage()));
      } catch (...) {
        fail();
        throw;
      }
    } catch (...) {
      fail();
      throw;
    }
    if (parser_->ready()) {
      current_ = parser_->takeReady();
      return current_->getDocumentElement()->getFirstElementChild();
    }
    done_ = true;
    return nullptr;
  }

  const xercesc::DOMElement* root() const noexcept { return parser_->root(); }
  std::uint64_t count() const noexcept { return parser_->count(); }

 private:
  // The scanner stopped without an error reported (it reports them all; kept for safety). Its
  // input is closed by then: there is no position to give.
  [[noreturn]] void stopped() {
    throw ParseError(ParseError::Kind::NotWellFormed, systemId_, 0, 0,
                     "the parser stopped before the end of the document");
  }

  void fail() noexcept {
    failure_ = std::current_exception();
    parser_->dropPartial();
    try {
      parser_->parseReset(token_);
    } catch (...) {
      // Nothing to do: the parser is not used again.
    }
    done_ = true;
  }

  std::string systemId_;
  std::u16string bufferId_;
  std::unique_ptr<File> file_;
  std::unique_ptr<xercesc::InputSource> source_;
  std::unique_ptr<StreamParser> parser_;
  xercesc::XMLPScanToken token_;
  DocumentPtr current_;
  std::exception_ptr failure_;
  bool started_ = false;
  bool done_ = false;
};

}  // namespace detail

ElementStream::ElementStream(const std::string& path, const XMLCh* childNamespace,
                             const XMLCh* childName, const ParseOptions& options)
    : impl_(std::make_unique<detail::ElementStreamImpl>(path, childNamespace, childName, options)) {
}
ElementStream::ElementStream(std::string_view bytes, const std::string& systemId,
                             const XMLCh* childNamespace, const XMLCh* childName,
                             const ParseOptions& options)
    : impl_(std::make_unique<detail::ElementStreamImpl>(bytes, systemId, childNamespace, childName,
                                                        options)) {}
ElementStream::~ElementStream() = default;
ElementStream::ElementStream(ElementStream&& other) noexcept = default;
ElementStream& ElementStream::operator=(ElementStream&& other) noexcept = default;

const xercesc::DOMElement* ElementStream::next() { return impl_->next(); }
const xercesc::DOMElement* ElementStream::root() const noexcept { return impl_->root(); }
std::uint64_t ElementStream::count() const noexcept { return impl_->count(); }

}  // namespace quendel
