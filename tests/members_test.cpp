// The members, attributes and wildcards of binding classes: each occurrence kind read from good
// and bad documents (with the exact message of every bad one), namespaces in their written forms,
// documents read without namespaces, and the writers' output read back.
#include <quendel/document.hpp>
#include <quendel/members.hpp>
#include <quendel/readers.hpp>
#include <quendel/utf8.hpp>
#include <quendel/values.hpp>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace {

using namespace quendel;
using xercesc::DOMElement;
using xercesc::DOMNode;

const XMLCh kNs[] = u"urn:quendel:test";
// A second namespace, used wherever a test needs an element or attribute that must not be mistaken
// for one in kNs.
const XMLCh kOther[] = u"urn:quendel:other";

constexpr XMLName kA{nullptr, u"a"};
constexpr XMLName kB{nullptr, u"b"};
constexpr XMLName kC{nullptr, u"c"};
constexpr XMLName kPart{nullptr, u"part"};
constexpr XMLName kLabel{nullptr, u"label"};
constexpr XMLName kMarker{nullptr, u"m"};
constexpr XMLName kNode{nullptr, u"node"};
constexpr XMLName kName{nullptr, u"name"};
constexpr XMLName kCode{nullptr, u"code"};
constexpr XMLName kNote{nullptr, u"note"};
constexpr XMLName kFlag{nullptr, u"flag"};

// ---- Binding classes of the shape the generator emits -----------------------------------------

// <part code="..." [note="..."] [flag="..."]><label>...</label></part>
struct Part {
  // The field type decides what a missing attribute means: for the plain string code it is an
  // error, for the optional note and flag it clears the value. The same holds for the label
  // element, which must be present.
  std::u16string code;
  std::optional<std::u16string> note;
  std::optional<bool> flag;
  std::u16string label;

  Part() = default;
  explicit Part(const DOMElement* element) {
    // The order of this array is the order in which an error lists the allowed names: code, note,
    // flag. The count passed below has to match its length.
    static const XMLName attributes[] = {kCode, kNote, kFlag};
    checkAttributes(element, attributes, 3);
    readAttribute(element, kCode, code);
    readAttribute(element, kNote, note);
    readAttribute(element, kFlag, flag);
    Members members(element);
    members.read(kLabel, label);
    // Rejects whatever follows the label. Without this call a stray element after the last member
    // would be ignored.
    members.end();
  }
  // Writes in the order the constructor reads, as the reading cursor accepts members in that order
  // alone. Disengaged optionals write nothing, which reads back as disengaged.
  void writeToDOM(DOMElement* element) const {
    writeAttribute(element, kCode, code);
    writeAttribute(element, kNote, note);
    writeAttribute(element, kFlag, flag);
    writeMember(element, kLabel, label);
  }
  bool operator==(const Part& o) const {
    return code == o.code && note == o.note && flag == o.flag && label == o.label;
  }
};

// An empty type that ends with the plain nil check, as the specified readers do it.
struct Marker {
  Marker() = default;
  explicit Marker(const DOMElement* element) {
    nil nothing;
    readFromDOM(nothing, eatSpace(element->getFirstChild()));
  }
  // Has nothing to add: the member writer has already made the element, and an empty element is
  // what the constructor accepts.
  void writeToDOM(DOMElement*) const {}
  bool operator==(const Marker&) const { return true; }
};

// A type that contains itself: <node><name>...</name>[<node>...</node>]</node>.
struct Node {
  std::u16string name;
  // The optional says whether there is a child. The Box inside it is needed because Node is still
  // incomplete here and cannot contain itself by value.
  std::optional<Box<Node>> child;

  Node() = default;
  explicit Node(const DOMElement* element) {
    Members members(element);
    members.read(kName, name);
    members.read(kNode, child);
    members.end();
  }
  void writeToDOM(DOMElement* element) const {
    writeMember(element, kName, name);
    writeMember(element, kNode, child);
  }
  bool operator==(const Node& o) const { return name == o.name && child == o.child; }
};

// ---- Printing what was read --------------------------------------------------------------------

std::string show(const std::u16string& text) { return '"' + toUtf8(text) + '"'; }
std::string show(bool value) { return value ? "true" : "false"; }
std::string show(const nil&) { return "nil"; }
std::string show(const Marker&) { return "marker"; }
std::string show(const Part& p) {
  return "part(" + toUtf8(p.code) + "," + (p.note ? show(*p.note) : "-") + "," +
         (p.flag ? show(*p.flag) : "-") + "," + show(p.label) + ")";
}
// Recurses into the child; the first dereference opens the optional and the second the Box. Three
// nested nodes print as "1">"2">"3".
std::string show(const Node& n) { return show(n.name) + (n.child ? ">" + show(**n.child) : ""); }
std::string show(const AnyElement& e) { return "<" + toUtf8(e.element()->getNodeName()) + ">"; }
// The three container templates are declared before any is defined because they call one another,
// for example for an optional of a variant. Argument-dependent lookup would search namespace std
// for such types and not find these functions, so they must be visible by ordinary lookup at each
// definition.
template <class T>
std::string show(const std::optional<T>& value);
template <class... T>
std::string show(const std::variant<T...>& value);
template <class T>
std::string show(const std::vector<T>& values);
template <class T>
std::string show(const std::optional<T>& value) {
  return value ? show(*value) : "none";
}
template <class... T>
std::string show(const std::variant<T...>& value) {
  // The index in front tells which alternative was read, so that text and a boolean that happen to
  // print alike are still told apart: 1:true is the second alternative.
  return std::to_string(value.index()) + ":" +
         std::visit([](const auto& v) { return show(v); }, value);
}
template <class T>
std::string show(const std::vector<T>& values) {
  std::string text = "[";
  // The text starts as "[", so a size above 1 means that an element has already been written and a
  // comma is due.
  for (const T& value : values) text += (text.size() > 1 ? "," : "") + show(value);
  return text + "]";
}

// Reads the members of `root` by one occurrence kind and prints them.
using Reader = std::function<std::string(const DOMElement*)>;

// The type T selects the overload of read, and with it the occurrence kind: a plain type must
// occur once, while std::vector<Part> is a repeated member. The name is captured by value, since
// the returned function runs long after this call has returned.
template <class T>
Reader one(XMLName name) {
  return [name](const DOMElement* root) {
    Members members(root);
    T value{};
    members.read(name, value);
    members.end();
    return show(value);
  };
}

// <a>? then <b>.
std::string optionalThenB(const DOMElement* root) {
  Members members(root);
  std::optional<std::u16string> a;
  std::u16string b;
  // When the next element is not <a> this read leaves the cursor where it is, so the <b> in
  // "<r><b>2</b></r>" is still there for the required read that follows.
  members.read(kA, a);
  members.read(kB, b);
  members.end();
  return show(a) + " " + show(b);
}

// <a>{1,2} then <c>?.
std::string repeated(const DOMElement* root) {
  Members members(root);
  std::vector<std::u16string> a;
  std::optional<nil> c;
  // Without stopAtMax a third <a> is an error of this read, "expected at most 2 <a>", and is not
  // left for the read of <c>.
  members.read(kA, a, 1, 2);
  members.read(kC, c);
  members.end();
  return show(a) + " " + show(c);
}

// The position of a name is the index of the variant alternative it fills: <a> gives alternative
// 0, the text, and <b> alternative 1, the boolean. The order has to match the variants below.
const XMLName kAOrB[] = {kA, kB};

std::string choice(const DOMElement* root) {
  Members members(root);
  std::variant<std::u16string, bool> value;
  members.readChoice(kAOrB, value);
  members.end();
  return show(value);
}

// (<a>|<b>)? then <c>.
std::string optionalChoice(const DOMElement* root) {
  Members members(root);
  std::optional<std::variant<std::u16string, bool>> value;
  nil c;
  // If neither name is next, the optional is cleared and the cursor stays, so <c> is read as if
  // the choice were not there. A second choice element is then reported by the read of <c>.
  members.readChoice(kAOrB, value);
  members.read(kC, c);
  members.end();
  return show(value);
}

// (<a>|<b>){1,3}.
std::string repeatedChoice(const DOMElement* root) {
  Members members(root);
  std::vector<std::variant<std::u16string, bool>> values;
  members.readChoice(kAOrB, values, 1, 3);
  members.end();
  return show(values);
}

// Up to two elements of another namespace, then <a>.
std::string wildcard(const DOMElement* root) {
  Members members(root);
  std::vector<AnyElement> any;
  std::u16string a;
  // The predicate decides where the wildcard ends: the first element it refuses stays for the next
  // read. An element such as <p:w> of a third namespace is therefore reported as an unexpected
  // <a>, not as a bad wildcard.
  members.readAny(any, 0, 2, [](const DOMElement* e) {
    return xercesc::XMLString::equals(e->getNamespaceURI(), kOther);
  });
  members.read(kA, a);
  members.end();
  return show(any) + " " + show(a);
}

// At least one element of any namespace.
std::string someWildcard(const DOMElement* root) {
  Members members(root);
  std::vector<AnyElement> any;
  // An element in no namespace has a null namespace URI and is refused, so "<r><a/></r>" falls
  // short of the minimum of 1 with <a> as the element found.
  members.readAny(any, 1, unbounded,
                  [](const DOMElement* e) { return e->getNamespaceURI() != nullptr; });
  members.end();
  return show(any);
}

const XMLName kBOrC[] = {kB, kC};

// (<a>{1,2} | (<b>|<c>){1,2} | one element of another namespace)*: each particle of the repeated
// choice read with stopAtMax, one repetition a bracket.
std::string repetition(const DOMElement* root) {
  Members members(root);
  std::string out;
  // Every branch reads with a minimum of 1, so a pass either takes an element or throws. A minimum
  // of 0 could leave the cursor in place and repeat the loop without end.
  while (const DOMElement* next = members.peekElement()) {
    if (isElementNamed(next, kA)) {
      std::vector<std::u16string> a;
      // With stopAtMax a full particle returns instead of reporting the next <a>. Three in a row
      // give ["1","2"] in one pass and ["3"] in the following one.
      members.read(kA, a, 1, 2, stopAtMax);
      out += show(a);
    } else if (isElementNamed(next, kB) || isElementNamed(next, kC)) {
      std::vector<std::variant<bool, nil>> choices;
      // One repetition may mix the two names: from <b>1</b><c/><b>0</b> the first pass takes two
      // and prints [0:true,1:nil], the second prints [0:false].
      members.readChoice(kBOrC, choices, 1, 2, stopAtMax);
      out += show(choices);
    } else {
      std::vector<AnyElement> any;
      // Also reached for elements that fit no particle. The predicate then refuses them, and the
      // minimum of 1 turns that into an error instead of an endless loop.
      members.readAny(any, 1, 1, stopAtMax, [](const DOMElement* e) {
        return xercesc::XMLString::equals(e->getNamespaceURI(), kOther);
      });
      out += show(any);
    }
  }
  members.end();
  return out;
}

// ---- The table -----------------------------------------------------------------------------

struct MemberCase {
  const char* name;
  Reader read;
  std::string xml;          // parsed with locations as "t.xml"; <r> is the root
  // Holds either outcome in one string. In a message the location of an element is just past its
  // start tag, that of text, a comment or a processing instruction is its first character, and the
  // end of the content is placed just past the parent's start tag. In "<r><a/><a/></r>" the second
  // <a> fills columns 8 to 11, hence 1:12.
  std::string expected;     // what read printed, or the message of the error it threw
  bool keepMarkup = false;  // keep comments and processing instructions
};

// googletest finds this function by argument-dependent lookup and prints the case name where it
// would otherwise dump the bytes of the structure.
void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.name; }

// Must be defined before the table, whose initialisers use it. With substr(1) 23 characters
// remain, leaving room for one more: the two-byte letter fills it and what follows is cut, while
// the four-byte character alone still fits, counted as one although it is a surrogate pair.
const std::string k24 = "abcdefghijklmnopqrstuvwx";  // as much as a message quotes

const MemberCase kMemberCases[] = {
    // Exactly one
    {"OneText", one<std::u16string>(kA), "<r><a>x</a></r>", R"("x")"},
    {"OneKeepsWhitespaceOnlyText", one<std::u16string>(kA), "<r>\n <a> </a>\n</r>", R"(" ")"},
    {"OneKeepsSpaceAroundText", one<std::u16string>(kA), "<r><a>  x y\t</a></r>", "\"  x y\t\""},
    {"OneEmptyElementIsEmptyText", one<std::u16string>(kA), "<r><a/></r>", R"("")"},
    {"OneCDATAIsText", one<std::u16string>(kA), "<r><a>x<![CDATA[<y>]]>z</a></r>", R"("x<y>z")"},
    {"OneMissing", one<std::u16string>(kA), "<r>\n  <b>x</b>\n</r>",
     "t.xml:2:6: /r: expected <a>, found <b>"},
    {"OneAtTheEnd", one<std::u16string>(kA), "<r>\n</r>",
     "t.xml:1:4: /r: expected <a>, found the end of the content"},
    {"OneTwice", one<std::u16string>(kA), "<r><a/><a/></r>",
     "t.xml:1:12: /r: expected the end of <r>, found <a>"},
    {"OneHoldingAnElement", one<std::u16string>(kA), "<r><a>x<i/></a></r>",
     "t.xml:1:12: /r/a: expected text, found <i>"},
    {"OneAfterText", one<std::u16string>(kA), "<r>stray<a/></r>",
     R"(t.xml:1:4: /r: expected <a>, found the text "stray")"},
    {"OneAfterAComment", one<std::u16string>(kA), "<r><!--c--><a/></r>",
     "t.xml:1:4: /r: expected <a>, found a comment", true},
    {"OneAfterAProcessingInstruction", one<std::u16string>(kA), "<r><?go now?><a/></r>",
     "t.xml:1:4: /r: expected <a>, found the processing instruction <?go?>", true},
    // The quoted text: 24 characters, cut on a character boundary, control characters escaped.
    {"QuotedTextOfExactlyTheLimit", one<std::u16string>(kA), "<r>" + k24 + "</r>",
     "t.xml:1:4: /r: expected <a>, found the text \"" + k24 + "\""},
    {"QuotedTextOneOverTheLimit", one<std::u16string>(kA), "<r>" + k24 + "y</r>",
     "t.xml:1:4: /r: expected <a>, found the text \"" + k24 + "...\""},
    {"QuotedTextCutBeforeAMultibyteCharacter", one<std::u16string>(kA),
     "<r>" + k24.substr(1) + "\xC3\xA9\xF0\x9F\x98\x80</r>",
     "t.xml:1:4: /r: expected <a>, found the text \"" + k24.substr(1) + "\xC3\xA9...\""},
    {"QuotedTextKeepsAWholeSurrogatePair", one<std::u16string>(kA),
     "<r>" + k24.substr(1) + "\xF0\x9F\x98\x80</r>",
     "t.xml:1:4: /r: expected <a>, found the text \"" + k24.substr(1) + "\xF0\x9F\x98\x80\""},
    {"QuotedTextEscapesControlCharacters", one<std::u16string>(kA), "<r>x&#9;\"y\"&#13;\\</r>",
     R"(t.xml:1:4: /r: expected <a>, found the text "x\t\"y\"\r\\")"},
    // Optional
    {"OptionalPresent", optionalThenB, "<r><a>1</a><b>2</b></r>", R"("1" "2")"},
    {"OptionalAbsent", optionalThenB, "<r><b>2</b></r>", R"(none "2")"},
    {"OptionalTwice", optionalThenB, "<r><a>1</a><a>1</a><b/></r>",
     "t.xml:1:15: /r: expected <b>, found <a>"},
    // Repeated, 1 to 2
    {"RepeatedAtTheMinimum", repeated, "<r><a>1</a></r>", R"(["1"] none)"},
    {"RepeatedAtTheMaximum", repeated, "<r><a>1</a> <a>2</a><c/></r>", R"(["1","2"] nil)"},
    {"RepeatedBelowTheMinimum", repeated, "<r>\n<c/></r>",
     "t.xml:2:5: /r: expected at least 1 <a> (0 read), found <c>"},
    {"RepeatedAboveTheMaximum", repeated, "<r><a/><a/>\n<a/></r>",
     "t.xml:2:5: /r: expected at most 2 <a>, found <a>"},
    // Choice
    {"ChoiceFirst", choice, "<r><a>x</a></r>", R"(0:"x")"},
    {"ChoiceSecond", choice, "<r><b>1</b></r>", "1:true"},
    {"ChoiceOfNone", choice, "<r><c/></r>", "t.xml:1:8: /r: expected one of <a>, <b>, found <c>"},
    {"ChoiceAtTheEnd", choice, "<r/>",
     "t.xml:1:5: /r: expected one of <a>, <b>, found the end of the content"},
    {"OptionalChoicePresent", optionalChoice, "<r><b>0</b><c/></r>", "1:false"},
    {"OptionalChoiceAbsent", optionalChoice, "<r><c/></r>", "none"},
    {"OptionalChoiceTwice", optionalChoice, "<r><b>0</b><a/><c/></r>",
     "t.xml:1:16: /r: expected <c>, found <a>"},
    {"RepeatedChoiceMixed", repeatedChoice, "<r><a>x</a><b>t</b><a/></r>",
     R"([0:"x",1:true,0:""])"},
    {"RepeatedChoiceAboveTheMaximum", repeatedChoice, "<r><a/><b/><a/><b/></r>",
     "t.xml:1:20: /r: expected at most 3 of <a>, <b>, found <b>"},
    {"RepeatedChoiceBelowTheMinimum", repeatedChoice, "<r></r>",
     "t.xml:1:4: /r: expected at least 1 of <a>, <b> (0 read), found the end of the content"},
    // nil and bool
    {"NilWithWhitespace", one<nil>(kA), "<r><a> \n </a></r>", "nil"},
    {"NilWithText", one<nil>(kA), "<r><a> x </a></r>",
     R"(t.xml:1:7: /r/a: expected no content, found the text " x ")"},
    {"BoolTrue", one<bool>(kA), "<r><a> true</a></r>", "true"},
    {"BoolOne", one<bool>(kA), "<r><a>1</a></r>", "true"},
    {"BoolByTheReadersRule", one<bool>(kA), "<r><a>yes</a></r>", "false"},
    {"BoolEmpty", one<bool>(kA), "<r><a/></r>", "false"},
    {"BoolHoldingAnElement", one<bool>(kA), "<r><a>t<i/></a></r>",
     "t.xml:1:12: /r/a: expected a boolean, found <i>"},
    // Binding classes
    {"ClassWithAttributes", one<Part>(kPart),
     "<r><part code='p1' note='' flag=' 1' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'"
     " xsi:type='Part'><label>L</label></part></r>",
     R"(part(p1,"",true,"L"))"},
    {"ClassWithoutOptionalAttributes", one<Part>(kPart), "<r><part code=''><label/></part></r>",
     R"(part(,-,-,""))"},
    {"ClassMissingARequiredAttribute", one<Part>(kPart), "<r>\n<part><label/></part></r>",
     "t.xml:2:7: /r/part: expected the attribute code, found none"},
    {"ClassWithAnUndeclaredAttribute", one<Part>(kPart),
     "<r><part code='1' colour='red'><label/></part></r>",
     "t.xml:1:32: /r/part: expected only the attributes code, note, flag, found the attribute "
     "colour"},
    {"ClassMemberWrongInTheSecondOfTwo", one<std::vector<Part>>(kPart),
     "<r><part code='1'><label/></part>\n<part code='2'><name/></part></r>",
     "t.xml:2:23: /r/part[2]: expected <label>, found <name>"},
    {"ClassNilCheckIsLocatedAtTheMember", one<Marker>(kMarker), "<r>\n<m>x</m></r>",
     "t.xml:2:4: /r/m: expected the end of <m>, found more content"},
    {"BoxNested", one<Node>(kNode),
     "<r><node><name>1</name><node><name>2</name><node><name>3</name></node></node></node></r>",
     R"("1">"2">"3")"},
    {"BoxErrorDeepInside", one<Node>(kNode),
     "<r><node><name>1</name><node><name>2</name>\n<name/></node></node></r>",
     "t.xml:2:8: /r/node/node: expected the end of <node>, found <name>"},
    // Wildcards
    {"WildcardNone", wildcard, "<r><a>x</a></r>", R"([] "x")"},
    {"WildcardTwo", wildcard, "<r xmlns:o='urn:quendel:other'><o:w/><o:v>t</o:v><a/></r>",
     R"([<o:w>,<o:v>] "")"},
    {"WildcardAboveTheMaximum", wildcard,
     "<r xmlns:o='urn:quendel:other'><o:w/><o:w/><o:w/><a/></r>",
     "t.xml:1:50: /r: expected at most 2 wildcard elements, found <o:w>"},
    {"WildcardOfAnotherNamespace", wildcard, "<r xmlns:p='urn:p'><p:w/><a/></r>",
     "t.xml:1:26: /r: expected <a>, found <p:w>"},
    // Inside a repetition, a particle at its maximum leaves the next element to the next one.
    {"RepetitionParticlesStopAtTheirMaximum", repetition,
     "<r xmlns:o='urn:quendel:other'><a>1</a><a>2</a><a>3</a><b>1</b><c/><b>0</b><o:w/><o:v/>"
     "<a>4</a></r>",
     R"(["1","2"]["3"][0:true,1:nil][0:false][<o:w>][<o:v>]["4"])"},
    {"RepetitionParticleBelowItsMinimum", repetition, "<r xmlns:p='urn:p'><a/><p:w/></r>",
     "t.xml:1:30: /r: expected at least 1 wildcard elements (0 read), found <p:w>"},
    {"WildcardBelowTheMinimum", someWildcard, "<r><a/></r>",
     "t.xml:1:8: /r: expected at least 1 wildcard elements (0 read), found <a>"},
};

class MemberCases : public ::testing::TestWithParam<MemberCase> {};

TEST_P(MemberCases, ReadTheValueOrSayWhereAndWhatWasWrong) {
  const MemberCase& c = GetParam();
  ParseOptions options;
  // One flag switches both kinds of markup. With the default options they do not reach the DOM, so
  // the cases that expect a comment or an instruction to be found have to ask for them.
  options.keepComments = c.keepMarkup;
  options.keepProcessingInstructions = c.keepMarkup;
  const DocumentPtr document = parseDocument(c.xml, "t.xml", options);
  // A value and an error message end up in the same string, so a case that expected one and got
  // the other fails with the actual text shown. Exceptions of other types are not caught and fail
  // the test.
  std::string result;
  try {
    result = c.read(document->getDocumentElement());
  } catch (const DocumentShapeError& e) {
    result = e.what();
  }
  EXPECT_EQ(result, c.expected);
}

// The generator turns the case name into part of the test name, so names must be unique within the
// table and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, MemberCases, ::testing::ValuesIn(kMemberCases),
                         [](const ::testing::TestParamInfo<MemberCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- A DOM from Xerces-C's own parser -----------------------------------------------------------

// Xerces-C's XercesDOMParser as it comes (no namespaces, CDATA sections kept as nodes) makes of a
// CDATA section a node of its own, beside the text around it. The member readers take it as text:
// each case reads the same from that DOM as from the toolkit's, which makes CDATA sections text.
struct BareDOMCase {
  const char* name;
  Reader read;
  std::string xml;       // <r> is the root
  // Messages here begin with the path, because neither DOM in this test carries a location.
  std::string expected;  // what read printed, or the message of the error it threw
  // From the toolkit's DOM, where that differs: an error quotes the text it was joined into.
  std::string fromToolkit = "";
};

void PrintTo(const BareDOMCase& c, std::ostream* os) { *os << c.name; }

const BareDOMCase kBareDOMCases[] = {
    {"TextInOneCDATA", one<std::u16string>(kA), "<r><a><![CDATA[x<y>]]></a></r>", R"("x<y>")"},
    {"TextAndCDATAJoined", one<std::u16string>(kA), "<r><a> x<![CDATA[<y>]]>z </a></r>",
     R"(" x<y>z ")"},
    {"TwoCDATAJoined", one<std::u16string>(kA), "<r><a><![CDATA[x]]><![CDATA[ y]]></a></r>",
     R"("x y")"},
    {"WhitespaceOnlyCDATAIsTheText", one<std::u16string>(kA), "<r><a><![CDATA[ ]]></a></r>",
     R"(" ")"},
    {"CDATABeforeAnElementIsNotText", one<std::u16string>(kA), "<r><a><![CDATA[x]]><i/></a></r>",
     "/r/a: expected text, found <i>"},
    {"BooleanInCDATA", one<bool>(kA), "<r><a><![CDATA[true]]></a></r>", "true"},
    {"BooleanAcrossTextAndCDATA", one<bool>(kA), "<r><a> <![CDATA[1]]></a></r>", "true"},
    {"NilWithWhitespaceInCDATA", one<nil>(kA), "<r><a> <![CDATA[ \n ]]> </a></r>", "nil"},
    {"NilWithContentInCDATA", one<nil>(kA), "<r><a> <![CDATA[x]]></a></r>",
     "/r/a: expected no content, found a CDATA section",
     R"(/r/a: expected no content, found the text " x")"},
    {"WhitespaceCDATABetweenMembersIsSkipped", optionalThenB,
     "<r> <![CDATA[ ]]>\n<a><![CDATA[1]]></a><![CDATA[\t]]><b>2</b> <![CDATA[ ]]></r>",
     R"("1" "2")"},
    {"ClassWithCDATAMembers", one<std::vector<Part>>(kPart),
     "<r><part code='1'><label><![CDATA[a&b]]></label></part>"
     "<part code='2' flag='1'><label>c<![CDATA[&]]>d</label></part></r>",
     R"([part(1,-,-,"a&b"),part(2,-,true,"c&d")])"},
};

// Turns a shape error into its message, so that both DOMs of a case go through the same path and
// are compared as plain strings.
std::string readCase(const BareDOMCase& c, const DOMElement* root) {
  try {
    return c.read(root);
  } catch (const DocumentShapeError& e) {
    return e.what();
  }
}

class BareDOMCases : public ::testing::TestWithParam<BareDOMCase> {};

TEST_P(BareDOMCases, ReadAsTheToolkitsDOMReads) {
  const BareDOMCase& c = GetParam();
  // The parser owns the document it builds, so it has to outlive root and the read below.
  xercesc::XercesDOMParser bare;
  xercesc::HandlerBase errors;  // throws on every error: the cases are well-formed
  bare.setErrorHandler(&errors);
  // XMLByte is unsigned, hence the cast. The source refers to the bytes of c.xml without copying
  // them, which is fine because the case outlives the parse.
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(c.xml.data()), c.xml.size(),
                                    "bare");
  bare.parse(source);
  const DOMElement* root = bare.getDocument()->getDocumentElement();
  ASSERT_NE(root->getFirstChild(), nullptr);
  EXPECT_EQ(readCase(c, root), c.expected);

  ParseOptions options;
  // Together with the empty system id this removes the location prefix, so one expected string can
  // serve both DOMs.
  options.recordLocations = false;  // the bare DOM has no locations either
  const DocumentPtr toolkit = parseDocument(c.xml, "", options);
  // The second string is used where it is given. In the text " <![CDATA[x]]>" the bare DOM has a
  // separate CDATA node to name, while the toolkit's DOM has a single text " x", which the message
  // quotes.
  EXPECT_EQ(readCase(c, toolkit->getDocumentElement()),
            c.fromToolkit.empty() ? c.expected : c.fromToolkit);
}

INSTANTIATE_TEST_SUITE_P(Table, BareDOMCases, ::testing::ValuesIn(kBareDOMCases),
                         [](const ::testing::TestParamInfo<BareDOMCase>& param) {
                           return std::string(param.param.name);
                         });

// The readers of single values keep to their own rule on the same DOM: a CDATA section is not
// text to them, and ends a run of text.
TEST(BareDOM, TextReaderStopsAtACDATASection) {
  const std::string xml = "<r>x<![CDATA[y]]>z</r>";
  xercesc::XercesDOMParser bare;
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                    "bare");
  bare.parse(source);
  const DOMNode* first = bare.getDocument()->getDocumentElement()->getFirstChild();
  std::u16string text;
  // The reader returns the first node it did not consume. Here that is the CDATA section, so the
  // text is "x" although "y" and "z" follow.
  const DOMNode* next = readFromDOM(text, first);
  EXPECT_EQ(text, u"x");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->getNodeType(), DOMNode::CDATA_SECTION_NODE);
  // eatSpace hands the node back unchanged: it passes over whitespace text and does not look
  // inside a CDATA section.
  EXPECT_EQ(eatSpace(next), next);
}

// ---- The error itself ----------------------------------------------------------------------

TEST(DocumentShapeError, MessageLeavesOutWhatIsUnknown) {
  // The four locations cover the ways of missing information. A line of 0 means unknown and drops
  // line and column together; an empty system id drops the file name with its colon; with neither,
  // the message starts at the path.
  const Location full{"cat.xml", 3, 14};
  const Location noId{"", 3, 14};
  const Location noLines{"cat.xml", 0, 0};
  EXPECT_STREQ(DocumentShapeError(full, "/c", "<a>", "<b>").what(),
               "cat.xml:3:14: /c: expected <a>, found <b>");
  EXPECT_STREQ(DocumentShapeError(noId, "/c", "<a>", "<b>").what(),
               "3:14: /c: expected <a>, found <b>");
  EXPECT_STREQ(DocumentShapeError(noLines, "/c", "<a>", "<b>").what(),
               "cat.xml: /c: expected <a>, found <b>");
  EXPECT_STREQ(DocumentShapeError(Location(), "/c", "<a>", "<b>").what(),
               "/c: expected <a>, found <b>");
}

TEST(DocumentShapeError, CopiesAndAssignmentsCarryEveryPart) {
  const DocumentShapeError original(Location{"x.xml", 7, 2}, "/r/s", "<a>", "a comment");
  // Starts with parts that all differ from the original, so a part the assignment missed would
  // show in the loop below.
  DocumentShapeError assigned(Location(), "/", "", "");
  assigned = original;
  // The initialiser list copies both objects, so the assigned one is checked through a further
  // copy.
  for (const DocumentShapeError& e : {DocumentShapeError(original), assigned}) {
    EXPECT_STREQ(e.what(), original.what());
    EXPECT_EQ(e.location().systemId, "x.xml");
    EXPECT_EQ(e.location().line, 7u);
    EXPECT_EQ(e.location().column, 2u);
    EXPECT_EQ(e.path(), "/r/s");
    EXPECT_EQ(e.expected(), "<a>");
    EXPECT_EQ(e.found(), "a comment");
  }
  // Caught as the specified error, as every caller of the readers does.
  EXPECT_THROW(throw DocumentShapeError(original), MalformedDocumentError);
}

TEST(DocumentShapeError, ALocatedErrorPassesThroughNestedClassesUnchanged) {
  const DocumentPtr document =
      parseDocument("<r><node><name/><node><name/><oops/></node></node></r>", "t.xml");
  Members members(document->getDocumentElement());
  Node node;
  try {
    // The inner <node> reads its name, finds <oops> instead of an optional child, and fails in its
    // own end(). The error then crosses the read of the inner node and the read of the outer one;
    // the path must still be the inner one, /r/node/node, and not be replaced by that of an
    // enclosing member.
    members.read(kNode, node);
    FAIL() << "read a node with a stray member";
  } catch (const DocumentShapeError& e) {
    EXPECT_EQ(e.path(), "/r/node/node");
    EXPECT_EQ(e.expected(), "the end of <node>");
    EXPECT_EQ(e.found(), "<oops>");
  }
}

TEST(DocumentShapeError, RethrowWithinPassesALocatedErrorOnUnchanged) {
  const DocumentPtr document = parseDocument("<r/>", "t.xml");
  try {
    try {
      throw DocumentShapeError(Location{"inner.xml", 1, 2}, "/inner", "<a>", "<b>");
    } catch (const MalformedDocumentError& e) {
      // Catching by reference to the base class keeps the dynamic type, which is how a located
      // error can be recognised. The element offered here is <r> of t.xml, so the result would
      // name that file had the location been replaced.
      detail::rethrowWithin(e, document->getDocumentElement());
    }
  } catch (const DocumentShapeError& e) {
    EXPECT_STREQ(e.what(), "inner.xml:1:2: /inner: expected <a>, found <b>");
  }
}

TEST(DocumentShapeError, APlainErrorOfAClassKeepsItsMessage) {
  struct Strict {
    explicit Strict(const DOMElement*) { throw MalformedDocumentError("price below zero"); }
    // members.read fills an existing object, so the class needs a default constructor beside the
    // one that reads.
    Strict() = default;
  };
  const DocumentPtr document = parseDocument("<r>\n<s/></r>", "t.xml");
  Members members(document->getDocumentElement());
  Strict value;
  try {
    members.read(XMLName{nullptr, u"s"}, value);
    FAIL();
  } catch (const DocumentShapeError& e) {
    EXPECT_STREQ(e.what(), "t.xml:2:5: /r/s: expected the content of <s>, found price below zero");
  }
}

// ---- The cursor ----------------------------------------------------------------------------

TEST(Members, PeekDoesNotMoveTakeMovesOnlyPastAMatch) {
  const DocumentPtr document = parseDocument("<r> <a/> <b/> </r>", "t.xml");
  Members members(document->getDocumentElement());
  // Remembers the cursor before any read, for the comparison after the failed take and for seek at
  // the end.
  const DOMNode* start = members.position();
  ASSERT_NE(members.peek(kA), nullptr);
  EXPECT_EQ(members.peek(kB), nullptr);
  EXPECT_EQ(members.take(kB), nullptr);
  // A peek and a take that fails leave the cursor on the same node, and do not even move it past
  // the leading whitespace. Optional members depend on this, since the next read has to start from
  // the same place.
  EXPECT_EQ(members.position(), start);
  EXPECT_EQ(members.peekElement(), members.peek(kA));
  const DOMElement* a = members.take(kA);
  ASSERT_NE(a, nullptr);
  // A successful take stops directly behind the element, on the whitespace text, not on the next
  // element.
  EXPECT_EQ(members.position(), a->getNextSibling());
  const DOMElement* b = members.expect(kB);
  EXPECT_EQ(b->getNextSibling(), members.position());
  // Whitespace remains after <b>, yet no element is left, and end() accepts that.
  EXPECT_EQ(members.peekElement(), nullptr);
  members.end();
  // Going back makes the same element available again: the cursor consumes nothing in the
  // document, it is a position alone.
  members.seek(start);
  EXPECT_EQ(members.take(kA), a);
}

TEST(Members, ReadersResetWhatTheyHeldBefore) {
  const DocumentPtr document = parseDocument("<r><c/></r>", "t.xml");
  Members members(document->getDocumentElement());
  // The five outputs start with old contents, and none of the names or the predicate accepts <c>.
  // The reads therefore all happen at the same position, and each has to clear its output even
  // though it finds nothing; otherwise a reused object would keep members of an earlier document.
  std::optional<std::u16string> optional = u"old";
  std::vector<std::u16string> repeated{u"old"};
  std::optional<std::variant<std::u16string, bool>> optionalChoice = true;
  std::vector<std::variant<std::u16string, bool>> repeatedChoice{true};
  std::vector<AnyElement> any(1);
  members.read(kA, optional);
  members.read(kA, repeated);
  members.readChoice(kAOrB, optionalChoice);
  members.readChoice(kAOrB, repeatedChoice);
  members.readAny(any, 0, unbounded, [](const DOMElement*) { return false; });
  EXPECT_FALSE(optional.has_value());
  EXPECT_TRUE(repeated.empty());
  EXPECT_FALSE(optionalChoice.has_value());
  EXPECT_TRUE(repeatedChoice.empty());
  EXPECT_TRUE(any.empty());

  // Text read into a string that held a longer one.
  const DocumentPtr short_ = parseDocument("<r><a/><a>x</a></r>", "t.xml");
  Members second(short_->getDocumentElement());
  std::u16string text = u"a value that was there before";
  second.read(kA, text);
  EXPECT_EQ(text, u"");
  // Filled again because the empty <a/> has just cleared it. The two reads cover an empty and a
  // shorter text over a longer one.
  text = u"a value that was there before";
  second.read(kA, text);
  EXPECT_EQ(text, u"x");
}

std::string serialised(const DocumentPtr& document) {
  SerialiseOptions options;
  // No indentation and no XML declaration, so that results can be compared with exact strings and
  // no whitespace text is added between elements.
  options.pretty = false;
  options.declaration = false;
  return serialiseDocument(document.get(), options);
}

// ---- Namespaces ----------------------------------------------------------------------------

constexpr XMLName kNsItem{kNs, u"item"};
constexpr XMLName kNsName{kNs, u"name"};

std::string readNamespaced(const std::string& xml) {
  const DocumentPtr document = parseDocument(xml, "ns.xml");
  Members members(document->getDocumentElement());
  std::vector<std::u16string> items;
  try {
    // A repeated read stops at the first element whose namespace or local name differs. Such an
    // element is then reported by end(), which is why the failing cases say "expected the end of
    // <r>".
    members.read(kNsItem, items);
    members.end();
  } catch (const DocumentShapeError& e) {
    return e.what();
  }
  return show(items);
}

TEST(Namespaces, DefaultAndPrefixedFormsReadAlike) {
  EXPECT_EQ(readNamespaced("<r xmlns='urn:quendel:test'><item>1</item><item>2</item></r>"),
            R"(["1","2"])");
  // The two items use different prefixes bound to the same URI. Matching looks at the URI and the
  // local name, so both belong to the member.
  EXPECT_EQ(readNamespaced("<t:r xmlns:t='urn:quendel:test'><t:item>1</t:item>"
                           "<u:item xmlns:u='urn:quendel:test'>2</u:item></t:r>"),
            R"(["1","2"])");
  // The same local name in no namespace, or in another one, is not the member.
  EXPECT_EQ(readNamespaced("<r xmlns:t='urn:quendel:test'><t:item/><item/></r>"),
            "ns.xml:1:47: /r: expected the end of <r>, found <item>");
  // The outer tag takes 28 columns and the <item> tag 33, so the element ends at column 61 and is
  // reported at 62. It is the inner xmlns that takes it out of the namespace, although its written
  // name is the expected one.
  EXPECT_EQ(readNamespaced("<r xmlns='urn:quendel:test'><item xmlns='urn:quendel:other'/></r>"),
            "ns.xml:1:62: /r: expected the end of <r>, found <item>");
}

TEST(Namespaces, ExpectedNamesShowTheirNamespace) {
  const DocumentPtr document = parseDocument("<r><item/></r>", "ns.xml");
  Members members(document->getDocumentElement());
  std::u16string name;
  try {
    members.read(kNsName, name);
    FAIL();
  } catch (const DocumentShapeError& e) {
    // An expected name has no prefix to show, so its URI is written in braces. The found element
    // is shown by the name it has in the document.
    EXPECT_EQ(e.expected(), "<{urn:quendel:test}name>");
    EXPECT_EQ(e.found(), "<item>");
  }
}

// A document parsed without namespaces: names are matched as written, prefixes included.
std::unique_ptr<xercesc::XercesDOMParser> parseWithoutNamespaces(const std::string& xml) {
  // Returns the parser and not the document, because the document belongs to the parser and would
  // be destroyed with it.
  auto parser = std::make_unique<xercesc::XercesDOMParser>();
  // Without namespace processing the nodes have no local name and no URI. Elements and attributes
  // can then be compared by their written name alone.
  parser->setDoNamespaces(false);
  parser->setCreateEntityReferenceNodes(false);
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(),
                                    "plain");
  parser->parse(source);
  return parser;
}

TEST(Namespaces, WithoutNamespacesQualifiedNamesMatch) {
  const auto parser = parseWithoutNamespaces(
      "<t:r xmlns:t='urn:quendel:test' t:code='c' "
      "plain='p'><t:item>1</t:item><item>2</item></t:r>");
  const DOMElement* root = parser->getDocument()->getDocumentElement();
  Members members(root);
  std::u16string prefixed;
  std::u16string plain;
  // The name given is the written one with its prefix. The namespace beside it plays no part for
  // such nodes, as the next read with a null namespace shows for an unprefixed name.
  members.read(XMLName{kNs, u"t:item"}, prefixed);
  members.read(XMLName{nullptr, u"item"}, plain);
  members.end();
  EXPECT_EQ(prefixed, u"1");
  EXPECT_EQ(plain, u"2");
  // The local name "item" does not match "t:item": no prefix is stripped from the written name.
  EXPECT_FALSE(isElementNamed(root->getFirstChild(), kNsItem));

  std::u16string code;
  readAttribute(root, XMLName{kNs, u"t:code"}, code);
  EXPECT_EQ(code, u"c");
  const XMLName declared[] = {{kNs, u"t:code"}, {nullptr, u"plain"}};
  EXPECT_NO_THROW(checkAttributes(root, declared, 2));  // xmlns:t is a declaration here too
  std::vector<AnyAttribute> rest;
  // Passes a count of 1, so just t:code is declared and plain is left over. xmlns:t is left out as
  // a declaration even though this DOM treats it as an ordinary attribute.
  readAnyAttributes(root, declared, 1, rest);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0], (AnyAttribute{u"", u"plain", u"p"}));
}

TEST(Namespaces, WithoutNamespacesWildcardsAreCopiedAsWritten) {
  const auto parser = parseWithoutNamespaces("<r><x:w x:a='1'>t<x:i/></x:w></r>");
  const DOMElement* w =
      static_cast<const DOMElement*>(parser->getDocument()->getDocumentElement()->getFirstChild());
  const AnyElement copy(w);
  EXPECT_EQ(toUtf8(copy.element()->getNodeName()), "x:w");
  // A null local name marks a node made without namespaces. The copy keeps it so, instead of
  // guessing a namespace for the prefix x.
  EXPECT_EQ(copy.element()->getLocalName(), nullptr);
  EXPECT_EQ(toUtf8(copy.element()->getAttribute(u"x:a")), "1");
  EXPECT_EQ(copy, AnyElement(copy));
  const DocumentPtr target = newDocument(nullptr, u"t");
  // The target document was made with namespaces in mind, yet the copied nodes have to keep their
  // written form there, or the comparison below would fail.
  appendCopy(target->getDocumentElement(), copy);
  EXPECT_EQ(
      AnyElement(static_cast<const DOMElement*>(target->getDocumentElement()->getFirstChild())),
      copy);
}

TEST(Namespaces, WildcardAttributesKeepTheirPrefixUnlessItMeansSomethingElse) {
  const DocumentPtr document = newDocument(nullptr, u"r");
  DOMElement* root = document->getDocumentElement();
  // Binds p beforehand. p:same then keeps its prefix because p already means its namespace, q is
  // declared because it is free, and p:clash is renamed to ns1 because redeclaring p would change
  // the meaning of p:same. The plain attribute and xml:lang need no declaration.
  root->setAttributeNS(u"http://www.w3.org/2000/xmlns/", u"xmlns:p", u"urn:taken");
  writeAnyAttributes(root, {{u"urn:taken", u"p:same", u"1"},
                            {u"urn:q", u"q:declared", u"2"},
                            {u"urn:other", u"p:clash", u"3"},
                            {u"", u"plain", u"4"},
                            {u"http://www.w3.org/XML/1998/namespace", u"xml:lang", u"de"}});
  EXPECT_EQ(serialised(document),
            "<r xmlns:ns1=\"urn:other\" ns1:clash=\"3\" xmlns:p=\"urn:taken\" p:same=\"1\" "
            "plain=\"4\" xmlns:q=\"urn:q\" q:declared=\"2\" xml:lang=\"de\"/>");
}

TEST(Namespaces, IsElementNamedIsFalseForNullAndOtherNodes) {
  const DocumentPtr document = parseDocument("<r>a<a/></r>", "t.xml");
  const DOMElement* root = document->getDocumentElement();
  EXPECT_FALSE(isElementNamed(nullptr, kA));
  EXPECT_FALSE(isElementNamed(root->getFirstChild(), kA));  // text
  EXPECT_TRUE(isElementNamed(root->getLastChild(), kA));
  // The local name fits, but the element is in no namespace, so a name with a namespace must not
  // match it.
  EXPECT_FALSE(isElementNamed(root->getLastChild(), XMLName{kNs, u"a"}));
}

TEST(Namespaces, NameIndexMatchesLocalNameAndNamespaceFromAnyStart) {
  const DocumentPtr document =
      parseDocument("<r xmlns:t='urn:quendel:test'><t:a/><a/><ab/></r>", "t.xml");
  const auto* nsA = static_cast<const DOMElement*>(document->getDocumentElement()->getFirstChild());
  const DOMElement* a = nsA->getNextElementSibling();
  const DOMElement* ab = a->getNextElementSibling();
  // The target names sit at 1 and 2 among near misses: another local name, the same local name in
  // another namespace, and an empty name, which would match if just a common prefix were compared.
  const XMLName names[] = {kB, XMLName{kNs, u"a"}, kA, XMLName{kOther, u"a"}, {nullptr, u""}};
  // first says where the search begins and must not affect the answer. The values 5 and 6 lie at
  // and beyond the end of the five names, so a start past the end has to be handled too.
  for (std::size_t first = 0; first <= 6; ++first) {
    SCOPED_TRACE(first);
    EXPECT_EQ(nameIndex(nsA, names, 5, first), 1u);
    EXPECT_EQ(nameIndex(a, names, 5, first), 2u);
    // No match is reported as the count itself, 5 here, which is no valid index. With a count of 0
    // the answer is therefore 0.
    EXPECT_EQ(nameIndex(ab, names, 5, first), 5u);  // a prefix of its name is not its name
    EXPECT_EQ(nameIndex(a, names, 0, first), 0u);
  }

  const auto parser = parseWithoutNamespaces("<r><t:a/><a/></r>");
  const auto* qualified =
      static_cast<const DOMElement*>(parser->getDocument()->getDocumentElement()->getFirstChild());
  const XMLName written[] = {kA, XMLName{kNs, u"t:a"}};
  EXPECT_EQ(nameIndex(qualified, written, 2), 1u);  // by the qualified name, whatever ns says
  // The search starts at index 1, behind the match, and has to come round to index 0.
  EXPECT_EQ(nameIndex(qualified->getNextElementSibling(), written, 2, 1), 0u);
}

// ---- Attributes ----------------------------------------------------------------------------

TEST(Attributes, AbsentIsNotEmptyAndBooleansFollowTheReadersRule) {
  const DocumentPtr document = parseDocument(
      "<r xmlns:t='urn:quendel:test' empty='' yes=' T' no='yes' t:code='n'/>", "t.xml");
  const DOMElement* root = document->getDocumentElement();
  std::optional<std::u16string> text = u"old";
  readAttribute(root, XMLName{nullptr, u"empty"}, text);
  // The attribute is present with no characters, so the optional is engaged and holds an empty
  // string. An absent attribute, read next, disengages it.
  EXPECT_EQ(text, std::u16string());
  readAttribute(root, XMLName{nullptr, u"absent"}, text);
  EXPECT_FALSE(text.has_value());
  readAttribute(root, XMLName{kNs, u"code"}, text);
  EXPECT_EQ(text, u"n");
  readAttribute(root, XMLName{nullptr, u"code"}, text);  // no-namespace code is not t:code
  EXPECT_FALSE(text.has_value());

  // Starts as true so that the absent attribute has something to clear. For the others ' T' counts
  // as true, while 'yes' and the empty value count as false and are no errors.
  std::optional<bool> flag = true;
  readAttribute(root, XMLName{nullptr, u"absent"}, flag);
  EXPECT_FALSE(flag.has_value());
  readAttribute(root, XMLName{nullptr, u"yes"}, flag);
  EXPECT_EQ(flag, true);
  bool required = true;
  readAttribute(root, XMLName{nullptr, u"no"}, required);
  EXPECT_FALSE(required);
  readAttribute(root, XMLName{nullptr, u"empty"}, required);
  EXPECT_FALSE(required);
  try {
    // required is a plain bool and has no way to express absence, so a missing attribute throws.
    // The message is located just past the root's start tag, which ends at column 69.
    readAttribute(root, XMLName{kNs, u"missing"}, required);
    FAIL();
  } catch (const DocumentShapeError& e) {
    EXPECT_STREQ(e.what(),
                 "t.xml:1:70: /r: expected the attribute {urn:quendel:test}missing, "
                 "found none");
  }
}

TEST(Attributes, CheckAllowsDeclaredNamespaceAndSchemaInstanceAttributesOnly) {
  const DocumentPtr document = parseDocument(
      "<r xmlns='urn:d' xmlns:t='urn:quendel:test' "
      "xmlns:i='http://www.w3.org/2001/XMLSchema-instance'"
      " a='1' t:b='2' i:nil='false'/>",
      "t.xml");
  const DOMElement* root = document->getDocumentElement();
  const XMLName both[] = {kA, {kNs, u"b"}};
  // The two xmlns declarations and i:nil are not in the list and still pass. The prefix i shows
  // that schema instance attributes are recognised by namespace and not by the usual prefix.
  EXPECT_NO_THROW(checkAttributes(root, both, 2));
  const XMLName onlyA[] = {kA};
  try {
    checkAttributes(root, onlyA, 1);
    FAIL();
  } catch (const DocumentShapeError& e) {
    // The wording depends on the number of declared names: none, one and several have their own
    // forms. The declared name is shown as {ns}local would be, here without a namespace, and the
    // found one with its document prefix.
    EXPECT_EQ(e.expected(), "only the attribute a");
    EXPECT_EQ(e.found(), "the attribute t:b");
  }
  try {
    // A null array is accepted together with a count of zero, as a class without attributes would
    // pass it.
    checkAttributes(root, nullptr, 0);
    FAIL();
  } catch (const DocumentShapeError& e) {
    EXPECT_EQ(e.expected(), "no attributes");
    EXPECT_EQ(e.found(), "the attribute a");
  }

  std::vector<AnyAttribute> rest{AnyAttribute{u"x", u"x", u"x"}};
  // This reader is less lenient than the check: i:nil passes checkAttributes but is still
  // collected here, while the xmlns declarations are left out. The entry that rest held before is
  // dropped.
  readAnyAttributes(root, onlyA, 1, rest);
  // In the DOM's order, which Xerces-C keeps by qualified name.
  EXPECT_EQ(rest, (std::vector<AnyAttribute>{
                      {u"http://www.w3.org/2001/XMLSchema-instance", u"i:nil", u"false"},
                      {kNs, u"t:b", u"2"}}));
}

// ---- Writers, read back ------------------------------------------------------------------

// The schema location hints are kept by whatever prefix binds the schema instance namespace
// (by "xsi:" without namespaces), the rest of the check as before; a refusal keeps what was held.
TEST(Attributes, CheckKeepsTheSchemaLocationHints) {
  const std::string bothHints =
      "<r xmlns:i='http://www.w3.org/2001/XMLSchema-instance' a='1' i:nil='false' "
      "i:schemaLocation='urn:d d.xsd' i:noNamespaceSchemaLocation='n.xsd'/>";
  const DocumentPtr document = parseDocument(bothHints, "t.xml");
  const DOMElement* root = document->getDocumentElement();
  OptionalBox<SchemaLocations> hints;
  // A single name is passed as an array of one. The call both checks the attributes and fills
  // hints; i:nil is accepted but is not a hint.
  checkAttributes(root, &kA, 1, hints);
  EXPECT_EQ(hints, (SchemaLocations{u"urn:d d.xsd", u"n.xsd"}));

  const auto parser = parseWithoutNamespaces("<r xsi:noNamespaceSchemaLocation='n.xsd'/>");
  checkAttributes(parser->getDocument()->getDocumentElement(), nullptr, 0, hints);
  // The result is replaced as a whole: the schemaLocation of the document before must be gone, not
  // merged with the new hint. Without namespaces the written prefix xsi is what identifies the
  // attribute.
  EXPECT_EQ(hints, (SchemaLocations{std::nullopt, u"n.xsd"}));

  const DocumentPtr none = parseDocument("<r a='1'/>", "t.xml");
  checkAttributes(none->getDocumentElement(), &kA, 1, hints);
  // A document without hints leaves the box empty instead of holding two absent values.
  EXPECT_FALSE(hints);

  hints.emplace().schemaLocation = u"kept";
  // The root's attribute a is undeclared in this call, so the check throws. Its hints are valid,
  // but they must not have been stored by then.
  EXPECT_THROW(checkAttributes(root, nullptr, 0, hints), DocumentShapeError);
  EXPECT_EQ(hints, (SchemaLocations{u"kept", std::nullopt}));

  const DocumentPtr written = newDocument(nullptr, u"r");
  // An empty box writes nothing at all, and in particular no declaration of the xsi prefix.
  writeSchemaLocations(written->getDocumentElement(), OptionalBox<SchemaLocations>());
  EXPECT_FALSE(written->getDocumentElement()->hasAttributes());
  writeSchemaLocations(written->getDocumentElement(), SchemaLocations{u"urn:d d.xsd", u"n.xsd"});
  EXPECT_EQ(serialised(written),
            "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:noNamespaceSchemaLocation=\"n.xsd\" xsi:schemaLocation=\"urn:d d.xsd\"/>");
}

TEST(Writers, ElementsTakeThePrefixOrDefaultInScopeOrDeclareTheirNamespace) {
  const DocumentPtr document = newDocument(kNs, u"t:r");
  DOMElement* root = document->getDocumentElement();
  // The prefix has to be declared on the root itself, as appendElement looks for bindings in scope
  // at the parent.
  root->setAttributeNS(u"http://www.w3.org/2000/xmlns/", u"xmlns:t", kNs);
  appendElement(root, XMLName{kNs, u"prefixed"});
  // No binding for kOther exists here, so the element declares it as its default namespace. Its
  // child inner can then go without a prefix, and back still finds t from the root.
  DOMElement* other = appendElement(root, XMLName{kOther, u"other"});
  appendElement(other, XMLName{kOther, u"inner"});
  appendElement(other, XMLName{kNs, u"back"});
  // Under other the default namespace is kOther, so an element in no namespace needs xmlns="". The
  // plain element appended directly to the root needs none, since no default is in force there.
  const DOMElement* plain = appendElement(other, XMLName{nullptr, u"plain"});
  appendElement(root, XMLName{nullptr, u"plain"});
  // The DOM itself, before any serialiser's fixing up, has it in no namespace.
  const XMLCh* plainDefault = plain->lookupNamespaceURI(nullptr);
  // The lookup may report no namespace as null or as an empty string; both are accepted.
  EXPECT_EQ(toUtf8(plainDefault != nullptr ? plainDefault : u""), "");
  EXPECT_EQ(toUtf8(other->lookupNamespaceURI(nullptr)), "urn:quendel:other");
  EXPECT_EQ(serialised(document),
            "<t:r xmlns:t=\"urn:quendel:test\"><t:prefixed/>"
            "<other xmlns=\"urn:quendel:other\"><inner/><t:back/><plain xmlns=\"\"/></other>"
            "<plain/></t:r>");

  // Read back: every element is in the namespace it was written in.
  const DocumentPtr back = parseDocument(serialised(document), "back.xml");
  const DOMElement* backOther =
      static_cast<const DOMElement*>(back->getDocumentElement()->getFirstChild()->getNextSibling());
  // Checks the written text through a parser, which shows that the declarations in it suffice and
  // do not depend on what the DOM nodes remembered.
  EXPECT_TRUE(isElementNamed(backOther, XMLName{kOther, u"other"}));
  EXPECT_TRUE(isElementNamed(backOther->getFirstChild(), XMLName{kOther, u"inner"}));
  EXPECT_TRUE(isElementNamed(backOther->getLastChild(), XMLName{nullptr, u"plain"}));
}

TEST(Writers, AttributesInANamespaceGetAPrefix) {
  // The root is in the default namespace it declares (one in no namespace could not declare it).
  const DocumentPtr document = newDocument(kNs, u"r");
  DOMElement* root = document->getDocumentElement();
  root->setAttributeNS(u"http://www.w3.org/2000/xmlns/", u"xmlns", kNs);  // not for attributes
  // The default namespace does not apply to attributes, so although kNs is in scope a prefix has
  // to be generated. kOther needs another one, which gives ns1 and ns2, checked at the end.
  writeAttribute(root, XMLName{kNs, u"one"}, std::u16string(u"1"));
  writeAttribute(root, XMLName{kNs, u"two"}, true);
  writeAttribute(root, XMLName{kOther, u"three"}, std::u16string(u"3"));
  // The schema instance namespace receives its customary prefix xsi and not a generated one; the
  // xml prefix in the next write is predefined and needs no declaration.
  writeAttribute(root, XMLName{u"http://www.w3.org/2001/XMLSchema-instance", u"nil"}, false);
  writeAttribute(root, XMLName{u"http://www.w3.org/XML/1998/namespace", u"lang"},
                 std::u16string(u"de"));
  writeAttribute(root, XMLName{nullptr, u"plain"}, std::optional<std::u16string>());
  const DocumentPtr back = parseDocument(serialised(document), "back.xml");
  const DOMElement* r = back->getDocumentElement();
  std::u16string value;
  readAttribute(r, XMLName{kNs, u"one"}, value);
  EXPECT_EQ(value, u"1");
  readAttribute(r, XMLName{kNs, u"two"}, value);
  EXPECT_EQ(value, u"true");
  readAttribute(r, XMLName{kOther, u"three"}, value);
  EXPECT_EQ(value, u"3");
  readAttribute(r, XMLName{u"http://www.w3.org/XML/1998/namespace", u"lang"}, value);
  EXPECT_EQ(value, u"de");
  EXPECT_EQ(toUtf8(r->getAttribute(u"xsi:nil")), "false");
  EXPECT_FALSE(r->hasAttribute(u"plain"));
  EXPECT_NE(toUtf8(r->getAttribute(u"xmlns:ns1")), "");
  EXPECT_NE(toUtf8(r->getAttribute(u"xmlns:ns2")), "");
}

TEST(Writers, AnAttributeNeverTakesAPrefixRedeclaredNearerForAnotherNamespace) {
  // At <e>, "a" means urn:b: an attribute in urn:a needs a prefix of its own, there and below.
  const DocumentPtr document =
      parseDocument("<r xmlns:a='urn:a'><e xmlns:a='urn:b'><f/></e><g/></r>", "scope.xml");
  DOMElement* root = document->getDocumentElement();
  DOMElement* e = root->getFirstElementChild();
  DOMElement* f = e->getFirstElementChild();
  DOMElement* g = e->getNextElementSibling();
  // Three scopes are written: e redeclares a, f inherits that, and g sees the root's binding. At e
  // and f the attribute in urn:b can use a and the one in urn:a cannot; at g it is the other way
  // round.
  for (DOMElement* element : {e, f, g}) {
    writeAttribute(element, XMLName{u"urn:a", u"x"}, std::u16string(u"in a"));
    writeAttribute(element, XMLName{u"urn:b", u"y"}, std::u16string(u"in b"));
  }
  const DocumentPtr back = parseDocument(serialised(document), "back.xml");
  const DOMElement* r = back->getDocumentElement();
  // The same three elements, found again in the reparsed document in the same order. An attribute
  // under a wrong prefix would turn up in the other namespace and its read would give no value.
  for (const DOMElement* element :
       {r->getFirstElementChild(), r->getFirstElementChild()->getFirstElementChild(),
        r->getFirstElementChild()->getNextElementSibling()}) {
    SCOPED_TRACE(toUtf8(element->getNodeName()));
    std::optional<std::u16string> value;
    readAttribute(element, XMLName{u"urn:a", u"x"}, value);
    EXPECT_EQ(value, u"in a") << serialised(back);
    readAttribute(element, XMLName{u"urn:b", u"y"}, value);
    EXPECT_EQ(value, u"in b") << serialised(back);
  }
}

// A record with every kind of member, written and read back equal.
struct Record {
  Part part;
  std::optional<std::u16string> maybe;
  std::vector<bool> flags;
  // A variant is never empty, so the member needs some starting alternative; the constructor
  // replaces it.
  std::variant<std::u16string, Marker> either = Marker();
  std::vector<std::variant<std::u16string, bool>> mixed;
  Node tree;
  std::vector<AnyElement> extra;
  std::vector<AnyAttribute> otherAttributes;

  static constexpr XMLName kMaybe{kNs, u"maybe"};
  static constexpr XMLName kFlags{nullptr, u"flag"};
  static constexpr XMLName kEither[] = {{kNs, u"text"}, {kNs, u"m"}};
  // Names id as the one declared attribute, so readAnyAttributes collects the others. No
  // checkAttributes call is made, since with a wildcard no attribute is undeclared.
  static constexpr XMLName kDeclared[] = {{nullptr, u"id"}};

  Record() = default;
  explicit Record(const DOMElement* element) {
    readAnyAttributes(element, kDeclared, 1, otherAttributes);
    Members members(element);
    members.read(kPart, part);
    members.read(kMaybe, maybe);
    members.read(kFlags, flags, 0, 4);
    members.readChoice(kEither, either);
    members.readChoice(kAOrB, mixed);
    members.read(kNode, tree);
    // Has to be the last read, because the predicate accepts every element: placed earlier it
    // would take the members that follow it. After it end() can object to stray text but not to an
    // element.
    members.readAny(extra, 0, unbounded, [](const DOMElement*) { return true; });
    members.end();
  }
  void writeToDOM(DOMElement* element) const {
    // The id is not stored in the record, so a constant is written. It reads back as a declared
    // attribute and therefore has no effect on equality.
    writeAttribute(element, kDeclared[0], std::u16string(u"r1"));
    // Every write below follows the order of the reads in the constructor. Changing one without
    // the other would break the round trip.
    writeAnyAttributes(element, otherAttributes);
    writeMember(element, kPart, part);
    writeMember(element, kMaybe, maybe);
    writeMember(element, kFlags, flags);
    writeChoice(element, kEither, either);
    writeChoice(element, kAOrB, mixed);
    writeMember(element, kNode, tree);
    writeAny(element, extra);
  }
  bool operator==(const Record& o) const {
    return part == o.part && maybe == o.maybe && flags == o.flags && either == o.either &&
           mixed == o.mixed && tree == o.tree && extra == o.extra &&
           otherAttributes == o.otherAttributes;
  }
  bool operator!=(const Record& o) const { return !(*this == o); }
};

TEST(Writers, EveryKindOfMemberRoundTrips) {
  const std::string xml =
      "<rec xmlns:t='urn:quendel:test' xmlns:o='urn:quendel:other' id='r1' o:extra='e' t:more=''>"
      "<part code='c' flag='false'><label> </label></part><t:maybe>  spaced  </t:maybe>"
      "<flag>true</flag><flag>0</flag><t:text>chosen</t:text><b>1</b><a>x</a>"
      "<node><name>outer</name><node><name>inner</name></node></node>"
      "<o:any o:at='v'>some <o:deep><t:x/></o:deep> text</o:any></rec>";
  const DocumentPtr document = parseDocument(xml, "rec.xml");
  const Record read(document->getDocumentElement());
  EXPECT_EQ(read.maybe, u"  spaced  ");
  EXPECT_EQ(read.part.label, u" ");
  // The second flag was written "0" in the source and is compared as a value, so the output may
  // spell it "false" and still be equal.
  EXPECT_EQ(read.flags, (std::vector<bool>{true, false}));
  EXPECT_EQ(read.either.index(), 0u);
  ASSERT_EQ(read.extra.size(), 1u);
  // o:extra and t:more are counted; id is declared and the two xmlns declarations are not
  // attributes to this reader.
  ASSERT_EQ(read.otherAttributes.size(), 2u);

  // The new root declares no namespaces, so the writers have to supply each declaration themselves
  // for the text to be readable again.
  const DocumentPtr written = newDocument(nullptr, u"rec");
  read.writeToDOM(written->getDocumentElement());
  const std::string text = serialised(written);
  const DocumentPtr back = parseDocument(text, "back.xml");
  const Record again(back->getDocumentElement());
  EXPECT_EQ(again, read) << text;

  // The other alternative, and members left out.
  Record other = read;
  // Selects the second alternative and empties the optional, the repeated and the wildcard
  // members, which covers the cases where a member writes no element.
  other.either = Marker();
  other.maybe.reset();
  other.flags.clear();
  other.extra.clear();
  const DocumentPtr second = newDocument(nullptr, u"rec");
  other.writeToDOM(second->getDocumentElement());
  const DocumentPtr secondBack = parseDocument(serialised(second), "back.xml");
  EXPECT_EQ(Record(secondBack->getDocumentElement()), other);
  EXPECT_NE(other, read);
}

// ---- Wildcards -----------------------------------------------------------------------------

TEST(AnyElement, CopiesAreDeepOwnedAndKeepTheNamespacesInScope) {
  DocumentPtr document = parseDocument(
      "<r xmlns='urn:d' xmlns:p='urn:p'><w p:a='1' b='2'>t<p:c>q:name<p:d/></p:c>tail<e/></w></r>",
      "t.xml");
  const DOMElement* source =
      static_cast<const DOMElement*>(document->getDocumentElement()->getFirstChild());
  // The declarations of the default namespace and of p stand on <r>, outside the copied element.
  // The copy has to carry them itself, as the serialised form below shows, or its names would lose
  // their meaning.
  const AnyElement copy(source);
  SerialiseOptions compact;
  compact.pretty = false;
  compact.declaration = false;
  EXPECT_EQ(serialiseDocument(copy.element(), compact),
            "<w xmlns=\"urn:d\" b=\"2\" xmlns:p=\"urn:p\" "
            "p:a=\"1\">t<p:c>q:name<p:d/></p:c>tail<e/></w>");
  AnyElement second = copy;
  // Everything below uses the copies alone; source points into the destroyed document and must not
  // be used again.
  document.reset();  // the copies outlive the document they came from
  ASSERT_NE(copy.element(), nullptr);
  // Different addresses with equal contents: each object has its own tree, so changing one cannot
  // affect the other.
  EXPECT_NE(copy.element(), second.element());
  EXPECT_EQ(copy, second);
  EXPECT_EQ(toUtf8(copy.element()->getAttribute(u"xmlns:p")), "urn:p");
  EXPECT_EQ(toUtf8(copy.element()->getNamespaceURI()), "urn:d");

  // A change to one side of the comparison is seen, wherever it is.
  const auto changed = [&](const std::function<void(DOMElement*)>& change) {
    // Works on a fresh copy per change, so the changes do not add up. The const_cast is
    // permissible because other is a local copy that may be altered.
    AnyElement other = copy;
    change(const_cast<DOMElement*>(other.element()));
    return other != copy;
  };
  EXPECT_TRUE(changed([](DOMElement* e) { e->setAttribute(u"b", u"3"); }));
  EXPECT_TRUE(changed([](DOMElement* e) { e->setAttribute(u"z", u"2"); }));
  EXPECT_TRUE(changed([](DOMElement* e) { e->removeAttribute(u"b"); }));
  EXPECT_TRUE(changed([](DOMElement* e) { e->getFirstChild()->setNodeValue(u"u"); }));
  // removeChild detaches the node and hands it back; release then returns its storage to the
  // owning document.
  EXPECT_TRUE(changed([](DOMElement* e) { e->removeChild(e->getLastChild())->release(); }));
  EXPECT_TRUE(changed([](DOMElement* e) {
    // Appends inside <p:c>, one level further down, so that a comparison of the top level alone
    // would miss it.
    e->getFirstChild()->getNextSibling()->appendChild(e->getOwnerDocument()->createElement(u"n"));
  }));
  // The control: with no change made, the copy must compare equal, or the expectations above would
  // prove nothing.
  EXPECT_FALSE(changed([](DOMElement*) {}));

  AnyElement moved = std::move(second);
  EXPECT_EQ(moved, copy);
  // An AnyElement may hold no element. Its pointer is then null, it equals another empty one and
  // differs from any that holds something, and assigning an empty one clears the target.
  AnyElement none;
  EXPECT_EQ(none.element(), nullptr);
  EXPECT_NE(none, copy);
  EXPECT_EQ(none, AnyElement());
  none = moved;
  EXPECT_EQ(none, copy);
  none = AnyElement();
  EXPECT_EQ(none.element(), nullptr);
}

TEST(AnyElement, ACopyCarriesTheNearestBindingOfEachPrefix) {
  const DocumentPtr document = parseDocument(
      "<r xmlns:p='urn:far' xmlns='urn:far-default'><m xmlns:p='urn:near' xmlns='urn:near-default'>"
      "<w>p:text<p:c/><d/></w></m></r>",
      "near.xml");
  const DOMElement* w =
      document->getDocumentElement()->getFirstElementChild()->getFirstElementChild();
  const AnyElement copy(w);
  // Both <r> and <m> bind p and the default. Collecting declarations from the ancestors has to
  // stop at the nearest one for each prefix, here urn:near and urn:near-default.
  EXPECT_EQ(toUtf8(copy.element()->getAttribute(u"xmlns:p")), "urn:near");
  EXPECT_EQ(toUtf8(copy.element()->getNamespaceURI()), "urn:near-default");
  const DOMElement* c = copy.element()->getFirstElementChild();
  EXPECT_EQ(toUtf8(c->getNamespaceURI()), "urn:near");
  // Written under a parent where "p" means something else, the copy reads back the same.
  const DocumentPtr out = newDocument(u"urn:far", u"p:out");
  // The new parent binds p to urn:far. The copy has to bring its own binding, or <p:c> would
  // silently move into that namespace when the text is parsed again.
  appendCopy(out->getDocumentElement(), copy);
  const DocumentPtr back = parseDocument(serialised(out), "back.xml");
  const DOMElement* read = back->getDocumentElement()->getFirstElementChild();
  EXPECT_EQ(toUtf8(read->getNamespaceURI()), "urn:near-default");
  EXPECT_EQ(toUtf8(read->getFirstElementChild()->getNamespaceURI()), "urn:near");
  EXPECT_EQ(toUtf8(read->getFirstElementChild()->getNextElementSibling()->getNamespaceURI()),
            "urn:near-default");
  EXPECT_EQ(AnyElement(read), copy);
}

TEST(AnyElement, CopyCompareAndWriteDoNotRecursePerLevel) {
  // Deep enough that Xerces-C's own importNode, which recurses, overflows an 8 MiB stack.
  const std::size_t depth = 100000;
  const DocumentPtr document = newDocument(nullptr, u"r");
  DOMElement* at = document->getDocumentElement();
  for (std::size_t i = 0; i < depth; ++i) {
    // appendChild returns the node it appended, so at moves one level down per pass and the tree
    // becomes a single chain.
    at = static_cast<DOMElement*>(at->appendChild(document->createElementNS(nullptr, u"d")));
  }
  at->appendChild(document->createTextNode(u"bottom"));
  const AnyElement copy(document->getDocumentElement());
  const AnyElement second = copy;
  EXPECT_EQ(copy, second);
  const DocumentPtr target = newDocument(nullptr, u"t");
  appendCopy(target->getDocumentElement(), copy);
  const DOMNode* bottom = target->getDocumentElement();
  std::size_t levels = 0;
  while (bottom->getFirstChild() != nullptr) {
    bottom = bottom->getFirstChild();
    ++levels;
  }
  // Counted from the target's root: one step to the copied <r>, 100000 steps through the <d>
  // elements and one to the text node, thus depth + 2.
  EXPECT_EQ(levels, depth + 2);
  EXPECT_EQ(toUtf8(bottom->getNodeValue()), "bottom");
}

TEST(AnyElement, WrittenBackWithoutRepeatingDeclarationsInScope) {
  const DocumentPtr document =
      parseDocument("<r xmlns:p='urn:p' xmlns='urn:d'><w><p:x/></w></r>", "t.xml");
  const AnyElement copy(
      static_cast<const DOMElement*>(document->getDocumentElement()->getFirstChild()));
  const DocumentPtr same = newDocument(u"urn:d", u"r");
  DOMElement* root = same->getDocumentElement();
  root->setAttributeNS(u"http://www.w3.org/2000/xmlns/", u"xmlns:p", u"urn:p");
  root->setAttributeNS(u"http://www.w3.org/2000/xmlns/", u"xmlns", u"urn:d");
  // The copy carries declarations for p and the default namespace, but the root binds both to the
  // same URIs, so neither is repeated on <w>. Where a binding is absent, as in the next document,
  // it has to be written.
  appendCopy(root, copy);
  EXPECT_EQ(serialised(same), "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><w><p:x/></w></r>");
  // Elsewhere the declarations come along.
  const DocumentPtr elsewhere = newDocument(nullptr, u"e");
  appendCopy(elsewhere->getDocumentElement(), copy);
  const DocumentPtr back = parseDocument(serialised(elsewhere), "back.xml");
  const DOMNode* w = back->getDocumentElement()->getFirstChild();
  EXPECT_TRUE(isElementNamed(w, XMLName{u"urn:d", u"w"}));
  EXPECT_TRUE(isElementNamed(w->getFirstChild(), XMLName{u"urn:p", u"x"}));
  // As a member's content: its attributes and children, which keep their namespaces.
  const DocumentPtr member = newDocument(nullptr, u"m");
  // An empty AnyElement adds no content, so the element stays as it was.
  writeContent(member->getDocumentElement(), AnyElement());
  EXPECT_EQ(serialised(member), "<m/>");
  const DocumentPtr plain = parseDocument("<any a='1'>t<c/></any>", "t.xml");
  const AnyElement content(plain->getDocumentElement());
  const DocumentPtr holder = newDocument(u"urn:d", u"h");
  // The copied element supplies the contents and not the name: its attribute and children go into
  // <m>, and <any> itself does not appear.
  writeMember(holder->getDocumentElement(), XMLName{u"urn:d", u"m"}, content);
  const DocumentPtr reread = parseDocument(serialised(holder), "back.xml");
  const DOMNode* m = reread->getDocumentElement()->getFirstChild();
  EXPECT_TRUE(isElementNamed(m, XMLName{u"urn:d", u"m"})) << serialised(holder);
  // <c> came from a document without namespaces and now stands below an element in urn:d. It must
  // still be in no namespace after parsing, so the default in force there cannot be left to apply
  // to it.
  EXPECT_TRUE(isElementNamed(m->getLastChild(), XMLName{nullptr, u"c"})) << serialised(holder);
  EXPECT_EQ(toUtf8(static_cast<const DOMElement*>(m)->getAttribute(u"a")), "1");
}

}  // namespace
