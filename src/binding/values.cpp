#include <quendel/values.hpp>

#include "binding/nil_check.hpp"

namespace quendel {
namespace {

const char* const kDefaultMessage = "quendel: Attempted to parse a malformed document";

}  // namespace

MalformedDocumentError::MalformedDocumentError() : message(kDefaultMessage) {}

// A null text would otherwise be read through; it stands for "no message given".
MalformedDocumentError::MalformedDocumentError(const char* text)
    : message(text != nullptr ? text : kDefaultMessage) {}

MalformedDocumentError::MalformedDocumentError(const MalformedDocumentError& other)
    : std::exception(other), message(other.message) {}

MalformedDocumentError& MalformedDocumentError::operator=(const MalformedDocumentError& other) {
  if (this != &other) {
    std::exception::operator=(other);
    message = other.message;
  }
  return *this;
}

// Defined here, out of line, so that the vtable and type information live in the library and
// callers catch the one type the library throws.
MalformedDocumentError::~MalformedDocumentError() = default;

const char* MalformedDocumentError::what() const noexcept { return message.c_str(); }

const xercesc::DOMNode* readFromDOM(nil&, const xercesc::DOMNode* cursor) {
  // Any node at all is content the schema did not promise; whitespace is not skipped here.
  if (cursor != nullptr) throw detail::NilContentError();
  return nullptr;
}

void writeToDOM(xercesc::DOMNode*, const nil&) {}

}  // namespace quendel
