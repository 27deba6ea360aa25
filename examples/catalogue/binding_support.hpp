// The element structure around quendel's values, shared by every binding class of the catalogue.
//
// quendel reads and writes the values inside one element (text, booleans, the empty value) and
// its attributes. What a binding class adds is the sequence of member elements: each member is
// one element, an optional one (std::optional) or a repeated one (std::vector), holding text,
// a boolean, nothing (quendel::nil) or another binding class. readElement and writeElement
// dispatch on the member's type the way quendel's own readFromDOM and writeToDOM do, so a class
// calls the same name for every member.
//
// A binding class T provides `explicit T(const xercesc::DOMElement*)`, which reads the element's
// attributes and children and ends with the nil check, and
// `void writeToDOM(xercesc::DOMElement*) const`, which fills an empty element.
//
// REQUIRES: the parser is initialised (a quendel::XercesInitializerGuard is alive).
// Throws quendel::MalformedDocumentError when a document does not have the schema's shape; its
// message starts with the path of the element where the reading stopped, such as
// "/catalogue/item[2]/inStock: ...".
#pragma once

#include <quendel/quendel.hpp>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <optional>
#include <string>
#include <vector>

namespace catalogue::binding {

// The element called `name` at `cursor`, after any whitespace-only text; null when the cursor is
// at another node or at the end.
const xercesc::DOMElement* elementAt(const xercesc::DOMNode* cursor, const char16_t* name);

// The same, but throws MalformedDocumentError saying what was found instead of `name`.
const xercesc::DOMElement* expectElement(const xercesc::DOMNode* cursor, const char16_t* name);

// Throws `error` again with the step "/name" (or "/name[index]" when `index` is not 0) put in
// front of its path.
[[noreturn]] void rethrowWithin(const quendel::MalformedDocumentError& error, const char16_t* name,
                                std::size_t index = 0);

// The UTF-8 form of UTF-16 text, for messages, summaries and identifiers.
std::string toUTF8(const std::u16string& text);

// Reading the content of one element, by the member's type. Every overload checks that nothing is
// left in the element after its value.
void readContent(std::u16string& value, const xercesc::DOMElement* element);
void readContent(bool& value, const xercesc::DOMElement* element);
void readContent(quendel::nil& value, const xercesc::DOMElement* element);
template <class T>
void readContent(T& value, const xercesc::DOMElement* element) {
  value = T(element);
}

// Reads the member element `name` at `cursor` into `value`; returns the cursor after it.
template <class T>
const xercesc::DOMNode* readElement(const char16_t* name, T& value,
                                    const xercesc::DOMNode* cursor) {
  const xercesc::DOMElement* element = expectElement(cursor, name);
  try {
    readContent(value, element);
  } catch (const quendel::MalformedDocumentError& error) {
    rethrowWithin(error, name);
  }
  return element->getNextSibling();
}

// An optional member: empty when the next element is not `name`.
template <class T>
const xercesc::DOMNode* readElement(const char16_t* name, std::optional<T>& value,
                                    const xercesc::DOMNode* cursor) {
  value.reset();
  const xercesc::DOMElement* element = elementAt(cursor, name);
  if (element == nullptr) return cursor;
  try {
    readContent(value.emplace(), element);
  } catch (const quendel::MalformedDocumentError& error) {
    rethrowWithin(error, name);
  }
  return element->getNextSibling();
}

// A repeated member: every element `name` from the cursor on, none at all included.
template <class T>
const xercesc::DOMNode* readElement(const char16_t* name, std::vector<T>& values,
                                    const xercesc::DOMNode* cursor) {
  values.clear();
  while (const xercesc::DOMElement* element = elementAt(cursor, name)) {
    try {
      readContent(values.emplace_back(), element);
    } catch (const quendel::MalformedDocumentError& error) {
      rethrowWithin(error, name, values.size());
    }
    cursor = element->getNextSibling();
  }
  return cursor;
}

// Appends a new, empty element `name` as the last child of `parent`.
xercesc::DOMElement* appendElement(xercesc::DOMElement* parent, const char16_t* name);

// Sets the attribute `name` of `element` to `value`.
void writeAttribute(xercesc::DOMElement* element, const char16_t* name,
                    const std::u16string& value);

// Writing the content of one new element, by the member's type.
void writeContent(xercesc::DOMElement* element, const std::u16string& value);
void writeContent(xercesc::DOMElement* element, bool value);
void writeContent(xercesc::DOMElement* element, const quendel::nil& value);
template <class T>
void writeContent(xercesc::DOMElement* element, const T& value) {
  value.writeToDOM(element);
}

// Appends the member element `name` holding `value` to `parent`.
template <class T>
void writeElement(xercesc::DOMElement* parent, const char16_t* name, const T& value) {
  binding::writeContent(appendElement(parent, name), value);
}

// An optional member: nothing is written when it is empty.
template <class T>
void writeElement(xercesc::DOMElement* parent, const char16_t* name,
                  const std::optional<T>& value) {
  if (value) writeElement(parent, name, *value);
}

// A repeated member: one element per value, in order.
template <class T>
void writeElement(xercesc::DOMElement* parent, const char16_t* name, const std::vector<T>& values) {
  for (const T& value : values) writeElement(parent, name, value);
}

}  // namespace catalogue::binding
