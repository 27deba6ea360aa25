// Xerces-C's own validators of the built-in simple types, as an independent judge of which texts
// belong to a type's lexical space.
// REQUIRES: the parser is initialised (a PARSER test program).
#pragma once

#include <quendel/datatypes.hpp>
#include <quendel/utf8.hpp>

#include <xercesc/util/XMLException.hpp>
#include <xercesc/validators/datatype/DatatypeValidatorFactory.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quendel::test {

// Whether Xerces-C's validator of the built-in type `name` ("unsignedByte") accepts `text`, its
// whitespace first collapsed as the parser does before it validates.
inline bool schemaAccepts(const char* name, std::string_view text) {
  const xercesc::DatatypeValidatorFactory factory;  // the built-in types are made at initialisation
  const std::u16string type = fromUtf8(name);
  xercesc::DatatypeValidator* validator = factory.getDatatypeValidator(type.c_str());
  if (validator == nullptr) throw std::logic_error(std::string("no built-in type ") + name);
  const std::u16string content = fromUtf8(collapseXMLSpace(text));
  try {
    validator->validate(content.c_str(), nullptr, xercesc::XMLPlatformUtils::fgMemoryManager);
    return true;
  } catch (const xercesc::XMLException&) {
    return false;
  }
}

}  // namespace quendel::test
