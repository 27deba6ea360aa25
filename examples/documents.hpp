// Parsing and serialising whole documents with Xerces-C, for the example program and its tests.
//
// REQUIRES: the parser is initialised (a quendel::XercesInitializerGuard is alive) for the whole
// lifetime of every object here and of every document they hand out.
#pragma once

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <memory>
#include <stdexcept>
#include <string>

namespace example {

// Releases a Xerces-C object that is released rather than deleted (documents, serialisers).
struct Releaser {
  template <class T>
  void operator()(T* object) const {
    object->release();
  }
};

using DocumentPtr = std::unique_ptr<xercesc::DOMDocument, Releaser>;

// A document that could not be parsed. `line` and `column` are 0 when the parser gave none.
class ParseError : public std::runtime_error {
 public:
  enum class Kind { NotWellFormed, Invalid, SchemaUnusable };
  ParseError(Kind kind, std::string source, std::size_t line, std::size_t column,
             const std::string& message);

  Kind kind;
  std::string source;  // the file (or buffer name) the error is in
  std::size_t line;
  std::size_t column;
};

// A DOM parser for documents without a DTD. With a schema, every document must be valid against
// it (the locations that documents name themselves are ignored); without one, only
// well-formedness is checked. Comments are dropped and CDATA sections turned into plain text, since
// binding classes read text nodes only; DTDs are not loaded and external entities not resolved.
class DocumentParser {
 public:
  // Throws ParseError (Kind::SchemaUnusable) when `schemaPath` is given and cannot be loaded.
  explicit DocumentParser(const std::string& schemaPath = {});

  // Parses `bytes`, a whole document; `name` names it in messages. Throws ParseError on the first
  // error the parser reports, and whatever else Xerces-C throws (xercesc::XMLException,
  // xercesc::OutOfMemoryException).
  DocumentPtr parse(const std::string& bytes, const std::string& name);

 private:
  // Turns the parser's first error or fatal error into a ParseError; warnings are ignored.
  class Handler : public xercesc::ErrorHandler {
   public:
    void warning(const xercesc::SAXParseException&) override {}
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    void resetErrors() override {}

    std::string source;          // what the parser is reading: the schema, then each document
    bool readingSchema = false;  // errors in the schema make it unusable
  };

  Handler handler_;
  xercesc::SecurityManager security_;
  xercesc::XercesDOMParser parser_;
};

// A new document whose document element is an empty `rootName` element, without namespace.
DocumentPtr newDocument(const char16_t* rootName);

// `document` serialised as UTF-8, pretty-printed, with an XML declaration.
std::string serialise(const xercesc::DOMDocument* document);

// Replaces the file `path` with `bytes` atomically (a temporary file in the same directory,
// flushed and renamed over it); on failure the old file is intact and std::system_error is thrown.
void replaceFile(const std::string& path, const std::string& bytes);

}  // namespace example
