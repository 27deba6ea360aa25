// ElementStream and ElementWriter: every streamed child the same as in the whole document parsed
// at once (nodes, node locations and element paths, for each way of parsing), the header and
// trailer kept under the root, errors the same as a whole-document parse's (after the children
// before them were handed out), the parser's memory bounded by a child whatever the length, and
// the writer's file the bytes serialiseDocument writes for the whole document, replacing the old
// file only when finished.
#include <quendel/document.hpp>
#include <quendel/members.hpp>
#include <quendel/stream.hpp>
#include <quendel/utf8.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include "support/counting_memory_manager.hpp"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using namespace quendel;
using xercesc::DOMElement;
using xercesc::DOMNode;

// Has to stay the URI that feedText binds to the prefix f, or the stream would find no entry.
const XMLCh kNs[] = u"urn:quendel:feed";

// A feed of `entries` entries in the shape of big documents: attributes and namespace
// declarations on the root, a header before the entries and a trailer after them, and entries
// holding attributes, nested elements, a QName-valued attribute, CDATA, character references,
// comments and processing instructions, whitespace between elements and in text.
std::string feedText(std::size_t entries, bool outside = true) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  if (outside) xml += "<!-- before the root -->\n";
  xml +=
      "<f:feed xmlns:f=\"urn:quendel:feed\" xmlns:x=\"urn:quendel:extra\" version=\"2\">\n"
      "  <f:title>News &amp; notes</f:title>\n";
  for (std::size_t i = 1; i <= entries; ++i) {
    const std::string n = std::to_string(i);
    // The number goes into the id, the name, the CDATA section, the processing instruction and the
    // comment, so an entry handed out in place of another does not compare equal.
    xml += "  <f:entry id=\"e" + n + "\" x:kind=\"x:plain\">\n    <f:name> entry " + n +
           " </f:name>\n    <f:body>text <![CDATA[<b>" + n + "</b>]]> &#x263A;<?mark " + n +
           "?></f:body>\n    <!-- note " + n + " -->\n    <f:empty/><f:space>  </f:space>\n" +
           "  </f:entry>\n";
  }
  xml += "  <f:updated>2026-12-25</f:updated>\n</f:feed>\n";
  if (outside) xml += "<?after root?>\n";
  return xml;
}

// Whether the trees under `a` and `b` have the same nodes, with the same locations.
void expectSameTree(const DOMNode* a, const DOMNode* b, const std::string& where) {
  // isEqualNode compares names, values, attributes and children but knows nothing of locations, so
  // those are compared in a walk over both trees in step. A failed assertion leaves this helper
  // only; the calling test goes on.
  ASSERT_TRUE(a->isEqualNode(b)) << where;
  std::vector<std::pair<const DOMNode*, const DOMNode*>> pending{{a, b}};
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    const Location lx = locationOf(x);
    const Location ly = locationOf(y);
    EXPECT_EQ(lx.systemId, ly.systemId) << where;
    EXPECT_EQ(lx.line, ly.line) << where << " " << toUtf8(x->getNodeName());
    EXPECT_EQ(lx.column, ly.column) << where << " " << toUtf8(x->getNodeName());
    const DOMNode* cx = x->getFirstChild();
    const DOMNode* cy = y->getFirstChild();
    // Ending at the shorter list misses nothing, since equal trees have equally many children.
    // Attributes are not children: their locations are compared only where an attribute is itself
    // passed in, as the test does for version.
    for (; cx != nullptr && cy != nullptr; cx = cx->getNextSibling(), cy = cy->getNextSibling()) {
      pending.emplace_back(cx, cy);
    }
  }
}

ParseOptions withDrop() {
  ParseOptions o;
  o.dropWhitespaceBetweenElements = true;
  return o;
}
ParseOptions withComments() {
  ParseOptions o;
  o.keepComments = true;
  o.keepProcessingInstructions = true;
  return o;
}
ParseOptions withoutLocations() {
  ParseOptions o;
  o.recordLocations = false;
  return o;
}

// A plain function pointer is enough, since the captureless lambda given for Defaults converts to
// it. The name becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct OptionsCase {
  const char* name;
  ParseOptions (*options)();
};

class StreamMatchesWholeDocument : public ::testing::TestWithParam<OptionsCase> {
 protected:
  // gtest builds the fixture before the test body and destroys it afterwards, so the guard
  // outlives the documents and streams that are local to the body.
  XercesInitializerGuard guard_;
};

TEST_P(StreamMatchesWholeDocument, ChildByChildWithLocationsAndPaths) {
  const ParseOptions options = GetParam().options();
  const std::string xml = feedText(25);
  const DocumentPtr whole = parseDocument(xml, "feed.xml", options);
  std::vector<const DOMElement*> expected;
  for (const DOMElement* e = whole->getDocumentElement()->getFirstElementChild(); e != nullptr;
       e = e->getNextElementSibling()) {
    if (isElementNamed(e, {kNs, u"entry"})) expected.push_back(e);
  }
  ASSERT_EQ(expected.size(), 25u);

  ElementStream stream(xml, "feed.xml", kNs, u"entry", options);
  EXPECT_EQ(stream.root(), nullptr);
  std::size_t i = 0;
  while (const DOMElement* child = stream.next()) {
    // Ends the test before expected[i] would be read past the end, should the stream hand out too
    // many.
    ASSERT_LT(i, expected.size());
    expectSameTree(child, expected[i], "entry " + std::to_string(i + 1));
    // The root's copy above it keeps its attributes and namespaces, and so the meaning of prefixes.
    EXPECT_TRUE(xercesc::XMLString::equals(child->lookupNamespaceURI(u"x"), u"urn:quendel:extra"));
    // An error inside it names the place in the whole document.
    try {
      // The entry's first element is name, so asking for title is meant to fail. The error is
      // raised on the streamed child but has to read as if it came from the whole document.
      Members members(child);
      members.expect({kNs, u"title"});
      FAIL() << "no error";
    } catch (const DocumentShapeError& error) {
      // The place is that of the element found, not of the entry. Without recorded locations only
      // a space is left, as in "feed.xml: /f:feed/f:entry[1]: expected". The index starts at 1 and
      // has to go on counting over the whole stream, although the root does not keep the entries.
      const Location at = locationOf(expected[i]->getFirstElementChild());
      const std::string place =
          options.recordLocations ? std::to_string(at.line) + ":" + std::to_string(at.column) + ": "
                                  : " ";
      EXPECT_EQ(std::string(error.what()),
                "feed.xml:" + place + "/f:feed/f:entry[" + std::to_string(i + 1) +
                    "]: expected <{urn:quendel:feed}title>, found <f:name>");
    }
    ++i;
  }
  EXPECT_EQ(i, expected.size());
  EXPECT_EQ(stream.count(), 25u);
  EXPECT_EQ(stream.next(), nullptr);  // and stays at the end

  // The root keeps its attributes, the header and the trailer, without the whitespace between.
  const DOMElement* root = stream.root();
  ASSERT_NE(root, nullptr);
  expectSameTree(root->getAttributeNode(u"version"),
                 whole->getDocumentElement()->getAttributeNode(u"version"), "root");
  const DOMElement* title = root->getFirstElementChild();
  ASSERT_NE(title, nullptr);
  expectSameTree(title, whole->getDocumentElement()->getFirstElementChild(), "title");
  ASSERT_NE(title->getNextSibling(), nullptr);
  expectSameTree(title->getNextSibling(), whole->getDocumentElement()->getLastElementChild(),
                 "updated");
  // The two are title and updated: neither the 25 entries nor the whitespace around them stay
  // under the root, even with options that keep whitespace in the whole document.
  EXPECT_EQ(root->getChildNodes()->getLength(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Options, StreamMatchesWholeDocument,
                         ::testing::Values(OptionsCase{"Defaults", [] { return ParseOptions(); }},
                                           OptionsCase{"DroppingWhitespace", withDrop},
                                           OptionsCase{"KeepingComments", withComments},
                                           OptionsCase{"WithoutLocations", withoutLocations}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Errors ------------------------------------------------------------------------------------

struct BadCase {
  const char* name;
  std::string xml;
  ParseOptions options;
  std::size_t handedOut;  // children handed out before the error
};

// gtest finds this overload through the argument's type and prints the name; without it, a failure
// would show the raw bytes of the object.
void PrintTo(const BadCase& bad, std::ostream* out) { *out << bad.name; }

// Callers tighten one limit and leave the other at 256, so that just one of them can be the cause
// of the error.
ParseOptions limits(std::size_t depth, std::size_t attributes) {
  ParseOptions o;
  o.maxDepth = depth;
  o.maxAttributes = attributes;
  return o;
}

// Its deepest element, name, sits at depth 3 below feed and entry and so passes limits(3, 256),
// while the b inside a in the TooDeep entry is at depth 4.
const std::string kTwoEntries = "<f:entry/><f:entry><f:name>two</f:name></f:entry>";

std::vector<BadCase> badCases() {
  ParseOptions entities;
  entities.allowEntityDeclarations = true;
  // The ExpansionLimit document uses its entity four times within one entry, one more than this
  // allows.
  entities.maxEntityExpansions = 3;
  ParseOptions small;
  // The root's start tag alone takes 35 bytes, so 40 is passed within the first entry, before any
  // child is complete.
  small.maxBytes = 40;
  // Where 2 children are expected, the error lies after kTwoEntries; where 0 are, it lies in the
  // prolog or stops the document before a first child. The undecodable text is given its length,
  // 10, because it holds a zero byte that would otherwise end it.
  return {
      {"NotWellFormedAfterTwo",
       "<f:feed xmlns:f=\"urn:quendel:feed\">" + kTwoEntries + "<f:entry></f:feed>",
       {},
       2},
      {"UnboundPrefix",
       "<f:feed xmlns:f=\"urn:quendel:feed\">" + kTwoEntries + "<g:entry/>",
       {},
       2},
      {"TooDeep",
       "<f:feed xmlns:f=\"urn:quendel:feed\">" + kTwoEntries + "<f:entry><a><b/></a></f:entry>",
       limits(3, 256), 2},
      {"TooManyAttributes",
       "<f:feed xmlns:f=\"urn:quendel:feed\">" + kTwoEntries + "<f:entry a=\"1\" b=\"2\" c=\"3\"/>",
       limits(256, 2), 2},
      {"EntityDeclarationRefused",
       "<!DOCTYPE f:feed [<!ENTITY e \"x\">]><f:feed xmlns:f=\"urn:quendel:feed\"/>",
       {},
       0},
      {"ExternalDtdRefused",
       "<!DOCTYPE f:feed SYSTEM \"feed.dtd\"><f:feed xmlns:f=\"urn:quendel:feed\"/>",
       {},
       0},
      {"ExpansionLimit",
       "<!DOCTYPE f:feed [<!ENTITY e \"x\">]><f:feed xmlns:f=\"urn:quendel:feed\">" + kTwoEntries +
           "<f:entry>&e;&e;&e;&e;</f:entry></f:feed>",
       entities, 2},
      {"TooLarge", "<f:feed xmlns:f=\"urn:quendel:feed\">" + kTwoEntries + "</f:feed>", small, 0},
      {"Empty", "", {}, 0},
      // The DOM refuses what the scanner lets through: an attribute named ":d".
      {"RefusedByTheDom",
       "<!DOCTYPE f:feed [<!ATTLIST f:entry :d CDATA \"x\">]><f:feed "
       "xmlns:f=\"urn:quendel:feed\">" +
           kTwoEntries + "</f:feed>",
       {},
       0},
      // ... even where no element has it.
      {"DeclarationRefusedByTheDom",
       "<!DOCTYPE f:feed [<!ATTLIST other d: CDATA \"x\">]><f:feed xmlns:f=\"urn:quendel:feed\">" +
           kTwoEntries + "</f:feed>",
       {},
       0},
      // The scanner's first step lets out what it cannot decode.
      {"UndecodableFirstLine", std::string("<?xml \0\xc6\x8d>", 10), {}, 0},
  };
}

class StreamErrors : public ::testing::TestWithParam<BadCase> {
 protected:
  XercesInitializerGuard guard_;
};

TEST_P(StreamErrors, AreThoseOfTheWholeDocumentAfterTheChildrenBefore) {
  const BadCase& bad = GetParam();
  // The whole-document parse supplies the expected text and kind, so a changed message needs no
  // change here as long as both ways of parsing give the same one.
  std::string expected;
  ParseError::Kind kind{};
  try {
    parseDocument(bad.xml, "bad.xml", bad.options);
    FAIL() << "the whole document parsed";
  } catch (const ParseError& error) {
    expected = error.what();
    kind = error.kind();
  }
  std::size_t handed = 0;
  std::string found;
  try {
    // An error may surface in the constructor or in a call of next(); either is accepted, and the
    // outcome is compared after both handlers. The inner handler keeps the stream in scope, so
    // that next() can be asked again once it has failed.
    ElementStream stream(bad.xml, "bad.xml", kNs, u"entry", bad.options);
    try {
      while (stream.next() != nullptr) ++handed;
      FAIL() << "the stream ended";
    } catch (const ParseError& error) {
      found = error.what();
      EXPECT_EQ(error.kind(), kind);
    }
    // The same error again, however often asked.
    EXPECT_THROW(stream.next(), ParseError);
  } catch (const ParseError& error) {  // from the constructor
    found = error.what();
    EXPECT_EQ(error.kind(), kind);
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(handed, bad.handedOut);
}

INSTANTIATE_TEST_SUITE_P(Documents, StreamErrors, ::testing::ValuesIn(badCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StreamErrorsFromFiles, NameTheFileAndItsLimits) {
  XercesInitializerGuard guard;
  // The inner handler checks the kind and the text and then rethrows, so that EXPECT_THROW still
  // sees the exception.
  EXPECT_THROW(
      {
        try {
          ElementStream stream("/nonexistent/feed.xml", kNs, u"entry");
        } catch (const ParseError& error) {
          EXPECT_EQ(error.kind(), ParseError::Kind::Unreadable);
          EXPECT_STREQ(error.what(),
                       "/nonexistent/feed.xml: cannot open the file: No such file or directory");
          throw;
        }
      },
      ParseError);

  // The size limit holds for a file read bit by bit too, whatever the children handed out.
  char path[] = "/tmp/quendel-stream-XXXXXX";
  // mkstemp replaces the X's in place, so path has to be a writable array. What is wanted is the
  // unique name: the descriptor is closed at once and the file opened again by name.
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string xml = feedText(2000);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the parser opens it.
  std::ofstream(path) << xml;
  ParseOptions options;
  // Half the size puts the failure in the middle of the feed: some entries must have come out by
  // then, but not all 2000.
  options.maxBytes = xml.size() / 2;
  std::size_t handed = 0;
  try {
    ElementStream stream(path, kNs, u"entry", options);
    while (stream.next() != nullptr) ++handed;
    ADD_FAILURE() << "no error";
  } catch (const ParseError& error) {
    EXPECT_EQ(error.kind(), ParseError::Kind::LimitExceeded);
    EXPECT_EQ(std::string(error.what()), std::string(path) +
                                             ": the document has more than the limit of " +
                                             std::to_string(options.maxBytes) + " bytes");
  }
  EXPECT_GT(handed, 0u);
  EXPECT_LT(handed, 2000u);
  // A limit the parser's first read already passes (which leaked its buffer under the sanitizers
  // when that read threw), and none at all.
  for (const std::size_t limit : {std::size_t{0}, std::size_t{100}}) {
    // Zero is a limit like any other and does not switch the check off: the message then names 0
    // bytes.
    options.maxBytes = limit;
    try {
      streamElements(path, kNs, u"entry", options, [](const DOMElement*) {});
      ADD_FAILURE() << "no error at " << limit;
    } catch (const ParseError& error) {
      EXPECT_EQ(error.kind(), ParseError::Kind::LimitExceeded);
      EXPECT_EQ(std::string(error.what()), std::string(path) +
                                               ": the document has more than the limit of " +
                                               std::to_string(limit) + " bytes");
    }
  }
  // A document of exactly maxBytes passes, since the error is for having more. streamElements
  // returns how many elements it handed to the callback.
  options.maxBytes = xml.size();
  EXPECT_EQ(streamElements(path, kNs, u"entry", options, [](const DOMElement*) {}), 2000u);
  ::unlink(path);
}

TEST(StreamValidation, ChecksEveryChildAndTheEnd) {
  XercesInitializerGuard guard;
  char path[] = "/tmp/quendel-stream-schema-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path) << R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="list"><xs:complexType><xs:sequence>
    <xs:element name="n" type="xs:int" maxOccurs="unbounded"/>
    <xs:element name="end" type="xs:string"/>
  </xs:sequence><xs:attribute name="v" type="xs:int" default="7"/></xs:complexType></xs:element>
</xs:schema>)";
  ParseOptions options;
  options.schema = Schema(path);
  const std::string good = "<list> <n>1</n> <n>2</n> <end/></list>";
  std::vector<std::string> read;
  // A null namespace selects elements that are in none, as those of this list are. The loop copies
  // each text into a string while its child is the current one.
  ElementStream stream(good, "list.xml", nullptr, u"n", options);
  while (const DOMElement* child = stream.next()) read.push_back(toUtf8(child->getTextContent()));
  EXPECT_EQ(read, (std::vector<std::string>{"1", "2"}));
  // The defaulted attribute is on the root's copy, unspecified, as in the whole document.
  const xercesc::DOMAttr* v = stream.root()->getAttributeNode(u"v");
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->getSpecified());

  // The first document fails at a child, where x is not an xs:int. In the second both children are
  // valid and the error comes at the end tag of the list, where the required end element is
  // missing, so validation has to go on after the last n.
  for (const std::string& bad : {std::string("<list><n>1</n><n>x</n><end/></list>"),
                                 std::string("<list><n>1</n><n>2</n></list>")}) {
    std::string expected;
    try {
      parseDocument(bad, "list.xml", options);
    } catch (const ParseError& error) {
      expected = error.what();
    }
    // Constructed outside the try block: for these documents the error has to come from next(),
    // and one thrown here would fail the test.
    ElementStream invalid(bad, "list.xml", nullptr, u"n", options);
    try {
      while (invalid.next() != nullptr) {
      }
      ADD_FAILURE() << bad;
    } catch (const ParseError& error) {
      EXPECT_EQ(error.kind(), ParseError::Kind::Invalid);
      EXPECT_EQ(std::string(error.what()), expected);
    }
  }
  ::unlink(path);
}

// ---- Memory ------------------------------------------------------------------------------------

// The most parser blocks held at once while the children of a feed of `entries` entries are
// handed out, and those still held after the stream is gone, counted from before it.
std::pair<std::int64_t, std::int64_t> streamedBlocks(const std::string& xml, const XMLCh* ns,
                                                     const XMLCh* name,
                                                     const ParseOptions& options) {
  test::CountingMemoryManager& memory = test::parserMemory();
  const std::int64_t before = memory.live();
  std::int64_t most = 0;
  {
    // The inner scope destroys the stream before the final count is taken. Each sample is taken
    // between two calls, with a child in hand, so blocks that next() takes and gives back within
    // one call do not show.
    ElementStream stream(xml, "feed.xml", ns, name, options);
    while (stream.next() != nullptr) most = std::max(most, memory.live() - before);
  }
  return {most, memory.live() - before};
}

TEST(StreamMemory, StaysBoundedByAChildWhateverTheLength) {
  XercesInitializerGuard guard;
  const auto [shortMost, shortLeft] = streamedBlocks(feedText(500), kNs, u"entry", {});
  const auto [longMost, longLeft] = streamedBlocks(feedText(20000), kNs, u"entry", {});  // 3.6 MB
  EXPECT_EQ(shortLeft, 0);
  EXPECT_EQ(longLeft, 0);
  // Eight blocks are slack for small differences. The long feed has 19500 more entries than the
  // short one, so keeping even one block for each would go far beyond that.
  EXPECT_LE(longMost, shortMost + 8) << "blocks held grow with the length of the document";
}

TEST(StreamMemory, StaysBoundedWhenValidating) {
  XercesInitializerGuard guard;
  char path[] = "/tmp/quendel-stream-schema-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path) << R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="list"><xs:complexType><xs:sequence>
    <xs:element name="n" maxOccurs="unbounded"><xs:complexType><xs:sequence>
      <xs:element name="v" type="xs:int"/><xs:element name="w" type="xs:string"/>
    </xs:sequence><xs:attribute name="id" type="xs:string"/></xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)";
  ParseOptions options;
  options.schema = Schema(path);
  auto list = [](std::size_t count) {
    std::string xml = "<list>";
    for (std::size_t i = 0; i < count; ++i) {
      xml += "<n id=\"i" + std::to_string(i) + "\"><v>" + std::to_string(i) + "</v><w>x</w></n>\n";
    }
    return xml + "</list>";
  };
  // Without this first run those blocks would be counted in shortLeft, which has to be 0.
  streamedBlocks(list(1), nullptr, u"n", options);  // the grammar keeps what its first use makes
  const auto [shortMost, shortLeft] = streamedBlocks(list(500), nullptr, u"n", options);
  const auto [longMost, longLeft] = streamedBlocks(list(50000), nullptr, u"n", options);
  EXPECT_EQ(shortLeft, 0);
  EXPECT_EQ(longLeft, 0);
  EXPECT_LE(longMost, shortMost + 8) << "blocks held grow with the length of the document";
  ::unlink(path);
}

TEST(StreamThreads, StreamsOnManyThreadsShareOneSchema) {
  XercesInitializerGuard guard;
  char path[] = "/tmp/quendel-stream-schema-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path) << R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="list"><xs:complexType><xs:sequence>
    <xs:element name="n" type="xs:int" maxOccurs="unbounded"/>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>)";
  ParseOptions options;
  options.schema = Schema(path);
  std::string xml = "<list>";
  for (int i = 0; i < 2000; ++i) xml += "<n>" + std::to_string(i) + "</n>";
  xml += "<n>x</n></list>";  // invalid at the end
  // Both vectors have their full size before the threads start, and each thread writes only its
  // own element, so no lock is needed.
  std::vector<std::size_t> counts(4, 0);
  std::vector<std::string> errors(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < counts.size(); ++t) {
    // t is captured by value because the loop changes it while the threads run. The rest is
    // captured by reference, which holds because the threads are joined before those variables go.
    threads.emplace_back([&, t] {
      try {
        ElementStream stream(xml, "list.xml", nullptr, u"n", options);
        while (const DOMElement* child = stream.next()) {
          // The count doubles as the expected text: the first child must read "0", the next "1".
          // After a lost child no later text matches, so the total stays short of 2000.
          if (toUtf8(child->getTextContent()) == std::to_string(counts[t])) ++counts[t];
        }
      } catch (const ParseError& error) {
        errors[t] = error.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < counts.size(); ++t) {
    EXPECT_EQ(counts[t], 2000u);
    EXPECT_NE(errors[t].find("list.xml:1:"), std::string::npos) << errors[t];
  }
  ::unlink(path);
}

TEST(StreamCallback, WhatItThrowsPassesAndTheStreamIsReleased) {
  XercesInitializerGuard guard;
  char path[] = "/tmp/quendel-stream-XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path) << feedText(10);
  const std::int64_t before = test::parserMemory().live();
  std::size_t calls = 0;
  EXPECT_THROW(streamElements(path, kNs, u"entry", ParseOptions(),
                              [&calls](const DOMElement*) {
                                // The third of ten calls throws. streamElements has to let the
                                // exception through, make no fourth call and give back the
                                // parser's blocks on the way out.
                                if (++calls == 3) throw std::runtime_error("stop");
                              }),
               std::runtime_error);
  EXPECT_EQ(calls, 3u);
  EXPECT_EQ(test::parserMemory().live(), before);
  ::unlink(path);
}

// ---- Writing -----------------------------------------------------------------------------------

std::string readFile(const std::string& path) {
  // A missing file gives an empty string just as an empty one does; what exists in the directory
  // is checked through files().
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class StreamWriting : public ::testing::TestWithParam<SerialiseOptions> {
 protected:
  // Each test gets a directory of its own, so files() shows just what that test and its writer put
  // there. If the assertion fails, gtest skips the test body.
  void SetUp() override {
    char dir[] = "/tmp/quendel-writer-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/feed.xml";
  }
  void TearDown() override {
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  // readdir promises no order. The list is left unsorted because the tests expect a single name in
  // it.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir_.c_str())) {
      while (const dirent* entry = ::readdir(d)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(d);
    }
    return names;
  }

  XercesInitializerGuard guard_;
  std::string dir_;
  std::string path_;
};

TEST_P(StreamWriting, WritesTheBytesOfTheWholeDocument) {
  const SerialiseOptions options = GetParam();
  // Written by the generated writers, a root holds no text between its children.
  const std::string xml = feedText(30, false);
  const DocumentPtr whole = parseDocument(xml, "feed.xml", withDrop());
  const std::string expected = serialiseDocument(whole.get(), options);

  // The header: the root with its attributes and the child before the entries.
  const DocumentPtr header = parseDocument(xml, "feed.xml", withDrop());
  DOMElement* root = header->getDocumentElement();
  // Children are taken off the end until the first, title, is the only one left. removeChild hands
  // the node to the caller, who has to release it.
  while (root->getLastChild() != root->getFirstChild()) {
    root->removeChild(root->getLastChild())->release();
  }

  ElementWriter writer(path_, header.get(), options);
  // Made in the writer's own documents, and copied from another document.
  bool made = true;
  for (const DOMElement* e = whole->getDocumentElement()->getFirstElementChild(); e != nullptr;
       e = e->getNextElementSibling()) {
    if (!isElementNamed(e, {kNs, u"entry"}) && !isElementNamed(e, {kNs, u"updated"})) continue;
    if (made) {
      // A DOM node belongs to the document that made it, so the entry is imported as a deep copy
      // before it is appended. writeChildren then writes what stands below this root, not the root
      // itself.
      const DocumentPtr child = writer.newChildDocument();
      child->getDocumentElement()->appendChild(child->importNode(e, true));
      writer.writeChildren(child->getDocumentElement());
    } else {
      writer.write(e);
    }
    // The two ways alternate, starting with a made child: of the 30 entries and updated, 16 go
    // through writeChildren and 15 through write, and the bytes must not show which.
    made = !made;
  }
  EXPECT_EQ(writer.count(), 31u);
  EXPECT_EQ(files().size(), 1u);  // the temporary file only
  EXPECT_TRUE(readFile(path_).empty());
  // Up to here nothing stands under path_: the text is in a temporary file in the same directory,
  // which must be gone once finish() has put the result in place.
  writer.finish();
  EXPECT_EQ(readFile(path_), expected);
  EXPECT_EQ(files(), std::vector<std::string>{"feed.xml"});
}

// Here no child is ever written, so finish() alone has to bring the file to the bytes of a
// document whose root is empty.
TEST_P(StreamWriting, WritesARootWithoutChildrenAsTheWholeDocument) {
  const DocumentPtr empty = newDocument(kNs, u"f:feed");
  empty->getDocumentElement()->setAttribute(u"version", u"2");
  ElementWriter writer(path_, empty.get(), GetParam());
  writer.finish();
  EXPECT_EQ(readFile(path_), serialiseDocument(empty.get(), GetParam()));
}

TEST_P(StreamWriting, LeavesTheOldFileUnlessFinished) {
  std::ofstream(path_) << "old";
  const DocumentPtr root = newDocument(kNs, u"f:feed");
  {
    // The writer is destroyed at the end of this scope without finish(), which must leave the old
    // content in place and remove the temporary file.
    ElementWriter writer(path_, root.get(), GetParam());
    const DocumentPtr child = writer.newChildDocument();
    appendElement(child->getDocumentElement(), {kNs, u"entry"});
    writer.writeChildren(child->getDocumentElement());
    // A child that cannot be written is refused before any of it is.
    const DocumentPtr bad = writer.newChildDocument();
    DOMElement* entry = appendElement(bad->getDocumentElement(), {kNs, u"entry"});
    // XML 1.0 does not allow U+0001, but the DOM creates the text node all the same, so the error
    // comes only on writing. The count staying at 1 shows that the refused child was not counted.
    entry->appendChild(bad->createTextNode(u"\u0001"));
    EXPECT_THROW(writer.writeChildren(bad->getDocumentElement()), SerialiseError);
    EXPECT_EQ(writer.count(), 1u);
  }  // destroyed unfinished
  EXPECT_EQ(readFile(path_), "old");
  EXPECT_EQ(files(), std::vector<std::string>{"feed.xml"});

  // With the directory missing there is no place for a file, so the constructor itself has to
  // throw, before any child is offered.
  EXPECT_THROW(ElementWriter(dir_ + "/missing/feed.xml", root.get(), GetParam()),
               std::system_error);
}

INSTANTIATE_TEST_SUITE_P(Options, StreamWriting,
                         ::testing::Values(SerialiseOptions{true, true},
                                           SerialiseOptions{false, true},
                                           SerialiseOptions{true, false},
                                           SerialiseOptions{false, false}),
                         [](const auto& param) {
                           // gtest needs a distinct name for each parameter; the two flags in
                           // their four combinations give four.
                           return std::string(param.param.pretty ? "Pretty" : "Plain") +
                                  (param.param.declaration ? "WithDeclaration" : "");
                         });

}  // namespace
