// Documents larger than memory, in the common shape of big documents: a root element that holds
// a long run of one repeated child (statements, feed entries, dumps). ElementStream reads such a
// document child by child, each one an element of its own small document that is released before
// the next is read, so that memory stays bounded by the largest child whatever the length of the
// document. ElementWriter writes the same shape: the root's start tag (and any leading children),
// the children one by one, then the end, into a file that replaces the old one atomically.
//
// Reading is parseDocument's, with the same ParseOptions, limits and errors: the safe defaults,
// validation against options.schema, ParseError with the system id, line and column, node
// locations (locationOf) in the file as a whole, and element paths of the document as a whole
// ("/catalogue/item[1234]/name"). Validation and well-formedness are checked as the document is
// read: an error in the end of the document is thrown after every child before it was handed out.
// A validating read also holds a pointer per child of the root: Xerces-C keeps the names of an
// open element's children to check them against its content model at its end tag (8 MB per
// million children).
//
// REQUIRES: the parser is initialised (a XercesInitializerGuard is alive) for the whole lifetime of
// every object here and of every element they hand out.
// Threads: each object is used by one thread at a time; distinct objects are independent (a
// Schema may be shared by streams on any number of threads).
#pragma once

#include <quendel/document.hpp>
#include <quendel/export.hpp>

#include <xercesc/dom/DOMElement.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace quendel {

namespace detail {
class ElementStreamImpl;
class ElementWriterImpl;
}  // namespace detail

// A reader of the children of a document's root that are named `childNamespace` (null or empty:
// no namespace) and `childName` (a local name), one at a time. The names are copied.
//
// Each child is handed out as the only child of a copy of the root element (its name, its
// attributes and namespace declarations, no children) in a document of its own, so that prefixes
// in its text and attributes keep their meaning and its path and locations are those of the
// document as a whole. The other children of the root (a header before the repeated children, a
// trailer after them) are kept, in order, under root().
//
// The document may be as large as options.maxBytes (raise it for larger ones); the children are
// bounded by no other limit than the ParseOptions' own. Directly in the root, whitespace-only
// text, comments and processing instructions are dropped (kept, they would grow with the
// document); any other text there is kept under root(). Comments and processing instructions
// outside the root are dropped. A moved-from stream may only be destroyed or assigned to.
class QUENDEL_API ElementStream {
 public:
  // Opens the file `path` (its system id), which is read as next() goes. Throws ParseError
  // (Unreadable, with the system's reason) when it cannot be opened.
  ElementStream(const std::string& path, const XMLCh* childNamespace, const XMLCh* childName,
                const ParseOptions& options = ParseOptions());
  // Over `bytes`, which must outlive the stream, named `systemId`. Throws ParseError
  // (LimitExceeded) when there are more than options.maxBytes.
  ElementStream(std::string_view bytes, const std::string& systemId, const XMLCh* childNamespace,
                const XMLCh* childName, const ParseOptions& options = ParseOptions());
  ~ElementStream();
  ElementStream(ElementStream&& other) noexcept;
  ElementStream& operator=(ElementStream&& other) noexcept;
  ElementStream(const ElementStream&) = delete;
  ElementStream& operator=(const ElementStream&) = delete;

  // Releases the child handed out before (its whole document) and reads on to the next one, which
  // it returns: owned by the stream, valid until the next call of next() or the stream's end.
  // Null once the whole document has been read and checked, its end included. Throws ParseError
  // as parseDocument does; after a throw every later call throws the same error again.
  // Xerces-C's OutOfMemoryException and std::bad_alloc pass through.
  const xercesc::DOMElement* next();

  // The copy of the root element with its attributes and the children read so far that are not
  // the repeated one; null before the root's start tag has been read. Owned by the stream.
  const xercesc::DOMElement* root() const noexcept;
  // How many children next() has handed out.
  std::uint64_t count() const noexcept;

 private:
  std::unique_ptr<detail::ElementStreamImpl> impl_;
};

// Calls `handle(const xercesc::DOMElement*)` for every child of the root of the file `path` that
// is named `childNamespace` and `childName`, in document order, each one released after its call;
// returns how many there were. Throws what ElementStream does, and what `handle` throws (the
// stream is released on every path).
template <class Handle>
std::uint64_t streamElements(const std::string& path, const XMLCh* childNamespace,
                             const XMLCh* childName, const ParseOptions& options, Handle&& handle) {
  ElementStream stream(path, childNamespace, childName, options);
  while (const xercesc::DOMElement* child = stream.next()) handle(child);
  return stream.count();
}

// A writer of a document in the shape ElementStream reads: the XML declaration (when asked), the
// root element's start tag and its children as given, then each child written, then the root's
// end tag. The bytes are those serialiseDocument writes for the whole document, apart from
// namespace declarations, which a child only repeats where the root does not make them. Memory
// stays bounded by the largest child.
//
// Nothing appears at `path` until finish() has written everything, flushed it to disk and renamed
// the temporary file (made beside `path`) over it; a writer destroyed before (an exception on
// the way included) removes the temporary file and leaves the old file as it was. A moved-from
// writer may only be destroyed or assigned to.
class QUENDEL_API ElementWriter {
 public:
  // `root` is the document element (or the document) of a document the caller made: its
  // attributes and namespace declarations, and the children it has (written first). Throws
  // SerialiseError before anything is written when `root` cannot be serialised, and
  // std::system_error naming `path` when the temporary file cannot be made or written.
  ElementWriter(const std::string& path, const xercesc::DOMNode* root,
                const SerialiseOptions& options = SerialiseOptions());
  ~ElementWriter();
  ElementWriter(ElementWriter&& other) noexcept;
  ElementWriter& operator=(ElementWriter&& other) noexcept;
  ElementWriter(const ElementWriter&) = delete;
  ElementWriter& operator=(const ElementWriter&) = delete;

  // A new document whose document element is an empty copy of the root (its name, attributes
  // and namespace declarations), in which children to be written are made: appended to it (such
  // as by writeMember), passed to writeChildren, then released with the document.
  DocumentPtr newChildDocument() const;
  // Writes every child of `parent` (an element like the one newChildDocument makes), in order.
  // Throws SerialiseError, before anything of them is written, when one cannot be serialised;
  // std::system_error when the file cannot be written (then the writer can only be destroyed).
  void writeChildren(const xercesc::DOMElement* parent);
  // Writes a copy of `element`, of any document, as the next child. Throws as writeChildren.
  void write(const xercesc::DOMElement* element);
  // How many children have been written.
  std::uint64_t count() const noexcept;

  // Writes the root's end tag and replaces `path` with the file. Throws std::system_error as
  // replaceFile does (the old file is then left as it was). After it, nothing more can be
  // written; a second call does nothing.
  void finish();

 private:
  std::unique_ptr<detail::ElementWriterImpl> impl_;
};

}  // namespace quendel
