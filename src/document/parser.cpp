#include <quendel/document.hpp>

#include "document/dom_links.hpp"
#include "document/locations.hpp"
#include "document/node_path.hpp"
#include "document/parse_rules.hpp"
#include "document/schema_grammar.hpp"
#include "platform/text_conversion.hpp"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLBuffer.hpp>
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
#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/util/XMLUri.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>
#include <xercesc/validators/common/Grammar.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>
#include <xercesc/validators/schema/SchemaElementDecl.hpp>
#include <xercesc/validators/schema/SchemaGrammar.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <list>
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

// The message of `error`, without the position that what() starts with.
std::string messageOf(const ParseError& error) {
  const std::string what = error.what();
  const std::string place = positioned(error.systemId(), error.line(), error.column(), "");
  return what.compare(0, place.size(), place) == 0 ? what.substr(place.size()) : what;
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

// What readWholeFile reads: its name in messages, the kinds of error a file that cannot be read
// and one beyond the size limit are, and whether only a regular file is read.
struct FileRole {
  const char* noun;   // "file", "schema"
  const char* whole;  // "document", "schema"
  ParseError::Kind unreadable;
  ParseError::Kind tooLarge;
  bool regularOnly;
};
constexpr FileRole kDocumentFile{"file", "document", ParseError::Kind::Unreadable,
                                 ParseError::Kind::LimitExceeded, false};
constexpr FileRole kSchemaFile{"schema", "schema", ParseError::Kind::Unreadable,
                               ParseError::Kind::SchemaUnusable, false};
// A schema that another includes, imports or redefines, or an entity of a schema: a FIFO or a
// device there would be opened by a name in a file, and could block the load for ever.
constexpr FileRole kReferencedSchemaFile{"schema", "schema", ParseError::Kind::SchemaUnusable,
                                         ParseError::Kind::SchemaUnusable, true};

// `error` is an errno value, taken before anything else can change errno.
[[noreturn]] void throwUnreadable(const std::string& path, int error, const char* verb,
                                  const FileRole& role) {
  throw ParseError(
      role.unreadable, path, 0, 0,
      std::string("cannot ") + verb + " the " + role.noun + ": " + std::strerror(error));
}

// The whole content of the file `path`, read once (a pipe or FIFO works unless the role reads
// regular files only); more than `maxBytes` is refused without reading the rest.
std::string readWholeFile(const std::string& path, std::size_t maxBytes, const FileRole& role) {
  // Opening a FIFO for reading waits for a writer unless it does not block.
  const int flags = O_RDONLY | O_CLOEXEC | (role.regularOnly ? O_NONBLOCK : 0);
  FileDescriptor file(::open(path.c_str(), flags));
  if (file.fd < 0) throwUnreadable(path, errno, "open", role);
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) throwUnreadable(path, errno, "read", role);
  if (S_ISDIR(status.st_mode)) throwUnreadable(path, EISDIR, "read", role);
  if (role.regularOnly && !S_ISREG(status.st_mode)) {
    throw ParseError(role.unreadable, path, 0, 0,
                     std::string("the ") + role.noun + " is not a regular file");
  }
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
      throwUnreadable(path, errno, "read", role);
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

// Throws ParseError (SchemaUnusable) if the schema document `bytes` does what a document may not.
void vetSchemaDocument(const std::string& bytes, const std::string& systemId);

namespace {

// `bytes` with the external identifier of its document type declaration (`SYSTEM "..."` or
// `PUBLIC "..." "..."`) blanked out, lines and columns kept. Schema documents often name a DTD
// (W3C's xml.xsd names XMLSchema.dtd, seldom beside it) that a schema load never needs: it is not
// read, and naming one is no reason to refuse the schema. Anything not plainly such a declaration
// is left as it is, for vetSchemaDocument to refuse.
std::string withoutExternalSubset(std::string bytes) {
  // Only in the prolog: before the first tag that is not a declaration, comment or PI.
  std::string::size_type root = 0;
  while ((root = bytes.find('<', root)) != std::string::npos && root + 1 < bytes.size() &&
         (bytes[root + 1] == '!' || bytes[root + 1] == '?'))
    ++root;
  const std::string::size_type doctype = bytes.find("<!DOCTYPE");
  if (doctype == std::string::npos || doctype > root) return bytes;
  const auto space = [&](std::size_t at) {
    return at < bytes.size() &&
           (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\r' || bytes[at] == '\n');
  };
  std::size_t at = doctype + 9;
  while (space(at)) ++at;
  while (at < bytes.size() && !space(at) && bytes[at] != '[' && bytes[at] != '>') ++at;
  while (space(at)) ++at;
  const std::size_t start = at;
  int literals = 0;
  if (bytes.compare(at, 6, "SYSTEM") == 0)
    literals = 1;
  else if (bytes.compare(at, 6, "PUBLIC") == 0)
    literals = 2;
  else
    return bytes;
  at += 6;
  for (int k = 0; k < literals; ++k) {
    while (space(at)) ++at;
    if (at >= bytes.size() || (bytes[at] != '"' && bytes[at] != '\'')) return bytes;
    const std::string::size_type end = bytes.find(bytes[at], at + 1);
    if (end == std::string::npos) return bytes;
    at = end + 1;
  }
  for (std::size_t i = start; i < at; ++i)
    if (bytes[i] != '\n') bytes[i] = ' ';
  return bytes;
}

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
  // to be read. The file is read here, once, only if it is a regular file, and checked as the
  // schema given to Schema is (vetSchemaDocument).
  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    const XMLCh* systemId = resource->getSystemId();
    if (!isLocalFile(systemId)) {
      throw ParseError(
          ParseError::Kind::SchemaUnusable, path_, 0, 0,
          "the schema refers to \"" + narrow(systemId) + "\", which is not a local file");
    }
    if (!isLocalFile(resource->getBaseURI())) {
      throw ParseError(ParseError::Kind::SchemaUnusable, path_, 0, 0,
                       "the schema refers to \"" + narrow(systemId) + "\" relative to \"" +
                           narrow(resource->getBaseURI()) + "\", which is not a local file");
    }
    const xercesc::XMLResourceIdentifier::ResourceIdentifierType type =
        resource->getResourceIdentifierType();
    if (type != xercesc::XMLResourceIdentifier::SchemaGrammar &&
        type != xercesc::XMLResourceIdentifier::SchemaImport &&
        type != xercesc::XMLResourceIdentifier::SchemaInclude &&
        type != xercesc::XMLResourceIdentifier::SchemaRedefine) {
      // vetSchemaDocument has refused every external entity and DTD already.
      throw ParseError(ParseError::Kind::SchemaUnusable, path_, 0, 0,
                       "the schema refers to the entity \"" + narrow(systemId) +
                           "\", which is refused: a schema reads no entity from outside it");
    }
    if (systemId == nullptr || systemId[0] == 0) return nullptr;
    SchemaSource source = locate(systemId, resource->getBaseURI());
    try {
      sources_.push_back(withoutExternalSubset(
          readWholeFile(source.path, ParseOptions().maxBytes, kReferencedSchemaFile)));
    } catch (const ParseError& e) {
      // The referring schema names the failure, in the words Xerces-C gives a schema it cannot
      // open, and the reason.
      throw ParseError(
          ParseError::Kind::SchemaUnusable, path_, 0, 0,
          "unable to open primary document entity '" + source.path + "' (" + messageOf(e) + ")");
    }
    const std::string& bytes = sources_.back();
    vetSchemaDocument(bytes, source.path);
    return new xercesc::MemBufInputSource(reinterpret_cast<const XMLByte*>(bytes.data()),
                                          bytes.size(), source.systemId.c_str(), false);
  }

 private:
  // A referenced schema: the file to read and the system id it is parsed under, which the
  // schemas it refers to are resolved against in turn.
  struct SchemaSource {
    std::u16string systemId;
    std::string path;
  };

  // Where Xerces-C itself would read `systemId` (a file URL or a path) from, relative to
  // `baseUri`: a file URL, absolute or made absolute against the base, names the path it holds
  // (its %-escapes decoded); anything else is a path, relative to the base's directory.
  static SchemaSource locate(const XMLCh* systemId, const XMLCh* baseUri) {
    xercesc::XMLURL url;
    if (url.setURL(baseUri, systemId, url) && !url.isRelative() &&
        url.getProtocol() == xercesc::XMLURL::File) {
      const std::string escaped = narrow(url.getPath());
      std::string path;
      for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '%' && i + 2 < escaped.size() &&
            std::isxdigit(static_cast<unsigned char>(escaped[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(escaped[i + 2]))) {
          path += static_cast<char>(std::stoi(escaped.substr(i + 1, 2), nullptr, 16));
          i += 2;
        } else {
          path += escaped[i];
        }
      }
      return {url.getURLText(), path};
    }
    xercesc::XMLBuffer normalized;
    xercesc::XMLUri::normalizeURI(systemId, normalized);
    const xercesc::LocalFileInputSource local(baseUri, normalized.getRawBuffer());
    return {local.getSystemId(), narrow(local.getSystemId())};
  }

  std::string path_;
  std::list<std::string> sources_;  // the referenced schemas' bytes, for the whole load
};

}  // namespace

// The schema is read once, then parsed from memory under its path, against which the parser
// resolves the schemas it includes or imports by relative names.
SchemaGrammar::SchemaGrammar(const std::string& path)
    : pool_(std::make_unique<xercesc::XMLGrammarPoolImpl>()) {
  const std::string bytes =
      withoutExternalSubset(readWholeFile(path, ParseOptions().maxBytes, kSchemaFile));
  vetSchemaDocument(bytes, path);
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
        readers_(const_cast<xercesc::ReaderMgr*>(getScanner()->getReaderMgr())),
        rules_(options, validating_, *getScanner()) {
    getScanner()->setErrorReporter(this);
    getScanner()->setEntityHandler(this);
    applySafeSettings(*this, *getScanner(), security_, options, validating_);
    setCreateEntityReferenceNodes(false);
    setCreateCommentNodes(true);
    if (validating_) setIncludeIgnorableWhitespace(false);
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
    rules_.begin(systemId, bytes.size());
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
    if (rules_.invalid()) {
      table_ = nullptr;
      try {
        rules_.throwInvalid();  // the paths are read from the tree
      } catch (...) {
        resetDocumentPool();
        throw;
      }
    }
    DocumentPtr document(adoptDocument());
    if (!document) {
      throw ParseError(ParseError::Kind::NotWellFormed, systemId, 0, 0, "no document");
    }
    if (table_ != nullptr) table_->seal();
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

  // Errors of the scanner and the validator: the first error of well-formedness ends the parse;
  // validation errors are gathered to the end of it.
  void error(const unsigned int code, const XMLCh* const domain,
             const xercesc::XMLErrorReporter::ErrTypes type, const XMLCh* const text,
             const XMLCh* const, const XMLCh* const, const XMLFileLoc line,
             const XMLFileLoc column) override {
    // A validation error in a start tag is placed on the element it starts (see startElement);
    // its path is taken once the tree is whole, so that it counts the siblings that follow it as a
    // reader's paths do.
    rules_.error(code, domain, type, text, line, column, fCurrentParent);
  }

  // Everything after the document element must be comments, processing instructions or
  // whitespace, and the scanner takes a NUL character for the end of its input: text after a NUL
  // there would be ignored. At the real end, the reader holds no more characters.
  void endDocument() override {
    rules_.end(readers_->getCurrentReader());
    xercesc::XercesDOMParser::endDocument();
  }

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    rules_.refuseResource(*resource);
  }

  void doctypeDecl(const xercesc::DTDElementDecl& element, const XMLCh* const publicId,
                   const XMLCh* const systemId, const bool hasInternalSubset,
                   const bool hasExternalSubset) override {
    rules_.doctype(systemId, hasExternalSubset);
    xercesc::XercesDOMParser::doctypeDecl(element, publicId, systemId, hasInternalSubset,
                                          hasExternalSubset);
  }

  void entityDecl(const xercesc::DTDEntityDecl& entity, const bool isParameterEntity,
                  const bool isIgnored) override {
    rules_.entity(entity);
    keepSubsetText();
    // The DOM holds general entities only; a parameter entity is kept in the subset's text alone.
    if (!isParameterEntity) {
      declared([&] { xercesc::XercesDOMParser::entityDecl(entity, isParameterEntity, isIgnored); });
    }
    // The base class writes a general entity's value between double quotes as it stands, and a
    // parameter entity as a general one: `"`, `&` or `%` in the value, or the mark missing, and
    // the text would not read back as the same declarations. The declaration is written here in
    // its place, its value escaped, so that the subset parses again to what it declared.
    synced_ = fInternalSubset.getLen();
    subset_ += u"<!ENTITY ";
    if (isParameterEntity) subset_ += u"% ";
    subset_ += entity.getName();
    subset_ += u" \"";
    const std::size_t start = subset_.size();
    const XMLCh* value = entity.getValue();
    for (XMLSize_t i = 0, n = entity.getValueLen(); value != nullptr && i < n; ++i) {
      switch (value[i]) {
        case u'"':
          subset_ += u"&#34;";
          break;
        case u'&':
          subset_ += u"&#38;";
          break;
        case u'%':
          subset_ += u"&#37;";
          break;
        case u'\r':
          subset_ += u"&#13;";
          break;
        default:
          subset_ += value[i];
      }
    }
    // What the escapes add to the value (counted already) counts towards what the parse makes.
    rules_.made(subset_.size() - start - entity.getValueLen());
    subset_ += u"\">";
    rewritten_ = true;
  }

  void startIntSubset() override {
    xercesc::XercesDOMParser::startIntSubset();
    subset_.clear();
    synced_ = 0;
    rewritten_ = false;
    keepSubsetText();
  }

  void endIntSubset() override {
    if (rewritten_) {
      keepSubsetText();
      fInternalSubset.set(subset_.c_str(), subset_.size());
      subset_.clear();
      subset_.shrink_to_fit();  // a reused parser keeps no large subset
      rewritten_ = false;
    }
    xercesc::XercesDOMParser::endIntSubset();
  }

  // The base class writes an attribute's default between double quotes as it stands: a `"`, `<`
  // or `&` in it would end the literal or not parse, and a tab, carriage return or line feed (from
  // a character reference) would read back as a space. Such a default is written again here with
  // those characters as character references; any other declaration is left as the base class
  // wrote it.
  void attDef(const xercesc::DTDElementDecl& element, const xercesc::DTDAttDef& attribute,
              const bool ignoring) override {
    const XMLSize_t before = fInternalSubset.getLen();
    declared([&] { xercesc::XercesDOMParser::attDef(element, attribute, ignoring); });
    const XMLCh* value = attribute.getValue();
    if (value == nullptr || fInternalSubset.getLen() == before) return;
    XMLSize_t length = 0;
    bool escaped = false;
    for (; value[length] != 0; ++length) {
      const XMLCh c = value[length];
      escaped =
          escaped || c == u'"' || c == u'&' || c == u'<' || c == u'\t' || c == u'\n' || c == u'\r';
    }
    // The text just written ends with the default between its quotes.
    const XMLSize_t end = fInternalSubset.getLen();
    const XMLCh* written = fInternalSubset.getRawBuffer();
    if (!escaped || end - before < length + 2 || written[end - length - 2] != u'"' ||
        written[end - 1] != u'"') {
      return;
    }
    keepSubsetText();
    subset_.resize(subset_.size() - length - 1);
    const std::size_t start = subset_.size();
    for (XMLSize_t i = 0; i < length; ++i) {
      switch (value[i]) {
        case u'"':
          subset_ += u"&#34;";
          break;
        case u'&':
          subset_ += u"&#38;";
          break;
        case u'<':
          subset_ += u"&#60;";
          break;
        case u'\t':
          subset_ += u"&#9;";
          break;
        case u'\n':
          subset_ += u"&#10;";
          break;
        case u'\r':
          subset_ += u"&#13;";
          break;
        default:
          subset_ += value[i];
      }
    }
    // What the escapes add to the default counts towards what the parse makes.
    rules_.made(subset_.size() - start - length);
    subset_ += u'"';
    rewritten_ = true;
  }
  void doctypeComment(const XMLCh* const comment) override {
    declared([&] { xercesc::XercesDOMParser::doctypeComment(comment); });
  }
  void doctypePI(const XMLCh* const target, const XMLCh* const data) override {
    declared([&] { xercesc::XercesDOMParser::doctypePI(target, data); });
  }
  void doctypeWhitespace(const XMLCh* const characters, const XMLSize_t length) override {
    // Whitespace can end with the entity that held it, before it is reported: counted wherever it
    // comes from (as written in the document, it is there already in its bytes).
    const XMLSize_t before = fInternalSubset.getLen();
    xercesc::XercesDOMParser::doctypeWhitespace(characters, length);
    rules_.made(fInternalSubset.getLen() - before);
  }
  void elementDecl(const xercesc::DTDElementDecl& element, const bool isIgnored) override {
    declared([&] { xercesc::XercesDOMParser::elementDecl(element, isIgnored); });
  }
  void startAttList(const xercesc::DTDElementDecl& element) override {
    declared([&] { xercesc::XercesDOMParser::startAttList(element); });
  }
  void endAttList(const xercesc::DTDElementDecl& element) override {
    declared([&] { xercesc::XercesDOMParser::endAttList(element); });
  }
  void notationDecl(const xercesc::XMLNotationDecl& notation, const bool isIgnored) override {
    declared([&] { xercesc::XercesDOMParser::notationDecl(notation, isIgnored); });
  }

  void startElement(const xercesc::XMLElementDecl& element, const unsigned int uriId,
                    const XMLCh* const prefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                    const XMLSize_t attributeCount, const bool isEmpty,
                    const bool isRoot) override {
    rules_.startTag(++depth_, element, prefix, attributes, attributeCount);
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
    // The errors found since the last markup are those of this start tag.
    rules_.placeUnplaced(getCurrentNode());
    if (table_ != nullptr) {
      notePosition();
      table_->add(getCurrentNode(), lastLine_, lastColumn_);
    }
  }

  void endElement(const xercesc::XMLElementDecl& element, const unsigned int uriId,
                  const bool isRoot, const XMLCh* const prefix) override {
    rules_.markupRead();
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
    rules_.made(length + 1);
    rules_.markupRead();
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
    rules_.made(xercesc::XMLString::stringLen(comment) + 1);
    const bool kept = depth_ == 0 || options_.keepComments;
    if (kept) keepPending();
    const xercesc::DOMNode* before = getCurrentNode();
    if (kept) xercesc::XercesDOMParser::docComment(comment);
    if (table_ != nullptr) noteNewNode(before);
  }

  void docPI(const XMLCh* const target, const XMLCh* const data) override {
    rules_.made(xercesc::XMLString::stringLen(target) + xercesc::XMLString::stringLen(data) + 1);
    const bool kept = depth_ == 0 || options_.keepProcessingInstructions;
    if (kept) keepPending();
    const xercesc::DOMNode* before = getCurrentNode();
    if (kept) xercesc::XercesDOMParser::docPI(target, data);
    if (table_ != nullptr) noteNewNode(before);
  }

 private:
  // The text the base class wrote of the internal subset since the last entity declaration,
  // copied into the subset written in its place (entityDecl).
  void keepSubsetText() {
    const XMLSize_t length = fInternalSubset.getLen();
    if (length > synced_)
      subset_.append(fInternalSubset.getRawBuffer() + synced_, length - synced_);
    synced_ = length;
  }

  // Runs `declare`, a declaration callback of the base class, which writes the declaration into
  // the text of the document type's internal subset. Declarations written in the document are
  // there already; those a parameter entity's replacement text makes add what the text grows by.
  template <class Declare>
  void declared(const Declare& declare) {
    const XMLSize_t before = fInternalSubset.getLen();
    declare();
    const xercesc::XMLReader* reader = readers_->getCurrentReader();
    if (reader != nullptr && reader->getSource() == xercesc::XMLReader::Source_Internal) {
      rules_.made(fInternalSubset.getLen() - before);
    }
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
  ParseRules rules_;  // the limits, refusals and validation errors of the parse
  // The internal subset as written once an entity is declared (entityDecl): the base class's text
  // up to `synced_`, with the entity declarations written again.
  std::u16string subset_;
  XMLSize_t synced_ = 0;
  bool rewritten_ = false;
#if QUENDEL_LINKS_DIRECTLY
  std::u16string qualifiedName_;  // buildElement's prefix:localName
  // Whether an element declaration has defaulted attributes (declaresDefaults).
  std::unordered_map<const xercesc::XMLElementDecl*, bool> defaults_;
#endif
  bool broken_ = false;
};

// Xerces-C's schema loader parses schema documents with a parser of its own, which takes no
// security manager, and reads the entities they declare: each is parsed here first, as a document
// whose entity declarations are allowed is.
void vetSchemaDocument(const std::string& bytes, const std::string& systemId) {
  ParseOptions options;
  options.allowEntityDeclarations = true;
  options.recordLocations = false;
  try {
    parseDocument(bytes, systemId, options);
  } catch (const ParseError& e) {
    throw ParseError(ParseError::Kind::SchemaUnusable, e.systemId(), e.line(), e.column(),
                     messageOf(e));
  }
}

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
