/*
 * Turns bytes into DOM documents and DOM documents into UTF-8 bytes, and replaces files on disk. A
 * DocumentParser is set up once, with its schema loaded and cached if there is one, and can then
 * parse one document after another. Its handler serves both phases: the source and readingSchema
 * fields say what is being read, and so which ParseError a callback throws. replaceFile stands
 * apart from the rest and deals in plain bytes and file descriptors.
 */
#include "documents.hpp"

#include "catalogue/binding_support.hpp"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMLSSerializer.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <quendel/xml_string.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace example {
namespace {

using catalogue::binding::toUTF8;

std::string messageOf(const xercesc::SAXParseException& exception) {
  return toUTF8(quendel::XMLStr(exception.getMessage()));
}

std::size_t position(XMLFileLoc value) { return static_cast<std::size_t>(value); }

xercesc::DOMImplementation* implementation() {
  // "LS" asks for an implementation with load and save; Xerces-C always has one.
  return xercesc::DOMImplementationRegistry::getDOMImplementation(u"LS");
}

}  // namespace

ParseError::ParseError(Kind kind_, std::string source_, std::size_t line_, std::size_t column_,
                       const std::string& message)
    : std::runtime_error(message),
      kind(kind_),
      source(std::move(source_)),
      line(line_),
      column(column_) {}

// Xerces-C reports validity errors here and would go on parsing after them; the throw is what ends
// the parse at the first one.
void DocumentParser::Handler::error(const xercesc::SAXParseException& exception) {
  throw ParseError(readingSchema ? ParseError::Kind::SchemaUnusable : ParseError::Kind::Invalid,
                   source, position(exception.getLineNumber()),
                   position(exception.getColumnNumber()), messageOf(exception));
}

// Broken well-formedness arrives here whether or not there is a schema, so this is the callback
// that matters for a parser that does not validate.
void DocumentParser::Handler::fatalError(const xercesc::SAXParseException& exception) {
  throw ParseError(
      readingSchema ? ParseError::Kind::SchemaUnusable : ParseError::Kind::NotWellFormed, source,
      position(exception.getLineNumber()), position(exception.getColumnNumber()),
      messageOf(exception));
}

DocumentParser::DocumentParser(const std::string& schemaPath) {
  // Generous for a catalogue, small enough to stop entity expansion bombs early.
  security_.setEntityExpansionLimit(10000);
  // The parser keeps bare pointers to security_ and handler_. Both are declared before parser_ in
  // the class, so they are destroyed after it; keep that order.
  parser_.setSecurityManager(&security_);
  parser_.setErrorHandler(&handler_);
  parser_.setDoNamespaces(true);
  parser_.setCreateCommentNodes(false);
  // The text of an entity then stands directly in the tree, not below a reference node where a
  // reader of text nodes would miss it.
  parser_.setCreateEntityReferenceNodes(false);
  parser_.setLoadExternalDTD(false);
  parser_.setDisableDefaultEntityResolution(true);
  if (schemaPath.empty()) {
    parser_.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    return;
  }
  // Validation must not depend on whether a document names a grammar itself.
  parser_.setValidationScheme(xercesc::XercesDOMParser::Val_Always);
  parser_.setDoSchema(true);
  parser_.setValidationSchemaFullChecking(true);
  // Works together with the last argument of loadGrammar below: that one puts the grammar in the
  // cache, this one makes later parses look there.
  parser_.useCachedGrammarInParse(true);
  handler_.source = schemaPath;
  handler_.readingSchema = true;
  // Handed over as an input source: with default entity resolution off, the parser would not
  // open a system identifier itself.
  const xercesc::TranscodeFromStr path(reinterpret_cast<const XMLByte*>(schemaPath.data()),
                                       schemaPath.size(), "UTF-8");
  const xercesc::LocalFileInputSource source(path.str());
  const xercesc::Grammar* grammar =
      parser_.loadGrammar(source, xercesc::Grammar::SchemaGrammarType, true);
  // Skipped when loadGrammar throws, but then the constructor fails too and no object is left in
  // the schema state.
  handler_.readingSchema = false;
  if (grammar == nullptr) {
    throw ParseError(ParseError::Kind::SchemaUnusable, schemaPath, 0, 0,
                     "no XML Schema could be read from it");
  }
  // From now on only the schema given here counts, not the ones documents name.
  parser_.setLoadSchema(false);
}

DocumentPtr DocumentParser::parse(const std::string& bytes, const std::string& name) {
  handler_.source = name;
  // The source borrows the buffer of `bytes` without copying it, so the string has to stay
  // unchanged until parse returns.
  const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()),
                                          bytes.size(), name.c_str());
  parser_.parse(source);
  // Takes the document away from the parser, which would otherwise free it itself. The pointer
  // also releases it if the normalisation below throws.
  DocumentPtr document(parser_.adoptDocument());
  // quendel reads text nodes only, so CDATA sections become the text they hold.
  xercesc::DOMConfiguration* config = document->getDOMConfig();
  // This only records the wish; normalizeDocument carries it out and joins neighbouring text, so
  // that a<![CDATA[b]]>c ends as the one text node "abc".
  config->setParameter(xercesc::XMLUni::fgDOMCDATASections, false);
  document->normalizeDocument();
  return document;
}

DocumentPtr newDocument(const char16_t* rootName) {
  return DocumentPtr(implementation()->createDocument(nullptr, quendel::XMLStr(rootName), nullptr));
}

std::string serialise(const xercesc::DOMDocument* document) {
  xercesc::DOMImplementation* dom = implementation();
  const std::unique_ptr<xercesc::DOMLSSerializer, Releaser> serializer(dom->createLSSerializer());
  xercesc::DOMConfiguration* config = serializer->getDomConfig();
  config->setParameter(xercesc::XMLUni::fgDOMWRTFormatPrettyPrint, true);
  // Without this, Xerces-C puts a blank line between the document element's children.
  config->setParameter(xercesc::XMLUni::fgDOMWRTXercesPrettyPrint, false);
  const std::unique_ptr<xercesc::DOMLSOutput, Releaser> output(dom->createLSOutput());
  xercesc::MemBufFormatTarget target;
  output->setByteStream(&target);
  // Without this the serializer would use the encoding recorded in the document, so one parsed
  // from ISO-8859-1 would be written in ISO-8859-1.
  output->setEncoding(u"UTF-8");
  if (!serializer->write(document, output.get())) {
    throw std::runtime_error("the document could not be serialised");
  }
  // The buffer belongs to `target`, which is gone on return, so the bytes are copied out by
  // length.
  return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

void replaceFile(const std::string& path, const std::string& bytes) {
  const std::size_t slash = path.rfind('/');
  // The same directory means the same file system, which rename needs. "out/a.xml" gives
  // "out/.quendel-XXXXXX" and "a.xml" gives ".quendel-XXXXXX"; mkstemp overwrites the X's in
  // place, so the string cannot be const.
  std::string temporary =
      (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".quendel-XXXXXX";
  const int descriptor = mkstemp(temporary.data());
  if (descriptor < 0) throw std::system_error(errno, std::generic_category(), path);
  // Takes the error by value, so errno is read before close and unlink can change it.
  const auto fail = [&](int error) {
    close(descriptor);
    unlink(temporary.c_str());
    throw std::system_error(error, std::generic_category(), path);
  };
  // write may take fewer bytes than offered: if 4096 of 10000 are taken, the next call offers the
  // remaining 5904. An interrupted call is repeated with `done` unchanged.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t count = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (count < 0) {
      if (errno != EINTR) fail(errno);
    } else {
      done += static_cast<std::size_t>(count);
    }
  }
  // mkstemp creates the file for its owner alone, hence the new mode. The flush comes before the
  // rename so that after a crash `path` does not name a file whose data never reached the disk.
  if (fchmod(descriptor, 0644) != 0 || fsync(descriptor) != 0) fail(errno);
  // `fail` is not used here because it would close the descriptor a second time. A failed close
  // also skips the rename.
  if (close(descriptor) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    throw std::system_error(error, std::generic_category(), path);
  }
}

}  // namespace example
