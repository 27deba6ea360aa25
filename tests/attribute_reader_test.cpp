#include <quendel/attribute_reader.hpp>

#include "support/dom.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

using quendel::DOMAttributeReader;
using quendel::test::Dom;

// One parsed element that carries every kind of attribute the reader meets.
class AttributeReaderTest : public ::testing::Test {
 protected:
  AttributeReaderTest()
      : dom_(Dom::parse(R"(<root xmlns:p="urn:p" id="a1" empty="" p:ref="r1" )"
                        R"(spaced="  two  words  "/>)")),
        other_(Dom::parse(R"(<other id="o1"/>)")) {}

  std::u16string read(DOMAttributeReader& reader, const std::u16string& name) {
    std::u16string value = u"previous value";
    reader(name, value);
    return value;
  }

  std::unique_ptr<Dom> dom_;
  std::unique_ptr<Dom> other_;
};

TEST_F(AttributeReaderTest, ReadsByQualifiedNameExactlyAsTheDomHoldsIt) {
  struct Case {
    std::u16string name;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"id", u"a1"},
      {u"absent", u""},  // absent and empty read the same, and the old value is gone
      {u"empty", u""},
      {u"p:ref", u"r1"},
      {u"ref", u""},  // the local name alone does not find a prefixed attribute
      {u"urn:p:ref", u""},
      {u"spaced", u"  two  words  "},
      {std::u16string(u"id\0junk", 7), u"a1"},  // the name ends at its first NUL
      {u"ID", u""},
  };
  DOMAttributeReader reader(dom_->root());
  for (const Case& c : cases) {
    EXPECT_EQ(read(reader, c.name), c.expected) << "case " << (&c - cases);
  }
}

TEST_F(AttributeReaderTest, CopiesAndAssignmentsReadTheSameElement) {
  DOMAttributeReader source(dom_->root());
  DOMAttributeReader copied(source);
  DOMAttributeReader moved(std::move(copied));
  DOMAttributeReader assigned(other_->root());
  assigned = source;
  DOMAttributeReader moveAssigned(other_->root());
  moveAssigned = std::move(source);

  // A moved-from reader keeps its pointer too: moving only copies it.
  for (DOMAttributeReader* reader : {&copied, &moved, &assigned, &moveAssigned, &source}) {
    EXPECT_EQ(read(*reader, u"id"), u"a1") << "reader " << reader;
  }
}

TEST_F(AttributeReaderTest, NullElementIsRejectedAtTheCallAndKeepsTheValue) {
  DOMAttributeReader reader(nullptr);  // construction makes no test
  std::u16string value = u"kept";
  EXPECT_THROW(reader(u"id", value), std::invalid_argument);
  EXPECT_EQ(value, u"kept");
}

}  // namespace
