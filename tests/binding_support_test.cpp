// What generated code calls in the library instead of carrying its own copy: the document element
// check, the refusal of an attribute a wildcard does not allow, the attribute check of simple
// members, and the locating of a plain error thrown inside a member's class (told apart from the
// nil check by its type, never by its message).
#include <quendel/binding_support.hpp>
#include <quendel/document.hpp>
#include <quendel/readers.hpp>
#include <quendel/values.hpp>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quendel;
using xercesc::DOMElement;

const XMLCh kBooks[] = u"urn:example:books";
constexpr XMLName kBook{kBooks, u"book"};
constexpr XMLName kPlain{nullptr, u"plain"};

// The message of what `call` throws as a DocumentShapeError; empty when it throws nothing.
template <class Call>
std::string shapeError(Call&& call) {
  try {
    call();
  } catch (const DocumentShapeError& error) {
    return error.what();
  }
  return {};
}

struct RootCase {
  const char* name;
  const char* document;
  XMLName expected;
  const char* message;  // empty: the document element is the one expected
};

class DocumentElement : public ::testing::TestWithParam<RootCase> {};

TEST_P(DocumentElement, IsTheNamedElementOrSaysWhatWasFound) {
  const RootCase& c = GetParam();
  const DocumentPtr document = parseDocument(c.document, "root.xml");
  const std::string message = shapeError([&] { documentElement(document.get(), c.expected); });
  EXPECT_EQ(message, c.message);
}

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

INSTANTIATE_TEST_SUITE_P(Roots, DocumentElement, ::testing::ValuesIn(rootCases),
                         [](const auto& test) { return std::string(test.param.name); });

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
  const DOMElement* bad = document->getDocumentElement()->getFirstElementChild();
  const DOMElement* good = bad->getNextElementSibling();
  std::u16string text;
  std::optional<bool> flag;
  nil nothing;
  EXPECT_NE(shapeError([&] { readMemberContent(bad, text); }).find("found the attribute bogus"),
            std::string::npos);
  EXPECT_NE(shapeError([&] { readMemberContent(bad, flag); }).find("found the attribute bogus"),
            std::string::npos);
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
  EXPECT_EQ(shapeError([&] { readContent(item, own); }),
            "a.xml:1:10: /a/item: expected the content of <item>, found quendel: Attempted to "
            "parse a malformed document");
  EXPECT_EQ(shapeError([&] { readContent(item, nilChecked); }),
            "a.xml:1:10: /a/item: expected the end of <item>, found more content");
}

}  // namespace

// xsi:type resolved in the element's scope: a prefix, the default namespace, no namespace,
// whitespace around it; and what fails.
struct XsiTypeCase {
  const char* name;
  const char* document;
  std::size_t index;    // expected, when no message
  const char* message;  // empty: reads
};

class XsiType : public ::testing::TestWithParam<XsiTypeCase> {};

TEST_P(XsiType, NamesATypeInScopeOrSaysWhatIsWrong) {
  const XsiTypeCase& c = GetParam();
  const DocumentPtr document = parseDocument(c.document, "t.xml");
  const XMLName types[] = {{kBooks, u"Novel"}, {nullptr, u"Plain"}};
  const bool required = std::string(c.name) == "absent_required";
  std::size_t index = 99;
  const std::string message =
      shapeError([&] { index = xsiTypeIndex(document->getDocumentElement(), types, 2, required); });
  EXPECT_EQ(message, c.message);
  if (*c.message == 0) {
    EXPECT_EQ(index, c.index);
  }
}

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
  EXPECT_EQ(text, (std::vector<std::u16string>{u"a", u"cd", u"", u"e"}));
  readMixedText(document->getDocumentElement()->getFirstElementChild(), text);
  EXPECT_TRUE(text.empty());  // no text at all: nothing kept

  const DocumentPtr out = newDocument(nullptr, u"p");
  DOMElement* p = out->getDocumentElement();
  appendElement(p, XMLName{nullptr, u"b"});
  appendElement(p, XMLName{nullptr, u"i"});
  writeMixedText(p, {u"", u"x", u"y", u"z"});
  EXPECT_EQ(serialiseDocument(out.get(), SerialiseOptions{false, false}), "<p><b/>x<i/>yz</p>");
}
