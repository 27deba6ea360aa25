// Whole documents: parsing files and byte buffers with safe defaults, serialising to UTF-8 bytes
// or files, and the source location of parsed nodes.
//
// Parsing is safe by default: namespaces are on; no DTD is loaded and no external entity is
// resolved, so nothing is read but the document itself; entity declarations are refused unless
// allowed, and expansion is bounded when they are; hostile sizes (nesting depth, attributes per
// element, document size, what entities and attribute defaults add) stop at limits that can be
// raised. Comments and processing instructions inside elements are dropped unless asked for, and
// CDATA sections become text, so that the readers see their content. Node locations are recorded
// by default.
//
// REQUIRES: the parser is initialised (a XercesInitializerGuard is alive) for the whole lifetime of
// every object here and of every document they hand out.
// Threads: a DocumentParser is used by one thread at a time; a Schema may be shared by parsers on
// any number of threads; distinct documents are independent.
#pragma once

#include <quendel/export.hpp>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quendel {

namespace detail {
class SchemaGrammar;
class DocumentParserImpl;
}  // namespace detail

// Releases a document that the toolkit handed out.
struct DocumentReleaser {
  void operator()(xercesc::DOMDocument* document) const noexcept { document->release(); }
};

// An owned document; released (with every node in it) when the pointer goes.
using DocumentPtr = std::unique_ptr<xercesc::DOMDocument, DocumentReleaser>;

// A document, schema or file that could not be read. what() is
// "<system id>:<line>:<column>: <message>", or "<system id>: <message>" when the parser gave no
// position. An invalid document reports every validation error, the first in line() and
// column(): each message starts with the path of the element being read where the error was
// found, as the errors of the binding readers do ("/catalogue/item[2]/price: ..."), and those
// after the first follow on lines of their own in the same form,
// "<system id>:<line>:<column>: <path>: <message>", up to 100 in all; then a last line
// "…and N more" gives the number not listed.
class QUENDEL_API ParseError : public std::runtime_error {
 public:
  enum class Kind {
    Unreadable,      // the file cannot be opened or read
    NotWellFormed,   // not well-formed XML (an undefined entity reference included)
    Invalid,         // well-formed, but not valid against the schema
    SchemaUnusable,  // the schema itself cannot be read or is not a usable XML Schema
    LimitExceeded,   // a limit of ParseOptions was reached, or a refused construct was found
  };

  ParseError(Kind kind, std::string systemId, std::uint64_t line, std::uint64_t column,
             const std::string& message);

  Kind kind() const noexcept { return kind_; }
  // The file name or buffer name given to the parser.
  const std::string& systemId() const noexcept { return systemId_; }
  // 1-based; 0 when unknown.
  std::uint64_t line() const noexcept { return line_; }
  std::uint64_t column() const noexcept { return column_; }

 private:
  Kind kind_;
  std::string systemId_;
  std::uint64_t line_;
  std::uint64_t column_;
};

// A document that cannot be serialised, such as one whose text holds a character XML 1.0 cannot
// carry (U+0001, a lone surrogate). what() names the node by its path.
class QUENDEL_API SerialiseError : public std::runtime_error {
 public:
  SerialiseError(std::string path, const std::string& message);
  // The element path of the offending node, such as "/catalogue/item[2]/name".
  const std::string& path() const noexcept { return path_; }

 private:
  std::string path_;
};

// A compiled XML Schema, loaded once and shared by every parser that validates against it. A
// default-built Schema holds none. Copies share the grammar. Only the schema given here counts:
// the schema locations a document names itself are ignored.
class QUENDEL_API Schema {
 public:
  Schema() noexcept;
  // Loads the schema in the file `path` (and the schemas it includes, imports or redefines from
  // local files, relative names resolved beside `path`). The file is read once, so a pipe or a
  // FIFO works; it may have ParseOptions().maxBytes bytes at most. The schemas it refers to must
  // be regular files. Every schema document is held to what a document parsed with the default
  // ParseOptions and allowEntityDeclarations may do: internal entities only, expanded within
  // maxEntityExpansions and maxAddedSize, no external DTD or entity. Throws ParseError:
  // SchemaUnusable, with line:column, when the schema is not well-formed, not a valid XML
  // Schema, or does what a document may not; SchemaUnusable also when it is larger than that,
  // refers to anything but a local file, or names a schema file that cannot be opened or is not
  // a regular file; Unreadable, with the system's reason, when `path` cannot be read.
  explicit Schema(const std::string& path);
  Schema(const Schema& other) noexcept;
  Schema& operator=(const Schema& other) noexcept;
  ~Schema();

  // Whether a schema is held.
  explicit operator bool() const noexcept { return grammar_ != nullptr; }

  // Internal: the shared grammar.
  const std::shared_ptr<const detail::SchemaGrammar>& grammar() const noexcept { return grammar_; }

 private:
  std::shared_ptr<const detail::SchemaGrammar> grammar_;
};

// How documents are parsed. The defaults are the safe ones.
struct ParseOptions {
  // Validate against this schema; none: only well-formedness is checked. Validation checks the
  // document and adds what the schema defaults (attributes, the value of an empty element); it
  // does not change what was written: values read as written, not normalised by their types
  // (`<n> 1 </n>` reads " 1 " where the schema makes n an integer). All the validation errors of
  // a document are reported at once (see ParseError).
  Schema schema;
  // Keep comments inside elements as comment nodes (dropped by default).
  bool keepComments = false;
  // Keep processing instructions inside elements (dropped by default).
  bool keepProcessingInstructions = false;
  // Record the line and column of every element and text node (see locationOf).
  bool recordLocations = true;
  // Accept internal entity declarations (refused by default); their expansion stays bounded by
  // maxEntityExpansions and maxAddedSize. External entities are never resolved.
  bool allowEntityDeclarations = false;
  // Drop whitespace-only text that stands between elements: text of spaces, tabs and line ends
  // that is followed by a start tag, or that ends an element holding child elements. Text of an
  // element without child elements (`<name> </name>`) is kept exactly, as is whitespace before a
  // kept comment or processing instruction, and whitespace in a CDATA section. For documents
  // whose elements hold either child elements or text (never both), the DOM keeps the same
  // elements and text, with fewer nodes: faster to parse and smaller. The locations of the kept
  // nodes are unchanged. Off by default: every node of the document is kept.
  bool dropWhitespaceBetweenElements = false;

  // Limits; reaching one is ParseError with Kind::LimitExceeded.
  std::size_t maxDepth = 256;                     // element nesting depth
  std::size_t maxAttributes = 256;                // attributes per element, xmlns ones included
  std::size_t maxBytes = std::size_t{256} << 20;  // document size in bytes
  std::size_t maxEntityExpansions = 10000;        // entity references expanded per document
  // What entity references and attribute defaults may add to a document: a parse may make twice
  // the document's size in bytes, and this much more. What it makes is counted as the characters
  // of its text, names, values, comments and processing instructions, and one to three more for
  // each node, which for a document that references no entity and takes no default is never
  // more than its size.
  std::size_t maxAddedSize = std::size_t{4} << 20;
};

// A reusable parser: the options (and the schema's grammar) are set up once and serve every
// document. Each parse starts afresh: a document reads as it would through a new parser (one
// without an XML declaration as XML 1.0, whatever the one before declared). Not copyable. One
// thread at a time.
class QUENDEL_API DocumentParser {
 public:
  explicit DocumentParser(const ParseOptions& options = ParseOptions());
  ~DocumentParser();
  DocumentParser(const DocumentParser&) = delete;
  DocumentParser& operator=(const DocumentParser&) = delete;

  // Parses the whole document in `bytes`; `systemId` names it in messages and locations.
  // Throws ParseError; Xerces-C's OutOfMemoryException and std::bad_alloc pass through.
  DocumentPtr parse(std::string_view bytes, const std::string& systemId);
  // Reads the file `path` once (a pipe or FIFO works) and parses it; the path is its system id.
  DocumentPtr parseFile(const std::string& path);

  // The options this parser was made with.
  const ParseOptions& options() const noexcept;

 private:
  std::unique_ptr<detail::DocumentParserImpl> impl_;
};

// One-off forms of DocumentParser::parse and parseFile.
QUENDEL_API DocumentPtr parseDocument(std::string_view bytes, const std::string& systemId,
                                      const ParseOptions& options = ParseOptions());
QUENDEL_API DocumentPtr parseDocumentFile(const std::string& path,
                                          const ParseOptions& options = ParseOptions());

// Where a parsed node came from. line and column are 1-based, 0 when not recorded (a node made by
// the program, or a document parsed without locations). An element is placed just past its start
// tag (where the parser reports its errors), text, comments and processing instructions where
// they start, an attribute at its element. systemId is that of the parsed document, whether or
// not locations were recorded, and empty for a document the program made.
struct Location {
  std::string systemId;
  std::uint64_t line = 0;
  std::uint64_t column = 0;
};

// The location of `node` (null gives an empty Location). Throws std::bad_alloc only.
QUENDEL_API Location locationOf(const xercesc::DOMNode* node);

// A new document whose document element is an empty element `qualifiedName` in the namespace
// `namespaceURI` (null or empty: none).
QUENDEL_API DocumentPtr newDocument(const XMLCh* namespaceURI, const XMLCh* qualifiedName);

// How documents are written.
struct SerialiseOptions {
  // Indented, one element a line; false: exactly the DOM's text. The content of an element that
  // holds text beside other nodes (mixed content), or whitespace beside a comment or processing
  // instruction, is written exactly either way, so that reading and writing again adds nothing.
  bool pretty = true;
  bool declaration = true;  // starts with <?xml version="1.0" encoding="UTF-8"?>
};

// `node` (a document or an element) as UTF-8 bytes. Throws SerialiseError naming the first node
// that XML 1.0 cannot carry, or the first that nests deeper than 4096 levels below `node` (the
// serialiser of Xerces-C recurses per level); nothing partial is returned. A document type's
// internal subset is written only when it reads back as the declarations the document holds (its
// notations, its entities and the defaulted attributes of its elements), and never when it
// declares an external entity: else SerialiseError, naming the document ("/"). Its comments are
// written without the space the parser adds on either side. The parsers here write the entity
// declarations of the subset with their values escaped and parameter entities marked ('%'), so
// that the subset of a parsed document is written and reads back the same.
// Names read back in the namespaces the
// DOM gives them (a DOM Level 1 name in whatever its prefix is bound to in scope, where only the
// declarations of `node` and below count); names and declarations that cannot be written so are
// refused with SerialiseError naming the first such element or attribute: a prefix bound to two
// namespaces on one element (by its names or its xmlns attributes, namespace-aware or Level 1),
// a Level 1 xmlns attribute declaring a prefix the element's own namespace-aware names need, a
// Level 1 name with an undeclared prefix, a namespace-aware attribute in a namespace without a
// prefix, an element in no namespace that declares a default namespace (or sits below one
// declared by a Level 1 attribute), an empty or reserved prefix binding.
QUENDEL_API std::string serialiseDocument(const xercesc::DOMNode* node,
                                          const SerialiseOptions& options = SerialiseOptions());

// Serialises `node` and replaces the file `path` with the bytes atomically (see replaceFile).
// Throws SerialiseError before the file is touched, or std::system_error as replaceFile does.
QUENDEL_API void writeDocumentFile(const xercesc::DOMNode* node, const std::string& path,
                                   const SerialiseOptions& options = SerialiseOptions());

// Replaces the file `path` with `bytes` atomically: they are written to a new temporary file in
// the same directory (named after `path`, shortened where the name would be too long), flushed to
// disk and renamed over `path`, so a reader sees the old file or the new one, never a part. A new
// file gets the permission bits the umask leaves of 0666; an existing one keeps its own. On
// failure (a full disk or the file size limit included) the temporary file is removed, the old
// file is left intact, and std::system_error is thrown with a message naming the path. Writing
// past the file size limit fails with EFBIG: SIGXFSZ is blocked for the calling thread while it
// writes, and one raised then is discarded; the process's signal dispositions are not touched.
QUENDEL_API void replaceFile(const std::string& path, std::string_view bytes);

}  // namespace quendel
