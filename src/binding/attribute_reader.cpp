#include <quendel/attribute_reader.hpp>
#include <quendel/xml_string.hpp>

#include <stdexcept>

namespace quendel {

DOMAttributeReader::DOMAttributeReader(const xercesc::DOMElement* target) : element_(target) {}

DOMAttributeReader& DOMAttributeReader::operator=(const DOMAttributeReader& other) {
  element_ = other.element_;
  return *this;
}

DOMAttributeReader& DOMAttributeReader::operator=(DOMAttributeReader&& other) {
  element_ = other.element_;
  return *this;
}

void DOMAttributeReader::operator()(const std::u16string& name, std::u16string& value) {
  if (element_ == nullptr) {
    throw std::invalid_argument(
        "quendel::DOMAttributeReader: cannot read an attribute of a null element");
  }
  // getAttribute reads the name up to its first NUL, which is all a parser-string copy of it would
  // hold, so the name is passed as it is, sparing the copy (bench/README.md).
  const XMLStr text(element_->getAttribute(name.c_str()));
  // The only step that touches `value`: any failure before it leaves `value` as it was, and
  // assign either completes or leaves `value` unchanged. It reuses `value`'s buffer when it fits.
  const XMLCh* units = text;
  if (units != nullptr) {
    value.assign(units);
  } else {
    value.clear();  // Xerces-C's DOM never gives null here, but DOMElement is an interface.
  }
}

}  // namespace quendel
