// What generated code calls in the library instead of carrying its own copy: the document element
// check, the refusal of an attribute a wildcard does not allow, the attribute check of simple
// members, and the locating of a plain error thrown inside a member's class (told apart from the
// nil check by its type, never by its message).
#include <quendel/binding_support.hpp>
#include <quendel/document.hpp>
#include <quendel/readers.hpp>
#include <quendel/value_codecs.hpp>
#include <quendel/values.hpp>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quendel;
using xercesc::DOMElement;

const XMLCh kBooks[] = u"urn:example:books";
constexpr XMLName kBook{kBooks, u"book"};
// A null namespace stands for no namespace, so this name matches <plain/> but not a <plain> under
// a default namespace.
constexpr XMLName kPlain{nullptr, u"plain"};

// The message of what `call` throws as a DocumentShapeError; empty when it throws nothing.
template <class Call>
std::string shapeError(Call&& call) {
  // Only a DocumentShapeError becomes text. Another exception type passes through and fails the
  // test that made the call, so a wrong error class cannot pass for a wrong message.
  try {
    call();
  } catch (const DocumentShapeError& error) {
    return error.what();
  }
  // Reached only when the call returned normally, which is why the tests compare with "" to say
  // that nothing was refused.
  return {};
}

struct RootCase {
  const char* name;
  const char* document;
  XMLName expected;
  const char* message;  // empty: the document element is the one expected
};

class DocumentElement : public ::testing::TestWithParam<RootCase> {};

// The element returned is ignored: a case passes on the message alone, and an empty message means
// the name was accepted.
TEST_P(DocumentElement, IsTheNamedElementOrSaysWhatWasFound) {
  const RootCase& c = GetParam();
  const DocumentPtr document = parseDocument(c.document, "root.xml");
  const std::string message = shapeError([&] { documentElement(document.get(), c.expected); });
  EXPECT_EQ(message, c.message);
}

// The position in each message is the column just past the end of the start tag: <plain/> is 8
// characters long, so the error stands at 1:9. Namespaces are named only when the local names
// agree, since otherwise "expected <book>, found <plain>" already tells them apart. The element
// found is shown with its prefix, as in <o:book>.
const RootCase rootCases[] = {
    {"named", "<b:book xmlns:b='urn:example:books'/>", kBook, ""},
    {"no_namespace", "<plain/>", kPlain, ""},
    {"other_name", "<plain/>", kBook, "root.xml:1:9: /: expected <book>, found <plain>"},
    // The same local name in another namespace or none: both namespaces named.
    {"no_namespace_for_a_namespace", "<book/>", kBook,
     "root.xml:1:8: /: expected <book> in namespace urn:example:books, found <book> in no "
     "namespace"},
    {"other_namespace", "<o:book xmlns:o='urn:other'/>", kBook,
     "root.xml:1:30: /: expected <book> in namespace urn:example:books, found <o:book> in "
     "namespace urn:other"},
    {"namespace_for_none", "<plain xmlns='urn:x'/>", kPlain,
     "root.xml:1:23: /: expected <plain> in no namespace, found <plain> in namespace urn:x"},
};

// The case name becomes part of the test name, so it must be unique within the table and made of
// letters, digits and underscores only, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Roots, DocumentElement, ::testing::ValuesIn(rootCases),
                         [](const auto& test) { return std::string(test.param.name); });

// With no document there is no file name or position to give, so the message starts at the path.
// The cases above run as Roots/DocumentElement, so this plain test forms a suite of its own.
TEST(DocumentElement, NoDocumentGivesNoDocumentElement) {
  EXPECT_EQ(shapeError([] { documentElement(nullptr, kBook); }),
            "/: expected <book>, found no document element");
}

TEST(RefuseAttribute, LocatesTheRefusalAtTheElement) {
  const DocumentPtr document = parseDocument("<a>\n<item x:y='1' xmlns:x='urn:x'/></a>", "a.xml");
  const DOMElement* item = document->getDocumentElement()->getFirstElementChild();
  const AnyAttribute attribute{u"urn:x", u"x:y", u"1"};
  EXPECT_EQ(shapeError([&] { refuseAttribute(item, attribute); }),
            "a.xml:2:32: /a/item: expected the content of <item>, found the attribute x:y is in a "
            "namespace the schema does not allow here");
}

TEST(ReadMemberContent, RefusesAttributesOnSimpleMembersOnly) {
  const DocumentPtr document = parseDocument(
      "<a xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><item bogus='1'>t</item>"
      "<item xmlns:n='urn:n' xsi:type='n:t'>u</item></a>",
      "a.xml");
  // The first item has an attribute of its own, bogus. The second has only a namespace declaration
  // and xsi:type, which a simple member has to let through even though nothing here defines the
  // type n:t.
  const DOMElement* bad = document->getDocumentElement()->getFirstElementChild();
  const DOMElement* good = bad->getNextElementSibling();
  std::u16string text;
  std::optional<bool> flag;
  nil nothing;
  EXPECT_NE(shapeError([&] { readMemberContent(bad, text); }).find("found the attribute bogus"),
            std::string::npos);
  // The text "t" is no boolean either, so this also fixes which fault is reported: the attribute,
  // not the content.
  EXPECT_NE(shapeError([&] { readMemberContent(bad, flag); }).find("found the attribute bogus"),
            std::string::npos);
  // A nil member words its refusal differently, so a different part of the message is looked for.
  EXPECT_NE(shapeError([&] { readMemberContent(bad, nothing); }).find("expected no attributes"),
            std::string::npos);
  EXPECT_EQ(shapeError([&] { readMemberContent(good, text); }), "");
  EXPECT_EQ(text, u"u");
}

// A class whose own check throws a plain MalformedDocumentError with the default message, the
// message the nil check gives too.
struct SelfChecking {
  explicit SelfChecking(const DOMElement*) { throw MalformedDocumentError(); }
};

// A class whose content ends with the nil check.
struct EndsWithNil {
  // For <item>x</item> the first child is the text x, which is not white space, so eatSpace leaves
  // it in place and the nil check finds content where the end should be.
  explicit EndsWithNil(const DOMElement* element) {
    nil nothing;
    readFromDOM(nothing, eatSpace(element->getFirstChild()));
  }
};

TEST(ReadContent, TellsTheNilCheckFromAClassesOwnCheckByType) {
  const DocumentPtr document = parseDocument("<a><item>x</item></a>", "a.xml");
  const DOMElement* item = document->getDocumentElement()->getFirstElementChild();
  std::optional<SelfChecking> own;
  std::optional<EndsWithNil> nilChecked;
  // Both classes fail on the same item, at the same position, 1:10, just after <item>. Only the
  // wording differs: the class's own error is quoted after "found", while the nil check is
  // reported as content left over before the end tag.
  EXPECT_EQ(shapeError([&] { readContent(item, own); }),
            "a.xml:1:10: /a/item: expected the content of <item>, found quendel: Attempted to "
            "parse a malformed document");
  EXPECT_EQ(shapeError([&] { readContent(item, nilChecked); }),
            "a.xml:1:10: /a/item: expected the end of <item>, found more content");
}

// ---- UTF-8 text and typed values --------------------------------------------------------

TEST(Utf8Text, ReadsAndWritesContentAndAttributesInUtf8) {
  const DocumentPtr document = parseDocument(
      "<r a='Caf\xC3\xA9 \xF0\x9F\x98\x80'><m>\xE5\x90\xBE<!--c-->\xE8\xBC\xA9</m><e/></r>",
      "utf8.xml");
  const DOMElement* root = document->getDocumentElement();
  std::string attribute;
  readAttribute(root, {nullptr, u"a"}, attribute);
  EXPECT_EQ(attribute, "Caf\xC3\xA9 \xF0\x9F\x98\x80");  // a supplementary character whole
  // Starts with a value so that the check below shows the read clearing it, not merely leaving an
  // empty optional alone.
  std::optional<std::string> missing = "x";
  readAttribute(root, {nullptr, u"b"}, missing);
  EXPECT_FALSE(missing.has_value());
  Members members(root);
  std::string text = "old";
  // Members are read in document order through one cursor, so m has to be read before e. Each read
  // replaces the old text, and the empty <e/> gives an empty string rather than keeping the text
  // of m.
  members.read({nullptr, u"m"}, text);  // text nodes joined across the comment
  EXPECT_EQ(text, "\xE5\x90\xBE\xE8\xBC\xA9");
  members.read({nullptr, u"e"}, text);
  EXPECT_EQ(text, "");

  const DocumentPtr out = newDocument(nullptr, u"out");
  DOMElement* element = out->getDocumentElement();
  writeAttribute(element, {nullptr, u"a"}, std::string("\xC3\xA9"));
  writeMember(element, {nullptr, u"m"}, std::string("\xF0\x9F\x98\x80 <&>"));
  writeMember(element, {nullptr, u"e"}, std::string());
  EXPECT_EQ(serialiseDocument(out.get(), {false, false}),
            "<out a=\"\xC3\xA9\"><m>\xF0\x9F\x98\x80 &lt;&amp;&gt;</m><e/></out>");
}

// A value not of its codec's type is refused at its element or attribute, by type and words.
TEST(TypedValues, RefuseTextNotOfTheirTypeWhereItIs) {
  const DocumentPtr document = parseDocument(
      "<protocol>\n<request opcode='1'/><request opcode='2'/>\n  <request opcode='zero'/>"
      "<size> 300 </size></protocol>",
      "protocol.xml");
  const DOMElement* root = document->getDocumentElement();
  const DOMElement* third =
      root->getFirstElementChild()->getNextElementSibling()->getNextElementSibling();
  // Neither the 1 and 2 of the other requests nor a likely default, so a value written before the
  // refusal would show in the check after the catch.
  std::uint8_t opcode = 9;
  // Caught here rather than through shapeError because the parts of the error are checked one by
  // one as well as the whole message.
  try {
    readAttributeValue<codec::UnsignedByte>(third, {nullptr, u"opcode"}, opcode);
    FAIL();
  } catch (const InvalidValueError& error) {
    EXPECT_STREQ(error.what(),
                 "protocol.xml:3:27: /protocol/request[3]/@opcode: \"zero\" is not an "
                 "xs:unsignedByte");
    // The index counts siblings of the same name from 1. It is left out when the element is the
    // only one of its name, as in /protocol/size below.
    EXPECT_EQ(error.path(), "/protocol/request[3]/@opcode");
    EXPECT_EQ(error.expected(), "an xs:unsignedByte");
    EXPECT_EQ(error.found(), "\"zero\"");
    EXPECT_EQ(error.reason(), "");
  }
  EXPECT_EQ(opcode, 9);  // unchanged

  Members members(root);
  // Steps over the three requests so that size is the next member; take returns null once the next
  // element has another name.
  while (members.take({nullptr, u"request"}) != nullptr) {
  }
  std::optional<std::uint8_t> size;
  const std::string message = shapeError([&] {
    members.readValue<codec::UnsignedByte>({nullptr, u"size"}, size);
  });
  // The spaces around 300 are dropped before the value is judged and quoted. It is a number but
  // above 255, so a reason follows in parentheses, where "zero" had none. The message arrives
  // through shapeError, so an invalid value can also be caught as a DocumentShapeError.
  EXPECT_EQ(message,
            "protocol.xml:3:33: /protocol/size: \"300\" is not an xs:unsignedByte (out of range 0 "
            "to 255)");
  std::optional<std::uint16_t> wide;
  readAttributeValue<codec::UnsignedShort>(third, {nullptr, u"absent"}, wide);
  EXPECT_FALSE(wide.has_value());
}

TEST(TypedValues, WriteTheirCanonicalForm) {
  const DocumentPtr out = newDocument(nullptr, u"out");
  DOMElement* element = out->getDocumentElement();
  writeAttributeValue<codec::Double>(element, {nullptr, u"d"}, 0.1);
  // The plus sign and the leading zero go but the trailing zero stays: +024.90 is written as
  // 24.90.
  writeAttributeValue<codec::Decimal>(element, {nullptr, u"p"},
                                      std::optional<Decimal>(parseDecimal("+024.90")));
  // A list codec puts the whole vector into one element, separated by spaces. The Float codec
  // below is not a list, so its vector gives one <f> element per entry, and negative zero keeps
  // its sign.
  writeMemberValue<codec::List<codec::Int>>(element, {nullptr, u"l"},
                                            std::vector<std::int32_t>{1, -2});
  writeMemberValue<codec::HexBinary>(element, {nullptr, u"h"}, Bytes{0xAB});
  writeMemberValue<codec::Float>(element, {nullptr, u"f"}, std::vector<float>{1e20f, -0.0f});
  EXPECT_EQ(serialiseDocument(out.get(), {false, false}),
            "<out d=\"0.1\" p=\"24.90\"><l>1 -2</l><h>AB</h><f>1e+20</f><f>-0</f></out>");
}

TEST(Defaulted, ReadsAsItsDefaultUntilSetAndIsWrittenOnlyWhenSet) {
  Defaulted<std::string> unit("mm");
  EXPECT_FALSE(unit.isSet());
  EXPECT_EQ(unit, "mm");
  EXPECT_TRUE(unit == Defaulted<std::string>("mm"));
  const DocumentPtr document = parseDocument("<r unit='cm'/>", "d.xml");
  // An absent attribute leaves the value unset, still reading as "mm"; a present one sets it.
  readAttribute(document->getDocumentElement(), {nullptr, u"absent"}, unit);
  EXPECT_FALSE(unit.isSet());
  readAttribute(document->getDocumentElement(), {nullptr, u"unit"}, unit);
  EXPECT_TRUE(unit.isSet());
  EXPECT_EQ(unit.get(), "cm");

  const DocumentPtr out = newDocument(nullptr, u"out");
  DOMElement* element = out->getDocumentElement();
  Defaulted<std::int32_t> count(3);
  writeAttributeValue<codec::Int>(element, {nullptr, u"count"}, count);  // unset: not written
  count = 3;  // set to the default: written
  writeAttributeValue<codec::Int>(element, {nullptr, u"again"}, count);
  // Without the reset, "cm" would be written. After it, unit counts as unset again and the output
  // has no unit attribute.
  unit.reset();
  writeAttribute(element, {nullptr, u"unit"}, unit);
  EXPECT_EQ(serialiseDocument(out.get(), {false, false}), "<out again=\"3\"/>");
}

}  // namespace

// xsi:type resolved in the element's scope: a prefix, the default namespace, no namespace,
// whitespace around it; and what fails.
struct XsiTypeCase {
  const char* name;
  const char* document;
  // A position in the array of types given to the call. When xsi:type is absent and not required,
  // it is the number of types, here 2, which is no valid position.
  std::size_t index;    // expected, when no message
  const char* message;  // empty: reads
};

class XsiType : public ::testing::TestWithParam<XsiTypeCase> {};

TEST_P(XsiType, NamesATypeInScopeOrSaysWhatIsWrong) {
  const XsiTypeCase& c = GetParam();
  const DocumentPtr document = parseDocument(c.document, "t.xml");
  const XMLName types[] = {{kBooks, u"Novel"}, {nullptr, u"Plain"}};
  // The case name itself switches this on, so renaming absent_required would turn it into the
  // optional case, which returns 2 instead of throwing.
  const bool required = std::string(c.name) == "absent_required";
  // No call returns 99 for two types, so an index that was never assigned cannot match an expected
  // one.
  std::size_t index = 99;
  const std::string message =
      shapeError([&] { index = xsiTypeIndex(document->getDocumentElement(), types, 2, required); });
  EXPECT_EQ(message, c.message);
  if (*c.message == 0) {
    EXPECT_EQ(index, c.index);
  }
}

// An unprefixed type name takes the default namespace in scope, so Novel matches under
// urn:example:books and fails under urn:other, while Plain matches only where no default is
// declared. Where a message is expected, the index is a filler that is not compared.
const XsiTypeCase xsiTypeCases[] = {
    {"prefixed",
     "<b xmlns:p='urn:example:books' xsi:type='p:Novel' "
     "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'/>",
     0, ""},
    {"default_namespace",
     "<b xmlns='urn:example:books' xsi:type=' Novel\n' "
     "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'/>",
     0, ""},
    {"no_namespace", "<b xsi:type='Plain' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'/>",
     1, ""},
    {"absent", "<b/>", 2, ""},
    {"absent_required", "<b/>", 0,
     "t.xml:1:5: /b: expected xsi:type naming {urn:example:books}Novel or Plain (the declared "
     "type is abstract), found none"},
    {"wrong_namespace",
     "<b xmlns='urn:other' xsi:type='Novel' "
     "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'/>",
     0,
     "t.xml:1:94: /b: expected xsi:type naming {urn:example:books}Novel or Plain, found "
     "xsi:type=\"Novel\""},
    {"unbound_prefix",
     "<b xsi:type='q:Novel' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'/>", 0,
     "t.xml:1:78: /b: expected xsi:type naming {urn:example:books}Novel or Plain, found "
     "xsi:type=\"q:Novel\" (its prefix is not bound)"},
};

INSTANTIATE_TEST_SUITE_P(Types, XsiType, ::testing::ValuesIn(xsiTypeCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(MixedText, IsReadBetweenElementsAndPutBackWhereItWas) {
  const DocumentPtr document =
      parseDocument("<p>a<b/><![CDATA[c]]>d<!-- x --><i/><b/>e</p>", "p.xml");
  std::vector<std::u16string> text;
  readMixedText(document->getDocumentElement(), text);
  // Three child elements make four entries: before, between and after them. The CDATA c and the
  // text d join across the comment into "cd", and the empty entry keeps the place between <i/> and
  // the second <b/>.
  EXPECT_EQ(text, (std::vector<std::u16string>{u"a", u"cd", u"", u"e"}));
  readMixedText(document->getDocumentElement()->getFirstElementChild(), text);
  EXPECT_TRUE(text.empty());  // no text at all: nothing kept

  const DocumentPtr out = newDocument(nullptr, u"p");
  DOMElement* p = out->getDocumentElement();
  // The elements have to be there first, because writeMixedText places each entry relative to the
  // existing children.
  appendElement(p, XMLName{nullptr, u"b"});
  appendElement(p, XMLName{nullptr, u"i"});
  // Two elements leave three places for four entries: nothing before b, x after it, y after i. The
  // surplus z goes to the end, giving "yz".
  writeMixedText(p, {u"", u"x", u"y", u"z"});
  EXPECT_EQ(serialiseDocument(out.get(), SerialiseOptions{false, false}), "<p><b/>x<i/>yz</p>");

  // As UTF-8: the same entries, characters beyond ASCII and the BMP kept.
  const DocumentPtr wide = parseDocument("<p>caf\xC3\xA9<b/>\xF0\x9F\x8E\xB5</p>", "p.xml");
  std::vector<std::string> narrow;
  readMixedText(wide->getDocumentElement(), narrow);
  EXPECT_EQ(narrow, (std::vector<std::string>{"caf\xC3\xA9", "\xF0\x9F\x8E\xB5"}));
  const DocumentPtr back = newDocument(nullptr, u"p");
  appendElement(back->getDocumentElement(), XMLName{nullptr, u"b"});
  // The two entries go on either side of the single b, so the text read from the first document
  // comes back in the same places.
  writeMixedText(back->getDocumentElement(), narrow);
  EXPECT_EQ(serialiseDocument(back.get(), SerialiseOptions{false, false}),
            "<p>caf\xC3\xA9<b/>\xF0\x9F\x8E\xB5</p>");
}
