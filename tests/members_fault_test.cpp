// The members, attributes, wildcards and UTF-8 forms under exhaustive allocation-failure injection
// (support/fault_injection.hpp): every allocation of a call, from the parser's memory manager and
// from operator new, is failed in turn; the caller must get the allocation's exception, every block
// must come back, and the values the call works on must be left as its contract says.
#include <quendel/document.hpp>
#include <quendel/members.hpp>
#include <quendel/readers.hpp>
#include <quendel/utf8.hpp>
#include <quendel/values.hpp>

#include "support/fault_injection.hpp"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace quendel;
using quendel::test::FailurePoints;
using quendel::test::injectEveryFailure;
using quendel::test::Operation;
using xercesc::DOMElement;
using xercesc::DOMNode;

// Starting value of the outputs; the checks compare against it to tell an untouched value from a
// replaced one.
const std::u16string kOld = u"the value the output held before the call";

constexpr XMLName kItem{nullptr, u"item"};
constexpr XMLName kName{nullptr, u"name"};
constexpr XMLName kSku{nullptr, u"sku"};
constexpr XMLName kNote{nullptr, u"note"};
constexpr XMLName kFlag{nullptr, u"flag"};
const XMLCh kNs[] = u"urn:quendel:fault";

// Passes a factory instead of an object, so that an injected run can begin with a new document and
// new outputs instead of what an earlier failed call left. The arguments are taken by const
// reference and not moved, which lets the factory be called repeatedly.
template <typename Op, typename... Args>
FailurePoints inject(const std::string& label, const Args&... args) {
  return injectEveryFailure(label, [&] { return std::make_unique<Op>(args...); });
}

// Without this a call that allocates nothing would pass with no failure having been injected.
void expectSomeFailurePoints(const FailurePoints& points) {
  EXPECT_GT(points.total(), 0) << "the operation allocates nothing";
}

// Skips text, comments and other nodes and returns null when no element child exists. The node
// type is tested before the cast because a DOMNode pointer says nothing about the class behind it.
const DOMElement* firstElement(const DOMNode* parent) {
  for (const DOMNode* n = parent->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
    if (n->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(n);
  }
  return nullptr;
}

// ---- Reading a binding class ---------------------------------------------------------------

struct Item {
  // Attributes are checked before they are read, and members are read in document order through
  // one cursor. The wildcard comes after the names and accepts any element, so it would also take
  // a misplaced one; a fourth <name> does not get that far, because the read with a maximum of 3
  // reports it.
  std::u16string sku;
  std::optional<std::u16string> note;
  std::vector<std::u16string> name;
  std::vector<AnyElement> extra;
  Item() = default;
  explicit Item(const DOMElement* element) {
    static const XMLName declared[] = {kSku, kNote};
    checkAttributes(element, declared, 2);
    readAttribute(element, kSku, sku);
    readAttribute(element, kNote, note);
    Members members(element);
    members.read(kName, name, 1, 3);
    members.readAny(extra, 0, unbounded, [](const DOMElement*) { return true; });
    members.end();
  }
};

struct List {
  std::vector<Item> items;
  explicit List(const DOMElement* element) {
    Members members(element);
    members.read(kItem, items);
    members.end();
  }
};

// Mixes long values, which need blocks of their own, with an empty optional attribute, a name of
// one space, and a wildcard element that has its own namespace declaration, attribute and nested
// child.
const std::string kGood =
    "<list>\n"
    "  <item sku='a sku long enough to need a block' note=''><name>first name of the item, long"
    "</name><name> </name><x:w xmlns:x='urn:x' x:a='1'>kept <x:deep>as it was</x:deep></x:w>"
    "</item>\n"
    "  <item sku='s2'><name>second</name></item>\n"
    "</list>";

// A failed read makes no object. A shape error, when the document has one, is the result.
class ReadList : public Operation {
 public:
  // Parsing happens here, outside call(), so that the document already exists when the read runs.
  // An empty message stands for a document that must be read successfully.
  explicit ReadList(const std::string& xml, std::string message)
      : document_(parseDocument(xml, "fault.xml")), message_(std::move(message)) {}
  // Catches the shape error alone. An exception from a failed allocation has to leave call(), or
  // the caller's view of the failure could not be tested.
  void call() override {
    try {
      made_.emplace(document_->getDocumentElement());
    } catch (const DocumentShapeError& e) {
      error_ = e.what();
    }
  }
  void checkResult() override {
    EXPECT_EQ(error_, message_);
    EXPECT_EQ(made_.has_value(), message_.empty());
  }
  // The optional must still be empty because the List constructor threw inside emplace. The empty
  // error text shows that a failed allocation was not turned into a shape error.
  int checkStateAfterFailure() override {
    EXPECT_FALSE(made_.has_value());
    EXPECT_EQ(error_, "");
    return 0;
  }

 private:
  DocumentPtr document_;
  std::string message_;
  std::optional<List> made_;
  std::string error_;
};

TEST(MembersUnderFailure, AFailedReadMakesNoObject) {
  expectSomeFailurePoints(inject<ReadList>("Members: a list read", kGood, std::string()));
  // The column lies just past the start tag of the offending element: <list> takes columns 1 to 6,
  // the <item> tag 7 to 20 and <oops/> 21 to 27, hence 28.
  expectSomeFailurePoints(inject<ReadList>(
      "Members: a list with a stray member",
      std::string("<list><item sku='1'><oops/><name/></item></list>"),
      std::string(
          "fault.xml:1:28: /list/item: expected at least 1 <name> (0 read), found <oops>")));
  expectSomeFailurePoints(inject<ReadList>(
      "Members: a list with an undeclared attribute",
      std::string("<list><item sku='1' colour='c'><name/></item></list>"),
      std::string("fault.xml:1:32: /list/item: expected only the attributes sku, note, found the "
                  "attribute colour")));
  expectSomeFailurePoints(inject<ReadList>(
      "Members: a list with too many names",
      std::string("<list><item sku='1'><name/><name/><name/><name/></item></list>"),
      std::string("fault.xml:1:49: /list/item: expected at most 3 <name>, found <name>")));
}

// The nil check inside a class: the located error is built from the plain one.
struct Empty {
  Empty() = default;
  explicit Empty(const DOMElement* element) {
    nil nothing;
    // Leading whitespace is skipped first, so what the nil reader sees is the first real content
    // or null. It knows neither file nor path; members.read, which constructs this object, adds
    // them.
    readFromDOM(nothing, eatSpace(element->getFirstChild()));
  }
};

class LocateNilCheck : public Operation {
 public:
  LocateNilCheck() : document_(parseDocument("<r><empty>content</empty></r>", "fault.xml")) {}
  void call() override {
    Members members(document_->getDocumentElement());
    Empty value;
    try {
      members.read(XMLName{nullptr, u"empty"}, value);
    } catch (const DocumentShapeError& e) {
      error_ = e.what();
    }
  }
  void checkResult() override {
    // <r> and <empty> fill columns 1 to 10, so the location is column 11, just past the start tag
    // of the member itself.
    EXPECT_EQ(error_, "fault.xml:1:11: /r/empty: expected the end of <empty>, found more content");
  }

 private:
  DocumentPtr document_;
  std::string error_;
};

TEST(MembersUnderFailure, TheLocatedNilCheckIsWholeOrAbsent) {
  expectSomeFailurePoints(inject<LocateNilCheck>("rethrowWithin: the nil check"));
}

// ---- Content and attributes keep the old value ------------------------------------------

// Text content of one text node, or of several (an entity's text between two), read over a long
// old value: a failure leaves the old value.
class ReadText : public Operation {
 public:
  // Builds the tree through the DOM to fix the number of text nodes. With two nodes the reader has
  // to join 60 and 60 characters, so a failure could strike after the first piece was read; value_
  // must be unchanged even then.
  explicit ReadText(bool severalNodes) : document_(DOMImplementationOf()->createDocument()) {
    DOMElement* root = document_->createElement(u"r");
    document_->appendChild(root);
    const std::u16string piece(60, u'p');  // longer than the old value
    root->appendChild(document_->createTextNode(piece.c_str()));
    if (severalNodes) {
      root->appendChild(document_->createTextNode(piece.c_str()));
      expected_ = piece + piece;
    } else {
      expected_ = piece;
    }
  }
  void call() override { readContent(document_->getDocumentElement(), value_); }
  void checkResult() override { EXPECT_EQ(value_, expected_); }
  int checkStateAfterFailure() override {
    EXPECT_EQ(value_, kOld) << "a failed read changed the value";
    return 0;
  }

 private:
  static xercesc::DOMImplementation* DOMImplementationOf() {
    return xercesc::DOMImplementation::getImplementation();
  }
  DocumentPtr document_;
  std::u16string expected_;
  std::u16string value_ = kOld;
};

TEST(ContentUnderFailure, TextKeepsTheOldValue) {
  expectSomeFailurePoints(inject<ReadText>("readContent(u16string) of one node", false));
  expectSomeFailurePoints(inject<ReadText>("readContent(u16string) of two nodes", true));
}

class ReadAttributes : public Operation {
 public:
  ReadAttributes()
      : document_(
            parseDocument("<r sku='a sku value long enough to need its own block'"
                          " flag='true' xmlns:p='urn:p' p:x='an attribute of a wildcard, long'"
                          " p:y='another attribute of a wildcard, long too'/>",
                          "fault.xml")) {}
  // The order of these reads is what checkStateAfterFailure relies on: a later value may have
  // changed if the earlier ones have. The last read leaves out the two declared names and the
  // xmlns:p declaration, so p:x and p:y remain.
  void call() override {
    const DOMElement* root = document_->getDocumentElement();
    readAttribute(root, kSku, required_);
    readAttribute(root, kSku, optional_);
    readAttribute(root, kFlag, flag_);
    const XMLName declared[] = {kSku, kFlag};
    readAnyAttributes(root, declared, 2, any_);
  }
  void checkResult() override {
    EXPECT_EQ(required_, u"a sku value long enough to need its own block");
    EXPECT_EQ(optional_, required_);
    EXPECT_EQ(flag_, true);
    EXPECT_EQ(any_.size(), 2u);
  }
  // Each read replaces its value whole or not at all, in order.
  int checkStateAfterFailure() override {
    // Each flag says whether that read completed. After a failure in the second read, for example,
    // only first is true and the result is 1. The wildcard list is read last, so a failure in the
    // call must find it holding its one old entry.
    const bool first = required_ != kOld;
    const bool second = optional_ != kOld;
    const bool third = flag_.has_value();
    EXPECT_TRUE(any_.size() == 1 && any_[0].name == u"old") << "the wildcard attributes changed";
    if (second) {
      EXPECT_TRUE(first);
    }
    if (third) {
      EXPECT_TRUE(second);
    }
    EXPECT_TRUE(required_ == kOld || required_ == u"a sku value long enough to need its own block");
    EXPECT_TRUE(optional_ == kOld || optional_ == required_);
    return int{first} + int{second} + int{third};
  }

 private:
  DocumentPtr document_;
  std::u16string required_ = kOld;
  std::optional<std::u16string> optional_ = kOld;
  std::optional<bool> flag_;
  std::vector<AnyAttribute> any_{AnyAttribute{u"", u"old", u"old"}};
};

TEST(AttributesUnderFailure, EachValueIsReplacedWholeOrNotAtAll) {
  expectSomeFailurePoints(inject<ReadAttributes>("readAttribute and readAnyAttributes"));
}

// ---- Writing appends nothing on failure -----------------------------------------------------

// The element to write into has one child; after a failure it still has only that one.
class WriterFixture : public Operation {
 public:
  // The root declares its own namespace as the default and binds p to another, which gives
  // appendElement a default and a prefix to find. Declarations are set as attributes of the xmlns
  // namespace because the DOM's namespace lookup searches there.
  WriterFixture() : document_(newDocument(kNs, u"r")) {
    root()->setAttributeNS(u"http://www.w3.org/2000/xmlns/", u"xmlns", kNs);
    root()->setAttributeNS(u"http://www.w3.org/2000/xmlns/", u"xmlns:p", u"urn:quendel:prefixed");
    root()->appendChild(document_->createElementNS(kNs, u"existing"));
  }
  int checkStateAfterFailure() override {
    EXPECT_EQ(root()->getChildNodes()->getLength(), 1u) << "a failed write left a child behind";
    return 0;
  }

 protected:
  DOMElement* root() const { return document_->getDocumentElement(); }
  DocumentPtr document_;
};

class AppendElement : public WriterFixture {
 public:
  explicit AppendElement(XMLName name) : name_(name) {}
  void call() override { appended_ = appendElement(root(), name_); }
  void checkResult() override { EXPECT_TRUE(isElementNamed(appended_, name_)); }

 private:
  XMLName name_;
  // Points into document_, which owns the element.
  const DOMElement* appended_ = nullptr;
};

class AppendCopy : public WriterFixture {
 public:
  // The source document ends with this constructor. value_ stays usable because an AnyElement
  // holds a copy of its own, so call() allocates for the append and not for parsing.
  AppendCopy() {
    const DocumentPtr source = parseDocument(
        "<s xmlns:q='urn:q'><w q:a='a long attribute value of the copied element'>" +
            std::string(300, 't') + "<q:inner>" + std::string(300, 'i') + "</q:inner></w></s>",
        "fault.xml");
    value_ = AnyElement(firstElement(source->getDocumentElement()));
  }
  void call() override { appendCopy(root(), value_); }
  void checkResult() override {
    // The fixture's own child comes first, so the appended copy is the last child.
    const AnyElement back(static_cast<const DOMElement*>(root()->getLastChild()));
    EXPECT_EQ(back, value_);
  }

 private:
  AnyElement value_;
};

// Names longer than the document's small blocks, so that the DOM asks the parser's memory
// manager for each of them.
const std::u16string kLong(200, u'm');
// The names in the tests below are made from c_str() of this string and of kLong. Both live at
// namespace scope, so the pointers stay valid through the repeated calls.
const std::u16string kLongNs = u"urn:quendel:" + std::u16string(200, u'n');

TEST(WritersUnderFailure, AFailedAppendAppendsNothing) {
  expectSomeFailurePoints(
      inject<AppendElement>("appendElement in the default namespace", XMLName{kNs, kLong.c_str()}));
  // The root has a default namespace in force, so an element in no namespace has to undo it with
  // an empty xmlns declaration, which is one more allocation that can fail.
  expectSomeFailurePoints(
      inject<AppendElement>("appendElement in no namespace", XMLName{nullptr, kLong.c_str()}));
  expectSomeFailurePoints(inject<AppendElement>("appendElement declaring its namespace",
                                                XMLName{kLongNs.c_str(), kLong.c_str()}));
  expectSomeFailurePoints(inject<AppendElement>("appendElement with a prefix in scope",
                                                XMLName{u"urn:quendel:prefixed", u"member"}));
  expectSomeFailurePoints(inject<AppendCopy>("appendCopy"));
}

// A failed attribute write does not set the attribute (a declaration of its prefix may stay).
class WriteAttribute : public WriterFixture {
 public:
  explicit WriteAttribute(const XMLCh* ns) : ns_(ns) {}
  void call() override {
    writeAttribute(root(), XMLName{ns_, u"attribute"},
                   std::u16string(u"a value long enough to need a block of its own"));
  }
  void checkResult() override { EXPECT_TRUE(isSet()); }
  // Replaces the fixture's child count: an attribute write adds no children, so what matters is
  // whether the attribute node exists.
  int checkStateAfterFailure() override {
    EXPECT_FALSE(isSet());
    return 0;
  }

 private:
  bool isSet() const {
    // The DOM names the absence of a namespace by null, so an empty namespace is turned into null
    // before the lookup.
    return root()->getAttributeNodeNS(ns_ != nullptr && *ns_ != 0 ? ns_ : nullptr, u"attribute") !=
           nullptr;
  }
  const XMLCh* ns_;
};

TEST(WritersUnderFailure, AFailedAttributeWriteSetsNoAttribute) {
  expectSomeFailurePoints(inject<WriteAttribute>("writeAttribute in no namespace", nullptr));
  expectSomeFailurePoints(
      inject<WriteAttribute>("writeAttribute declaring a prefix", u"urn:quendel:attributes"));
}

// ---- AnyElement copies ------------------------------------------------------------------------

const std::string kWildcard =
    "<s xmlns:q='urn:q' xmlns='urn:d'><w q:a='a long attribute value of the copied element'>text"
    "<q:inner>more text inside<deeper/></q:inner><!--a comment--></w></s>";

class CopyFixture : public Operation {
 public:
  CopyFixture() : document_(parseDocument(kWildcard, "fault.xml")) {}

 protected:
  const DOMElement* source() const { return firstElement(document_->getDocumentElement()); }
  DocumentPtr document_;
};

// A failed construction makes no copy.
class ConstructCopy : public CopyFixture {
 public:
  void call() override { made_.emplace(source()); }
  void checkResult() override { EXPECT_TRUE(*made_ == AnyElement(source())); }
  int checkStateAfterFailure() override {
    EXPECT_FALSE(made_.has_value());
    return 0;
  }

 protected:
  std::optional<AnyElement> made_;
};

// Changes only what call() does; the result and the failure check come from ConstructCopy.
// original_ can be built from source() because the base class, and with it the document, is
// constructed first.
class CopyConstruct : public ConstructCopy {
 public:
  CopyConstruct() : original_(source()) {}
  void call() override { made_.emplace(original_); }

 private:
  AnyElement original_;
};

// A failed assignment keeps the old copy.
class AssignCopy : public CopyFixture {
 public:
  // The target begins as <deeper/>, a different element from the source <w>, so a completed
  // assignment shows. old_ is copied from target_ and therefore has to be declared after it.
  AssignCopy() : target_(firstElement(firstElement(source()))), old_(target_), source_(source()) {}
  void call() override { target_ = source_; }
  void checkResult() override { EXPECT_EQ(target_, source_); }
  int checkStateAfterFailure() override {
    EXPECT_EQ(target_, old_) << "a failed assignment changed the copy";
    return 0;
  }

 private:
  AnyElement target_;
  AnyElement old_;
  AnyElement source_;
};

TEST(AnyElementUnderFailure, CopiesAreWholeOrAbsent) {
  expectSomeFailurePoints(inject<ConstructCopy>("AnyElement(const DOMElement*)"));
  expectSomeFailurePoints(inject<CopyConstruct>("AnyElement(const AnyElement&)"));
  expectSomeFailurePoints(inject<AssignCopy>("AnyElement = AnyElement"));
}

// ---- UTF-8 -------------------------------------------------------------------------------

class ConvertUtf8 : public Operation {
 public:
  // The last three characters take two, three and four bytes in UTF-8, and the final one is a
  // surrogate pair in UTF-16. The second conversion depends on the first, so failures are injected
  // into both within one call.
  void call() override {
    narrow_ = toUtf8(u"a text long enough to need a block: \u00e9\u6f22\U0001F600");
    wide_ = fromUtf8(narrow_);
  }
  void checkResult() override {
    EXPECT_EQ(wide_, u"a text long enough to need a block: \u00e9\u6f22\U0001F600");
  }

 private:
  std::string narrow_;
  std::u16string wide_;
};

TEST(Utf8UnderFailure, ConversionsThrowAndLeakNothing) {
  expectSomeFailurePoints(inject<ConvertUtf8>("toUtf8 and fromUtf8"));
}

class Summary : public ::testing::Environment {
 public:
  void TearDown() override { std::cout << "fault injection:\n" << test::injectionSummary(); }
};

// Registered while the program's static objects are initialised, before the tests run; googletest
// takes ownership of the object. The variable exists for its initialiser alone, hence the
// attribute.
[[maybe_unused]] ::testing::Environment* const summary =
    ::testing::AddGlobalTestEnvironment(new Summary);

}  // namespace
