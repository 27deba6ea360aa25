// Tables of texts for the typed simple values: those a type reads (with the text it writes back)
// and those it refuses, each also judged by Xerces-C's own validator of the built-in type.
// REQUIRES: the parser is initialised (a PARSER test program).
#pragma once

#include <quendel/datatypes.hpp>
#include <quendel/utf8.hpp>

#include <gtest/gtest.h>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/validators/datatype/DatatypeValidatorFactory.hpp>

#include <initializer_list>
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

struct Accepted {
  const char* text;
  const char* written;
};

inline const auto formatted = [](const auto& value) { return quendel::format(value); };

// Every text reads, writes as `written`, and `written` reads back to itself; Xerces-C agrees.
template <class Parse, class Format>
void expectAccepted(const char* type, Parse parse, Format write,
                    std::initializer_list<Accepted> cases) {
  for (const Accepted& c : cases) {
    SCOPED_TRACE(std::string(type) + ": \"" + c.text + "\"");
    std::string written;
    try {
      written = write(parse(c.text));
    } catch (const ValueError& error) {
      ADD_FAILURE() << error.what();
      continue;
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(write(parse(written)), written);
    EXPECT_TRUE(schemaAccepts(type, c.text)) << "Xerces-C refuses it";
  }
}

// Every text is refused with a ValueError naming the type; Xerces-C refuses it too.
template <class Parse>
void expectRefused(const char* type, Parse parse, std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    SCOPED_TRACE(std::string(type) + ": \"" + text + "\"");
    try {
      (void)parse(text);
      ADD_FAILURE() << "accepted";
    } catch (const ValueError& error) {
      EXPECT_EQ(error.expected(), std::string("an xs:") + type) << error.what();
    }
    EXPECT_FALSE(schemaAccepts(type, text)) << "Xerces-C accepts it";
  }
}

// Texts outside the type's lexical space that Xerces-C 3.2 lets through: refused here all the
// same. Xerces-C's acceptance is checked too, so that a change on its side shows.
template <class Parse>
void expectRefusedThoughXercesAccepts(const char* type, Parse parse,
                                      std::initializer_list<const char*> texts) {
  for (const char* text : texts) {
    SCOPED_TRACE(std::string(type) + ": \"" + text + "\"");
    EXPECT_THROW((void)parse(text), ValueError);
    EXPECT_TRUE(schemaAccepts(type, text)) << "Xerces-C now refuses it: move it to the refused";
  }
}

}  // namespace quendel::test
