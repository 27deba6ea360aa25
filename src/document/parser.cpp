#include <quendel/document.hpp>

#include "document/dom_links.hpp"
#include "document/locations.hpp"
#include "document/schema_grammar.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/internal/XMLReader.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>
#include <xercesc/validators/common/Grammar.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quendel {

namespace {

std::string positioned(const std::string& systemId, std::uint64_t line, std::uint64_t column,
                       const std::string& message) {
  if (line == 0) return systemId + ": " + message;
  return systemId + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

std::string narrow(const XMLCh* text) {
  return text == nullptr ? std::string() : platform::toNarrow(std::u16string(text));
}

// File descriptor owned for the scope.
struct FileDescriptor {
  int fd;
  explicit FileDescriptor(int value) noexcept : fd(value) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// `error` is an errno value, taken before anything else can change errno.
[[noreturn]] void throwUnreadable(const std::string& path, int error, const char* verb,
                                  const char* noun) {
  throw ParseError(ParseError::Kind::Unreadable, path, 0, 0,
                   std::string("cannot ") + verb + " the " + noun + ": " + std::strerror(error));
}

// What readWholeFile reads: its name in messages and the kind of error a file beyond the size
// limit is.
struct FileRole {
  const char* noun;   // "file", "schema"
  const char* whole;  // "document", "schema"
  ParseError::Kind tooLarge;
};
constexpr FileRole kDocumentFile{"file", "document", ParseError::Kind::LimitExceeded};
constexpr FileRole kSchemaFile{"schema", "schema", ParseError::Kind::SchemaUnusable};

// The whole content of the file `path`, read once (a pipe or FIFO works); more than `maxBytes` is
// refused without reading the rest.
std::string readWholeFile(const std::string& path, std::size_t maxBytes, const FileRole& role) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) throwUnreadable(path, errno, "open", role.noun);
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) throwUnreadable(path, errno, "read", role.noun);
  if (S_ISDIR(status.st_mode)) throwUnreadable(path, EISDIR, "read", role.noun);
  std::string content;
  if (S_ISREG(status.st_mode)) {
    if (static_cast<std::uint64_t>(status.st_size) > maxBytes) {
      throw ParseError(role.tooLarge, path, 0, 0,
                       std::string("the ") + role.whole + " has " + std::to_string(status.st_size) +
                           " bytes, more than the limit of " + std::to_string(maxBytes));
    }
    content.reserve(static_cast<std::size_t>(status.st_size));
  }
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      throwUnreadable(path, errno, "read", role.noun);
    }
    if (n == 0) break;
    if (static_cast<std::size_t>(n) > maxBytes - content.size()) {
      throw ParseError(role.tooLarge, path, 0, 0,
                       std::string("the ") + role.whole + " has more than the limit of " +
                           std::to_string(maxBytes) + " bytes");
    }
    content.append(chunk, static_cast<std::size_t>(n));
  }
  return content;
}

bool isLocalFile(const XMLCh* systemId) {
  if (systemId == nullptr) return true;
  // A scheme is letters, digits, '+', '-', '.' before the first ':'; a single letter is a drive.
  std::size_t i = 0;
  for (; systemId[i] != 0; ++i) {
    const XMLCh c = systemId[i];
    const bool schemeCharacter =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
        (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
    if (!schemeCharacter) break;
  }
  if (systemId[i] != u':' || i < 2) return true;
  static const XMLCh file[] = u"file";
  if (i != 4 || xercesc::XMLString::compareNIString(systemId, file, 4) != 0) return false;
  // A file URL with a host other than this one would go to the network.
  const XMLCh* rest = systemId + 5;
  if (rest[0] != u'/' || rest[1] != u'/') return true;
  static const XMLCh localhost[] = u"localhost";
  return rest[2] == u'/' ||
         (xercesc::XMLString::compareNIString(rest + 2, localhost, 9) == 0 && rest[11] == u'/');
}

}  // namespace

ParseError::ParseError(Kind kind, std::string systemId, std::uint64_t line, std::uint64_t column,
                       const std::string& message)
    : std::runtime_error(positioned(systemId, line, column, message)),
      kind_(kind),
      systemId_(std::move(systemId)),
      line_(line),
      column_(column) {}

namespace detail {

namespace {

// Loads schemas: every error is SchemaUnusable; only local files are read.
class SchemaLoader final : public xercesc::XercesDOMParser {
 public:
  SchemaLoader(std::string path, xercesc::XMLGrammarPool* pool)
      : xercesc::XercesDOMParser(nullptr, xercesc::XMLPlatformUtils::fgMemoryManager, pool),
        path_(std::move(path)) {
    setDoNamespaces(true);
    setDoSchema(true);
    setValidationScheme(Val_Always);
    setValidationSchemaFullChecking(true);
    setLoadExternalDTD(false);
    setHandleMultipleImports(true);
    getScanner()->setErrorReporter(this);
    getScanner()->setEntityHandler(this);
  }

  // Every error ends the load, and so does the warning that an included, imported or redefined
  // schema cannot be opened: Xerces-C would go on without its declarations.
  void error(const unsigned int code, const XMLCh* const domain,
             const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
             const XMLCh* const systemId, const XMLCh* const, const XMLFileLoc line,
             const XMLFileLoc column) override {
    const bool cannotOpen = code == xercesc::XMLExcepts::Scan_CouldNotOpenSource_Warning &&
                            xercesc::XMLString::equals(domain, xercesc::XMLUni::fgExceptDomain);
    if (type == xercesc::XMLErrorReporter::ErrType_Warning && !cannotOpen) return;
    std::string where = systemId != nullptr && systemId[0] != 0 ? narrow(systemId) : path_;
    throw ParseError(ParseError::Kind::SchemaUnusable, std::move(where), line, column,
                     narrow(text));
  }

  // A reference is resolved against the referring schema's system id (a path: the one given to
  // Schema, or one resolved from it), so both must name local files for nothing but local files
  // to be read.
  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    if (!isLocalFile(resource->getSystemId())) {
      throw ParseError(ParseError::Kind::SchemaUnusable, path_, 0, 0,
                       "the schema refers to \"" + narrow(resource->getSystemId()) +
                           "\", which is not a local file");
    }
    if (!isLocalFile(resource->getBaseURI())) {
      throw ParseError(ParseError::Kind::SchemaUnusable, path_, 0, 0,
                       "the schema refers to \"" + narrow(resource->getSystemId()) +
                           "\" relative to \"" + narrow(resource->getBaseURI()) +
                           "\", which is not a local file");
    }
    return nullptr;  // the parser's own resolution, relative to the referring schema
  }

 private:
  std::string path_;
};

}  // namespace

// The schema is read once, then parsed from memory under its path, against which the parser
// resolves the schemas it includes or imports by relative names.
SchemaGrammar::SchemaGrammar(const std::string& path)
    : pool_(std::make_unique<xercesc::XMLGrammarPoolImpl>()) {
  const std::string bytes = readWholeFile(path, ParseOptions().maxBytes, kSchemaFile);
  const std::u16string systemId = platform::toUtf16(path.c_str());
  const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()),
                                          bytes.size(), systemId.c_str(), false);
  SchemaLoader loader(path, pool_.get());
  xercesc::Grammar* grammar = loader.loadGrammar(source, xercesc::Grammar::SchemaGrammarType, true);
  if (grammar == nullptr) {
    throw ParseError(ParseError::Kind::SchemaUnusable, path, 0, 0, "not a usable XML Schema");
  }
  buildLazyParts();
  pool_->lockPool();
}

// Xerces-C builds a type's content model, and the text that describes it in error messages, on
// first use and stores it in the grammar without a lock: two threads validating against a shared
// grammar would race (a lost block at best). Built here, while one thread owns the grammar, they
// are only read afterwards.
void SchemaGrammar::buildLazyParts() {
  xercesc::RefHashTableOfEnumerator<xercesc::Grammar> grammars = pool_->getGrammarEnumerator();
  while (grammars.hasMoreElements()) {
    xercesc::Grammar& grammar = grammars.nextElement();
    if (grammar.getGrammarType() != xercesc::Grammar::SchemaGrammarType) continue;
    auto& schema = static_cast<xercesc::SchemaGrammar&>(grammar);
    if (xercesc::RefHashTableOf<xercesc::ComplexTypeInfo>* types =
            schema.getComplexTypeRegistry()) {
      xercesc::RefHashTableOfEnumerator<xercesc::ComplexTypeInfo> type(types);
      while (type.hasMoreElements()) {
        xercesc::ComplexTypeInfo& info = type.nextElement();
        info.getContentModel();
        info.getFormattedContentModel();
      }
    }
    xercesc::RefHash3KeysIdPoolEnumerator<xercesc::SchemaElementDecl> elements =
        schema.getElemEnumerator();
    while (elements.hasMoreElements()) {
      xercesc::SchemaElementDecl& element = elements.nextElement();
      element.getContentModel();
      element.getFormattedContentModel();
    }
  }
}

// Parses documents with the safe defaults of ParseOptions, recording node locations.
class SafeDOMParser final : public xercesc::XercesDOMParser {
 public:
  SafeDOMParser(const ParseOptions& options, xercesc::XMLGrammarPool* pool)
      : xercesc::XercesDOMParser(nullptr, xercesc::XMLPlatformUtils::fgMemoryManager, pool),
        options_(options),
        validating_(pool != nullptr),
        readers_(const_cast<xercesc::ReaderMgr*>(getScanner()->getReaderMgr())) {
    getScanner()->setErrorReporter(this);
    getScanner()->setEntityHandler(this);
    security_.setEntityExpansionLimit(options.maxEntityExpansions);
    setSecurityManager(&security_);
    setDoNamespaces(true);
    setLoadExternalDTD(false);
    setDisableDefaultEntityResolution(true);
    setCreateEntityReferenceNodes(false);
    setCreateCommentNodes(true);
    setLoadSchema(false);
    if (pool != nullptr) {
      setDoSchema(true);
      setValidationScheme(Val_Always);
      setSkipDTDValidation(true);
      useCachedGrammarInParse(true);
      cacheGrammarFromParse(false);
      setIncludeIgnorableWhitespace(false);
    } else {
      setDoSchema(false);
      setValidationScheme(Val_Never);
    }
  }

  DocumentPtr parseBytes(std::string_view bytes, const std::string& systemId) {
    if (bytes.size() > options_.maxBytes) {
      throw ParseError(ParseError::Kind::LimitExceeded, systemId, 0, 0,
                       "the document has " + std::to_string(bytes.size()) +
                           " bytes, more than the limit of " + std::to_string(options_.maxBytes));
    }
    systemId_ = &systemId;
    depth_ = 0;
    parents_.clear();
    pending_.clear();
#if QUENDEL_LINKS_DIRECTLY
    defaults_.clear();  // a declaration made for one document may be at the address of another's
#endif
    lastLine_ = 0;
    lastColumn_ = 0;
    const std::u16string bufferId = platform::toUtf16(systemId.c_str());
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                      bufferId.c_str(), false);
    try {
      parse(source);
    } catch (const xercesc::OutOfMemoryException&) {
      // Xerces-C leaves a parser that ran out of memory busy and in no state to parse again.
      table_ = nullptr;
      broken_ = true;
      throw;
    } catch (const xercesc::DOMException& e) {
      // The DOM refused what the scanner let through.
      table_ = nullptr;
      resetDocumentPool();
      throw ParseError(ParseError::Kind::NotWellFormed, systemId, 0, 0, narrow(e.getMessage()));
    } catch (...) {
      table_ = nullptr;
      resetDocumentPool();
      throw;
    }
    DocumentPtr document(adoptDocument());
    if (!document) {
      throw ParseError(ParseError::Kind::NotWellFormed, systemId, 0, 0, "no document");
    }
    table_ = nullptr;
    return document;
  }

  // The document is made here so that it can hold the location table.
  void startDocument() override {
    // Xerces-C keeps the XML version of the last document in its reader manager, and a document
    // without an XML declaration would be read as that version: after an XML 1.1 document, NEL and
    // U+2028 would become line feeds and the C1 controls errors. Every document starts as 1.0 (its
    // declaration, scanned after this, sets 1.1 again).
    readers_->setXMLVersion(xercesc::XMLReader::XMLV1_0);
    xercesc::MemoryManager* manager = getMemoryManager();
    auto* document = new (manager) LocatedDocument(manager, *systemId_);
    setDocument(document);
    setCurrentNode(document);
    fCurrentParent = document;
    document->setErrorChecking(false);
    document->setDocumentURI(getScanner()->getLocator()->getSystemId());
    document->setInputEncoding(readers_->getCurrentEncodingStr());
    if (options_.recordLocations) {
      table_ = &document->locations;
    }
  }

  // Whether the parser ran out of memory and cannot be used again.
  bool broken() const noexcept { return broken_; }

  // Errors of the scanner and the validator: the first one ends the parse.
  void error(const unsigned int code, const XMLCh* const domain,
             const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
             const XMLCh* const, const XMLCh* const, const XMLFileLoc line,
             const XMLFileLoc column) override {
    // The expansion limit comes as a warning, after which the parser would go on without
    // expanding: a document silently shortened.
    const bool expansionLimit = code == xercesc::XMLErrs::EntityExpansionLimitExceeded &&
                                xercesc::XMLString::equals(domain, xercesc::XMLUni::fgXMLErrDomain);
    if (expansionLimit) {
      throw ParseError(ParseError::Kind::LimitExceeded, *systemId_, line, column,
                       "more than " + std::to_string(options_.maxEntityExpansions) +
                           " entity references expanded (" + narrow(text) + ")");
    }
    if (type == xercesc::XMLErrorReporter::ErrType_Warning) return;
    // Validation errors (of structure and of datatypes) are the errors that are not fatal.
    const bool validity = xercesc::XMLString::equals(domain, xercesc::XMLUni::fgValidityDomain) ||
                          (validating_ && type == xercesc::XMLErrorReporter::ErrType_Error);
    throw ParseError(validity ? ParseError::Kind::Invalid : ParseError::Kind::NotWellFormed,
                     *systemId_, line, column, narrow(text));
  }

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    refuse("the external resource \"" + narrow(resource->getSystemId()) +
           "\" is refused: nothing is read but the document");
  }

  void doctypeDecl(const xercesc::DTDElementDecl& element, const XMLCh* const publicId,
                   const XMLCh* const systemId, const bool hasInternalSubset,
                   const bool hasExternalSubset) override {
    if ((systemId != nullptr && systemId[0] != 0) || hasExternalSubset) {
      refuse("the document type names the external DTD \"" + narrow(systemId) +
             "\", which is refused: nothing is read but the document");
    }
    xercesc::XercesDOMParser::doctypeDecl(element, publicId, systemId, hasInternalSubset,
                                          hasExternalSubset);
  }

  void entityDecl(const xercesc::DTDEntityDecl& entity, const bool isParameterEntity,
                  const bool isIgnored) override {
    if (!options_.allowEntityDeclarations) {
      refuse("the entity declaration \"" + narrow(entity.getName()) +
             "\" is refused (entity declarations are not allowed)");
    }
    if (entity.isExternal() || entity.isUnparsed()) {
      refuse("the external entity \"" + narrow(entity.getName()) + "\" (\"" +
             narrow(entity.getSystemId()) + "\") is refused: nothing is read but the document");
    }
    xercesc::XercesDOMParser::entityDecl(entity, isParameterEntity, isIgnored);
  }

  void startElement(const xercesc::XMLElementDecl& element, const unsigned int uriId,
                    const XMLCh* const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                    const XMLSize_t attributeCount, const bool isEmpty,
                    const bool isRoot) override {
    if (++depth_ > options_.maxDepth) {
      refuse("the elements nest deeper than the limit of " + std::to_string(options_.maxDepth));
    }
    if (attributeCount > options_.maxAttributes) {
      refuse("the element has " + std::to_string(attributeCount) +
             " attributes, more than the limit of " + std::to_string(options_.maxAttributes));
    }
    pending_.clear();  // whitespace before a start tag
    hasElementChild_ = false;
    parents_.push_back(fCurrentParent);
#if QUENDEL_LINKS_DIRECTLY
    if (canBuildDirectly(element, attributes, attributeCount)) {
      buildElement(element, uriId, prefix, attributes, attributeCount, isEmpty, isRoot);
    } else
#endif
    {
      xercesc::XercesDOMParser::startElement(element, uriId, prefix, attributes, attributeCount,
                                             isEmpty, isRoot);
    }
    if (table_ != nullptr) {
      notePosition();
      table_->add(getCurrentNode(), lastLine_, lastColumn_);
    }
  }

  void endElement(const xercesc::XMLElementDecl& element, const unsigned int uriId,
                  const bool isRoot, const XMLCh* const prefix) override {
    if (!pending_.empty()) {
      if (hasElementChild_) {
        pending_.clear();
      } else {
        keepPending();
      }
    }
    --depth_;
    if (parents_.empty()) {
      xercesc::XercesDOMParser::endElement(element, uriId, isRoot, prefix);
    } else {
      // What the base class does, with the parent taken from the stack rather than asked of the
      // node (a chain of dynamic casts per element in Xerces-C's DOM).
      fCurrentNode = fCurrentParent;
      fCurrentParent = parents_.back();
      parents_.pop_back();
      if (fCurrentParent == fDocument) fWithinElement = false;
    }
    hasElementChild_ = true;  // the parent now holds this element
    if (table_ != nullptr) notePosition();
  }

  void docCharacters(const XMLCh* const characters, const XMLSize_t length,
                     const bool cdataSection) override {
    if (options_.dropWhitespaceBetweenElements && depth_ > 0) {
      // Whitespace that starts a text is held until the next markup tells whether it stands
      // between elements; text already begun takes it as usual.
      if (!cdataSection && fCurrentNode->getNodeType() != xercesc::DOMNode::TEXT_NODE &&
          isWhitespace(characters, length)) {
        if (pending_.empty()) {
          pendingLine_ = lastLine_;
          pendingColumn_ = lastColumn_;
        }
        pending_.append(characters, length);
        if (table_ != nullptr) notePosition();
        return;
      }
      keepPending();
    }
    const xercesc::DOMNode* before = getCurrentNode();
    appendText(characters, length);
    if (table_ != nullptr) noteNewNode(before);
  }

  void ignorableWhitespace(const XMLCh* const characters, const XMLSize_t length,
                           const bool cdataSection) override {
    const xercesc::DOMNode* before = getCurrentNode();
    xercesc::XercesDOMParser::ignorableWhitespace(characters, length, cdataSection);
    if (table_ != nullptr) noteNewNode(before);
  }

  void XMLDecl(const XMLCh* const version, const XMLCh* const encoding,
               const XMLCh* const standalone, const XMLCh* const actualEncoding) override {
    try {
      xercesc::XercesDOMParser::XMLDecl(version, encoding, standalone, actualEncoding);
    } catch (const xercesc::DOMException&) {
      const xercesc::Locator* locator = getScanner()->getLocator();
      throw ParseError(
          ParseError::Kind::NotWellFormed, *systemId_, locator->getLineNumber(),
          locator->getColumnNumber(),
          "the XML declaration gives the unsupported version \"" + narrow(version) + "\"");
    }
  }

  void docComment(const XMLCh* const comment) override {
    const bool kept = depth_ == 0 || options_.keepComments;
    if (kept) keepPending();
    const xercesc::DOMNode* before = getCurrentNode();
    if (kept) xercesc::XercesDOMParser::docComment(comment);
    if (table_ != nullptr) noteNewNode(before);
  }

  void docPI(const XMLCh* const target, const XMLCh* const data) override {
    const bool kept = depth_ == 0 || options_.keepProcessingInstructions;
    if (kept) keepPending();
    const xercesc::DOMNode* before = getCurrentNode();
    if (kept) xercesc::XercesDOMParser::docPI(target, data);
    if (table_ != nullptr) noteNewNode(before);
  }

 private:
  [[noreturn]] void refuse(const std::string& message) {
    const xercesc::Locator* locator = getScanner()->getLocator();
    throw ParseError(ParseError::Kind::LimitExceeded, *systemId_, locator->getLineNumber(),
                     locator->getColumnNumber(), message);
  }

  // The position in the document itself: read from its reader directly (two loads), or, inside
  // an entity's replacement text, through the locator, which reports the referring document.
  void notePosition() {
    const xercesc::XMLReader* reader = readers_->getCurrentReader();
    if (reader != nullptr && reader->getSource() == xercesc::XMLReader::Source_External) {
      lastLine_ = reader->getLineNumber();
      lastColumn_ = reader->getColumnNumber();
    } else {
      const xercesc::Locator* locator = getScanner()->getLocator();
      lastLine_ = locator->getLineNumber();
      lastColumn_ = locator->getColumnNumber();
    }
  }

  static bool isWhitespace(const XMLCh* characters, XMLSize_t length) noexcept {
    for (XMLSize_t i = 0; i < length; ++i) {
      const XMLCh c = characters[i];
      if (c != u' ' && c != u'\n' && c != u'\t' && c != u'\r') return false;
    }
    return true;
  }

  // The held whitespace becomes a text node, placed where it started.
  void keepPending() {
    if (pending_.empty()) return;
    const xercesc::DOMNode* before = getCurrentNode();
    appendText(pending_.data(), pending_.size());
    pending_.clear();
    const xercesc::DOMNode* now = getCurrentNode();
    if (table_ != nullptr && now != before && now != nullptr) {
      table_->add(now, pendingLine_, pendingColumn_);
    }
  }

#if QUENDEL_LINKS_DIRECTLY
  // Whether buildElement makes the element as the base class would: the parent is an element (the
  // root goes through the base class, which links it to the document), and the base class would
  // add nothing of its own (ID attributes kept for getElementById, defaulted attributes). This
  // parser always has namespaces on, makes no entity reference nodes (so an element's parent is an
  // element or the document) and no schema type information.
  bool canBuildDirectly(const xercesc::XMLElementDecl& element,
                        const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                        XMLSize_t attributeCount) {
    if (fCurrentParent == fDocument) return false;
    for (XMLSize_t i = 0; i < attributeCount; ++i) {
      if (attributes.elementAt(i)->getType() == xercesc::XMLAttDef::ID) return false;
    }
    return !element.hasAttDefs() || !declaresDefaults(element);
  }

  // Whether `element` declares an attribute with a default or fixed value, asked of the grammar
  // once per declaration.
  bool declaresDefaults(const xercesc::XMLElementDecl& element) {
    const auto known = defaults_.find(&element);
    if (known != defaults_.end()) return known->second;
    bool any = false;
    xercesc::XMLAttDefList& list = element.getAttDefList();
    for (XMLSize_t i = 0; i < list.getAttDefCount() && !any; ++i) {
      const xercesc::XMLAttDef::DefAttTypes type = list.getAttDef(i).getDefaultType();
      any = type == xercesc::XMLAttDef::Default || type == xercesc::XMLAttDef::Fixed;
    }
    defaults_.emplace(&element, any);
    return any;
  }

  // What the base class's startElement makes of an element with namespaces on, linked into its
  // parent without the DOM's casts (dom_links.hpp).
  void buildElement(const xercesc::XMLElementDecl& element, const unsigned int uriId,
                    const XMLCh* const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                    const XMLSize_t attributeCount, const bool isEmpty, const bool isRoot) {
    xercesc::XMLScanner* scanner = getScanner();
    const unsigned int emptyId = scanner->getEmptyNamespaceId();
    const XMLCh* localName = element.getBaseName();
    const XMLCh* namespaceUri = nullptr;
    const XMLCh* elementPrefix = nullptr;
    const XMLCh* qualifiedName = localName;
    if (uriId != emptyId) {
      namespaceUri = scanner->getURIText(uriId);
      if (prefix != nullptr && prefix[0] != 0) {
        qualifiedName_.assign(prefix);
        qualifiedName_ += u':';
        qualifiedName_ += localName;
        elementPrefix = prefix;
        qualifiedName = qualifiedName_.c_str();
      }
    }
    auto* created = static_cast<xercesc::DOMElementImpl*>(
        createElementNS(namespaceUri, elementPrefix, localName, qualifiedName));
    if (attributeCount != 0) {
      const unsigned int xmlnsId = scanner->getXMLNSNamespaceId();
      xercesc::DOMAttrMapImpl* map = created->fAttributes;
      map->reserve(attributeCount);
      for (XMLSize_t i = 0; i < attributeCount; ++i) {
        const xercesc::XMLAttr* source = attributes.elementAt(i);
        unsigned int attributeUriId = source->getURIId();
        const XMLCh* attributeName = source->getName();
        const XMLCh* attributePrefix = source->getPrefix();
        if ((attributePrefix == nullptr || attributePrefix[0] == 0) &&
            xercesc::XMLString::equals(attributeName, xercesc::XMLUni::fgXMLNSString)) {
          attributeUriId = xmlnsId;
        }
        const XMLCh* attributeUri =
            attributeUriId != emptyId ? scanner->getURIText(attributeUriId) : nullptr;
        auto* attribute = static_cast<xercesc::DOMAttrImpl*>(
            createAttrNS(attributeUri, attributePrefix, attributeName, source->getQName()));
        map->setNamedItemNSFast(attribute);
        if (const XMLCh* value = source->getValue()) {
          auto* text = static_cast<xercesc::DOMTextImpl*>(fDocument->createTextNode(value));
          appendLast(attribute->fParent, attribute, text, text->fNode, text->fChild);
        }
        // Not specified when defaulted by the type an xsi:type names.
        attribute->setSpecified(source->getSpecified());
      }
    }
    appendLast(static_cast<xercesc::DOMElementImpl*>(fCurrentParent), created);
    fCurrentParent = created;
    fCurrentNode = created;
    fWithinElement = true;
    if (isEmpty) endElement(element, uriId, isRoot, prefix);
  }

#endif  // QUENDEL_LINKS_DIRECTLY

  // What the base class's docCharacters does with text outside a CDATA section, except that no
  // characters (an empty CDATA section) make no node: an empty text node would not be there when
  // the document is read again.
  void appendText(const XMLCh* characters, XMLSize_t length) {
    if (length == 0) return;
#if !QUENDEL_LINKS_DIRECTLY
    xercesc::XercesDOMParser::docCharacters(characters, length, false);
#else
    if (!fWithinElement) return;
    if (fCurrentNode->getNodeType() == xercesc::DOMNode::TEXT_NODE) {
      static_cast<xercesc::DOMTextImpl*>(fCurrentNode)->appendDataFast(characters, length);
      return;
    }
    // Within an element, the parent is an element (canBuildDirectly).
    auto* text = static_cast<xercesc::DOMTextImpl*>(createText(characters, length));
    appendLast(static_cast<xercesc::DOMElementImpl*>(fCurrentParent), text);
    fCurrentNode = text;
#endif
  }

  // A node that a callback created starts where the previous construct ended.
  void noteNewNode(const xercesc::DOMNode* before) {
    const xercesc::DOMNode* now = getCurrentNode();
    if (now != before && now != nullptr) table_->add(now, lastLine_, lastColumn_);
    notePosition();
  }

  ParseOptions options_;
  bool validating_;
  xercesc::ReaderMgr* readers_;
  xercesc::SecurityManager security_;
  const std::string* systemId_ = nullptr;
  std::size_t depth_ = 0;
  std::uint64_t lastLine_ = 0;
  std::uint64_t lastColumn_ = 0;
  LocationTable* table_ = nullptr;  // that of the document being parsed, when recorded
  // Whitespace-only text not yet made a node (dropWhitespaceBetweenElements), and where it began.
  std::u16string pending_;
  std::uint64_t pendingLine_ = 0;
  std::uint64_t pendingColumn_ = 0;
  bool hasElementChild_ = false;  // whether the element being parsed holds a child element yet
  std::vector<xercesc::DOMNode*> parents_;  // the parent of every open element, outermost first
#if QUENDEL_LINKS_DIRECTLY
  std::u16string qualifiedName_;  // buildElement's prefix:localName
  // Whether an element declaration has defaulted attributes (declaresDefaults).
  std::unordered_map<const xercesc::XMLElementDecl*, bool> defaults_;
#endif
  bool broken_ = false;
};

class DocumentParserImpl {
 public:
  explicit DocumentParserImpl(const ParseOptions& options)
      : options_(options), parser_(makeParser()) {}

  DocumentPtr parse(std::string_view bytes, const std::string& systemId) {
    return usableParser().parseBytes(bytes, systemId);
  }
  const ParseOptions& options() const noexcept { return options_; }
  DocumentPtr parseFile(const std::string& path) {
    SafeDOMParser& parser = usableParser();
    const std::string content = readWholeFile(path, options_.maxBytes, kDocumentFile);
    return parser.parseBytes(content, path);
  }

 private:
  std::unique_ptr<SafeDOMParser> makeParser() const {
    return std::make_unique<SafeDOMParser>(
        options_, options_.schema ? options_.schema.grammar()->pool() : nullptr);
  }
  // A broken parser is freed before its successor is made; when making that fails too, there is
  // none until the next call tries again.
  SafeDOMParser& usableParser() {
    if (!parser_ || parser_->broken()) {
      parser_.reset();
      parser_ = makeParser();
    }
    return *parser_;
  }

  ParseOptions options_;  // its schema keeps the grammar pool alive for the parser
  std::unique_ptr<SafeDOMParser> parser_;
};

}  // namespace detail

Schema::Schema() noexcept = default;
Schema::Schema(const std::string& path)
    : grammar_(std::make_shared<const detail::SchemaGrammar>(path)) {}
Schema::Schema(const Schema& other) noexcept = default;
Schema& Schema::operator=(const Schema& other) noexcept = default;
Schema::~Schema() = default;

DocumentParser::DocumentParser(const ParseOptions& options)
    : impl_(std::make_unique<detail::DocumentParserImpl>(options)) {}
DocumentParser::~DocumentParser() = default;

DocumentPtr DocumentParser::parse(std::string_view bytes, const std::string& systemId) {
  return impl_->parse(bytes, systemId);
}
DocumentPtr DocumentParser::parseFile(const std::string& path) { return impl_->parseFile(path); }
const ParseOptions& DocumentParser::options() const noexcept { return impl_->options(); }

DocumentPtr parseDocument(std::string_view bytes, const std::string& systemId,
                          const ParseOptions& options) {
  return DocumentParser(options).parse(bytes, systemId);
}
DocumentPtr parseDocumentFile(const std::string& path, const ParseOptions& options) {
  return DocumentParser(options).parseFile(path);
}

}  // namespace quendel
