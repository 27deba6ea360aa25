#include <quendel/attribute_reader.hpp>
#include <quendel/xml_string.hpp>

#include <stdexcept>

namespace quendel {

DOMAttributeReader::DOMAttributeReader(const xercesc::DOMElement* target) : element(target) {}

DOMAttributeReader& DOMAttributeReader::operator=(const DOMAttributeReader& other) {
  element = other.element;
  return *this;
}

DOMAttributeReader& DOMAttributeReader::operator=(DOMAttributeReader&& other) {
  element = other.element;
  return *this;
}

void DOMAttributeReader::operator()(const std::u16string& name, std::u16string& value) {
  if (element == nullptr) {
    throw std::invalid_argument(
        "quendel::DOMAttributeReader: cannot read an attribute of a null element");
  }
  const XMLStr key(name);
  const XMLStr text(element->getAttribute(key));
  // The only step that touches `value`: any failure before it leaves `value` as it was.
  value = static_cast<std::u16string>(text);
}

}  // namespace quendel
