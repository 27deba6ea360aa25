// OptionalBox<T>: one pointer while empty and no allocation, value semantics (deep copies,
// comparison by value, moves that hand the block over), the strong guarantee of assignment and
// emplace, types that contain themselves (through an optional member and through a choice), and
// reading and writing as a member of a binding class.
#include <quendel/document.hpp>
#include <quendel/members.hpp>
#include <quendel/optional_box.hpp>
#include <quendel/utf8.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

using namespace quendel;
using xercesc::DOMElement;

constexpr XMLName kName{nullptr, u"name"};
constexpr XMLName kNode{nullptr, u"node"};
constexpr XMLName kNote{nullptr, u"note"};
constexpr XMLName kSum{nullptr, u"sum"};
constexpr XMLName kNumber{nullptr, u"number"};

// A type that holds itself out of line: <node><name>...</name>[<node>...</node>]</node>. The
// member is declared while Node is incomplete.
struct Node {
  std::u16string name;
  OptionalBox<Node> child;
  OptionalBox<std::u16string> note;

  Node() = default;
  explicit Node(const DOMElement* element) {
    Members members(element);
    members.read(kName, name);
    members.read(kNode, child);
    members.read(kNote, note);
    members.end();
  }
  void writeToDOM(DOMElement* element) const {
    writeMember(element, kName, name);
    writeMember(element, kNode, child);
    writeMember(element, kNote, note);
  }
  bool operator==(const Node& o) const {
    return name == o.name && child == o.child && note == o.note;
  }
  bool operator!=(const Node& o) const { return !(*this == o); }
};

// A required choice whose first alternative contains the choice itself:
// <expr><sum><expr>...</expr><expr>...</expr></sum> | <number>...</number></expr>. Built by
// default, the variant holds an empty first alternative: nothing recurses, nothing allocates.
struct Sum;
struct Expr {
  std::variant<OptionalBox<Sum>, std::u16string> value;

  Expr() = default;
  explicit Expr(const DOMElement* element);
  void writeToDOM(DOMElement* element) const;
  bool operator==(const Expr& o) const { return value == o.value; }
};
struct Sum {
  std::vector<Expr> terms;

  Sum() = default;
  explicit Sum(const DOMElement* element) {
    Members members(element);
    members.read({nullptr, u"expr"}, terms, 2, 2);
    members.end();
  }
  void writeToDOM(DOMElement* element) const { writeMember(element, {nullptr, u"expr"}, terms); }
  bool operator==(const Sum& o) const { return terms == o.terms; }
};
const XMLName kExprAlternatives[] = {kSum, kNumber};
Expr::Expr(const DOMElement* element) {
  Members members(element);
  members.readChoice(kExprAlternatives, value);
  members.end();
}
void Expr::writeToDOM(DOMElement* element) const { writeChoice(element, kExprAlternatives, value); }

// A value whose copy throws once `failCopies` is set, and which counts the live ones.
struct Fragile {
  static inline bool failCopies = false;
  static inline int live = 0;
  int n = 0;
  std::array<char, 4096> bulk{};

  explicit Fragile(int value) : n(value) { ++live; }
  Fragile(const Fragile& other) : n(other.n), bulk(other.bulk) {
    if (failCopies) throw std::runtime_error("copy refused");
    ++live;
  }
  Fragile& operator=(const Fragile& other) {
    if (failCopies) throw std::runtime_error("copy refused");
    n = other.n;
    return *this;
  }
  ~Fragile() { --live; }
  bool operator==(const Fragile& o) const { return n == o.n; }
};

static_assert(sizeof(OptionalBox<Fragile>) == sizeof(void*));
static_assert(sizeof(Node) == sizeof(std::u16string) + 2 * sizeof(void*));
static_assert(std::is_nothrow_move_constructible_v<OptionalBox<Fragile>>);
static_assert(std::is_nothrow_move_assignable_v<OptionalBox<Fragile>>);
static_assert(std::is_nothrow_default_constructible_v<OptionalBox<Node>>);
static_assert(!std::is_convertible_v<OptionalBox<int>, bool>, "the bool conversion is explicit");

TEST(OptionalBox, KeepsValueSemanticsThroughCopiesMovesAndComparisons) {
  OptionalBox<std::u16string> empty;
  EXPECT_FALSE(empty.has_value());
  EXPECT_TRUE(empty == std::nullopt);
  EXPECT_TRUE(std::nullopt == empty);
  EXPECT_EQ(empty.value_or(u"fallback"), u"fallback");
  EXPECT_THROW(empty.value(), std::bad_optional_access);

  OptionalBox<std::u16string> a(u"text");
  OptionalBox<std::u16string> b = a;  // deep
  ASSERT_TRUE(b);
  EXPECT_NE(&*a, &*b);
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(a == std::u16string(u"text"));
  b->append(u"!");
  EXPECT_EQ(*a, u"text");
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a != empty);
  EXPECT_TRUE(empty == OptionalBox<std::u16string>());
  EXPECT_EQ(b.value_or(u"fallback"), u"text!");

  const std::u16string* block = &*a;
  OptionalBox<std::u16string> moved = std::move(a);
  EXPECT_EQ(&*moved, block);  // the block changed hands; the value was not moved
  EXPECT_FALSE(a.has_value());
  a = std::move(moved);
  EXPECT_EQ(&*a, block);

  a = u"assigned";  // into the block held
  EXPECT_EQ(&*a, block);
  EXPECT_EQ(*a, u"assigned");
  const OptionalBox<std::u16string>& same = a;
  a = same;  // self-assignment keeps the value
  EXPECT_EQ(*a, u"assigned");
  a = std::nullopt;
  EXPECT_FALSE(a);
  EXPECT_EQ(a.emplace(3, u'x'), u"xxx");
  swap(a, b);
  EXPECT_EQ(*a, u"text!");
  EXPECT_EQ(*b, u"xxx");
  b.reset();
  EXPECT_FALSE(b);
}

TEST(OptionalBox, KeepsItsValueWhenACopyOrEmplaceThrows) {
  Fragile::live = 0;
  {
    OptionalBox<Fragile> held(Fragile(1));
    const OptionalBox<Fragile> other(std::in_place, 2);
    Fragile::failCopies = true;
    EXPECT_THROW(held = other, std::runtime_error);
    EXPECT_EQ(held->n, 1);
    EXPECT_THROW(held.emplace(*other), std::runtime_error);
    EXPECT_EQ(held->n, 1);
    EXPECT_THROW(OptionalBox<Fragile> copy(other), std::runtime_error);
    Fragile::failCopies = false;
    held.emplace(3);
    EXPECT_EQ(held->n, 3);
    EXPECT_EQ(Fragile::live, 2);
  }
  EXPECT_EQ(Fragile::live, 0);  // nothing leaked on the throwing paths
}

TEST(OptionalBox, ReadsAndWritesAsAnOptionalMember) {
  XercesInitializerGuard guard;
  const DocumentPtr document = parseDocument(
      "<node><name>a</name><node><name>b</name><node><name>c</name></node></node>"
      "<note>n</note></node>",
      "nodes.xml");
  const Node read(document->getDocumentElement());
  ASSERT_TRUE(read.child);
  EXPECT_EQ(read.child->name, u"b");
  ASSERT_TRUE(read.child->child);
  EXPECT_EQ(read.child->child->name, u"c");
  EXPECT_FALSE(read.child->child->child);
  EXPECT_FALSE(read.child->note);
  EXPECT_TRUE(read.note == std::u16string(u"n"));

  const DocumentPtr written = newDocument(nullptr, u"node");
  read.writeToDOM(written->getDocumentElement());
  EXPECT_EQ(Node(written->getDocumentElement()), read);
  EXPECT_EQ(serialiseDocument(written.get(), {false, false}),
            "<node><name>a</name><node><name>b</name><node><name>c</name></node></node>"
            "<note>n</note></node>");

  // A deep copy compares equal and owns its own blocks.
  Node copy = read;
  EXPECT_EQ(copy, read);
  copy.child->child->name = u"changed";
  EXPECT_NE(copy, read);
  EXPECT_EQ(read.child->child->name, u"c");
}

TEST(OptionalBox, ErrorsInsideAreLocatedAndReadContentKeepsTheOldValue) {
  XercesInitializerGuard guard;
  const DocumentPtr document =
      parseDocument("<node><name>a</name>\n<node><name>b</name><oops/></node></node>", "bad.xml");
  const DOMElement* root = document->getDocumentElement();
  try {
    Node node(root);
    FAIL() << "no error";
  } catch (const DocumentShapeError& error) {
    EXPECT_STREQ(error.what(),
                 "bad.xml:2:28: /node/node: expected the end of <node>, found <oops>");
  }
  OptionalBox<Node> child;
  child.emplace().name = u"before";
  const DOMElement* inner = Members(root).peekElement()->getNextElementSibling();
  EXPECT_THROW(readContent(inner, child), DocumentShapeError);
  ASSERT_TRUE(child);  // the new value is built before the old one goes
  EXPECT_EQ(child->name, u"before");
}

TEST(OptionalBox, MakesRecursiveChoicesThatBuildByDefaultWithoutRecursing) {
  Expr nothing;  // would recurse without end if the first alternative built a Sum
  ASSERT_EQ(nothing.value.index(), 0u);
  EXPECT_FALSE(std::get<0>(nothing.value));

  XercesInitializerGuard guard;
  const std::string xml =
      "<expr><sum><expr><number>1</number></expr>"
      "<expr><sum><expr><number>2</number></expr><expr><number>3</number></expr></sum></expr>"
      "</sum></expr>";
  const DocumentPtr document = parseDocument(xml, "expr.xml");
  const Expr read(document->getDocumentElement());
  const OptionalBox<Sum>& sum = std::get<0>(read.value);
  ASSERT_TRUE(sum);
  ASSERT_EQ(sum->terms.size(), 2u);
  EXPECT_EQ(std::get<1>(sum->terms[0].value), u"1");
  EXPECT_EQ(std::get<1>(std::get<0>(sum->terms[1].value)->terms[1].value), u"3");

  const DocumentPtr written = newDocument(nullptr, u"expr");
  read.writeToDOM(written->getDocumentElement());
  EXPECT_EQ(serialiseDocument(written.get(), {false, false}), xml);
  EXPECT_EQ(Expr(written->getDocumentElement()), read);
}

}  // namespace
