// The streaming functions and writer classes generated for a root's repeated member: reading a
// file one member element at a time gives the objects that reading it whole gives, refuses what
// reading it whole refuses (at the same place), and writing one element at a time gives the bytes
// that serialising the whole value gives.
#include "groups.hpp"
#include "recursion.hpp"
#include "sequence.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A directory of its own per test, removed after it.
class StreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = "quendel_stream_";
    name += std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    name += '_';
    name += ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = fs::temp_directory_path() / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, const std::string& text) const {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// One streamed member of one root: the whole-document functions and the streaming ones.
template <class V, class T, class Writer>
struct Shape {
  V (*parseFile)(const std::string&, const quendel::ParseOptions&);
  std::uint64_t (*stream)(const std::string&, V&, const std::function<void(T&&)>&,
                          const quendel::ParseOptions&);
  std::string (*serialise)(const V&, const quendel::SerialiseOptions&);
  std::vector<T> V::*member;
};

// Reads `path` streamed and whole: the head with the items handed out equals the whole value;
// then writes it streamed (the first item through the head, the others through write()) with
// `options`, and checks the file holds serialise's bytes.
template <class V, class T, class Writer>
void checkShape(const Shape<V, T, Writer>& shape, const std::string& path, const std::string& out,
                const quendel::SerialiseOptions& options) {
  fs::remove(out);
  const V whole = shape.parseFile(path, {});
  V head;
  std::vector<T> items;
  const std::uint64_t count =
      shape.stream(path, head, [&](T&& item) { items.push_back(std::move(item)); }, {});
  EXPECT_EQ(count, items.size());
  EXPECT_TRUE((head.*shape.member).empty());
  V joined = head;
  joined.*shape.member = items;
  EXPECT_TRUE(joined == whole);

  V start = head;
  if (!items.empty()) (start.*shape.member).push_back(items.front());
  Writer writer(out, start, options);
  for (std::size_t i = 1; i < items.size(); ++i) writer.write(items[i]);
  EXPECT_EQ(writer.count(), items.size());
  EXPECT_FALSE(fs::exists(out));  // nothing there before finish()
  writer.finish();
  writer.finish();  // does nothing
  EXPECT_EQ(readFile(out), shape.serialise(whole, options));
}

const Shape<sequence::Order, sequence::Line, sequence::OrderLineWriter> orderLines{
    sequence::parseOrderFile, sequence::streamOrderLine, sequence::serialiseOrder,
    &sequence::Order::line};
const Shape<sequence::Order, std::u16string, sequence::OrderTagWriter> orderTags{
    sequence::parseOrderFile, sequence::streamOrderTag, sequence::serialiseOrder,
    &sequence::Order::tag};
const Shape<groups::Contact, std::u16string, groups::ContactPhoneWriter> contactPhones{
    groups::parseContactFile, groups::streamContactPhone, groups::serialiseContact,
    &groups::Contact::phone};
const Shape<recursion::Node, recursion::Node, recursion::TreeChildWriter> treeChildren{
    recursion::parseTreeFile, recursion::streamTreeChild, recursion::serialiseTree,
    &recursion::Node::child};

const char* const orders[] = {
    "<order><id>7</id><line><sku>a</sku><quantity>1</quantity><quantity>2</quantity></line>"
    "<line><sku> b </sku><quantity>3</quantity><quantity>4</quantity></line>"
    "<tag>x</tag><tag>y</tag><paid>true</paid></order>",
    "<?xml version=\"1.0\"?>\n<!-- before -->\n<order>\n  <id/>\n  <note>n</note>\n"
    "  <line><sku>a</sku><quantity>1</quantity><quantity>2</quantity></line>\n"
    "  <!-- between -->\n  <paid>false</paid>\n  <gift>true</gift>\n</order>\n",
    "<order><id>1</id><line><sku>a</sku><quantity>1</quantity><quantity>2</quantity></line>"
    "<line><sku>b</sku><quantity>1</quantity><quantity>2</quantity></line>"
    "<line><sku>c</sku><quantity>1</quantity><quantity>2</quantity></line>"
    "<tag/><paid>1</paid></order>",
};

TEST_F(StreamFiles, StreamedReadAndWriteEqualWholeDocumentReadAndSerialise) {
  const quendel::SerialiseOptions compact{false, false};
  const quendel::SerialiseOptions defaults;
  int n = 0;
  for (const char* text : orders) {
    SCOPED_TRACE(text);
    const std::string in = file("order" + std::to_string(++n) + ".xml", text);
    for (const quendel::SerialiseOptions& options : {compact, defaults}) {
      checkShape(orderLines, in, path("lines.xml"), options);
      checkShape(orderTags, in, path("tags.xml"), options);
    }
  }
  const std::string contact =
      file("contact.xml",
           "<contact created=\"2024-01-01T00:00:00\" by=\"me\"><name>n</name><street>s</street>"
           "<city>c</city><phone>1</phone><phone> 2 </phone><phone/><key>k1</key><value>v1</value>"
           "<key>k2</key><from>2024-01-01</from><to>2024-02-01</to></contact>");
  checkShape(contactPhones, contact, path("contact.out.xml"), defaults);
  const std::string noPhones =
      file("no_phones.xml", "<contact created=\"t\"><name>n</name><poBox>9</poBox></contact>");
  checkShape(contactPhones, noPhones, path("no_phones.out.xml"), compact);
  // The streamed elements are whole trees of the root's own type.
  const std::string tree =
      file("tree.xml",
           "<tree><label>r</label><left><label>l</label></left><child><label>a</label>"
           "<child><label>a1</label></child></child><child><label>b</label><link><href>h</href>"
           "</link></child><link><target><label>t</label></target></link></tree>");
  checkShape(treeChildren, tree, path("tree.out.xml"), compact);
}

TEST_F(StreamFiles, StreamedReadHandsOutEachElementAsItComes) {
  const std::string in = file("order.xml", orders[2]);
  std::vector<std::u16string> seen;
  sequence::Order head;
  const std::uint64_t count = sequence::streamOrderLine(in, head, [&](sequence::Line&& line) {
    // The members before the first <line> are there by the first call.
    EXPECT_EQ(head.id, u"1");
    EXPECT_TRUE(head.tag.empty());
    seen.push_back(line.sku);
  });
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"a", u"b", u"c"}));
  EXPECT_EQ(head.tag, std::vector<std::u16string>{u""});
  EXPECT_TRUE(head.paid);

  // Without the head; what the handler throws passes, the stream released.
  std::uint64_t calls = 0;
  EXPECT_THROW(sequence::streamOrderLine(in,
                                         [&](sequence::Line&&) {
                                           if (++calls == 2) throw std::runtime_error("enough");
                                         }),
               std::runtime_error);
  EXPECT_EQ(calls, 2u);
}

// What the stream throws against what reading the whole file throws.
struct BadOrder {
  const char* name;
  const char* document;
  const char* fragment;  // of the streamed read's message; empty: the same message as parse's
  std::uint64_t handedOut;
};

class StreamedRead : public StreamFiles, public ::testing::WithParamInterface<BadOrder> {};

TEST_P(StreamedRead, RefusesWhatWholeDocumentReadRefusesAtTheSamePlace) {
  const BadOrder& c = GetParam();
  const std::string in = file("bad.xml", c.document);
  std::string whole;
  try {
    sequence::parseOrderFile(in);
    FAIL() << "parsed " << c.document;
  } catch (const std::exception& error) {
    whole = error.what();
  }
  std::uint64_t handedOut = 0;
  try {
    sequence::streamOrderLine(in, [&](sequence::Line&&) { ++handedOut; });
    FAIL() << "streamed " << c.document;
  } catch (const quendel::MalformedDocumentError& error) {
    if (*c.fragment == 0)
      EXPECT_EQ(std::string(error.what()), whole);
    else
      EXPECT_NE(std::string(error.what()).find(c.fragment), std::string::npos)
          << error.what() << "\nwhole: " << whole;
  } catch (const quendel::ParseError& error) {
    EXPECT_EQ(std::string(error.what()), whole);
  }
  EXPECT_EQ(handedOut, c.handedOut);
}

#define LINE "<line><sku/><quantity/><quantity/></line>"

const BadOrder badOrders[] = {
    {"too_many", "<order><id/>" LINE LINE LINE LINE "<paid>1</paid></order>", "", 3},
    {"too_few", "<order><id/><tag/><paid>1</paid></order>", "", 0},
    {"too_few_at_the_end", "<order><id/></order>", "", 0},
    {"bad_element", "<order><id/>" LINE "<line><sku/><quantity/></line><paid>1</paid></order>", "",
     1},
    {"trailing_missing", "<order><id/>" LINE LINE "<gift>1</gift></order>", "", 2},
    {"trailing_unknown", "<order><id/>" LINE "<paid>1</paid><bogus/></order>", "", 1},
    {"wrong_root", "<orders><id/>" LINE "<paid>1</paid></orders>", "", 0},
    {"undeclared_attribute", "<order bogus='1'><id/>" LINE "<paid>1</paid></order>", "", 0},
    {"unknown_before_the_first", "<order><id/><bogus/>" LINE "<paid>1</paid></order>", "", 0},
    {"after_the_trailing_members", "<order><id/>" LINE "<paid>1</paid>" LINE "</order>", "", 1},
    {"trailing_member_before_the_first", "<order><id/><paid>1</paid>" LINE "</order>", "", 0},
    {"malformed_at_the_end", "<order><id/>" LINE LINE "<paid>1</paid></order", "", 2},
    // Where reading the whole finds the next <line>, the stream finds the end of what it has
    // read around it, at the same element.
    {"leading_missing", "<order>" LINE "<paid>1</paid></order>",
     "bad.xml:1:8: /order: expected <id>, found the end of the content", 0},
    {"between_lines", "<order><id/>" LINE "<tag/>" LINE "<paid>1</paid></order>",
     "bad.xml:1:66: /order: expected the end of <order>, found <line>", 1},
};

#undef LINE

INSTANTIATE_TEST_SUITE_P(Orders, StreamedRead, ::testing::ValuesIn(badOrders),
                         [](const ::testing::TestParamInfo<BadOrder>& c) {
                           return std::string(c.param.name);
                         });

TEST_F(StreamFiles, StreamedReadKeepsTheLimitsAndValidation) {
  const std::string in = file("order.xml", orders[0]);
  quendel::ParseOptions small;
  small.maxBytes = 64;
  EXPECT_THROW(sequence::streamOrderLine(
                   in, [](sequence::Line&&) {}, small),
               quendel::ParseError);
  quendel::ParseOptions validating;
  validating.schema = quendel::Schema(QUENDEL_SEQUENCE_XSD);
  EXPECT_EQ(sequence::streamOrderLine(
                in, [](sequence::Line&&) {}, validating),
            2u);
  // Text where xs:positiveInteger is expected: the schema refuses it, the classes would not.
  const std::string invalid =
      file("invalid.xml",
           "<order><id/><line><sku/><quantity>x</quantity><quantity>1</quantity></line>"
           "<paid>1</paid></order>");
  std::string whole;
  try {
    sequence::parseOrderFile(invalid, validating);
  } catch (const quendel::ParseError& error) {
    whole = error.what();
  }
  EXPECT_FALSE(whole.empty());
  try {
    sequence::streamOrderLine(
        invalid, [](sequence::Line&&) {}, validating);
    ADD_FAILURE() << "streamed an invalid document";
  } catch (const quendel::ParseError& error) {
    EXPECT_EQ(std::string(error.what()), whole);
  }
}

TEST_F(StreamFiles, WriterLeavesTheOldFileUntilFinished) {
  const std::string out = file("out.xml", "old");
  const sequence::Order order = sequence::parseOrder(orders[0], "order.xml");
  {
    sequence::Order head = order;
    head.line.clear();
    sequence::OrderLineWriter writer(out, head);
    for (const sequence::Line& line : order.line) writer.write(line);
    EXPECT_EQ(readFile(out), "old");
  }  // destroyed unfinished
  EXPECT_EQ(readFile(out), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

  // The members after the streamed ones may change until finish(), as a trailer written last.
  sequence::Order head = order;
  head.line.clear();
  sequence::OrderLineWriter writer(out, head);
  for (const sequence::Line& line : order.line) writer.write(line);
  writer.head().paid = false;
  writer.head().gift = true;
  writer.finish();
  sequence::Order expected = order;
  expected.paid = false;
  expected.gift = true;
  EXPECT_EQ(readFile(out), sequence::serialiseOrder(expected));

  // A value XML cannot carry fails before anything is written.
  sequence::Order bad = order;
  bad.id.push_back(char16_t{1});
  EXPECT_THROW(sequence::OrderLineWriter(path("bad.xml"), bad), quendel::SerialiseError);
  EXPECT_FALSE(fs::exists(path("bad.xml")));
}

}  // namespace
