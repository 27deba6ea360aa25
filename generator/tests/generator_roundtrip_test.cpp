// Classes generated at build time from the golden schemas read instance documents, write them
// back unchanged and read the result to equal objects; documents that break the schema's shape
// fail to read with the toolkit's location.
#include "all.hpp"
#include "attributes.hpp"
#include "choice.hpp"
#include "clashes.hpp"
#include "common.hpp"
#include "derivation.hpp"
#include "groups.hpp"
#include "invoice.hpp"
#include "many_alternatives.hpp"
#include "mixed.hpp"
#include "names.hpp"
#include "namespaces.hpp"
#include "occurs.hpp"
#include "one_alternative.hpp"
#include "order.hpp"
#include "polymorphism.hpp"
#include "recursion.hpp"
#include "recursion_cycles.hpp"
#include "sequence.hpp"
#include "simple_content.hpp"
#include "values.hpp"
#include "wildcards.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

// Text as the classes hold it: UTF-8 by default, UTF-16 with --strings utf16.
#ifdef QUENDEL_TEXT_VALUES
#define TEXT(literal) u##literal
#else
// In this branch the literal stays as it is. The other branch pastes a u in front of it, so TEXT
// takes a string literal and never a variable, whose name would turn into another identifier.
#define TEXT(literal) literal
#endif

// Both switches are off. With them the serialisers write just what the documents in this file
// hold: no XML declaration in front and no indentation between elements. Tests that compare text
// pass this; those that only read the result back may leave the options out.
const quendel::SerialiseOptions compact{false, false};

// Reads `document`, writes it compact, and checks that the text is the same and that reading it
// again gives an equal object.
template <class V, class Serialise>
std::function<void(const std::string&)> roundTrip(V (*parse)(std::string_view, const std::string&,
                                                             const quendel::ParseOptions&),
                                                  Serialise serialise) {
  // The lambda outlives this call, because the tables below keep it, so it captures both functions
  // by value. Wrapping it in std::function hides V, which lets one table hold cases for many
  // generated classes. The exact pointer type of `parse` also picks one overload where a generated
  // name has several, such as the one that takes a DocumentParser.
  return [=](const std::string& document) {
    // The options are passed in full because a call through a function pointer has no default
    // arguments.
    const auto first = parse(document, "first.xml", quendel::ParseOptions());
    const std::string written = serialise(first, compact);
    // This holds only for documents already in the form the serialiser writes: double quotes,
    // <note/> instead of <note></note>, and values in the spelling their type is written in. A
    // table row in any other form fails here although it was read correctly.
    EXPECT_EQ(written, document);
    // Reading the written text, and not the document again, keeps this check meaningful when the
    // comparison above has failed: it then tells whether only the form changed or data was lost.
    const auto second = parse(written, "written.xml", quendel::ParseOptions());
    // The text is streamed into the message so that a failure shows the document that was read
    // back.
    EXPECT_TRUE(first == second) << written;
  };
}

struct RoundTripCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits and underscores.
  const char* name;
  // Made by roundTrip; it does all the checking, so that the test body needs to know nothing about
  // the class.
  std::function<void(const std::string&)> check;
  const char* document;
};

// An empty fixture, there only to tie the test to its parameter type.
class GeneratedClasses : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(GeneratedClasses, ReadWriteReadKeepsTheDocument) { GetParam().check(GetParam().document); }

// Every built-in type (QNames and NaN aside: below), in its canonical form: typed classes write
// it as it was read.
const char* const everyValue =
    "<values opcode=\"7\" weight=\"0.1\"><byte>-128</byte><short>-32768</short>"
    "<int>2147483647</int><long>-9223372036854775808</long><unsignedByte>255</unsignedByte>"
    "<unsignedShort>65535</unsignedShort><unsignedInt>4294967295</unsignedInt>"
    "<unsignedLong>18446744073709551615</unsignedLong>"
    "<integer>-123456789012345678901234567890</integer>"
    "<nonNegativeInteger>0</nonNegativeInteger><positiveInteger>1</positiveInteger>"
    "<nonPositiveInteger>0</nonPositiveInteger><negativeInteger>-1</negativeInteger>"
    "<decimal>24.90</decimal><float>2147483648</float><double>12.37</double><double>INF</double>"
    "<double>-INF</double><double>1e+300</double><double>-0</double>"
    "<boolean>true</boolean><date>2026-12-25</date><time>10:19:01.500Z</time>"
    "<dateTime>2026-12-25T10:19:01+01:00</dateTime><gYear>2026</gYear>"
    "<gYearMonth>2026-12</gYearMonth><gMonth>--12</gMonth><gMonthDay>--12-25</gMonthDay>"
    "<gDay>---25</gDay><duration>P1Y2M3DT4H5M6.7S</duration><base64Binary>AQID</base64Binary>"
    "<hexBinary>0A0B</hexBinary>"
    "<string> a  b </string><normalizedString>n</normalizedString><token>t</token>"
    "<language>de-CH</language><name>a:b</name><ncname>n</ncname><nmtoken>1.0</nmtoken>"
    "<nmtokens>a b</nmtokens><id>i</id><idref>i</idref><anyURI>urn:x</anyURI><code>AB</code>"
    "<colour>red</colour><colour>dark blue</colour><sizes>1 2 3</sizes><size>auto</size>"
    "<percent>100</percent><price>9999.99</price><digest>01020304</digest><level>3</level>"
    "</values>";

// The parse and serialise functions of a row must belong to the same root, since one is handed
// what the other returned. Several rows share a root and differ in the path they take through its
// reader: for <printer>, the members in schema order, in another order, and in schema order up to
// a point; for <groups>, two and three repetitions.
const RoundTripCase roundTripCases[] = {
    {"every_value", roundTrip(values::parseValues, values::serialiseValues), everyValue},
    {"simple_root_number", roundTrip(values::parseCount, values::serialiseCount),
     "<count>42</count>"},
    {"sequence", roundTrip(sequence::parseOrder, sequence::serialiseOrder),
     "<order><id>7</id><line><sku>a</sku><quantity>1</quantity><quantity>2</quantity></line>"
     "<line><sku> b </sku><quantity>3</quantity><quantity>4</quantity></line>"
     "<tag>x</tag><tag>y</tag><paid>true</paid></order>"},
    {"sequence_optional_present", roundTrip(sequence::parseOrder, sequence::serialiseOrder),
     "<order><id/><note>n</note><line><sku>a</sku><quantity>1</quantity><quantity>2</quantity>"
     "</line><paid>false</paid><gift>true</gift></order>"},
    {"all_in_schema_order", roundTrip(all::parsePrinter, all::serialisePrinter),
     "<printer><make>Alps</make><model>MD</model><color/><dpi><x>1</x><y>2</y></dpi></printer>"},
    {"all_in_document_order", roundTrip(all::parsePrinter, all::serialisePrinter),
     "<printer><dpi><y>2</y><x>1</x></dpi><model>MD</model><color/><make>Alps</make></printer>"},
    {"all_in_schema_order_then_not", roundTrip(all::parsePrinter, all::serialisePrinter),
     "<printer><make>Alps</make><dpi><x>1</x><y>2</y></dpi><model>MD</model><color/></printer>"},
    {"all_empty_optional_group", roundTrip(all::parsePrinter, all::serialisePrinter),
     "<printer><make>A</make><model>B</model><dpi/></printer>"},
    {"choice_first", roundTrip(choice::parseShape, choice::serialiseShape),
     "<shape><circle>1.50</circle></shape>"},
    {"choice_flattened_nested", roundTrip(choice::parseShape, choice::serialiseShape),
     "<shape><point/><anchor x=\"3\"/><blue>b</blue><red>r</red><blue>c</blue></shape>"},
    {"choice_bool", roundTrip(choice::parseShape, choice::serialiseShape),
     "<shape><filled>true</filled><label>l</label></shape>"},
    {"groups_sequence_alternative", roundTrip(groups::parseContact, groups::serialiseContact),
     "<contact created=\"2024-01-01T00:00:00\"><name>n</name><street>s</street><city>c</city>"
     "<phone>1</phone><phone>2</phone><key>k1</key><value>v1</value><key>k2</key>"
     "<from>2024-01-01</from><to>2024-02-01</to></contact>"},
    {"groups_element_alternative", roundTrip(groups::parseContact, groups::serialiseContact),
     "<contact by=\"me\" created=\"2024-01-01T00:00:00\"><name>n</name><poBox>9</poBox>"
     "</contact>"},
    {"choice_empty_alternative", roundTrip(groups::parseNote, groups::serialiseNote), "<note/>"},
    {"choice_empty_alternative_partly_there", roundTrip(groups::parseNote, groups::serialiseNote),
     "<note><page>3</page></note>"},
    {"attributes", roundTrip(attributes::parseSetting, attributes::serialiseSetting),
     "<setting comment=\"\" format=\"1\" hidden=\"false\" key=\"k\" locked=\"true\" "
     "separator=\"; \" unit=\"cm\" version=\"2\" visible=\"false\"/>"},
    {"namespaces", roundTrip(books::parseBook, books::serialiseBook),
     "<book xmlns=\"urn:example:books\" lang=\"en\" xmlns:ns1=\"urn:example:books\" "
     "ns1:shelf=\"s\">"
     "<title>t</title><isbn xmlns=\"\">1</isbn></book>"},
    {"simple_content", roundTrip(simple_content::parsePrice, simple_content::serialisePrice),
     "<price currency=\"EUR\">12.370</price>"},
    {"simple_root_text", roundTrip(simple_content::parseNote, simple_content::serialiseNote),
     "<note>  spaced  </note>"},
    {"simple_root_bool", roundTrip(simple_content::parseEnabled, simple_content::serialiseEnabled),
     "<enabled>true</enabled>"},
    {"derivation_base_members_first",
     roundTrip(derivation::parseEmployee, derivation::serialiseEmployee),
     "<employee id=\"e1\" manager=\"true\"><name>n</name><email>e</email>"
     "<department>d</department></employee>"},
    {"recursion", roundTrip(recursion::parseTree, recursion::serialiseTree),
     "<tree><label>root</label><left><label>l</label></left><child><label>c1</label>"
     "<child><label>c2</label></child></child><link><target><label>t</label></target></link>"
     "</tree>"},
    // A required choice whose first alternative is the element itself.
    {"recursion_choice_of_itself",
     roundTrip(recursion_cycles::parseOp, recursion_cycles::serialiseOp),
     "<op><op><op><value>v</value></op></op></op>"},
    // A cycle through a repeated choice, then an optional member.
    {"recursion_through_repeated_then_optional",
     roundTrip(recursion_cycles::parseRoot, recursion_cycles::serialiseRoot),
     "<root><text>a</text><plugin><fallback><plugin/><text>b</text></fallback></plugin>"
     "<plugin/></root>"},
    // Text between typed elements, in document order, whitespace included.
    {"mixed_paragraphs", roundTrip(mixed::parseDoc, mixed::serialiseDoc),
     "<doc xmlns=\"urn:example:mixed\"><title lang=\"en\">The title</title>"
     "<p>Some <b>bold <b>and deeper</b></b> text, <a href=\"u\">a <img>i</img> link</a><br/>"
     "\n  and a tail.</p><p/><p><br/><br/></p><note>n</note></doc>"},
    {"nil_and_any", roundTrip(mixed::parseDoc, mixed::serialiseDoc),
     "<doc xmlns=\"urn:example:mixed\"><title/><p>x</p>"
     "<extra xmlns:o=\"urn:other\" o:a=\"1\">t<o:y/> <z/></extra>"
     "<note xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>"
     "<note/><count xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
     "xsi:nil=\"true\"/><link xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
     "xsi:nil=\"true\"/><data xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
     "xsi:nil=\"true\"/></doc>"},
    {"any_type_root", roundTrip(mixed::parseAnything, mixed::serialiseAnything),
     "<anything xmlns=\"urn:example:mixed\" a=\"1\">text<b>x</b><c><d/></c> tail</anything>"},
    {"nil_root", roundTrip(mixed::parseNothing, mixed::serialiseNothing),
     "<nothing xmlns=\"urn:example:mixed\" "
     "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/>"},
    // xsi:type on elements whose declared type has derived types; substitution group members.
    {"polymorphism", roundTrip(shapes::parseDrawing, shapes::serialiseDrawing),
     "<drawing xmlns=\"urn:example:shapes\"><owner reports=\"2\" xmlns:xsi=\"http://www.w3.org/"
     "2001/XMLSchema-instance\" xsi:type=\"Manager\"><name>m</name><department>d</department>"
     "</owner><staff><name>p</name></staff><staff xmlns:xsi=\"http://www.w3.org/2001/"
     "XMLSchema-instance\" xsi:type=\"Employee\"><name>e</name><department>x</department>"
     "</staff><any weight=\"3\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
     "xsi:type=\"Right\"/><circle radius=\"1\"/><group colour=\"red\"><square corners=\"4\"/>"
     "<group/></group><label>t</label></drawing>"},
    {"polymorphic_document_element", roundTrip(shapes::parsePerson, shapes::serialisePerson),
     "<person xmlns=\"urn:example:shapes\" reports=\"1\" xmlns:xsi=\"http://www.w3.org/2001/"
     "XMLSchema-instance\" xsi:type=\"Manager\"><name>m</name><department>d</department>"
     "</person>"},
    {"wildcards", roundTrip(ext::parseRecord, ext::serialiseRecord),
     "<record xmlns=\"urn:example:ext\" a=\"1\" id=\"i\"><name>n</name>"
     "<o:x xmlns:o=\"urn:other\" o:y=\"2\"><o:z>text</o:z></o:x></record>"},
    {"wildcard_local", roundTrip(ext::parseExtra, ext::serialiseExtra),
     "<extra xmlns=\"urn:example:ext\"><plain xmlns=\"\">p</plain></extra>"},
    {"wildcard_alternative", roundTrip(ext::parseEither, ext::serialiseEither),
     "<either xmlns=\"urn:example:ext\"><code>1</code><o:x xmlns:o=\"urn:other\"/><code>2</code>"
     "</either>"},
    {"empty_root", roundTrip(names::parseMarker, names::serialiseMarker), "<marker/>"},
    {"names", roundTrip(names::parseClass, names::serialiseClass),
     "<class int=\"1\"><int>2</int><first-name>a</first-name><first.name>b</first.name>"
     "<\xC3\xA9lan>c</\xC3\xA9lan><empty/><element>e</element><class/><namespace>n</namespace>"
     "<uri>u</uri><errno>0</errno></class>"},
    // Shape's x_y|z and Shape_x's y|z, whose choosers had one name.
    {"clashing_choosers", roundTrip(std_::parseShape, std_::serialiseShape),
     "<Shape xmlns=\"urn:example:std\"><z>1</z><x><y>2</y></x></Shape>"},
    {"clashing_choosers_other_alternatives", roundTrip(std_::parseShape, std_::serialiseShape),
     "<Shape xmlns=\"urn:example:std\"><x_y>1</x_y><x><z>2</z><w>3</w></x></Shape>"},
    // Repeated groups and choices of 2 to 3, at their bounds (past them in badDocuments).
    {"group_at_min", roundTrip(occurs::parseGroups, occurs::serialiseGroups),
     "<groups><a>1</a><b>1</b><a>2</a><b>2</b></groups>"},
    {"group_at_max", roundTrip(occurs::parseGroups, occurs::serialiseGroups),
     "<groups><a>1</a><b>1</b><a>2</a><b>2</b><a>3</a><b>3</b></groups>"},
    {"choice_at_min", roundTrip(occurs::parseChoices, occurs::serialiseChoices),
     "<choices><c>1</c><d>2</d></choices>"},
    {"choice_at_max", roundTrip(occurs::parseChoices, occurs::serialiseChoices),
     "<choices><d>1</d><d>2</d><c>3</c></choices>"},
    {"group_choice_at_min", roundTrip(occurs::parseMixed, occurs::serialiseMixed),
     "<mixed><f>1</f><g>1</g><e>2</e></mixed>"},
    {"group_choice_at_max", roundTrip(occurs::parseMixed, occurs::serialiseMixed),
     "<mixed><e>1</e><f>2</f><g>2</g><e>3</e></mixed>"},
    {"element_named_like_its_type", roundTrip(occurs::parseItem, occurs::serialiseItem),
     "<Item><Item>x</Item></Item>"},
    {"members_named_like_locals", roundTrip(occurs::parseLocals, occurs::serialiseLocals),
     "<locals present=\"p\"><found>f</found><members>m</members><next>n</next></locals>"},
    // Substitution group members and derived types beyond what a std::variant holds cheaply.
    {"many_alternatives", roundTrip(many::parseTests, many::serialiseTests),
     "<tests xmlns=\"urn:example:many\"><t1 id=\"a\"/><t33 id=\"b\"/><t17 id=\"c\"/>"
     "<state><value>v</value></state>"
     "<state a33=\"3\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
     "xsi:type=\"State33\"/></tests>"},
    // A choice of one repeated element or one sequence: the element's vector, the group once.
    {"one_alternative_repeated",
     roundTrip(one_alternative::parseRange, one_alternative::serialiseRange),
     "<range hint=\"h\"><bound>1</bound><bound>2</bound></range>"},
    {"one_alternative_sequence",
     roundTrip(one_alternative::parseSpan, one_alternative::serialiseSpan),
     "<span><from>1</from><to>2</to><step>1</step><step>2</step><mark>a</mark><mark>b</mark>"
     "<mark>c</mark></span>"},
    {"one_alternative_sequence_least",
     roundTrip(one_alternative::parseSpan, one_alternative::serialiseSpan),
     "<span><from>1</from></span>"},
    {"imported_class", roundTrip(order::parseOrder, order::serialiseOrder),
     "<order xmlns=\"urn:example:order\"><buyer id=\"b\"><name xmlns=\"urn:example:common\">n"
     "</name></buyer><party xmlns=\"urn:example:common\" id=\"p\"><name>m</name></party>"
     "</order>"},
};

// The name generator puts the row's name into the test's name instead of its position, so filters
// and reports keep their meaning when rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Schemas, GeneratedClasses, ::testing::ValuesIn(roundTripCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Large sets of alternatives are Choices, read with the alternative each element names.
TEST(GeneratedChoices, HoldTheAlternativeRead) {
  // Nothing is compared with this text, so single quotes are fine here; in the round-trip table
  // they would come back as double ones.
  const many::Tests tests = many::parseTests(
      "<tests xmlns='urn:example:many' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
      "<t33 id='b'/><state xsi:type='State2' a2='5'/></tests>",
      "tests.xml");
  // ASSERT, because the lines that follow take element 0.
  ASSERT_EQ(tests.test.size(), 1u);
  // Positions count from 0, so <t33> is alternative 32.
  EXPECT_EQ(tests.test[0].index(), 32u);
  // quendel::get_if and not std::get_if, since the member is not a std::variant. It gives null
  // when another alternative is held.
  ASSERT_NE(quendel::get_if<many::T33>(&tests.test[0]), nullptr);
  ASSERT_EQ(tests.state.size(), 1u);
  // Here the element's name does not decide, as every alternative is a <state>: xsi:type='State2'
  // picks the class.
  const many::State2* state = quendel::get_if<many::State2>(&tests.state[0]);
  ASSERT_NE(state, nullptr);
  // a2 was written on the element, so a missing value would mean that the derived type was chosen
  // but its own attribute not read.
  EXPECT_TRUE(state->a2.has_value());
}

// A choice of one alternative held as the alternative's elements, as often as both allow.
template <class Member>
constexpr bool isVector = std::is_same_v<Member, std::vector<typename Member::value_type>>;
// isVector compares the member with a vector of its own value_type. A std::optional has a
// value_type too and gives false; a type without one does not compile. Had the choice been kept as
// a variant, these three lines would break the build before a test runs.
static_assert(isVector<decltype(one_alternative::Range::bound)>);
static_assert(isVector<decltype(one_alternative::Span::step)>);
static_assert(isVector<decltype(one_alternative::Span::mark)>);

// Two schemas that import a third hold its classes as one type, generated once from it.
TEST(GeneratedImports, ShareTheImportedSchemasClasses) {
  // buyer is a Party itself, payer a container of them, hence the value_type below. Had each
  // importing header its own copy of the class, the types would differ and this would not compile.
  static_assert(std::is_same_v<decltype(order::Order::buyer), common::Party>);
  static_assert(std::is_same_v<decltype(invoice::Invoice::payer)::value_type, common::Party>);
  const order::Order bought = order::parseOrder(
      "<order xmlns='urn:example:order' xmlns:c='urn:example:common'>"
      "<buyer id='b'><c:name>n</c:name></buyer></order>",
      "order.xml");
  // The party read from an order goes into an invoice without conversion. The test then follows it
  // through three sets of functions: parsed as part of an order, written and read as part of an
  // invoice, and last as a document of the common schema.
  invoice::Invoice bill;
  bill.payer.push_back(bought.buyer);
  const invoice::Invoice read = invoice::parseInvoice(invoice::serialiseInvoice(bill), "bill.xml");
  // ASSERT guards the subscripts below, which would otherwise reach into an empty vector.
  ASSERT_EQ(read.payer.size(), 1u);
  EXPECT_EQ(read.payer[0].id, TEXT("b"));
  EXPECT_TRUE(read.payer[0] == bought.buyer);
  // The imported schema's own functions take the object as well, and what comes back still equals
  // the buyer first read.
  EXPECT_TRUE(common::parseParty(common::serialiseParty(read.payer[0]), "party.xml") ==
              bought.buyer);
}

// Namespace declarations and schema-instance attributes are no data of a simple member.
TEST(GeneratedValues, SimpleMembersAcceptNamespaceDeclarationsAndSchemaInstanceAttributes) {
  // The three attributes here do not count as undeclared ones. The row simple_document_attribute
  // in badDocuments is the counterpart: bogus='1' on the same <note> is refused.
  EXPECT_EQ(simple_content::parseNote("<note xmlns:x='urn:x' xmlns:xsi="
                                      "'http://www.w3.org/2001/XMLSchema-instance' "
                                      "xsi:type='x:t'>text</note>",
                                      "note.xml"),
            TEXT("text"));
}

TEST(GeneratedValues, HoldTextBooleansDefaultsAndChoicesAsDocumented) {
  // Only three attributes are given, so the checks below cover the absent ones as well: those with
  // a default read as the default, those without have no value. locked='1' uses the second
  // spelling XML Schema allows for true.
  const attributes::Setting setting =
      attributes::parseSetting("<setting key='k' locked='1' format='1'/>", "s");
  EXPECT_EQ(setting.key, TEXT("k"));
  EXPECT_TRUE(setting.locked);
  // No value means absent, which is not the same as empty: the round-trip row for this class has
  // comment="" and must write it again.
  EXPECT_FALSE(setting.comment.has_value());
  EXPECT_EQ(setting.unit, TEXT("mm"));
  EXPECT_EQ(setting.separator, TEXT("one\ntwo\\"));  // the default, line break and backslash kept
  EXPECT_EQ(setting.version, TEXT("2"));
  // visible was absent too and is true by its default, while hidden has none and stays without a
  // value.
  EXPECT_TRUE(setting.visible);
  EXPECT_FALSE(setting.hidden.has_value());

  // The spaces around the number tell the two builds apart: text keeps them, a typed value is read
  // without them.
  const simple_content::Price price =
      simple_content::parsePrice("<price currency='X'> 1.0 </price>", "p");
#ifdef QUENDEL_TEXT_VALUES
  EXPECT_EQ(price.value, u" 1.0 ");
#else
  // Checks the form of the number and not just its value, because a document with 1.0 has to be
  // written back with its zero.
  EXPECT_TRUE(price.value.sameRepresentation(quendel::parseDecimal("1.0")));
#endif

  // One choice occurs once and is held directly, the other repeats and is held in a vector:
  // <square> goes into circleOrOther, <red> into redOrOther.
  const choice::Shape shape =
      choice::parseShape("<shape><square>2</square><red>r</red></shape>", "c");
  // A choice is named after its first alternative; alternatives of one C++ type (two decimals,
  // two strings) have types of their own, so that std::get_if finds each.
  const choice::Square* square = std::get_if<choice::Square>(&shape.circleOrOther);
  // ASSERT, because the pointer is followed right after; null would mean that another alternative
  // was read.
  ASSERT_NE(square, nullptr);
#ifdef QUENDEL_TEXT_VALUES
  EXPECT_EQ(square->value, u"2");
#else
  EXPECT_EQ(square->value, quendel::Decimal(2));
#endif
  // The label after this choice is absent, and only <red> was given, so there is one entry.
  ASSERT_EQ(shape.redOrOther.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<choice::Red>(shape.redOrOther[0]));

  const recursion::Node tree =
      recursion::parseTree("<tree><label>a</label><left><label>b</label></left></tree>", "t");
  // A Node may hold a Node as its left child. The checks need the child to be there before they go
  // through the arrow.
  ASSERT_TRUE(tree.left.has_value());
  EXPECT_EQ(tree.left->label, TEXT("b"));
}

TEST(GeneratedParse, ReadsTheSameObjectsWithOrWithoutWhitespaceAndThroughAReusedParser) {
  // Both documents have the same elements and differ only in the whitespace between them. The
  // spaces inside <sku> are data, so a reader that drops too much shows up as well.
  const std::string tight =
      "<order><id>7</id><line><sku> b </sku><quantity>1</quantity><quantity>2</quantity></line>"
      "<paid>true</paid></order>";
  const std::string indented =
      "<order>\n  <id>7</id>\n  <line>\n    <sku> b </sku>\n    <quantity>1</quantity>\n"
      "    <quantity>2</quantity>\n  </line>\n  <paid>true</paid>\n</order>\n";
  const sequence::Order expected = sequence::parseOrder(tight, "tight.xml");
  // Makes sure that the reference itself kept the spaces; otherwise the comparisons below could
  // agree on a trimmed value.
  EXPECT_EQ(expected.line.at(0).sku, TEXT(" b "));
  quendel::ParseOptions fastest;
  // The two settings are the reverse of what the assertions elsewhere rely on: whitespace between
  // elements is dropped while parsing, and errors carry no line and column.
  fastest.dropWhitespaceBetweenElements = true;
  fastest.recordLocations = false;
  // The options belong to the parser from here on, so the calls that use it pass none.
  quendel::DocumentParser reused(fastest);
  // Reused in the same way but with default options, to tell an effect of the reuse from an effect
  // of the settings.
  quendel::DocumentParser keeping;
  // The second round is the real test of reuse: both parsers have read a document by then, and
  // anything left over from it would make the objects differ.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(sequence::parseOrder(indented, "indented.xml") == expected);
    EXPECT_TRUE(sequence::parseOrder(reused, indented, "indented.xml") == expected);
    EXPECT_TRUE(sequence::parseOrder(keeping, indented, "indented.xml") == expected);
  }
  // Without locations a document that does not fit is still refused, with its path.
  try {
    // <paid> comes where <id> is required. The parser has read good documents before this one.
    sequence::parseOrder(reused, "<order><paid>true</paid></order>", "bad.xml");
    // FAIL records the failure and returns from the test; it does not throw, so the handler below
    // cannot swallow it.
    FAIL() << "read";
  } catch (const quendel::MalformedDocumentError& error) {
    // Only the path is looked for, since this parser records no locations to print.
    EXPECT_NE(std::string(error.what()).find("/order"), std::string::npos) << error.what();
  }
}

TEST(GeneratedValues, RecursiveTypesReadAndWriteAsDeepAsTheParserAllows) {
  std::string document;
  // The document has 200 nested elements, and the <label/> in the innermost one makes 201 levels.
  const int depth = 200;  // below ParseOptions::maxDepth
  // Step 0 opens <tree> and the other 199 open <left>. Each gets its <label/> at once, because the
  // label has to stand before the next <left>.
  for (int i = 0; i < depth; ++i)
    document += "<" + std::string(i == 0 ? "tree" : "left") + "><label/>";
  // Closes from the innermost outwards, so that </tree> comes last. The counter has to be signed,
  // as the loop ends at -1.
  for (int i = depth - 1; i >= 0; --i)
    document += "</" + std::string(i == 0 ? "tree" : "left") + ">";
  const recursion::Node tree = recursion::parseTree(document, "deep.xml");
  // Writing goes down the same 200 levels as reading, and the exact text shows that none was lost
  // on the way.
  EXPECT_EQ(recursion::serialiseTree(tree, compact), document);
  // Copying and comparing recurse as well, so they are tried at the same depth; the copy has to
  // equal its source all the way down.
  const recursion::Node copy = tree;
  EXPECT_TRUE(copy == tree);
}

TEST(GeneratedValues, RecursiveChoicesAreDefaultBuiltWithoutRecursion) {
  // A default Op holds the alternative whose default is finite; an empty box reads as a default
  // Op, equal to a box holding one, and allocates only when written through.
  const recursion_cycles::Op op;
  // Alternative 0 is another Op, alternative 1 the text of <value>. A plain std::variant starts
  // with alternative 0, which would build an Op inside an Op without end.
  ASSERT_EQ(op.content.index(), 1u);
  // The text of the default is empty, which makes <value/>.
  EXPECT_EQ(recursion_cycles::serialiseOp(op, compact), "<op><value/></op>");
  recursion_cycles::Op outer;
  // Chooses the recursive alternative without giving it an Op: the box in it stays empty.
  outer.content.emplace<0>();
  // Copied while the box is still empty, so copying has to cope with that state, and so does the
  // comparison below.
  const recursion_cycles::Op copy = outer;
  EXPECT_TRUE(copy == outer);
  // `copy` is const, so the arrow only reads and yields the default Op, whose content is again
  // alternative 1.
  EXPECT_EQ(std::get<0>(copy.content)->content.index(), 1u);
  recursion_cycles::Op filled = outer;
  // `filled` is not const, so the arrow gives its box an Op of its own to write to. `outer`, from
  // which it was copied, must not change with it.
  std::get<0>(filled.content)->content.emplace<1>(TEXT("v"));
  EXPECT_FALSE(filled == outer);
  // The box stays filled, but the Op in it now has empty text, just like a default one. Equality
  // has to look at the value and not at whether something was allocated.
  std::get<1>(std::get<0>(filled.content)->content).clear();
  EXPECT_TRUE(filled == outer);
  // An empty box is written as the default Op it reads as, so the document still has the <value/>
  // that ends the recursion.
  EXPECT_EQ(recursion_cycles::serialiseOp(outer, compact), "<op><op><value/></op></op>");
}

TEST(GeneratedValues, MixedTextNilAndAnyContentAreHeldAsDocumented) {
  // One document for the special cases: text around child elements, the three states of <note>,
  // two spellings of xsi:nil, and free content in <data>.
  const mixed::Doc doc = mixed::parseDoc(
      "<doc xmlns='urn:example:mixed' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
      "<title>T</title><p>a<b>b</b>c<br/></p><note xsi:nil='1'/><note/><note>x</note>"
      "<count xsi:nil=' true '/><data><any>thing</any></data></doc>",
      "doc.xml");
  // The text of mixed content is std::u16string in both builds, hence the plain u literals here
  // instead of TEXT.
  EXPECT_EQ(doc.title.text, std::vector<std::u16string>{u"T"});
  // There is one entry more than there are child elements: "a" before <b>, "c" between <b> and
  // <br/>, and an empty one after <br/>. The empty entry keeps the positions aligned.
  EXPECT_EQ(doc.p.at(0).text, (std::vector<std::u16string>{u"a", u"c", u""}));
  ASSERT_EQ(doc.p.at(0).content.size(), 2u);
  // Alternative 0 of the content is <b>, which is mixed as well and holds its text in the same
  // way.
  EXPECT_EQ(std::get<0>(doc.p.at(0).content[0]).text, std::vector<std::u16string>{u"b"});
  ASSERT_EQ(doc.note.size(), 3u);
  // The three notes are nil, empty and filled, in document order.
  EXPECT_TRUE(doc.note[0].nil);
  EXPECT_FALSE(doc.note[1].nil);
  EXPECT_EQ(doc.note[2].value, TEXT("x"));
  EXPECT_FALSE(doc.note[0] == doc.note[1]);  // nil is not empty text
  ASSERT_TRUE(doc.count.has_value());
  // This element has xsi:nil=' true ' where the first note has '1': either spelling of the boolean
  // counts, with or without spaces around it.
  EXPECT_TRUE(doc.count->nil);
  ASSERT_TRUE(doc.data.has_value());
  ASSERT_NE(doc.data->value.element(), nullptr);
  EXPECT_FALSE(doc.data->nil);

  // Text where the class has no element takes no allocation; nil is written back as nil.
  mixed::Doc built;
  // A default paragraph: no text entries and no children.
  built.p.emplace_back();
  // Sets the nil flag and a value at once. The flag wins: the value does not appear in the text
  // expected below, as a nil element may have no content.
  built.note.push_back({true, TEXT("dropped")});
  // Not even one empty entry, although a paragraph that was read has one more entry than children.
  // The serialiser has to accept fewer.
  EXPECT_TRUE(built.p[0].text.empty());
  // <title/> is there although the program never set it, because the schema requires it; <count>
  // and <data> are optional and left out.
  EXPECT_EQ(mixed::serialiseDoc(built, compact),
            "<doc xmlns=\"urn:example:mixed\"><title/><p/><note "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/></doc>");
  // More text entries than elements: the rest follows the last element.
  built.p[0].text = {u"a", u"b", u"c"};
  // quendel::nil picks the alternative for <br/>, an element without content.
  built.p[0].content.emplace_back(quendel::nil{});
  // With one child, "a" goes before <br/> and "b" after it. "c" has no further child to follow and
  // joins on, which gives "bc".
  EXPECT_NE(mixed::serialiseDoc(built, compact).find("<p>a<br/>bc</p>"), std::string::npos);
}

TEST(GeneratedValues, PolymorphicMembersHoldTheTypeTheDocumentNames) {
  // Two prefixes and stray spaces are used on purpose: the type name in xsi:type is a qualified
  // name, to be trimmed and resolved through the declarations in scope and not compared as text.
  const shapes::Drawing drawing = shapes::parseDrawing(
      "<drawing xmlns='urn:example:shapes' xmlns:s='urn:example:shapes' "
      "xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
      "<owner xsi:type=' s:Employee '><name>n</name><department>d</department></owner>"
      "<any xsi:type='Left' id='l'/><square corners='4'/><circle radius='2'/><label>l</label>"
      "</drawing>",
      "d.xml");
  // Alternative 0 is the declared type, so 1 shows that xsi:type was followed. The prefix s stands
  // for the same namespace as the default one.
  ASSERT_EQ(drawing.owner.index(), 1u);
  EXPECT_EQ(std::get<shapes::Employee>(drawing.owner).department, TEXT("d"));
  ASSERT_TRUE(drawing.any.has_value());
  // The declared type of <any> is abstract and has no alternative, so Left stands at 0 here.
  EXPECT_EQ(drawing.any->index(), 0u);
  // <square> and <circle> are members of one substitution group. They share one vector and keep
  // the order of the document.
  ASSERT_EQ(drawing.shape.size(), 2u);
  // The group's members are ordered circle, group, square, which makes <square> number 2.
  EXPECT_EQ(drawing.shape[0].index(), 2u);  // <square>, of Polygon
#ifdef QUENDEL_TEXT_VALUES
  EXPECT_EQ(std::get<shapes::Circle>(drawing.shape[1]).radius, u"2");
#else
  EXPECT_EQ(std::get<shapes::Circle>(drawing.shape[1]).radius, quendel::Decimal(2));
#endif
  // The choice is optional, so there has to be a value before its alternative can be asked for.
  ASSERT_TRUE(drawing.labelOrOther.has_value());
  EXPECT_EQ(drawing.labelOrOther->index(), 0u);

  // The declared type is written without xsi:type, a derived one with it (a default decimal
  // is 0; as text, empty).
#ifdef QUENDEL_TEXT_VALUES
#define RADIUS ""
#else
// A macro and not a constant, because it is joined with the string literals next to it in the
// expected text. It is removed again right after that use.
#define RADIUS "0"
#endif
  shapes::Drawing built;
  // Assigning a derived class switches the alternative; nothing else needs to be set for the
  // xsi:type to be written.
  built.owner = shapes::Manager{};
  // Needs no xsi:type in the output: the element name circle already tells the type.
  built.shape.emplace_back(shapes::Circle{});
  // The name in xsi:type has no prefix, since the document's default namespace is the one the type
  // belongs to. The empty elements are the required members left at their defaults.
  EXPECT_EQ(shapes::serialiseDrawing(built, compact),
            "<drawing xmlns=\"urn:example:shapes\"><owner "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"Manager\">"
            "<name/><department/></owner><circle radius=\"" RADIUS "\"/></drawing>");
#undef RADIUS
}

struct BadDocument {
  // Ends up in the test's name, under the same rules as in RoundTripCase.
  const char* name;
  // Reads the document and drops the object; only the exception is of interest.
  std::function<void(const std::string&)> read;
  const char* document;
  const char* message;  // a fragment of what()
};

// The counterpart of roundTrip for documents that must not be read. The pointer type again picks
// the overload and lets V be deduced, and std::function hides it from the table.
template <class V>
std::function<void(const std::string&)> reader(V (*parse)(std::string_view, const std::string&,
                                                          const quendel::ParseOptions&)) {
  // The document name is fixed because the test looks for it in the message.
  return [=](const std::string& document) { parse(document, "bad.xml", quendel::ParseOptions()); };
}

class BadDocuments : public ::testing::TestWithParam<BadDocument> {};

TEST_P(BadDocuments, FailToReadSayingWhere) {
  // A reference is enough, as gtest keeps the parameter for as long as the test runs.
  const BadDocument& c = GetParam();
  try {
    c.read(c.document);
    // Reached only when the document was read without complaint; the text tells which one.
    FAIL() << "read " << c.document;
  } catch (const quendel::MalformedDocumentError& error) {
    // Only this exception counts as a refusal. One of another type leaves the test body and is
    // reported by gtest as a failure, so a value error does not pass for a shape error.
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    // The documents in the table have no line breaks, since adjacent literals are joined without
    // one, so the line is 1 in each case. The column is left open. A row with a line break before
    // its error would need another check.
    EXPECT_NE(std::string(error.what()).find("bad.xml:1:"), std::string::npos) << error.what();
  }
}

// Reading ends at the first error, so a document has to fit the schema up to the point it is
// about. In too_many each <line> has its two quantities, and it is the fourth <line> that breaks
// the limit of 3; in too_few the single <line> has one quantity and not two. The expected text is
// long where the list of what was expected is itself under test, and short where naming the
// element or attribute is enough.
const BadDocument badDocuments[] = {
    {"xsi_type_unknown", reader(shapes::parseDrawing),
     "<drawing xmlns='urn:example:shapes' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
     "<owner xsi:type='Robot'><name/></owner><circle radius='1'/></drawing>",
     "/drawing/owner: expected xsi:type naming {urn:example:shapes}Employee, "
     "{urn:example:shapes}Manager or {urn:example:shapes}Nameless, found xsi:type=\"Robot\""},
    {"xsi_type_blocked", reader(shapes::parseDrawing),
     "<drawing xmlns='urn:example:shapes' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
     "<owner><name/></owner><staff xsi:type='Nameless'><name/></staff><circle radius='1'/>"
     "</drawing>",
     "/drawing/staff: expected xsi:type naming"},
    {"xsi_type_abstract_absent", reader(shapes::parseDrawing),
     "<drawing xmlns='urn:example:shapes'><owner><name/></owner><any/><circle radius='1'/>"
     "</drawing>",
     "/drawing/any: expected xsi:type naming {urn:example:shapes}Left or "
     "{urn:example:shapes}Right (the declared type is abstract), found none"},
    {"xsi_type_abstract_named", reader(shapes::parseDrawing),
     "<drawing xmlns='urn:example:shapes' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
     "<owner><name/></owner><any xsi:type='Base'/><circle radius='1'/></drawing>",
     "/drawing/any: expected xsi:type naming"},
    {"xsi_type_unbound_prefix", reader(shapes::parseDrawing),
     "<drawing xmlns='urn:example:shapes' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
     "<owner xsi:type='q:Employee'><name/></owner><circle radius='1'/></drawing>",
     "(its prefix is not bound)"},
    {"abstract_head_itself", reader(shapes::parseDrawing),
     "<drawing xmlns='urn:example:shapes'><owner><name/></owner><shape/></drawing>",
     "/drawing: expected at least 1 of <{urn:example:shapes}circle>, <{urn:example:shapes}group>, "
     "<{urn:example:shapes}square> (0 read), found <shape>"},
    {"substitution_abstract_member", reader(shapes::parseDrawing),
     "<drawing xmlns='urn:example:shapes'><owner><name/></owner><circle radius='1'/>"
     "<polygon/></drawing>",
     "/drawing: expected the end of <drawing>, found <polygon>"},
    {"substitution_blocked", reader(shapes::parseDrawing),
     "<drawing xmlns='urn:example:shapes'><owner><name/></owner><circle radius='1'/>"
     "<title/></drawing>",
     "/drawing: expected the end of <drawing>, found <title>"},
    {"xsi_nil_with_content", reader(mixed::parseNothing),
     "<nothing xmlns='urn:example:mixed' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
     "xsi:nil='true'>x</nothing>",
     "/nothing: expected no content in an element with xsi:nil=\"true\", found the text"},
    {"xsi_nil_with_attribute", reader(mixed::parseDoc),
     "<doc xmlns='urn:example:mixed' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
     "<title/><p/><note/><link href='h' xsi:nil='true'/></doc>",
     "/doc/link: expected no attributes, found the attribute href"},
    {"text_in_element_content", reader(mixed::parseDoc),
     "<doc xmlns='urn:example:mixed'>stray<title/><p/><note/></doc>",
     "/doc: expected <{urn:example:mixed}title>, found the text \"stray\""},
    {"too_many", reader(sequence::parseOrder),
     "<order><id/><line><sku/><quantity>1</quantity><quantity>1</quantity></line><line><sku/>"
     "<quantity>1</quantity><quantity>1</quantity></line><line><sku/><quantity>1</quantity>"
     "<quantity>1</quantity></line><line><sku/><quantity>1</quantity><quantity>1</quantity>"
     "</line><paid>true</paid></order>",
     "/order: expected at most 3 <line>, found <line>"},
    {"too_few", reader(sequence::parseOrder),
     "<order><id/><line><sku/><quantity/></line><paid>true</paid></order>", "/order/line"},
    {"out_of_order", reader(sequence::parseOrder),
     "<order><line><sku/><quantity/><quantity/></line><id/><paid>1</paid></order>", "<id>"},
    {"undeclared_attribute", reader(sequence::parseOrder),
     "<order extra='1'><id/><line><sku/><quantity/><quantity/></line><paid>1</paid></order>",
     "extra"},
    {"all_twice", reader(all::parsePrinter), "<printer><make/><model/><make/></printer>",
     "at most one <make>"},
    {"all_required_missing", reader(all::parsePrinter), "<printer><make/></printer>",
     "expected <model>"},
    {"all_group_partly_there", reader(all::parsePrinter),
     "<printer><make/><model/><dpi><y>1</y></dpi></printer>", "expected <x>"},
    {"choice_none", reader(choice::parseShape), "<shape><label/></shape>",
     "expected one of <circle>, <square>, <point>, <filled>, found <label>"},
    {"choice_too_many", reader(choice::parseShape),
     "<shape><circle>1</circle><red/><red/><red/><red/><blue/></shape>", "<blue>"},
    {"nil_with_content", reader(choice::parseShape), "<shape><point>x</point></shape>",
     "/shape/point"},
    {"wildcard_own_namespace", reader(ext::parseRecord),
     "<record xmlns='urn:example:ext'><name/><name/></record>", "<name>"},
    {"attribute_wildcard_namespace", reader(ext::parseExtra),
     "<extra xmlns='urn:example:ext' xmlns:e='urn:example:ext' e:a='1'><x xmlns=''/></extra>",
     "e:a"},
    {"required_fixed_attribute_missing", reader(attributes::parseSetting),
     "<setting key='k' locked='1'/>", "expected the attribute format"},
    {"undeclared_attribute_beside_optional_ones", reader(attributes::parseSetting),
     "<setting key='k' locked='1' format='1' other='x'/>", "found the attribute other"},
    {"wrong_root", reader(sequence::parseOrder), "<orders/>", "expected <order>"},
    {"group_below_min", reader(occurs::parseGroups), "<groups><a>1</a><b>1</b></groups>",
     "/groups: expected at least 2 groups starting with <a>, found the end of the content"},
    {"group_above_max", reader(occurs::parseGroups),
     "<groups><a/><b/><a/><b/><a/><b/><a/><b/></groups>",
     "/groups: expected at most 3 groups starting with <a>, found <a>"},
    {"choice_below_min", reader(occurs::parseChoices), "<choices><c/></choices>",
     "/choices: expected at least 2 of <c>, <d>"},
    {"choice_above_max", reader(occurs::parseChoices), "<choices><c/><d/><c/><d/></choices>",
     "/choices: expected at most 3"},
    {"group_choice_below_min", reader(occurs::parseMixed), "<mixed><e/></mixed>",
     "/mixed: expected at least 2 of <e> or a group starting with <f>"},
    {"group_choice_above_max", reader(occurs::parseMixed), "<mixed><e/><f/><g/><e/><e/></mixed>",
     "/mixed: expected at most 3 of <e> or a group starting with <f>, found <e>"},
    {"many_alternatives_unknown_member", reader(many::parseTests),
     "<tests xmlns='urn:example:many'><t34 id='a'/></tests>", "/tests: expected the end"},
    {"many_alternatives_unknown_type", reader(many::parseTests),
     "<tests xmlns='urn:example:many' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'>"
     "<state xsi:type='State34'/></tests>",
     "/tests/state: expected xsi:type naming"},
    {"one_alternative_none", reader(one_alternative::parseRange), "<range hint='h'/>",
     "/range: expected at least 1 <bound> (0 read), found the end of the content"},
    {"one_alternative_sequence_missing", reader(one_alternative::parseSpan),
     "<span><to>2</to></span>", "/span: expected <from>, found <to>"},
    {"one_alternative_above_max", reader(one_alternative::parseSpan),
     "<span><from>1</from><step>1</step><step>2</step><step>3</step><step>4</step></span>",
     "/span: expected at most 3 <step>"},
    // The element of a simple-typed member declares no attributes, as a class's element does
    // not declare undeclared ones: a member, an alternative, an xs:all member, a document.
    {"simple_member_attribute", reader(sequence::parseOrder),
     "<order><id bogus='x'/><line><sku/><quantity/><quantity/></line><paid>1</paid></order>",
     "/order/id: expected no attributes, found the attribute bogus"},
    {"nil_member_attribute", reader(choice::parseShape), "<shape><point bogus='1'/></shape>",
     "/shape/point: expected no attributes, found the attribute bogus"},
    {"simple_alternative_attribute", reader(choice::parseShape),
     "<shape><circle bogus='1'>1</circle></shape>", "found the attribute bogus"},
    {"all_member_attribute", reader(all::parsePrinter),
     "<printer><make bogus='1'/><model/></printer>", "found the attribute bogus"},
    {"simple_document_attribute", reader(simple_content::parseNote), "<note bogus='1'>x</note>",
     "/note: expected no attributes, found the attribute bogus"},
    {"wrong_root_namespace", reader(books::parseBook), "<book><title/><isbn/></book>",
     "/: expected <book> in namespace urn:example:books, found <book> in no namespace"},
    {"root_in_another_namespace", reader(books::parseBook),
     "<b:book xmlns:b='urn:other'><title/><isbn/></b:book>",
     "expected <book> in namespace urn:example:books, found <b:book> in namespace urn:other"},
};

// Passing the row's name on keeps a failing case recognisable by what is wrong with its document.
INSTANTIATE_TEST_SUITE_P(Shapes, BadDocuments, ::testing::ValuesIn(badDocuments),
                         [](const auto& test) { return std::string(test.param.name); });

#ifndef QUENDEL_TEXT_VALUES
// ---- Typed values -------------------------------------------------------------------------

TEST(TypedValues, HoldTheValuesOfTheirTypes) {
  // The expected values below are the ones written in everyValue, so a change there has to be
  // followed here.
  const values::Values v = values::parseValues(everyValue, "values.xml");
  // The comparison with 7 would pass for a wider integer as well, so the exact type is checked
  // apart from it.
  static_assert(std::is_same_v<decltype(v.opcode), std::uint8_t>);
  EXPECT_EQ(v.opcode, 7);
  // The member has an underscore because int is a keyword in C++; float_ and double_ have one for
  // the same reason.
  EXPECT_EQ(v.int_, 2147483647);
  // The largest 64-bit value: a detour through a signed type or a double would change it.
  EXPECT_EQ(v.unsignedLong, 18446744073709551615u);
  // With 30 digits the number fits no built-in integer type, so it is compared in its text form.
  EXPECT_EQ(quendel::format(v.integer), "-123456789012345678901234567890");
  EXPECT_TRUE(v.decimal.sameRepresentation(quendel::parseDecimal("24.90")));
  // 2147483648 is a power of two and exact in a float, which is why plain equality is right here.
  EXPECT_EQ(v.float_, 2147483648.0f);
  // <double> repeats, so its values are in a vector; the first is the 12.37 of the document.
  EXPECT_EQ(v.double_.at(0), 12.37);
  EXPECT_EQ(v.date.year, 2026);
  EXPECT_EQ(v.hexBinary, (quendel::Bytes{0x0A, 0x0B}));
  EXPECT_EQ(v.nmtokens, (std::vector<std::string>{"a", "b"}));
  // "dark blue" has a space and cannot be an enumerator, so the C++ name has an underscore.
  EXPECT_EQ(v.colour,
            (std::vector<values::Colour>{values::Colour::red, values::Colour::dark_blue}));
  // The text comes back as the schema spells it, with the space, and not as the enumerator's name.
  EXPECT_EQ(values::toText(values::Colour::dark_blue), "dark blue");
  EXPECT_EQ(v.sizes, (std::vector<std::int32_t>{1, 2, 3}));
  ASSERT_TRUE(std::holds_alternative<values::Auto>(v.size));  // the int member tried first
  EXPECT_EQ(v.percent, 100);
  EXPECT_EQ(v.level, quendel::Integer(3));
  // Attributes with a default that were absent read as the default and are not set.
  EXPECT_FALSE(v.version.isSet());
  // get() gives the default while nothing is set. The default keeps the form it has in the schema,
  // 1.0 and not 1.
  EXPECT_TRUE(v.version.get().sameRepresentation(quendel::parseDecimal("1.0")));
  EXPECT_EQ(v.shade, values::Colour::green);
  EXPECT_EQ(v.kinds.get(), (std::vector<std::int32_t>{1, 2}));
  // The spaces around the number are not part of the value: " 42 " reads as 42.
  EXPECT_EQ(values::parseCount("<count> 42 </count>", "count.xml"), 42u);
}

TEST(TypedValues, DefaultsAreWrittenOnlyWhenSet) {
  // Neither version nor shade is in everyValue, so both start out as unset.
  values::Values v = values::parseValues(everyValue, "values.xml");
  std::string written = values::serialiseValues(v, compact);
  // Were the defaults written, the round trip would add attributes that the document never had.
  EXPECT_EQ(written.find("version="), std::string::npos) << written;
  EXPECT_EQ(written.find("shade="), std::string::npos) << written;
  v.shade = values::Colour::green;  // the default, set by the program: written
  // A value other than the default, with a trailing zero that has to survive in the text.
  v.version = quendel::parseDecimal("2.50");
  written = values::serialiseValues(v, compact);
  EXPECT_NE(written.find("shade=\"green\""), std::string::npos) << written;
  EXPECT_NE(written.find("version=\"2.50\""), std::string::npos) << written;
  const values::Values again = values::parseValues(written, "again.xml");
  // An attribute that is present counts as set even when it says the same as the default, so
  // writing `again` would keep it.
  EXPECT_TRUE(again.shade.isSet());
  // Compares the whole object after the second reading, including the two attributes that were set
  // by the program.
  EXPECT_TRUE(again == v);
}

TEST(TypedValues, QNamesResolveInScopeAndDeclareTheirPrefixWhenWritten) {
  std::string document = everyValue;
  // The 12 is the length of "</hexBinary>", so the element goes in right behind it, where the
  // schema has <qname>; the 0 means that nothing is replaced. It is not part of everyValue because
  // its prefix does not come back as it was, and the round trip compares text.
  document.replace(document.find("</hexBinary>") + 12, 0, "<qname xmlns:p='urn:p'>p:local</qname>");
  const values::Values v = values::parseValues(document, "values.xml");
  ASSERT_TRUE(v.qname.has_value());
  // The value is the namespace and the local name. The prefix p is used to find the namespace and
  // then forgotten.
  EXPECT_EQ(*v.qname, (quendel::QName{"urn:p", "local"}));
  const std::string written = values::serialiseValues(v, compact);
  // The writer makes up a prefix, ns1, and declares it on the element that needs it, so the value
  // does not depend on declarations further out.
  EXPECT_NE(written.find("<qname xmlns:ns1=\"urn:p\">ns1:local</qname>"), std::string::npos)
      << written;
  // The texts differ in the prefix, but the objects are equal, as both names resolve to the same
  // namespace.
  EXPECT_TRUE(values::parseValues(written, "written.xml") == v);
}

TEST(TypedValues, NotANumberIsWrittenAsNaN) {
  values::Values v = values::parseValues(everyValue, "values.xml");
  // Takes the place of all five doubles of the document. NaN is not in everyValue because it never
  // equals itself, so the object comparison of the round trip would fail.
  v.double_ = {std::numeric_limits<double>::quiet_NaN()};
  const std::string written = values::serialiseValues(v, compact);
  // XML Schema has just this spelling; the usual C++ output would be nan.
  EXPECT_NE(written.find("<double>NaN</double>"), std::string::npos) << written;
  // isnan, because a comparison with == is false for a NaN even when it was read correctly.
  EXPECT_TRUE(std::isnan(values::parseValues(written, "nan.xml").double_.at(0)));
}

// The patterns of one restriction are alternatives: a value that matches any of them reads.
TEST(TypedValues, AValueMatchingAnyOfItsPatternsReads) {
  std::string document = everyValue;
  const std::size_t at = document.find("<code>AB</code>");
  // A missing element would make replace throw std::out_of_range, which says less than this check
  // does.
  ASSERT_NE(at, std::string::npos);
  // The 15 is the length of "<code>AB</code>": 6 for the start tag, 2 for the text and 7 for the
  // end tag.
  document.replace(at, 15, "<code>12</code>");
  // "12" fits the pattern for digits and not the one for capital letters. Both have length 2, so
  // the length facets have no part in the result.
  EXPECT_EQ(values::parseValues(document, "either.xml").code, std::optional<std::string>("12"));
}

// A value that is not of its type, or breaks a facet, is refused where it is.
struct BadValue {
  // Used as the test's name, so unique and without spaces or punctuation, like the names in the
  // tables above.
  const char* name;
  const char* from;  // replaced in everyValue
  // May differ from `from` in length and even in the attribute it names: one row puts version in
  // the place of weight.
  const char* to;
  const char* message;  // a fragment of what()
};

// A table of its own, because these documents are made from everyValue instead of being written
// out.
class BadValues : public ::testing::TestWithParam<BadValue> {};

TEST_P(BadValues, FailToReadSayingWhereAndWhy) {
  const BadValue& c = GetParam();
  std::string document = everyValue;
  // Finds the first occurrence only. Where an element repeats, `from` therefore holds enough text
  // to pick one: "<double>INF</double>" is the second <double>, which the message has to call
  // double[2].
  const std::size_t at = document.find(c.from);
  // Catches a row that no longer fits everyValue. Without it the replacement below would throw,
  // and the test would fail without naming the text that is missing.
  ASSERT_NE(at, std::string::npos) << c.from;
  document.replace(at, std::string(c.from).size(), c.to);
  // The document keeps its shape and just one value is wrong, so InvalidValueError is the
  // exception to expect, not the MalformedDocumentError of the tests above.
  try {
    values::parseValues(document, "bad.xml");
    FAIL() << "read " << document;
  } catch (const quendel::InvalidValueError& error) {
    EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    // rfind with position 0 can match only at the very start, which makes this a test for a
    // prefix: the message has to open with the location. The documents have a single line, so the
    // line number is 1.
    EXPECT_EQ(std::string(error.what()).rfind("bad.xml:1:", 0), 0u) << error.what();
  }
}

// Many values lie just beyond a bound, so that an inclusive and an exclusive one cannot be
// confused: 256 for a limit of 255, 101 for at most 100, but 10000 itself for less than 10000 and
// 0 itself for greater than 0. 2026-02-30 is well formed and still no date. A1 has a part for
// either pattern, but a pattern has to match the whole value. 010203 is three bytes where <digest>
// has four.
const BadValue badValues[] = {
    {"attribute_not_a_number", "opcode=\"7\"", "opcode=\"zero\"",
     "/values/@opcode: \"zero\" is not an xs:unsignedByte"},
    {"attribute_out_of_range", "opcode=\"7\"", "opcode=\"256\"",
     "/values/@opcode: \"256\" is not an xs:unsignedByte (out of range 0 to 255)"},
    {"defaulted_attribute", "weight=\"0.1\"", "version=\"1.0.0\"",
     "/values/@version: \"1.0.0\" is not an xs:decimal"},
    {"element_out_of_range", "<byte>-128</byte>", "<byte>128</byte>",
     "/values/byte: \"128\" is not an xs:byte"},
    {"unbounded_integer_sign", "<negativeInteger>-1</negativeInteger>",
     "<negativeInteger>0</negativeInteger>", "/values/negativeInteger: \"0\" is not"},
    {"repeated_element", "<double>INF</double>", "<double>+INF</double>",
     "/values/double[2]: \"+INF\" is not an xs:double"},
    {"date", "<date>2026-12-25</date>", "<date>2026-02-30</date>", "/values/date: \"2026-02-30\""},
    {"binary", "<base64Binary>AQID</base64Binary>", "<base64Binary>AQI</base64Binary>",
     "/values/base64Binary: \"AQI\" is not an xs:base64Binary"},
    {"min_length", "<code>AB</code>", "<code>A</code>", "/values/code: \"A\" is not"},
    {"max_length", "<code>AB</code>", "<code>ABCDE</code>", "/values/code: \"ABCDE\" is not"},
    {"pattern", "<code>AB</code>", "<code>ab</code>",
     "/values/code: \"ab\" is not matched by \"([A-Z]+)|([0-9]+)\" (pattern)"},
    {"both_patterns", "<code>AB</code>", "<code>A1</code>",
     "/values/code: \"A1\" is not matched by \"([A-Z]+)|([0-9]+)\" (pattern)"},
    {"enumeration_of_text", "<colour>red</colour>", "<colour>blue</colour>",
     "/values/colour[1]: \"blue\" is not one of \"red\", \"green\", \"dark blue\""},
    {"list_item", "<sizes>1 2 3</sizes>", "<sizes>1 x 3</sizes>",
     "/values/sizes: \"x\" is not an xs:int"},
    {"union", "<size>auto</size>", "<size>big</size>",
     "/values/size: \"big\" is not a value of the simple type 'SizeOrAuto'"},
    {"max_inclusive", "<percent>100</percent>", "<percent>101</percent>",
     "/values/percent: \"101\" is not at most 100"},
    {"min_exclusive", "<price>9999.99</price>", "<price>0</price>",
     "/values/price: \"0\" is not greater than 0"},
    {"max_exclusive", "<price>9999.99</price>", "<price>10000</price>",
     "/values/price: \"10000\" is not less than 10000"},
    {"fraction_digits", "<price>9999.99</price>", "<price>1.234</price>",
     "/values/price: \"1.234\""},
    {"total_digits", "<price>9999.99</price>", "<price>9999.991</price>",
     "/values/price: \"9999.991\""},
    {"length_of_binary", "<digest>01020304</digest>", "<digest>010203</digest>",
     "/values/digest: \"010203\""},
    {"enumeration_of_numbers", "<level>3</level>", "<level>4</level>",
     "/values/level: \"4\" is not"},
};

// The row's name again stands in the test's name, here to tell which type or facet refused the
// value.
INSTANTIATE_TEST_SUITE_P(Typed, BadValues, ::testing::ValuesIn(badValues),
                         [](const auto& test) { return std::string(test.param.name); });

// The codecs' compiled patterns and bounds are made on first use, which threads may race to, and
// then shared by every thread that reads.
TEST(TypedValues, ReadOnManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  // One inner vector per thread, all made before the first thread starts. Each thread appends to
  // its own and the outer vector is not resized, so no lock is needed.
  std::vector<std::vector<values::Values>> read(4);
  for (std::size_t t = 0; t < read.size(); ++t) {
    // t is copied, as the loop goes on to change it, while read is shared by reference and has to
    // outlive the threads, which the joins below ensure.
    threads.emplace_back([&read, t] {
      // Twenty readings per thread, 80 in all, so that the threads overlap beyond the first use.
      for (int i = 0; i < 20; ++i) read[t].push_back(values::parseValues(everyValue, "v.xml"));
    });
  }
  // Joining comes before the results are looked at, since until then the threads may still write
  // to them. A std::thread destroyed while joinable would also end the program.
  for (std::thread& thread : threads) thread.join();
  // Read after the threads and not before: when this test runs alone, an earlier reading would
  // already have made the patterns and bounds, and there would be no race to try.
  const values::Values expected = values::parseValues(everyValue, "values.xml");
  for (const std::vector<values::Values>& each : read)
    for (const values::Values& v : each) EXPECT_TRUE(v == expected);
}

// A document whose root is a simple value has no class around it, so the check and the location
// have to come from the parse function of the root itself.
TEST(TypedValues, ASimpleDocumentElementIsCheckedToo) {
  try {
    values::parseCount("<count>-1</count>", "count.xml");
    FAIL();
  } catch (const quendel::InvalidValueError& error) {
    // The one place that compares a whole message. Column 8 is where the text begins, behind the
    // seven characters of <count>; the path is just the root, without an index.
    EXPECT_STREQ(error.what(),
                 "count.xml:1:8: /count: \"-1\" is not an xs:unsignedInt (out of range 0 to "
                 "4294967295)");
  }
}
#endif

}  // namespace
