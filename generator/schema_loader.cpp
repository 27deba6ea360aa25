// Builds the model from Xerces-C's schema components (XSModel): Xerces resolves includes,
// imports, groups, attribute groups and type derivation; this file decides the classes and
// members, refuses what it does not map, and names everything.
#include "schema_loader.hpp"

#include "names.hpp"

#include <quendel/document.hpp>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/framework/psvi/XSAttributeDeclaration.hpp>
#include <xercesc/framework/psvi/XSAttributeUse.hpp>
#include <xercesc/framework/psvi/XSComplexTypeDefinition.hpp>
#include <xercesc/framework/psvi/XSElementDeclaration.hpp>
#include <xercesc/framework/psvi/XSFacet.hpp>
#include <xercesc/framework/psvi/XSModel.hpp>
#include <xercesc/framework/psvi/XSModelGroup.hpp>
#include <xercesc/framework/psvi/XSNamedMap.hpp>
#include <xercesc/framework/psvi/XSNamespaceItem.hpp>
#include <xercesc/framework/psvi/XSParticle.hpp>
#include <xercesc/framework/psvi/XSSimpleTypeDefinition.hpp>
#include <xercesc/framework/psvi/XSWildcard.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

namespace quendel::gen {
namespace {

using namespace xercesc;

const XMLCh xsdNamespace[] = u"http://www.w3.org/2001/XMLSchema";

std::string utf8(const XMLCh* text) {
  if (text == nullptr || *text == 0) return {};
  TranscodeToStr bytes(text, "UTF-8");
  return std::string(reinterpret_cast<const char*>(bytes.str()), bytes.length());
}

std::u16string wide(const std::string& text) {
  TranscodeFromStr units(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "UTF-8");
  return std::u16string(units.str(), units.length());
}

// The file a system id names, for messages.
std::string fileName(const XMLCh* systemId) {
  std::string where = utf8(systemId);
  if (where.rfind("file://", 0) == 0) where.erase(0, 7);
  return where;
}

// The file name in a location Xerces gives (a path, or a file URI's path with %XX escapes).
std::string fileOf(const std::string& location) {
  std::string path;
  for (std::size_t i = 0; i < location.size(); ++i) {
    if (location[i] == '%' && i + 2 < location.size() &&
        std::isxdigit(static_cast<unsigned char>(location[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(location[i + 2]))) {
      path += static_cast<char>(std::stoi(location.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += location[i];
    }
  }
  return path;
}

// Collects every schema error with its location; warnings are ignored.
class SchemaErrors : public ErrorHandler {
 public:
  explicit SchemaErrors(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}
  void warning(const SAXParseException&) override {}
  void error(const SAXParseException& e) override { keep(e); }
  void fatalError(const SAXParseException& e) override { keep(e); }
  void resetErrors() override {}
  bool any() const { return any_; }
  void add(const std::string& file, const std::string& message) {
    add(Failure::Invalid, file, 0, 0, message);
  }
  void add(Failure failure, const std::string& file, unsigned long line, unsigned long column,
           const std::string& message) {
    any_ = true;
    diagnostics_.add(failure, file, line, column, message);
  }

 private:
  void keep(const SAXParseException& e) {
    any_ = true;
    diagnostics_.add(Failure::Invalid, fileName(e.getSystemId()), e.getLineNumber(),
                     e.getColumnNumber(), utf8(e.getMessage()));
  }
  Diagnostics& diagnostics_;
  bool any_ = false;
};

// The local file a schema location names (a path, or a file URL with %XX escapes), relative
// ones beside `referrer`, lexically normal; empty when it names anything but a local file.
std::string localPath(std::string location, const std::string& referrer) {
  // A scheme is a letter, then letters, digits, '+', '-', '.', before ':' (two at least: one
  // letter would be a drive).
  std::size_t i = 0;
  while (i < location.size() &&
         (std::isalpha(static_cast<unsigned char>(location[i])) ||
          (i > 0 && (std::isdigit(static_cast<unsigned char>(location[i])) || location[i] == '+' ||
                     location[i] == '-' || location[i] == '.'))))
    ++i;
  if (i >= 2 && i < location.size() && location[i] == ':') {
    std::string scheme = location.substr(0, i);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "file") return {};
    std::string rest = location.substr(i + 1);
    if (rest.rfind("//", 0) == 0) {
      // A host other than this one would be reached over the network.
      rest.erase(0, 2);
      if (rest.rfind("localhost/", 0) == 0)
        rest.erase(0, 9);
      else if (rest.empty() || rest[0] != '/')
        return {};
    }
    location = fileOf(rest);
  }
  std::filesystem::path file(location);
  if (file.is_relative()) file = std::filesystem::path(referrer).parent_path() / file;
  return file.lexically_normal().string();
}

// `bytes` with the external identifier of its document type declaration (`SYSTEM "..."` or
// `PUBLIC "..." "..."`) blanked out, line and column kept: schema documents name a DTD
// (XMLSchema.dtd) that is never read, so naming one is no reason to refuse the schema. Anything
// not plainly such a declaration is left as it is (and the check refuses it).
std::string withoutExternalSubset(std::string bytes) {
  // Only in the prolog: before the first tag that is not a declaration, comment or PI.
  std::string::size_type root = 0;
  while ((root = bytes.find('<', root)) != std::string::npos && root + 1 < bytes.size() &&
         (bytes[root + 1] == '!' || bytes[root + 1] == '?'))
    ++root;
  const std::string::size_type doctype = bytes.find("<!DOCTYPE");
  if (doctype == std::string::npos || doctype > root) return bytes;
  auto space = [&](std::size_t at) {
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

// Every schema document of a load, each read once from its file and parsed first as a document
// is (quendel::parseDocument with entity declarations allowed: no external entity or DTD,
// bounded entity expansion and size), because Xerces-C parses schema documents with a parser of
// its own that takes no security manager and reads whatever entities they declare. Xerces-C and
// the scan then parse the bytes kept here, never the file again.
class SchemaFiles {
 public:
  explicit SchemaFiles(SchemaErrors& errors) : errors_(errors) {}

  // The bytes of the schema document `path`, or null when it is refused (the reason added to
  // the errors). `given` is the schema named on the command line: it may be a pipe or a FIFO,
  // and a failure to read it is Failure::Unreadable, named by `shownAs`. Any other document is
  // named by a schema, so it must be a regular file: a FIFO or a device would block the run.
  // The bytes stay where they are for the life of this object.
  // `from` is where the referring schema names the document, when known.
  const std::string* read(const std::string& path, bool given, const std::string& shownAs,
                          const Locator* from = nullptr) {
    auto found = files_.find(path);
    if (found != files_.end()) return found->second ? &*found->second : nullptr;
    std::optional<std::string>& kept = files_[path];
    std::string bytes;
    if (!readFile(path, given, shownAs, from, bytes)) return nullptr;
    // Xerces-C is given the document without its DTD's name too, so it asks for no DTD.
    bytes = withoutExternalSubset(std::move(bytes));
    if (!vet(bytes, path)) return nullptr;
    kept = std::move(bytes);
    return &*kept;
  }

 private:
  bool readFile(const std::string& path, bool given, const std::string& shownAs,
                const Locator* from, std::string& bytes) {
    const std::size_t limit = ParseOptions().maxBytes;
    auto refuse = [&](const std::string& why, bool unreadable = true) {
      if (given)
        errors_.add(unreadable ? Failure::Unreadable : Failure::Invalid, shownAs, 0, 0,
                    "cannot read the schema file: " + why);
      else if (from != nullptr && from->getLineNumber() != 0)
        errors_.add(Failure::Invalid, fileName(from->getSystemId()),
                    static_cast<unsigned long>(from->getLineNumber()),
                    static_cast<unsigned long>(from->getColumnNumber()),
                    "cannot read the schema " + path + ": " + why);
      else
        errors_.add(Failure::Invalid, path, 0, 0, "cannot read the schema: " + why);
      return false;
    };
    // Opening a FIFO waits for a writer unless it does not block; fstat tells it apart before
    // anything is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (given ? 0 : O_NONBLOCK));
    if (fd < 0) return refuse(std::strerror(errno));
    struct Closer {
      int fd;
      ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status {};
    if (::fstat(fd, &status) != 0) return refuse(std::strerror(errno));
    if (S_ISDIR(status.st_mode)) return refuse("it is a directory");
    if (!given && !S_ISREG(status.st_mode))
      return refuse("it is not a regular file (a schema that another names must be one)");
    if (S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) > limit)
      return refuse("it has " + std::to_string(status.st_size) + " bytes, more than the limit of " +
                        std::to_string(limit),
                    false);
    char chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        return refuse(std::strerror(errno));
      }
      if (n == 0) return true;
      if (static_cast<std::size_t>(n) > limit - bytes.size())
        return refuse("it has more than the limit of " + std::to_string(limit) + " bytes", false);
      bytes.append(chunk, static_cast<std::size_t>(n));
    }
  }

  bool vet(const std::string& bytes, const std::string& path) {
    ParseOptions options;
    options.allowEntityDeclarations = true;
    options.recordLocations = false;
    try {
      parseDocument(bytes, path, options);
      return true;
    } catch (const ParseError& e) {
      // ParseError's what() leads with the place; the diagnostic gives it as its own.
      std::string message = e.what();
      const std::string::size_type mark = message.find(": ", e.systemId().size());
      if (message.rfind(e.systemId(), 0) == 0 && mark != std::string::npos)
        message.erase(0, mark + 2);
      errors_.add(Failure::Invalid, e.systemId(), static_cast<unsigned long>(e.line()),
                  static_cast<unsigned long>(e.column()), message);
      return false;
    }
  }

  SchemaErrors& errors_;
  // A node-based map: the bytes do not move while Xerces-C reads them.
  std::map<std::string, std::optional<std::string>> files_;
};

// Schema documents are read from local files only, through SchemaFiles: a location naming a
// network resource is refused rather than fetched, and so is any entity that is not a schema
// document (SchemaFiles has refused every external entity and left out the DTD's name already).
class LocalOnly : public XMLEntityResolver {
 public:
  LocalOnly(SchemaErrors& errors, SchemaFiles& files) : errors_(errors), files_(files) {}
  InputSource* resolveEntity(XMLResourceIdentifier* resource) override {
    const std::string system = utf8(resource->getSystemId());
    const std::string referrer = fileName(resource->getBaseURI());
    const XMLResourceIdentifier::ResourceIdentifierType type =
        resource->getResourceIdentifierType();
    if (type != XMLResourceIdentifier::SchemaGrammar &&
        type != XMLResourceIdentifier::SchemaImport &&
        type != XMLResourceIdentifier::SchemaInclude &&
        type != XMLResourceIdentifier::SchemaRedefine)
      refuse(resource, "refusing to read the entity " + system +
                           " (a schema reads no entity from outside it)");
    if (system.empty()) return nullptr;  // an import without a schemaLocation
    const std::string path = localPath(system, referrer);
    if (path.empty())
      refuse(resource, "refusing to fetch " + system + " (only local schema files are read)");
    const std::string* bytes = files_.read(path, false, path, resource->getLocator());
    if (bytes == nullptr) throw Refused{};
    const std::u16string id = wide(path);
    return new MemBufInputSource(reinterpret_cast<const XMLByte*>(bytes->data()), bytes->size(),
                                 id.c_str(), false);
  }

  // Thrown through Xerces-C when a document is refused, its reason recorded: the load stops
  // there rather than going on without the document and reporting what follows from that.
  struct Refused {};

 private:
  [[noreturn]] void refuse(XMLResourceIdentifier* resource, const std::string& message) {
    const Locator* where = resource->getLocator();
    if (where != nullptr && where->getLineNumber() != 0)
      errors_.add(Failure::Invalid, fileName(where->getSystemId()),
                  static_cast<unsigned long>(where->getLineNumber()),
                  static_cast<unsigned long>(where->getColumnNumber()), message);
    else
      errors_.add(fileName(resource->getBaseURI()), message);
    throw Refused{};
  }
  SchemaErrors& errors_;
  SchemaFiles& files_;
};

// Where schema components are declared (for schema order and for messages), and the one
// construct only the schema text shows: redefining another schema's components.
using Position = std::tuple<std::size_t, XMLFileLoc, XMLFileLoc>;  // (document, line, column)
struct ScanResult {
  std::map<std::pair<std::string, std::string>, Position> typeOrder, elementOrder;
  // Local element declarations: (namespace, top-level component, element name) -> where.
  std::map<std::tuple<std::string, std::string, std::string>, Position> localElements;
  std::string targetNamespace;                  // of the first document
  std::vector<std::string> documentNamespaces;  // of each document, as it takes it
  // The schemaLocation of every include and import, with the target namespace that a document
  // without one takes from the document including it.
  struct Named {
    std::string location;
    std::string inheritedNamespace;
  };
  std::vector<Named> locations;
};

class Scanner : public DefaultHandler {
 public:
  Scanner(ScanResult& result, std::size_t document, std::string inheritedNamespace,
          Diagnostics& diagnostics)
      : result_(result),
        document_(document),
        tns_(std::move(inheritedNamespace)),
        diagnostics_(diagnostics) {}
  void setDocumentLocator(const Locator* locator) override { locator_ = locator; }
  void startElement(const XMLCh* uri, const XMLCh* local, const XMLCh*,
                    const Attributes& attributes) override {
    ++depth_;
    if (!XMLString::equals(uri, xsdNamespace)) return;
    const std::string name = utf8(local);
    if (depth_ == 1) {
      // A document without a target namespace included by one with it takes the includer's.
      if (const XMLCh* tns = attributes.getValue(u"targetNamespace")) tns_ = utf8(tns);
      if (document_ == 0) result_.targetNamespace = tns_;
      if (result_.documentNamespaces.size() <= document_)
        result_.documentNamespaces.resize(document_ + 1);
      result_.documentNamespaces[document_] = tns_;
    }
    // xs:redefine is resolved by Xerces-C into the components it redefines; xs:override is
    // XML Schema 1.1, which Xerces-C 3.2 does not implement.
    if (name == "override") {
      diagnostics_.add(Failure::Unsupported, fileName(locator_->getSystemId()),
                       locator_->getLineNumber(), locator_->getColumnNumber(),
                       "unsupported: xs:override (XML Schema 1.1)");
    }
    if (depth_ == 2 && (name == "include" || name == "import" || name == "redefine")) {
      if (const XMLCh* location = attributes.getValue(u"schemaLocation"))
        result_.locations.push_back({utf8(location), name != "import" ? tns_ : std::string()});
    }
    const XMLCh* declared = attributes.getValue(u"name");
    const Position here(document_, locator_->getLineNumber(), locator_->getColumnNumber());
    if (depth_ == 2) top_.clear();
    if (depth_ == 2 && declared != nullptr) {
      top_ = name + " '" + utf8(declared) + "'";
      if (name == "complexType" || name == "element") {
        auto& order = name == "element" ? result_.elementOrder : result_.typeOrder;
        order.emplace(std::make_pair(tns_, utf8(declared)), here);
      }
    } else if (depth_ > 2 && name == "element" && !top_.empty()) {
      const XMLCh* named = declared != nullptr ? declared : attributes.getValue(u"ref");
      if (named != nullptr) {
        std::string element = utf8(named);
        if (std::size_t colon = element.find(':'); colon != std::string::npos)
          element.erase(0, colon + 1);
        result_.localElements.emplace(std::make_tuple(tns_, top_, element), here);
      }
    }
  }
  void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override { --depth_; }

 private:
  ScanResult& result_;
  std::size_t document_;
  const Locator* locator_ = nullptr;
  int depth_ = 0;
  std::string tns_;
  std::string top_;  // the top-level component being read, as messages name it
  Diagnostics& diagnostics_;
};

void scanDocument(const std::string& bytes, const std::string& path, std::size_t index,
                  const std::string& inheritedNamespace, ScanResult& result,
                  Diagnostics& diagnostics) {
  std::unique_ptr<SAX2XMLReader> reader(XMLReaderFactory::createXMLReader());
  reader->setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
  reader->setFeature(XMLUni::fgSAX2CoreValidation, false);
  reader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
  reader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
  Scanner scanner(result, index, inheritedNamespace, diagnostics);
  reader->setContentHandler(&scanner);
  reader->setErrorHandler(&scanner);
  const std::u16string systemId = wide(path);
  reader->parse(MemBufInputSource(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                  systemId.c_str(), false));
}

bool isXsd(XSObject* object, const char16_t* name) {
  return XMLString::equals(object->getNamespace(), xsdNamespace) &&
         XMLString::equals(object->getName(), name);
}

Occurs occursOf(XSParticle* particle) {
  Occurs occurs;
  occurs.min = particle->getMinOccurs();
  occurs.max = particle->getMaxOccursUnbounded() ? unboundedOccurs : particle->getMaxOccurs();
  return occurs;
}

Wildcard wildcardOf(XSWildcard* wildcard) {
  Wildcard result;
  switch (wildcard->getConstraintType()) {
    case XSWildcard::NSCONSTRAINT_ANY:
      result.kind = Wildcard::Kind::Any;
      break;
    case XSWildcard::NSCONSTRAINT_NOT:
      result.kind = Wildcard::Kind::Not;
      break;
    case XSWildcard::NSCONSTRAINT_DERIVATION_LIST:
      result.kind = Wildcard::Kind::List;
      break;
  }
  if (const StringList* list = wildcard->getNsConstraintList()) {
    for (XMLSize_t i = 0; i < list->size(); ++i)
      result.namespaces.push_back(utf8(list->elementAt(i)));
  }
  std::sort(result.namespaces.begin(), result.namespaces.end());
  return result;
}

// Facets by kind, as XML Schema names them.
const char* facetName(XSSimpleTypeDefinition::FACET facet) {
  switch (facet) {
    case XSSimpleTypeDefinition::FACET_LENGTH:
      return "length";
    case XSSimpleTypeDefinition::FACET_MINLENGTH:
      return "minLength";
    case XSSimpleTypeDefinition::FACET_MAXLENGTH:
      return "maxLength";
    case XSSimpleTypeDefinition::FACET_WHITESPACE:
      return "whiteSpace";
    case XSSimpleTypeDefinition::FACET_MAXINCLUSIVE:
      return "maxInclusive";
    case XSSimpleTypeDefinition::FACET_MAXEXCLUSIVE:
      return "maxExclusive";
    case XSSimpleTypeDefinition::FACET_MINEXCLUSIVE:
      return "minExclusive";
    case XSSimpleTypeDefinition::FACET_MININCLUSIVE:
      return "minInclusive";
    case XSSimpleTypeDefinition::FACET_TOTALDIGITS:
      return "totalDigits";
    case XSSimpleTypeDefinition::FACET_FRACTIONDIGITS:
      return "fractionDigits";
    default:
      return "facet";
  }
}

Blocked blockedOf(short set) {
  Blocked b;
  b.extension = (set & XSConstants::DERIVATION_EXTENSION) != 0;
  b.restriction = (set & XSConstants::DERIVATION_RESTRICTION) != 0;
  b.substitution = (set & XSConstants::DERIVATION_SUBSTITUTION) != 0;
  return b;
}

class Builder {
 public:
  Builder(XSModel* xsmodel, const ScanResult& scan, const std::vector<std::string>& documents,
          std::vector<std::size_t> unitOfDocument, bool oneUnit, Diagnostics& diagnostics,
          Model& model)
      : xsmodel_(xsmodel),
        scan_(scan),
        documents_(documents),
        unitOfDocument_(std::move(unitOfDocument)),
        oneUnit_(oneUnit),
        diagnostics_(diagnostics),
        model_(model) {}

  void build() {
    std::vector<XSComplexTypeDefinition*> named;
    XSNamedMap<XSObject>* types = xsmodel_->getComponents(XSConstants::TYPE_DEFINITION);
    for (XMLSize_t i = 0; types != nullptr && i < types->getLength(); ++i) {
      auto* type = static_cast<XSTypeDefinition*>(types->item(i));
      if (type->getTypeCategory() != XSTypeDefinition::COMPLEX_TYPE ||
          XMLString::equals(type->getNamespace(), xsdNamespace))
        continue;
      named.push_back(static_cast<XSComplexTypeDefinition*>(type));
    }
    sortBySchemaOrder(named, scan_.typeOrder);
    // The named types derived from each named type, in schema order, with the derivation
    // methods along the way: what an element of the base type may hold with xsi:type.
    for (XSComplexTypeDefinition* type : named) {
      short methods = 0;
      for (XSTypeDefinition* base = type;
           base->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE;) {
        auto* complex = static_cast<XSComplexTypeDefinition*>(base);
        XSTypeDefinition* next = complex->getBaseType();
        if (next == nullptr || next == base || isXsd(next, u"anyType") ||
            next->getTypeCategory() != XSTypeDefinition::COMPLEX_TYPE)
          break;
        methods = static_cast<short>(methods | complex->getDerivationMethod());
        derivedOf_[typeKey(static_cast<XSComplexTypeDefinition*>(next))].push_back({type, methods});
        base = next;
      }
    }
    std::vector<XSElementDeclaration*> elements;
    XSNamedMap<XSObject>* globals = xsmodel_->getComponents(XSConstants::ELEMENT_DECLARATION);
    for (XMLSize_t i = 0; globals != nullptr && i < globals->getLength(); ++i)
      elements.push_back(static_cast<XSElementDeclaration*>(globals->item(i)));
    sortBySchemaOrder(elements, scan_.elementOrder);
    // Each substitution group head's own members, in schema order.
    for (XSElementDeclaration* element : elements)
      if (XSElementDeclaration* head = element->getSubstitutionGroupAffiliation())
        membersOf_[elementKey(head)].push_back(element);
    for (XSComplexTypeDefinition* type : named) {
      enterTop("complexType", type->getNamespace(), type->getName(), scan_.typeOrder);
      if (!isNil(type)) classFor(type, "");
    }
    drain();

    for (XSElementDeclaration* element : elements) {
      enterTop("element", element->getNamespace(), element->getName(), scan_.elementOrder);
      // An abstract element, or one of an abstract type that nothing derives from, is never a
      // document's element itself: it has no document functions (the members of its group have
      // theirs).
      if (element->getAbstract()) continue;
      const std::optional<ValueType> value = valueOf(element);
      if (!value) continue;
      Root root;
      root.element = {utf8(element->getNamespace()), utf8(element->getName())};
      root.unit = unitOf(element->getNamespace());
      root.abstract = element->getAbstract();
      root.block = blockedOf(element->getDisallowedSubstitutions());
      root.final = blockedOf(element->getSubstitutionGroupExclusions());
      if (XSElementDeclaration* head = element->getSubstitutionGroupAffiliation()) {
        root.substitutionGroup = QName{utf8(head->getNamespace()), utf8(head->getName())};
        addToSubstitutionGroup(*root.substitutionGroup, root.element);
      }
      root.type = *value;
      model_.roots.push_back(root);
      drain();
    }
    for (Class& c : model_.classes) {
      if (c.derivation.method == Derivation::Method::None) continue;
      auto found = classOfName_.find(c.derivation.base);
      if (found != classOfName_.end()) c.derivation.baseClass = found->second;
    }
  }

 private:
  template <class T, class Order>
  static void sortBySchemaOrder(std::vector<T*>& items, const Order& order) {
    auto key = [&](T* item) {
      auto found = order.find({utf8(item->getNamespace()), utf8(item->getName())});
      auto position = found == order.end()
                          ? std::make_tuple(std::size_t(-1), XMLFileLoc(0), XMLFileLoc(0))
                          : found->second;
      return std::make_tuple(position, utf8(item->getNamespace()), utf8(item->getName()));
    };
    std::stable_sort(items.begin(), items.end(), [&](T* a, T* b) { return key(a) < key(b); });
  }

  // A place in the schema: the path of components for messages, and the nearest declaration
  // whose line and column are known.
  struct Place {
    std::vector<std::string> path;
    std::string ns;   // of the top-level component
    std::string top;  // the top-level component as the path names it
    std::size_t document = none;
    XMLFileLoc line = 0, column = 0;
  };

  template <class Order>
  void enterTop(const char* kind, const XMLCh* ns, const XMLCh* name, const Order& order) {
    place_ = Place();
    place_.ns = utf8(ns);
    place_.top = std::string(kind) + " '" + utf8(name) + "'";
    place_.path = {place_.top};
    auto found = order.find({place_.ns, utf8(name)});
    if (found != order.end()) std::tie(place_.document, place_.line, place_.column) = found->second;
  }

  // Enters a local element: its declaration's position, when the scan saw it.
  void enterElement(XSElementDeclaration* element) {
    place_.path.push_back("element '" + utf8(element->getName()) + "'");
    auto found =
        scan_.localElements.find(std::make_tuple(place_.ns, place_.top, utf8(element->getName())));
    if (found != scan_.localElements.end())
      std::tie(place_.document, place_.line, place_.column) = found->second;
  }

  std::string pathWords() const {
    std::string result;
    for (std::size_t i = 0; i < place_.path.size(); ++i)
      result += (i ? " > " : "") + place_.path[i];
    return result;
  }
  void refuse(const std::string& construct) const {
    const std::string file =
        place_.document < documents_.size() ? documents_[place_.document] : documents_.front();
    diagnostics_.add(Failure::Unsupported, file, place_.line, place_.column,
                     pathWords() + ": unsupported: " + construct);
  }

  // Xerces may hand out more than one object for a named type: they are told apart by name.
  static std::string typeKey(XSComplexTypeDefinition* type) {
    if (type->getAnonymous()) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(type));
    return utf8(type->getNamespace()) + " " + utf8(type->getName());
  }

  static bool isNil(XSComplexTypeDefinition* type) {
    XSAttributeUseList* uses = type->getAttributeUses();
    return type->getContentType() == XSComplexTypeDefinition::CONTENTTYPE_EMPTY &&
           (uses == nullptr || uses->size() == 0) && type->getAttributeWildcard() == nullptr;
  }

  std::size_t unitOf(const XMLCh* ns) {
    if (oneUnit_) return 0;
    const std::string uri = utf8(ns);
    for (std::size_t d = 0; d < scan_.documentNamespaces.size() && d < unitOfDocument_.size(); ++d)
      if (scan_.documentNamespaces[d] == uri) return unitOfDocument_[d];
    return 0;
  }

  void addToSubstitutionGroup(const QName& head, const QName& member) {
    for (SubstitutionGroup& group : model_.substitutionGroups) {
      if (group.head == head) {
        group.members.push_back(member);
        return;
      }
    }
    model_.substitutionGroups.push_back({head, {member}});
  }

  // The model's description of `type`, made once.
  std::size_t simpleTypeOf(XSSimpleTypeDefinition* type) {
    if (type == nullptr) return builtinString();
    const std::string key = type->getAnonymous()
                                ? "#" + std::to_string(reinterpret_cast<std::uintptr_t>(type))
                                : utf8(type->getNamespace()) + " " + utf8(type->getName());
    if (auto found = simpleOf_.find(key); found != simpleOf_.end()) return found->second;
    SimpleType t;
    if (!type->getAnonymous()) t.name = {utf8(type->getNamespace()), utf8(type->getName())};
    XSTypeDefinition* base = type->getBaseType();
    const bool builtin = XMLString::equals(type->getNamespace(), xsdNamespace);
    const std::size_t index = model_.simpleTypes.size();
    simpleOf_[key] = index;
    model_.simpleTypes.push_back(t);
    switch (type->getVariety()) {
      case XSSimpleTypeDefinition::VARIETY_LIST:
        t.variety = SimpleType::Variety::List;
        t.itemType = simpleTypeOf(type->getItemType());
        break;
      case XSSimpleTypeDefinition::VARIETY_UNION:
        t.variety = SimpleType::Variety::Union;
        if (XSSimpleTypeDefinitionList* members = type->getMemberTypes())
          for (XMLSize_t i = 0; i < members->size(); ++i)
            t.memberTypes.push_back(simpleTypeOf(members->elementAt(i)));
        break;
      default:
        if (builtin) {
          t.variety = SimpleType::Variety::Builtin;
          t.builtin = utf8(type->getName());
          break;
        }
        t.variety = SimpleType::Variety::Restriction;
        if (base != nullptr && base != type &&
            base->getTypeCategory() == XSTypeDefinition::SIMPLE_TYPE) {
          t.base = simpleTypeOf(static_cast<XSSimpleTypeDefinition*>(base));
          t.builtin = model_.simpleTypes[t.base].builtin;
        }
        if (XSFacetList* facets = type->getFacets())
          for (XMLSize_t i = 0; i < facets->size(); ++i)
            t.facets.push_back({facetName(facets->elementAt(i)->getFacetKind()),
                                utf8(facets->elementAt(i)->getLexicalFacetValue())});
        // The patterns of one restriction are alternatives (a value matches one of them), as
        // Xerces-C joins them; those of its bases are their own types' facets.
        if (StringList* patterns = type->getLexicalPattern(); patterns && patterns->size() > 0) {
          std::string joined = utf8(patterns->elementAt(0));
          if (patterns->size() > 1) {
            joined = "(" + joined + ")";
            for (XMLSize_t i = 1; i < patterns->size(); ++i)
              joined += "|(" + utf8(patterns->elementAt(i)) + ")";
          }
          t.facets.push_back({"pattern", joined});
        }
        if (type->isDefinedFacet(XSSimpleTypeDefinition::FACET_ENUMERATION)) {
          t.variety = SimpleType::Variety::Enumeration;
          if (StringList* values = type->getLexicalEnumeration())
            for (XMLSize_t i = 0; i < values->size(); ++i)
              t.values.push_back(utf8(values->elementAt(i)));
        }
        break;
    }
    model_.simpleTypes[index] = std::move(t);
    return index;
  }
  std::size_t builtinString() {
    if (auto found = simpleOf_.find("#string"); found != simpleOf_.end()) return found->second;
    SimpleType t;
    t.builtin = "string";
    t.name = {utf8(xsdNamespace), "string"};
    model_.simpleTypes.push_back(t);
    return simpleOf_["#string"] = model_.simpleTypes.size() - 1;
  }

  static bool isAbstractType(XSTypeDefinition* type) {
    return type->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE &&
           static_cast<XSComplexTypeDefinition*>(type)->getAbstract();
  }

  static std::string elementKey(XSElementDeclaration* element) {
    return utf8(element->getNamespace()) + " " + utf8(element->getName());
  }

  // The derivation methods from `ancestor` down to `type` (0 for the same type), or -1 when
  // `type` does not derive from it. Named types are told apart by name.
  static short derivationMethods(XSTypeDefinition* type, XSTypeDefinition* ancestor) {
    auto same = [](XSTypeDefinition* a, XSTypeDefinition* b) {
      if (a == b) return true;
      if (a->getAnonymous() || b->getAnonymous()) return false;
      return XMLString::equals(a->getNamespace(), b->getNamespace()) &&
             XMLString::equals(a->getName(), b->getName());
    };
    short methods = 0;
    for (XSTypeDefinition* t = type; t != nullptr;) {
      if (same(t, ancestor)) return methods;
      XSTypeDefinition* base = t->getBaseType();
      if (base == nullptr || base == t) break;
      if (t->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE)
        methods = static_cast<short>(
            methods | static_cast<XSComplexTypeDefinition*>(t)->getDerivationMethod());
      else
        methods = static_cast<short>(methods | XSConstants::DERIVATION_RESTRICTION);
      t = base;
    }
    return -1;
  }

  static constexpr short typeMethods =
      XSConstants::DERIVATION_EXTENSION | XSConstants::DERIVATION_RESTRICTION;

  // What a document may give where `element` is declared: the element itself unless abstract,
  // then every member of its substitution group, transitively, that is not abstract and whose
  // derivation the head does not block; each with its declared type unless abstract, then every
  // named type derived from that type that is not abstract and whose derivation the element and
  // the type do not block (xsi:type).
  void elementAlternatives(XSElementDeclaration* element, std::vector<Alternative>& out) {
    std::vector<XSElementDeclaration*> candidates;
    if (!element->getAbstract()) candidates.push_back(element);
    const short headBlock = element->getDisallowedSubstitutions();
    if (element->getScope() == XSConstants::SCOPE_GLOBAL &&
        (headBlock & XSConstants::DERIVATION_SUBSTITUTION) == 0) {
      XSTypeDefinition* headType = element->getTypeDefinition();
      short blocked = headBlock;
      if (headType->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE)
        blocked = static_cast<short>(
            blocked |
            static_cast<XSComplexTypeDefinition*>(headType)->getProhibitedSubstitutions());
      std::vector<XSElementDeclaration*> queue{element};
      std::set<std::string> seen{elementKey(element)};
      for (std::size_t i = 0; i < queue.size(); ++i) {
        auto found = membersOf_.find(elementKey(queue[i]));
        if (found == membersOf_.end()) continue;
        for (XSElementDeclaration* member : found->second) {
          if (!seen.insert(elementKey(member)).second) continue;
          queue.push_back(member);
          const short methods = derivationMethods(member->getTypeDefinition(), headType);
          if (member->getAbstract() || methods < 0 || (methods & blocked & typeMethods) != 0)
            continue;
          candidates.push_back(member);
        }
      }
    }
    for (XSElementDeclaration* candidate : candidates) {
      Alternative a;
      a.name = {utf8(candidate->getNamespace()), utf8(candidate->getName())};
      if (std::optional<ValueType> type = valueOf(candidate)) {
        a.type = *type;
        out.push_back(a);
      }
    }
  }

  // What an element of `element`'s declaration holds: its type unless abstract, and the named
  // types derived from it that are not abstract and whose derivation the element and the type
  // do not block (xsi:type), as their family class; none when that leaves nothing.
  std::optional<ValueType> valueOf(XSElementDeclaration* element) {
    XSTypeDefinition* type = element->getTypeDefinition();
    std::vector<Alternative> types;
    if (!isAbstractType(type)) {
      Alternative a;
      a.type = typeOf(type, utf8(element->getName()));
      types.push_back(a);
    }
    auto* complex =
        type->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE && !type->getAnonymous()
            ? static_cast<XSComplexTypeDefinition*>(type)
            : nullptr;
    auto derived = complex != nullptr ? derivedOf_.find(typeKey(complex)) : derivedOf_.end();
    if (derived != derivedOf_.end()) {
      const short blocked = static_cast<short>(element->getDisallowedSubstitutions() |
                                               complex->getProhibitedSubstitutions());
      for (const auto& [sub, methods] : derived->second) {
        if (sub->getAbstract() || (methods & blocked & typeMethods) != 0) continue;
        Alternative b;
        b.type = typeOf(sub, "");
        b.xsiType = QName{utf8(sub->getNamespace()), utf8(sub->getName())};
        types.push_back(b);
      }
    }
    if (types.empty()) return std::nullopt;
    ValueType value = types.size() == 1 && !types.front().xsiType
                          ? types.front().type
                          : familyOf(complex, std::move(types));
    value.nillable = element->getNillable();
    return value;
  }

  // The class holding one of `types`: `declared` or a type derived from it, by xsi:type. Made
  // once for each set of types (an element's block may leave some out).
  ValueType familyOf(XSComplexTypeDefinition* declared, std::vector<Alternative> types) {
    std::string key = typeKey(declared);
    for (const Alternative& a : types) key += " " + std::to_string(a.type.index);
    ValueType value;
    value.kind = ValueType::Kind::Class;
    if (auto found = familyOf_.find(key); found != familyOf_.end()) {
      value.index = found->second;
      return value;
    }
    Class c;
    c.isFamily = true;
    c.nameHint = utf8(declared->getName()) + "OrDerived";
    c.comment = "complexType " + utf8(declared->getName()) +
                " or a type derived from it, as the element's xsi:type says";
    c.unit = unitOf(declared->getNamespace());
    Item item;
    item.kind = Item::Kind::Choice;
    item.memberHint = "value";
    item.alternatives = std::move(types);
    c.items.push_back(std::move(item));
    value.index = model_.classes.size();
    model_.classes.push_back(std::move(c));
    familyOf_[key] = value.index;
    return value;
  }

  ValueType typeOf(XSTypeDefinition* type, const std::string& hint) {
    ValueType value;
    if (type->getTypeCategory() == XSTypeDefinition::SIMPLE_TYPE) {
      value.kind = ValueType::Kind::Simple;
      value.index = simpleTypeOf(static_cast<XSSimpleTypeDefinition*>(type));
      return value;
    }
    auto* complex = static_cast<XSComplexTypeDefinition*>(type);
    // Any content at all: the element is kept whole, as a wildcard keeps it.
    if (isXsd(complex, u"anyType")) {
      value.kind = ValueType::Kind::Any;
      return value;
    }
    if (isNil(complex)) {
      value.kind = ValueType::Kind::Nil;
      return value;
    }
    value.kind = ValueType::Kind::Class;
    value.index = classFor(complex, hint);
    return value;
  }

  std::size_t classFor(XSComplexTypeDefinition* type, const std::string& hint) {
    const std::string key = typeKey(type);
    auto found = classOf_.find(key);
    if (found != classOf_.end()) return found->second;
    Class c;
    if (type->getAnonymous()) {
      c.nameHint = hint;
      c.comment = "the anonymous complex type of element <" + hint + "> (" + pathWords() + ")";
    } else {
      c.typeName = {utf8(type->getNamespace()), utf8(type->getName())};
      c.comment = "complexType " + c.typeName.local;
    }
    c.unit = unitOf(type->getNamespace());
    c.abstract = type->getAbstract();
    c.block = blockedOf(type->getProhibitedSubstitutions());
    c.final = blockedOf(type->getFinal());
    XSTypeDefinition* base = type->getBaseType();
    if (base != nullptr && base != type && !isXsd(base, u"anyType")) {
      c.derivation.method = type->getDerivationMethod() == XSConstants::DERIVATION_EXTENSION
                                ? Derivation::Method::Extension
                                : Derivation::Method::Restriction;
      c.derivation.base = {utf8(base->getNamespace()), utf8(base->getName())};
    }
    const std::size_t index = model_.classes.size();
    if (!c.typeName.local.empty()) classOfName_[c.typeName] = index;
    model_.classes.push_back(std::move(c));
    classOf_[key] = index;
    pending_.push_back({index, type, place_});
    return index;
  }

  void drain() {
    while (!pending_.empty()) {
      Pending next = pending_.front();
      pending_.erase(pending_.begin());
      const Place saved = place_;
      place_ = next.place;
      fill(next.index, next.type);
      place_ = saved;
    }
  }

  void fill(std::size_t index, XSComplexTypeDefinition* type) {
    std::vector<Attribute> attributes;
    if (XSAttributeUseList* uses = type->getAttributeUses()) {
      for (XMLSize_t i = 0; i < uses->size(); ++i) {
        XSAttributeUse* use = uses->elementAt(i);
        XSAttributeDeclaration* declaration = use->getAttrDeclaration();
        Attribute a;
        a.name = {utf8(declaration->getNamespace()), utf8(declaration->getName())};
        a.type = simpleTypeOf(declaration->getTypeDefinition());
        a.required = use->getRequired();
        XSConstants::VALUE_CONSTRAINT constraint = use->getConstraintType();
        const XMLCh* value = use->getConstraintValue();
        if (constraint == XSConstants::VALUE_CONSTRAINT_NONE) {
          constraint = declaration->getConstraintType();
          value = declaration->getConstraintValue();
        }
        if (constraint != XSConstants::VALUE_CONSTRAINT_NONE) {
          a.defaultValue = utf8(value);
          a.fixed = constraint == XSConstants::VALUE_CONSTRAINT_FIXED;
        }
        attributes.push_back(a);
      }
    }
    // An extension's attributes: its base's first, in the base's order, then its own.
    std::vector<std::pair<std::string, std::string>> inherited;
    XSTypeDefinition* base = type->getBaseType();
    if (type->getDerivationMethod() == XSConstants::DERIVATION_EXTENSION && base != nullptr &&
        base->getTypeCategory() == XSTypeDefinition::COMPLEX_TYPE && !isXsd(base, u"anyType")) {
      if (XSAttributeUseList* uses =
              static_cast<XSComplexTypeDefinition*>(base)->getAttributeUses())
        for (XMLSize_t i = 0; i < uses->size(); ++i)
          inherited.emplace_back(utf8(uses->elementAt(i)->getAttrDeclaration()->getNamespace()),
                                 utf8(uses->elementAt(i)->getAttrDeclaration()->getName()));
    }
    auto rank = [&](const Attribute& a) {
      auto found =
          std::find(inherited.begin(), inherited.end(), std::make_pair(a.name.ns, a.name.local));
      return static_cast<std::size_t>(found - inherited.begin());
    };
    std::stable_sort(attributes.begin(), attributes.end(),
                     [&](const Attribute& a, const Attribute& b) { return rank(a) < rank(b); });
    std::optional<Wildcard> anyAttribute;
    if (XSWildcard* wildcard = type->getAttributeWildcard()) anyAttribute = wildcardOf(wildcard);
    std::vector<Item> items;
    Class::Content content = Class::Content::Empty;
    bool allOptional = false;
    std::size_t simpleType = 0;
    switch (type->getContentType()) {
      case XSComplexTypeDefinition::CONTENTTYPE_EMPTY:
        break;
      case XSComplexTypeDefinition::CONTENTTYPE_SIMPLE:
        content = Class::Content::Simple;
        simpleType = simpleTypeOf(type->getSimpleType());
        break;
      case XSComplexTypeDefinition::CONTENTTYPE_MIXED:  // the elements, with the text kept apart
      case XSComplexTypeDefinition::CONTENTTYPE_ELEMENT: {
        XSParticle* particle = type->getParticle();
        XSModelGroup* group =
            particle != nullptr && particle->getTermType() == XSParticle::TERM_MODELGROUP
                ? particle->getModelGroupTerm()
                : nullptr;
        if (group != nullptr && group->getCompositor() == XSModelGroup::COMPOSITOR_ALL) {
          content = Class::Content::All;
          allOptional = particle->getMinOccurs() == 0;
          XSParticleList* children = group->getParticles();
          if (children != nullptr && children->size() > 0xFFFF) {
            refuse("xs:all with more than 65535 members");
            break;
          }
          for (XMLSize_t i = 0; children != nullptr && i < children->size(); ++i)
            convert(children->elementAt(i), items, index);
          for (Item& item : items) item.heldOptional = allOptional;
          if (std::any_of(items.begin(), items.end(),
                          [](const Item& item) { return item.kind != Item::Kind::Element; }))
            refuse(
                "xs:all with a member that heads a substitution group or whose type has "
                "derived types");
        } else {
          content = Class::Content::Sequence;
          if (particle != nullptr) convert(particle, items, index);
        }
        break;
      }
    }
    Class& c = model_.classes[index];  // taken after convert, which may add classes
    c.attributes = std::move(attributes);
    c.anyAttribute = std::move(anyAttribute);
    c.content = content;
    c.simpleType = simpleType;
    c.items = std::move(items);
    c.allOptional = allOptional;
    c.mixed = type->getContentType() == XSComplexTypeDefinition::CONTENTTYPE_MIXED;
    if (c.mixed && content == Class::Content::Empty) c.content = Class::Content::Sequence;
  }

  std::size_t groupClass(XSParticle* particle, std::size_t owner, bool flatten) {
    std::vector<Item> items;
    if (flatten) {
      XSParticleList* children = particle->getModelGroupTerm()->getParticles();
      for (XMLSize_t i = 0; children != nullptr && i < children->size(); ++i)
        convert(children->elementAt(i), items, owner);
    } else {
      convert(particle, items, owner);
    }
    Class c;
    c.isGroup = true;
    c.owner = owner;
    c.unit = model_.classes[owner].unit;
    c.content = Class::Content::Sequence;
    c.nameHint = firstElementName(model_, items);
    c.comment = pathWords();
    c.items = std::move(items);
    model_.classes.push_back(std::move(c));
    return model_.classes.size() - 1;
  }

  void alternatives(XSParticle* particle, std::vector<Alternative>& out, std::size_t owner) {
    XSParticleList* children = particle->getModelGroupTerm()->getParticles();
    for (XMLSize_t i = 0; children != nullptr && i < children->size(); ++i) {
      XSParticle* child = children->elementAt(i);
      const Occurs occurs = occursOf(child);
      if (occurs.max == 0) continue;
      if (occurs.one() && child->getTermType() == XSParticle::TERM_ELEMENT) {
        XSElementDeclaration* element = child->getElementTerm();
        const Place saved = place_;
        enterElement(element);
        elementAlternatives(element, out);
        place_ = saved;
      } else if (occurs.one() && child->getTermType() == XSParticle::TERM_MODELGROUP &&
                 child->getModelGroupTerm()->getCompositor() == XSModelGroup::COMPOSITOR_CHOICE) {
        alternatives(child, out, owner);
      } else {
        Alternative a;
        a.isElement = false;
        const bool sequence =
            occurs.one() && child->getTermType() == XSParticle::TERM_MODELGROUP &&
            child->getModelGroupTerm()->getCompositor() == XSModelGroup::COMPOSITOR_SEQUENCE;
        a.groupClass = groupClass(child, owner, sequence);
        out.push_back(a);
      }
    }
  }

  void convert(XSParticle* particle, std::vector<Item>& items, std::size_t owner) {
    const Occurs occurs = occursOf(particle);
    if (occurs.max == 0) return;
    Item item;
    item.occurs = occurs;
    switch (particle->getTermType()) {
      case XSParticle::TERM_EMPTY:
        return;
      case XSParticle::TERM_ELEMENT: {
        XSElementDeclaration* element = particle->getElementTerm();
        const Place saved = place_;
        enterElement(element);
        const QName name{utf8(element->getNamespace()), utf8(element->getName())};
        std::vector<Alternative> found;
        elementAlternatives(element, found);
        place_ = saved;
        if (found.empty()) {
          // An extension point that other schemas fill (an abstract head without members, an
          // element of an abstract type nothing here derives from): no document valid against
          // these schemas alone holds it, one that names another schema's type may. The element
          // is kept whole, as an element of xs:anyType is.
          item.kind = Item::Kind::Element;
          item.name = name;
          item.type.kind = ValueType::Kind::Any;
        } else if (found.size() == 1 && !found.front().xsiType && found.front().name == name) {
          item.kind = Item::Kind::Element;
          item.name = name;
          item.type = found.front().type;
        } else {
          // A substitution group or derived types: a choice of what may stand here.
          item.kind = Item::Kind::Choice;
          item.memberHint = name.local;
          item.alternatives = std::move(found);
          item.simpleChoice = std::none_of(item.alternatives.begin(), item.alternatives.end(),
                                           [](const Alternative& a) { return bool(a.xsiType); });
        }
        break;
      }
      case XSParticle::TERM_WILDCARD:
        item.kind = Item::Kind::Any;
        item.wildcard = wildcardOf(particle->getWildcardTerm());
        break;
      case XSParticle::TERM_MODELGROUP: {
        XSModelGroup* group = particle->getModelGroupTerm();
        switch (group->getCompositor()) {
          case XSModelGroup::COMPOSITOR_ALL:
            refuse("xs:all inside another model group");
            return;
          case XSModelGroup::COMPOSITOR_SEQUENCE:
            if (occurs.one()) {
              XSParticleList* children = group->getParticles();
              for (XMLSize_t i = 0; children != nullptr && i < children->size(); ++i)
                convert(children->elementAt(i), items, owner);
              return;
            }
            item.kind = Item::Kind::Group;
            item.groupClass = groupClass(particle, owner, true);
            break;
          case XSModelGroup::COMPOSITOR_CHOICE: {
            place_.path.push_back("choice");
            alternatives(particle, item.alternatives, owner);
            place_.path.pop_back();
            if (item.alternatives.empty()) return;
            item.kind = Item::Kind::Choice;
            item.simpleChoice = std::all_of(item.alternatives.begin(), item.alternatives.end(),
                                            [](const Alternative& a) { return a.isElement; });
            break;
          }
        }
        break;
      }
    }
    items.push_back(std::move(item));
  }

  struct Pending {
    std::size_t index;
    XSComplexTypeDefinition* type;
    Place place;
  };

  XSModel* xsmodel_;
  const ScanResult& scan_;
  const std::vector<std::string>& documents_;
  std::vector<std::size_t> unitOfDocument_;
  bool oneUnit_;
  Diagnostics& diagnostics_;
  Model& model_;
  std::map<std::string, std::size_t> classOf_;
  std::map<QName, std::size_t> classOfName_;
  std::map<std::string, std::size_t> simpleOf_;
  // The named types derived from each named type, with the derivation methods.
  std::map<std::string, std::vector<std::pair<XSComplexTypeDefinition*, short>>> derivedOf_;
  // The family class of each set of derived types (familyOf).
  std::map<std::string, std::size_t> familyOf_;
  // The members of each substitution group head, in schema order.
  std::map<std::string, std::vector<XSElementDeclaration*>> membersOf_;
  std::vector<Pending> pending_;
  Place place_;
};

}  // namespace

Model loadSchema(const std::string& given, bool oneUnit, Diagnostics& diagnostics) {
  const std::string path = std::filesystem::absolute(given).lexically_normal().string();
  std::unique_ptr<XMLGrammarPool> pool(new XMLGrammarPoolImpl(XMLPlatformUtils::fgMemoryManager));
  SchemaErrors errors(diagnostics);
  SchemaFiles files(errors);  // outlives the parser, which reads its bytes
  LocalOnly resolver(errors, files);
  SecurityManager security;
  security.setEntityExpansionLimit(1000);
  XercesDOMParser parser(nullptr, XMLPlatformUtils::fgMemoryManager, pool.get());
  parser.setDoNamespaces(true);
  parser.setDoSchema(true);
  parser.setValidationSchemaFullChecking(true);
  parser.setHandleMultipleImports(true);
  parser.setLoadExternalDTD(false);
  parser.setSecurityManager(&security);
  parser.setErrorHandler(&errors);
  parser.setXMLEntityResolver(&resolver);
  const std::string* bytes = files.read(path, true, given);
  diagnostics.check();
  const std::u16string widePath = wide(path);
  Grammar* grammar = nullptr;
  try {
    const MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes->data()), bytes->size(),
                                   widePath.c_str(), false);
    grammar = parser.loadGrammar(source, Grammar::SchemaGrammarType, true);
  } catch (const LocalOnly::Refused&) {
    // The reason is among the errors.
  } catch (const XMLException& e) {
    errors.add(path, utf8(e.getMessage()));
  } catch (const SAXException& e) {
    errors.add(path, utf8(e.getMessage()));
  }
  if (!errors.any() && grammar == nullptr) errors.add(path, "not an XML Schema");
  diagnostics.check();
  bool changed = false;
  XSModel* xsmodel = pool->getXSModel(changed);
  if (xsmodel == nullptr) errors.add(path, "not an XML Schema");
  diagnostics.check();

  // The main document first, then the documents it includes and imports, breadth first.
  ScanResult scan;
  std::vector<std::string> read{path};
  std::vector<std::string> inherited{std::string()};
  for (std::size_t index = 0; index < read.size(); ++index) {
    // Xerces-C read these bytes already, unless it skipped the document (an import of a
    // namespace it had): then they are read and checked here first.
    const std::string* document = files.read(read[index], index == 0, given);
    if (document == nullptr) continue;
    try {
      const std::size_t named = scan.locations.size();
      scanDocument(*document, read[index], index, inherited[index], scan, diagnostics);
      for (std::size_t k = named; k < scan.locations.size(); ++k) {
        const std::string normal = localPath(scan.locations[k].location, read[index]);
        if (normal.empty()) continue;
        if (std::find(read.begin(), read.end(), normal) == read.end()) {
          read.push_back(normal);
          inherited.push_back(scan.locations[k].inheritedNamespace);
        }
      }
    } catch (const SAXParseException& e) {
      errors.add(fileName(e.getSystemId()) + ":" + std::to_string(e.getLineNumber()) + ":" +
                     std::to_string(e.getColumnNumber()),
                 utf8(e.getMessage()));
    } catch (const XMLException& e) {
      errors.add(read[index], utf8(e.getMessage()));
    }
  }
  diagnostics.check();
  scan.documentNamespaces.resize(read.size());

  // One unit per target namespace, named after the first document of it that was read; the
  // given document's is the first.
  Model model;
  std::vector<std::size_t> unitOfDocument(read.size(), 0);
  for (std::size_t d = 0; d < read.size(); ++d) {
    std::size_t unit = 0;
    while (unit < model.units.size() &&
           model.units[unit].targetNamespace != scan.documentNamespaces[d])
      ++unit;
    if (oneUnit && !model.units.empty()) unit = 0;
    if (unit == model.units.size()) {
      Unit u;
      u.path = read[d];
      u.file = std::filesystem::path(read[d]).filename().string();
      u.targetNamespace = scan.documentNamespaces[d];
      model.units.push_back(u);
    }
    model.units[unit].documents.push_back(read[d]);
    unitOfDocument[d] = unit;
  }
  // The given file's name as given, for comments.
  model.units.front().file = std::filesystem::path(given).filename().string();
  Builder(xsmodel, scan, read, unitOfDocument, oneUnit, diagnostics, model).build();
  diagnostics.check();
  return model;
}

}  // namespace quendel::gen
