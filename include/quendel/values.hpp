// The malformed-document error and the empty values: what generated readers throw when a
// document does not have the shape its schema promised, and the value types of content that
// carries no data.
#pragma once

#include <quendel/export.hpp>

#include <xercesc/dom/DOMNode.hpp>

#include <exception>
#include <string>

namespace quendel {

// Thrown when a document does not have the shape its schema promised: by readFromDOM for nil, and
// by generated code for its own structural checks. Its type information is exported, so callers
// catch it by type. Constructors and assignment throw std::bad_alloc if the message cannot be
// copied.
class QUENDEL_API MalformedDocumentError : public std::exception {
 public:
  // what() is "quendel: Attempted to parse a malformed document".
  MalformedDocumentError();
  // what() is a copy of `message`; a null `message` gives the default message.
  explicit MalformedDocumentError(const char* message);
  // The same message as `other`.
  MalformedDocumentError(const MalformedDocumentError& other);
  // Self-assignment changes nothing.
  MalformedDocumentError& operator=(const MalformedDocumentError& other);
  ~MalformedDocumentError() override;

  // The message, valid as long as the exception lives unchanged.
  const char* what() const noexcept override;

 private:
  std::string message;
};

// The value of content that carries no data. Every nil equals every other.
class QUENDEL_API nil {
 public:
  nil() = default;
  nil(const nil&) = default;
  nil(nil&&) = default;
  nil& operator=(const nil&) { return *this; }
  nil& operator=(nil&&) { return *this; }
  bool operator==(const nil&) const { return true; }
  bool operator!=(const nil&) const { return false; }
};

namespace detail {

// An empty placeholder for generated code. Every nada equals every other.
struct QUENDEL_API nada {
  nada() = default;
  nada(const nada&) = default;
  nada(nada&&) = default;
  nada& operator=(const nada&) { return *this; }
  nada& operator=(nada&&) { return *this; }
  bool operator==(const nada&) const { return true; }
  bool operator!=(const nada&) const { return false; }
};

}  // namespace detail

// Checks that nothing is left to read: returns null when `cursor` is null, and throws
// MalformedDocumentError with the default message when any node at all remains (whitespace-only
// text, a comment and a processing instruction included). `value` is never touched.
QUENDEL_API const xercesc::DOMNode* readFromDOM(nil& value, const xercesc::DOMNode* cursor);

// Writes nothing: `node` gets no children and no text. Throws nothing.
QUENDEL_API void writeToDOM(xercesc::DOMNode* node, const nil& value);

}  // namespace quendel
