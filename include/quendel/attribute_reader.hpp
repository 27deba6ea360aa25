// DOMAttributeReader: reads the attributes of one element by qualified name.
#pragma once

#include <quendel/export.hpp>

#include <xercesc/dom/DOMElement.hpp>

#include <string>

namespace quendel {

// A function object over one element that hands back attribute values as UTF-16 text, exactly as
// the DOM holds them: no trimming, no type conversion, no test for presence (an absent attribute
// and an empty one both read as ""). Copies and assignments share the element pointer. The reader
// does not own the element, which must outlive every call.
//
// REQUIRES: the parser is initialised (a XercesInitializerGuard is alive).
// Takes no lock and holds no shared state.
class QUENDEL_API DOMAttributeReader {
 public:
  // Keeps `element`; makes no test and reads nothing yet.
  DOMAttributeReader(const xercesc::DOMElement* element);
  // Copies and assignments take `other`'s element pointer; none of them touches the DOM.
  DOMAttributeReader(const DOMAttributeReader& other) = default;
  DOMAttributeReader(DOMAttributeReader&& other) = default;
  DOMAttributeReader& operator=(const DOMAttributeReader& other);
  // The same as the copy assignment: `other` keeps its pointer.
  DOMAttributeReader& operator=(DOMAttributeReader&& other);

  // Replaces `value` with the value of the attribute whose qualified name (prefix included) is
  // `name`, up to its first NUL; "" when the element has no such attribute.
  // Throws std::invalid_argument when the element is null, the parser's out-of-memory exception or
  // std::bad_alloc when copying fails; after any exception `value` holds what it held before.
  void operator()(const std::u16string& name, std::u16string& value);

 private:
  const xercesc::DOMElement* element_;
};

}  // namespace quendel
