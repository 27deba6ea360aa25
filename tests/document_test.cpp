// Documents: safe parsing proven with hostile inputs, node locations, CDATA and comment handling,
// validation, serialising and atomic file replacement.
#include <quendel/document.hpp>
#include <quendel/members.hpp>

#include "support/system_calls.hpp"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using quendel::ParseError;
using quendel::ParseOptions;
using xercesc::DOMNode;
using Kind = quendel::ParseError::Kind;

// A fresh directory, removed with its files at the end.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a literal. The pointer it returns leads into that array, and `path_` takes its own copy
    // before the array goes out of scope.
    char pattern[] = "/tmp/quendel-document-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = made;
  }
  // files() has read the whole directory and closed it before the first removal, so nothing is
  // deleted under an open listing. POSIX remove() also takes FIFOs and empty directories, which
  // tests here create beside plain files. There is no recursion: a subdirectory with content would
  // stay, and so would the directory itself.
  ~TempDir() {
    for (const std::string& name : files()) std::remove((path_ + "/" + name).c_str());
    ::rmdir(path_.c_str());
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The stream is a temporary that dies at the end of its statement, so the content is flushed and
  // the file closed before the path is returned. Callers rely on that when they pass the result of
  // write() straight to a Schema. A file that already has the name is overwritten.
  std::string write(const std::string& name, const std::string& content) const {
    std::ofstream(file(name), std::ios::binary) << content;
    return file(name);
  }
  // Names come in the order readdir gives them, which is unspecified, so tests compare the whole
  // list only where one entry is expected and otherwise look at its size. A directory that cannot
  // be opened gives an empty list.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
      }
      ::closedir(dir);
    }
    return names;
  }

 private:
  std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file. A test that
// expects "" therefore needs a second check, such as the count of directory entries, to show that
// the file exists.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Each UTF-16 unit loses its high byte, so the result is faithful for ASCII and Latin-1 code
// points and wrong beyond them: U+0141 would come out as 'A'. Tests of other characters compare
// std::u16string instead. Null gives an empty string, which lets traceTree pass the namespace,
// prefix or value of a node that has none.
std::string narrow(const XMLCh* text) {
  std::string out;
  for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
  return out;
}

// The whole text content of the document, for checks that a marker did not get in.
std::string textOf(const xercesc::DOMDocument* document) {
  return narrow(document->getDocumentElement()->getTextContent());
}

// One reservation covers the whole result, so 200,000 copies of "<e>" fill 600,000 bytes without
// the string growing on the way. Zero times gives an empty string.
std::string repeat(const std::string& part, std::size_t times) {
  std::string out;
  out.reserve(part.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += part;
  return out;
}

// --- Safe defaults against hostile input -------------------------------------------------------

const char billionLaughs[] =
    "<?xml version='1.0'?>\n"
    "<!DOCTYPE lolz [\n"
    " <!ENTITY lol 'lol'>\n"
    " <!ENTITY lol1 '&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;'>\n"
    " <!ENTITY lol2 '&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;'>\n"
    " <!ENTITY lol3 '&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;'>\n"
    " <!ENTITY lol4 '&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;'>\n"
    " <!ENTITY lol5 '&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;'>\n"
    " <!ENTITY lol6 '&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;'>\n"
    " <!ENTITY lol7 '&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;'>\n"
    " <!ENTITY lol8 '&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;'>\n"
    " <!ENTITY lol9 '&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;'>\n"
    "]>\n"
    "<lolz>&lol9;</lolz>";

// Both files hold the same marker, one as plain text and one as the value of an entity. A single
// search for it therefore shows a leak through an external entity as well as one through an
// external DTD.
class HostileInput : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, and the two below write into this
  // directory while they are initialised, so it has to stay first.
  TempDir dir_;
  // A local file whose content must never reach a document.
  std::string secret_ = dir_.write("secret.txt", "MARKER-7f3a");
  std::string dtd_ = dir_.write("external.dtd", "<!ENTITY leak 'MARKER-7f3a'>");
};

// 255 defaulted attributes of 100 characters on each of `elements` empty elements: a small
// document that makes millions of attributes.
std::string defaultedAttributes(std::size_t elements) {
  // 255 stays just below the limit of 256 attributes for one element, so the refusal has to come
  // from what the defaults add up to. With 20,000 elements that is 5,100,000 attributes and 510 MB
  // of values, from a document of little more than 100 KB.
  std::string xml = "<!DOCTYPE a [<!ATTLIST b";
  for (int i = 0; i < 255; ++i)
    xml += " d" + std::to_string(i) + " CDATA '" + repeat("v", 100) + "'";
  return xml + ">]><a>" + repeat("<b/>", elements) + "</a>";
}

// A case passes when parseDocument throws a ParseError. The catch block then checks its kind, a
// part of its message, its position, and that the marker of the two local files does not stand in
// it. A document that parses fails the case.
TEST_F(HostileInput, IsRefusedWithAClearErrorAndNothingOutsideTheDocumentIsRead) {
  const std::string nested = repeat("<e>", 200000) + repeat("</e>", 200000);  // ~1.4 MB
  // Each within the expansion count: 2 GB of text, of attribute values and of text made from
  // character references.
  const std::string large = "<!DOCTYPE a [<!ENTITY e '" + repeat("x", 200000) + "'>]>";
  // Five characters of source make one 'A' each, so the entity is 500,000 bytes as written and
  // 100,000 characters once its references are replaced. Referenced 9,999 times it makes about a
  // billion characters.
  const std::string references = "<!DOCTYPE a [<!ENTITY e '" + repeat("&#65;", 100000) + "'>]>";
  // By default the first entity declaration is refused outright, as the first case shows with
  // "lol". The cases about expansion counts, added size and external entities need declarations
  // allowed, or they would stop at that earlier refusal and test nothing of their own.
  ParseOptions allowEntities;
  allowEntities.allowEntityDeclarations = true;
  struct Case {
    const char* name;
    std::string xml;
    ParseOptions options;
    Kind kind;
    const char* message;
    // Whether the case is run with whitespace dropped too: not for those refused for their size,
    // whose text holds no whitespace to drop, and which take seconds each under valgrind.
    bool whitespaceDropped = true;
  };
  // The message tells which rule refused a document, since nearly all cases share the kind
  // LimitExceeded. For the large entities, 9,999 references to 200,000 characters make
  // 1,999,800,000, and "the limit of 4194304 more" shows that the added size stopped them and not
  // the number of expansions. "xpansion" leaves out its first letter so that it matches with a
  // capital or a small one. An empty message matches any text.
  const Case cases[] = {
      {"billion laughs", billionLaughs, {}, Kind::LimitExceeded, "entity declaration \"lol\""},
      {"billion laughs, declarations allowed", billionLaughs, allowEntities, Kind::LimitExceeded,
       "xpansion"},
      {"external entity",
       "<!DOCTYPE a [<!ENTITY x SYSTEM 'file://" + secret_ + "'>]><a>&x;</a>",
       {},
       Kind::LimitExceeded,
       "entity declaration \"x\""},
      {"external entity, declarations allowed",
       "<!DOCTYPE a [<!ENTITY x SYSTEM 'file://" + secret_ + "'>]><a>&x;</a>", allowEntities,
       Kind::LimitExceeded, "external entity \"x\""},
      {"external DTD",
       "<!DOCTYPE a SYSTEM 'file://" + dtd_ + "'><a>&leak;</a>",
       {},
       Kind::LimitExceeded,
       "external DTD"},
      {"external DTD, declarations allowed",
       "<!DOCTYPE a SYSTEM 'file://" + dtd_ + "'><a>&leak;</a>", allowEntities, Kind::LimitExceeded,
       "external DTD"},
      {"parameter entity", "<!DOCTYPE a [<!ENTITY % p SYSTEM 'file://" + dtd_ + "'> %p;]><a/>",
       allowEntities, Kind::LimitExceeded, "is refused"},
      {"undefined entity", "<a>&undefined;</a>", {}, Kind::NotWellFormed, "undefined"},
      {"undefined entity beside an internal subset",
       "<!DOCTYPE a [<!ELEMENT a ANY>]><a>&undefined;</a>",
       {},
       Kind::NotWellFormed,
       "undefined"},
      {"200,000 nested elements", nested, {}, Kind::LimitExceeded, "deeper than the limit of 256"},
      {"100,000 attributes",
       "<a" + repeat(" a='1'", 1) +
           [] {
             // The names are numbered because a repeated attribute name is an error of
             // well-formedness, which would hide the limit. With the single `a` in front, a0 to
             // a99999 make 100001, the number the message must give: the parser counts them all
             // before it refuses.
             std::string attributes;
             for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "='1'";
             return attributes;
           }() +
           "/>",
       {},
       Kind::LimitExceeded,
       "100001 attributes, more than the limit of 256"},
      {"100,000 namespace declarations",
       "<a" +
           [] {
             // Namespace declarations count as attributes. Prefixes and namespaces are all
             // distinct, so nothing but their number is wrong with the element, and there is no
             // extra attribute here: the count is 100000 exactly.
             std::string attributes;
             for (int i = 0; i < 100000; ++i) {
               attributes += " xmlns:p" + std::to_string(i) + "='urn:" + std::to_string(i) + "'";
             }
             return attributes;
           }() +
           "/>",
       {},
       Kind::LimitExceeded,
       "100000 attributes, more than the limit of 256"},
      {"not well-formed", "<a>\n  <b></a>", {}, Kind::NotWellFormed, ""},
      {"20,000 elements taking 255 defaulted attributes",
       defaultedAttributes(20000),
       {},
       Kind::LimitExceeded,
       "attribute defaults add more than allowed",
       false},
      {"a large entity referenced 9,999 times", large + "<a>" + repeat("&e;", 9999) + "</a>",
       allowEntities, Kind::LimitExceeded, "and the limit of 4194304 more", false},
      {"a large entity in 9,999 attribute values",
       large + "<a>" + repeat("<b v='&e;'/>", 9999) + "</a>", allowEntities, Kind::LimitExceeded,
       "and the limit of 4194304 more", false},
      {"character references in an entity referenced 9,999 times",
       references + "<a>" + repeat("&e;", 9999) + "</a>", allowEntities, Kind::LimitExceeded,
       "and the limit of 4194304 more", false},
      {"a large parameter entity of a comment expanded 9,000 times",
       "<!DOCTYPE a [<!ENTITY % p '<!--" + repeat("x", 200000) + "-->'>" + repeat("%p;", 9000) +
           "]><a/>",
       allowEntities, Kind::LimitExceeded, "and the limit of 4194304 more", false},
      {"a large parameter entity of a declaration expanded 9,000 times",
       "<!DOCTYPE a [<!ENTITY % p '<!ATTLIST a b CDATA \"" + repeat("x", 200000) + "\">'>" +
           repeat("%p;", 9000) + "]><a/>",
       allowEntities, Kind::LimitExceeded, "and the limit of 4194304 more", false},
      {"a large parameter entity of spaces expanded 9,000 times",
       "<!DOCTYPE a [<!ENTITY % p '" + repeat(" ", 200000) + "'>" + repeat("%p;", 9000) + "]><a/>",
       allowEntities, Kind::LimitExceeded, "and the limit of 4194304 more", false},
      {"text after a NUL after the document element",
       std::string("<a/>\0garbage<<<", 16),
       {},
       Kind::NotWellFormed,
       "NUL"},
      {"XML declaration the DOM refuses",
       "<?xml version=\"1.0'\"?><a/>",
       {},
       Kind::NotWellFormed,
       "version"},
  };
  for (const Case& c : cases) {
    for (const bool dropWhitespace : {false, true}) {
      if (dropWhitespace && !c.whitespaceDropped) continue;
      SCOPED_TRACE(std::string(c.name) + (dropWhitespace ? ", whitespace dropped" : ""));
      // The table is const and each case can run twice, so the whitespace setting goes into a copy
      // of its options.
      ParseOptions options = c.options;
      options.dropWhitespaceBetweenElements = dropWhitespace;
      try {
        const auto document = quendel::parseDocument(c.xml, "hostile.xml", options);
        // Printing the size and not the text keeps a failure readable, as the text of some cases
        // would run to gigabytes.
        ADD_FAILURE() << "parsed, text of " << textOf(document.get()).size() << " bytes";
      } catch (const ParseError& e) {
        EXPECT_EQ(e.kind(), c.kind) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        // A message is a way out for file content too, for instance by quoting the text near an
        // error, so it is searched for the marker like a document would be.
        EXPECT_EQ(std::string(e.what()).find("MARKER"), std::string::npos) << e.what();
        EXPECT_EQ(e.systemId(), "hostile.xml");
        EXPECT_GT(e.line(), 0u) << e.what();
        // rfind with start 0 can match at index 0 and nowhere else, so this asks whether the
        // message starts with "hostile.xml:line:column: ". The expected line and column come from
        // the exception itself, which ties the text to the accessors.
        EXPECT_EQ(std::string(e.what()).rfind("hostile.xml:" + std::to_string(e.line()) + ":" +
                                                  std::to_string(e.column()) + ": ",
                                              0),
                  0u)
            << e.what();
      }
    }
  }
}

// Each pair of documents differs by one unit: `within` uses the limit up and must parse, `beyond`
// is one over and must be refused. For depth 3, a, b and c are three levels and d is the fourth.
TEST(Limits, HoldExactlyAtTheirValue) {
  struct Case {
    const char* name;
    // A setter for each case lets one loop serve limits that live in different fields, and lets a
    // case switch on what else it needs.
    std::function<void(ParseOptions&, std::size_t)> set;
    std::size_t limit;
    std::string within, beyond;
  };
  // The attribute case also shows that the limit holds for each element by itself: its accepted
  // document has four attributes in all, two on each element, with xmlns counted as one of them.
  // In the same way the accepted depth document closes one branch of three levels and opens
  // another.
  const Case cases[] = {
      {"depth", [](ParseOptions& o, std::size_t v) { o.maxDepth = v; }, 3,
       "<a><b><c/></b><b><c/></b></a>", "<a><b><c><d/></c></b></a>"},
      {"attributes, xmlns included", [](ParseOptions& o, std::size_t v) { o.maxAttributes = v; }, 2,
       "<a xmlns='urn:x' b='1'><c d='1' e='2'/></a>", "<a xmlns='urn:x' b='1' c='2'/>"},
      {"bytes", [](ParseOptions& o, std::size_t v) { o.maxBytes = v; }, 8, "<a>xx</a>",
       "<a>xxx</a>"},
      {"entity expansions",
       [](ParseOptions& o, std::size_t v) {
         // Without this the declaration itself would be refused, also as LimitExceeded, and the
         // document that should be within the limit would not parse.
         o.allowEntityDeclarations = true;
         o.maxEntityExpansions = v;
       },
       3, "<!DOCTYPE a [<!ENTITY e 'v'>]><a>&e;&e;&e;</a>",
       "<!DOCTYPE a [<!ENTITY e 'v'>]><a>&e;&e;&e;&e;</a>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseOptions options;
    // For "bytes" the limit is the size of the accepted document itself: "<a>xx</a>" has 9 bytes,
    // and the refused one has 10.
    c.set(options, c.name == std::string("bytes") ? c.within.size() : c.limit);
    EXPECT_NO_THROW(quendel::parseDocument(c.within, "limit.xml", options));
    try {
      quendel::parseDocument(c.beyond, "limit.xml", options);
      ADD_FAILURE() << "parsed beyond the limit";
    } catch (const ParseError& e) {
      EXPECT_EQ(e.kind(), Kind::LimitExceeded) << e.what();
    }
  }
}

// With maxAddedSize at 0 nothing may be added beyond the document's own size. The first list must
// still parse, so the parser's estimate of a node's size may not exceed the bytes that wrote it,
// even for the shortest forms such as <b/> or an empty attribute. The second list holds what
// entities and attribute defaults add.
TEST(Limits, AddedSizeCountsOnlyWhatEntitiesAndDefaultsAdd) {
  // The densest documents of each kind of node: none is larger parsed than its own size.
  const std::string own[] = {
      "<a/>",
      "<a>x<b/>x<b/>x</a>",
      "<a><b/><b></b>x<b/></a>",
      "<a b=\"\" c='' d='x'/>",
      "<p:a xmlns:p='u'><p:b p:c=''/>x</p:a>",
      "<a><!---->x<?p?>x<!--c--><?p d?></a>",
      "<a><![CDATA[]]>x<![CDATA[x]]><![CDATA[]]></a>",
      "<a>&amp;&lt;&#65;&#x10000;x&gt;&quot;</a>",
      "<a b='&amp;&#65;'>\r\n\r\nx\r\n</a>",
      "<!DOCTYPE a [<!ELEMENT a ANY><!ATTLIST a b CDATA #IMPLIED>]><a b='1'>x</a>",
      "<!DOCTYPE a [\n <!-- c -->\n <?p d?>\n <!ELEMENT a ANY>\n <!ENTITY e 'x'>\n"
      " <!ENTITY % p 'y'>\n <!ATTLIST a\n   b CDATA #IMPLIED c NMTOKEN #IMPLIED>\n"
      " <!NOTATION n SYSTEM 'n'>\n]><a/>",
      [] {  // UTF-16, two bytes a character
        // The byte order mark FF FE announces little-endian UTF-16, in which an ASCII character is
        // its byte followed by zero. The braces in std::string{c, '\0'} make a string of these two
        // characters; with parentheses it would be a run of `c` zero bytes. The 13 characters
        // become 28 bytes with the mark.
        std::string utf16 = "\xff\xfe";
        for (const char c : std::string("<a>x<b/>x</a>")) utf16 += std::string{c, '\0'};
        return utf16;
      }(),
  };
  for (const std::string& xml : own) {
    // The two rounds are opposites. One keeps comments, instructions and whitespace, so that the
    // nodes made are as many as they can be. The other drops all three, so that what is left out
    // must not upset the count either.
    for (const bool kept : {false, true}) {
      SCOPED_TRACE(xml + (kept ? ", comments, PIs and whitespace kept" : ""));
      ParseOptions options;
      options.maxAddedSize = 0;
      options.keepComments = kept;
      options.keepProcessingInstructions = kept;
      options.dropWhitespaceBetweenElements = !kept;
      options.allowEntityDeclarations = true;
      EXPECT_NO_THROW(quendel::parseDocument(xml, "own.xml", options));
    }
  }
  // What is added counts against the limit: here more than twice the document's size.
  const std::string added[] = {
      "<!DOCTYPE a [<!ENTITY e '" + repeat("x", 100) + "'>]><a>" + repeat("&e;", 32) + "</a>",
      "<!DOCTYPE a [<!ENTITY e '" + repeat("<b/>", 8) + "'>]><a>" + repeat("&e;", 32) + "</a>",
      "<!DOCTYPE a [<!ENTITY e '" + repeat("x", 100) + "'>]><a>" + repeat("<b c='&e;'/>", 32) +
          "</a>",
      "<!DOCTYPE a [<!ENTITY e '<!--" + repeat("x", 100) + "-->'>]><a>" + repeat("&e;", 32) +
          "</a>",
      "<!DOCTYPE a [<!ATTLIST b c CDATA '" + repeat("x", 100) + "'>]><a>" + repeat("<b/>", 32) +
          "</a>",
      "<!DOCTYPE a [<!ATTLIST b c CDATA #FIXED '" + repeat("x", 100) + "'>]><a>" +
          repeat("<b/>", 32) + "</a>",
  };
  for (const std::string& xml : added) {
    SCOPED_TRACE(xml);
    ParseOptions options;
    options.allowEntityDeclarations = true;
    // The same document is parsed under two limits. Thirty-two uses of a 100-character value are
    // 3,200 characters: refused when nothing may be added, accepted when 10,000 may. The second
    // parse shows that the size was the sole reason for the refusal.
    options.maxAddedSize = 0;
    try {
      quendel::parseDocument(xml, "added.xml", options);
      ADD_FAILURE() << "parsed beyond the limit";
    } catch (const ParseError& e) {
      EXPECT_EQ(e.kind(), Kind::LimitExceeded) << e.what();
      EXPECT_NE(std::string(e.what()).find("and the limit of 0 more"), std::string::npos)
          << e.what();
    }
    options.maxAddedSize = 10000;
    EXPECT_NO_THROW(quendel::parseDocument(xml, "added.xml", options));
  }
}

TEST(Limits, AParserReusedAfterARefusalStartsAfresh) {
  ParseOptions options;
  options.maxDepth = 3;
  quendel::DocumentParser parser(options);
  EXPECT_THROW(parser.parse("<a>\n<b><c><d/></c></b></a>", "deep.xml"), ParseError);
  const auto document = parser.parse("<a><b><c/></b></a>", "fine.xml");
  const DOMNode* c = document->getDocumentElement()->getFirstChild()->getFirstChild();
  EXPECT_EQ(quendel::locationOf(c).systemId, "fine.xml");
  EXPECT_EQ(quendel::locationOf(c).line, 1u);
  EXPECT_EQ(quendel::locationOf(c).column, 11u);
}

// A document without an XML declaration is XML 1.0, also when the parser read an XML 1.1 one
// before: in 1.1 NEL and LINE SEPARATOR are line ends (the text would read "x\ny") and the C1
// controls are refused, so a stale version changes the data or refuses the document.
TEST(Reuse, ADocumentAfterAnXml11OneIsReadAsXml10) {
  // The XML is UTF-8 bytes and the expected text UTF-16: C2 85 is U+0085, E2 80 A8 is U+2028 and
  // C2 9C is U+009C.
  const struct {
    const char* name;
    std::string xml;
    std::u16string text;
  } cases[] = {{"NEL", "<a>x\xC2\x85y</a>", u"x\u0085y"},
               {"LINE SEPARATOR", "<a>x\xE2\x80\xA8y</a>", u"x\u2028y"},
               {"a C1 control", "<a>x\xC2\x9Cy</a>", u"x\u009Cy"}};
  for (const bool dropWhitespace : {false, true}) {
    ParseOptions options;
    options.dropWhitespaceBetweenElements = dropWhitespace;
    quendel::DocumentParser parser(options);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // The XML 1.1 document comes before each case anew, since a case that parses could reset the
      // state under test. That its NEL reads as a line feed proves that the parser did work by the
      // rules of 1.1 just before.
      const auto xml11 = parser.parse("<?xml version='1.1'?><a>\xC2\x85</a>", "xml11.xml");
      EXPECT_EQ(std::u16string(xml11->getDocumentElement()->getTextContent()), u"\n");
      // A one-off parse is the control: it has no earlier document behind it, so a failure here
      // would mean that the expected text is wrong and not that the parser kept a version.
      const auto once = quendel::parseDocument(c.xml, "once.xml", options);
      EXPECT_EQ(std::u16string(once->getDocumentElement()->getTextContent()), c.text);
      // A stale version can show as other text or as a refusal, as the third case would. The
      // refusal is caught so that it is reported under the case's name and the remaining cases
      // still run.
      try {
        const auto reused = parser.parse(c.xml, "reused.xml");
        EXPECT_EQ(std::u16string(reused->getDocumentElement()->getTextContent()), c.text);
      } catch (const ParseError& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
}

// The entity's value keeps `&amp;` as a reference until it is used, and then gives '&'. The text
// before, from and after the entity must end up in a single text node, with no entity reference
// node between: readers would otherwise see three pieces.
TEST(Limits, EntityDeclarationsWhenAllowedExpandToText) {
  ParseOptions options;
  options.allowEntityDeclarations = true;
  const auto document =
      quendel::parseDocument("<!DOCTYPE a [<!ENTITY e 'v&amp;w'>]><a>x&e;y</a>", "e.xml", options);
  const DOMNode* root = document->getDocumentElement();
  ASSERT_NE(root->getFirstChild(), nullptr);
  EXPECT_EQ(root->getFirstChild()->getNodeType(), DOMNode::TEXT_NODE);
  EXPECT_EQ(root->getFirstChild()->getNextSibling(), nullptr);
  EXPECT_EQ(textOf(document.get()), "xv&wy");
}

// --- Locations ---------------------------------------------------------------------------------

TEST(Locations, GiveLineAndColumnOfElementsAndTextAndTheSystemId) {
  const std::string xml =
      "<?xml version='1.0'?>\n"
      "<root>\n"
      "  <item a='1'>text</item>\n"
      "  <empty/><!-- c -->after</root>";
  // Comments are dropped by default, so the text "after" directly follows <empty/>, and whitespace
  // is kept by default, so `space` is a node and a second one stands between item and empty.
  const auto document = quendel::parseDocument(xml, "input.xml");
  const DOMNode* root = document->getDocumentElement();
  const DOMNode* space = root->getFirstChild();
  const DOMNode* item = space->getNextSibling();
  const DOMNode* text = item->getFirstChild();
  const DOMNode* empty = item->getNextSibling()->getNextSibling();
  const DOMNode* after = empty->getNextSibling();
  struct Case {
    const DOMNode* node;
    std::uint64_t line, column;
  };
  // Elements: just past the start tag, where the parser reports their errors; text: where it
  // starts; an attribute: its element.
  const Case cases[] = {
      {root, 2, 7},
      {space, 2, 7},
      {item, 3, 15},
      {text, 3, 15},
      {empty, 4, 11},
      {after, 4, 21},
      {item->getAttributes()->item(0), 3, 15},
  };
  for (const Case& c : cases) {
    const quendel::Location location = quendel::locationOf(c.node);
    EXPECT_EQ(location.systemId, "input.xml");
    EXPECT_EQ(location.line, c.line) << narrow(c.node->getNodeName());
    EXPECT_EQ(location.column, c.column) << narrow(c.node->getNodeName());
  }
  // Null is allowed and gives the unknown position, like a node that the program made itself.
  EXPECT_EQ(quendel::locationOf(nullptr).line, 0u);
  xercesc::DOMElement* made = document->createElement(u"made");
  EXPECT_EQ(quendel::locationOf(made).line, 0u);
  EXPECT_EQ(quendel::locationOf(made).column, 0u);
  made->release();
}

TEST(Locations, OfNodesNeverRecordedOrMadeLaterAreUnknown) {
  ParseOptions options;
  options.allowEntityDeclarations = true;
  const auto document = quendel::parseDocument(
      "<!DOCTYPE a [<!ENTITY e 'x<i>y</i>'>]>\n<a k='v'><b/>&e;<c/>t</a>", "made.xml", options);
  xercesc::DOMElement* root = document->getDocumentElement();
  const DOMNode* b = root->getFirstChild();
  // Within the replacement text of an entity, text that starts it is placed where the reference
  // starts, as any text is placed where it starts; what follows, where the reference ends.
  const DOMNode* x = b->getNextSibling();
  // `i` is the last thing in the replacement text, so its next sibling is the <c/> of the document
  // and no longer part of the entity.
  const DOMNode* i = x->getNextSibling();
  struct Case {
    const char* name;
    const DOMNode* node;
    std::uint64_t line, column;
  };
  const Case cases[] = {
      {"the doctype", document->getDoctype(), 0, 0},
      {"an attribute's text", root->getAttributeNode(u"k")->getFirstChild(), 0, 0},
      {"the text of the reference", x, 2, 14},
      {"an element of the reference", i, 2, 17},
      {"the element after the reference", i->getNextSibling(), 2, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.node, nullptr);
    EXPECT_EQ(quendel::locationOf(c.node).line, c.line);
    EXPECT_EQ(quendel::locationOf(c.node).column, c.column);
  }
  // A node made after the parse in the memory of a released one is not taken for it.
  xercesc::DOMNode* text = root->removeChild(root->getLastChild());
  // The steps up to the new node are asserted, not expected: if the node had no location before,
  // or the new one got another address, the check that follows would pass without testing
  // anything.
  ASSERT_EQ(text->getNodeType(), DOMNode::TEXT_NODE);
  ASSERT_NE(quendel::locationOf(text).line, 0u);
  text->release();
  xercesc::DOMText* madeText = document->createTextNode(u"new");
  ASSERT_EQ(static_cast<DOMNode*>(madeText), text) << "the memory was not reused";
  EXPECT_EQ(quendel::locationOf(madeText).line, 0u);
  madeText->release();
  xercesc::DOMNode* released = root->removeChild(root->getFirstChild());
  ASSERT_EQ(quendel::locationOf(released).line, 2u);
  released->release();
  // createElementNS is used because the parsed element is a namespace-aware node, and the memory
  // is reused within one kind. The test is repeated for elements since text and elements need not
  // be recorded alike.
  xercesc::DOMElement* made = document->createElementNS(nullptr, u"made");
  ASSERT_EQ(static_cast<DOMNode*>(made), released) << "the memory was not reused";
  EXPECT_EQ(quendel::locationOf(made).line, 0u);
  EXPECT_EQ(quendel::locationOf(made).column, 0u);
  made->release();
}

TEST(Locations, AreKeptPerDocumentAcrossReusesOfAParser) {
  quendel::DocumentParser parser;
  const auto first = parser.parse("<a>\n<b/></a>", "first.xml");
  const auto second = parser.parse("<a><b/></a>", "second.xml");
  const DOMNode* b1 = first->getDocumentElement()->getLastChild();
  const DOMNode* b2 = second->getDocumentElement()->getLastChild();
  EXPECT_EQ(quendel::locationOf(b1).systemId, "first.xml");
  EXPECT_EQ(quendel::locationOf(b1).line, 2u);
  EXPECT_EQ(quendel::locationOf(b1).column, 5u);
  EXPECT_EQ(quendel::locationOf(b2).systemId, "second.xml");
  EXPECT_EQ(quendel::locationOf(b2).line, 1u);
  EXPECT_EQ(quendel::locationOf(b2).column, 8u);
}

// The system id belongs to the document as a whole, so it is there even when no node has a
// position.
TEST(Locations, AreNotRecordedWhenTurnedOff) {
  ParseOptions options;
  options.recordLocations = false;
  const auto document = quendel::parseDocument("<a/>", "input.xml", options);
  const quendel::Location location = quendel::locationOf(document->getDocumentElement());
  EXPECT_EQ(location.line, 0u);
  EXPECT_EQ(location.column, 0u);
  EXPECT_EQ(location.systemId, "input.xml");
}

// --- Content: CDATA, comments, processing instructions -----------------------------------------

// The children of the document element, one letter a kind: t text, c comment, p PI, e element.
std::string shapeOf(const DOMNode* parent) {
  std::string shape;
  for (const DOMNode* n = parent->getFirstChild(); n != nullptr; n = n->getNextSibling()) {
    switch (n->getNodeType()) {
      case DOMNode::TEXT_NODE:
        shape += "t(" + narrow(n->getNodeValue()) + ")";
        break;
      case DOMNode::COMMENT_NODE:
        shape += "c";
        break;
      case DOMNode::PROCESSING_INSTRUCTION_NODE:
        shape += "p";
        break;
      case DOMNode::ELEMENT_NODE:
        shape += "e";
        break;
      default:
        // Kinds that should not turn up, such as a CDATA section kept as its own node or an entity
        // reference, show as "?" and make the comparison fail visibly.
        shape += "?";
        break;
    }
  }
  return shape;
}

// A dropped node must not leave a break in the text. With both kinds dropped, "x", "<y>", "z", "w"
// and "v" form one text node; a kept comment splits it after "z", and a kept instruction after
// "w".
TEST(Content, CdataBecomesTextAndCommentsAndInstructionsAreDroppedUnlessKept) {
  const std::string xml = "<!--prolog--><?pi x?><a>x<![CDATA[<y>]]>z<!--c-->w<?p d?>v<b/></a>";
  struct Case {
    bool keepComments, keepInstructions;
    const char* root;
  };
  const Case cases[] = {
      {false, false, "t(x<y>zwv)e"},
      {true, false, "t(x<y>z)ct(wv)e"},
      {false, true, "t(x<y>zw)pt(v)e"},
      {true, true, "t(x<y>z)ct(w)pt(v)e"},
  };
  for (const Case& c : cases) {
    ParseOptions options;
    options.keepComments = c.keepComments;
    options.keepProcessingInstructions = c.keepInstructions;
    const auto document = quendel::parseDocument(xml, "content.xml", options);
    EXPECT_EQ(shapeOf(document->getDocumentElement()), c.root);
    // Outside the document element they are kept: they are no member's content.
    EXPECT_EQ(shapeOf(document.get()), "cpe");
  }
  // An empty CDATA section adds no characters, so no node: the element stays empty, and the text
  // around it stays one node.
  const struct {
    const char* xml;
    const char* root;
  } empty[] = {{"<a><![CDATA[]]></a>", ""},
               {"<a>x<![CDATA[]]>y</a>", "t(xy)"},
               {"<a><![CDATA[]]><!--c--><b/></a>", "ce"}};
  for (const auto& c : empty) {
    ParseOptions options;
    options.keepComments = true;
    // The document is a temporary that lives until the end of the full expression, so the element
    // handed to shapeOf stays valid while it is read.
    EXPECT_EQ(shapeOf(quendel::parseDocument(c.xml, "empty.xml", options)->getDocumentElement()),
              c.root)
        << c.xml;
  }
}

// The document element exactly as parsed, no indentation added.
std::string compact(const xercesc::DOMDocument* document) {
  // Passing the document element and not the document leaves out a document type and whatever
  // stands around the element, so that the result can be compared with the element's own source.
  quendel::SerialiseOptions options;
  options.pretty = false;
  options.declaration = false;
  return quendel::serialiseDocument(document->getDocumentElement(), options);
}

TEST(Content, WhitespaceBetweenElementsIsDroppedWhenAskedAndTextIsKeptExactly) {
  const std::string spaces(100000, ' ');  // more than the scanner hands over at once
  struct Case {
    const char* name;
    std::string xml;
    std::string dropped;  // the document element, whitespace between elements dropped
    bool keepComments;
  };
  // Whitespace goes when it is the whole text between two tags of an element that has child
  // elements. It stays in an element without any, and as part of text that has other characters,
  // wherever these come from. In "<e> <!--c--> </e>" the comment is dropped, the two blanks become
  // one text of two spaces, and it stays because e has no child element.
  const Case cases[] = {
      {"indented elements", "<a>\n  <b>x</b>\n  <c/>\n\t<d/>\n</a>", "<a><b>x</b><c/><d/></a>",
       false},
      {"nested indented elements", "<a>\n <b>\n  <c> </c>\n </b>\n</a>", "<a><b><c> </c></b></a>",
       false},
      {"whitespace-only text of elements without child elements",
       "<a><n> </n><m>\t\n </m>" + spaces + "<l>" + spaces + "</l></a>",
       "<a><n> </n><m>\t\n </m><l>" + spaces + "</l></a>", false},
      {"a whitespace-only document element", "<a> \n </a>", "<a> \n </a>", false},
      {"text with spaces around it", "<a> <b> x </b> </a>", "<a><b> x </b></a>", false},
      {"mixed content keeps every non-blank text", "<a> x <b/> y <c/> </a>",
       "<a> x <b/> y <c/></a>", false},
      {"whitespace before text from an entity", "<!DOCTYPE a [<!ENTITY e 'v'>]><a> &e; <b/></a>",
       "<a> v <b/></a>", false},
      {"whitespace in a CDATA section", "<a> <![CDATA[ ]]><b/></a>", "<a>  <b/></a>", false},
      {"around a dropped comment", "<a> <!--c--> <b/><e> <!--c--> </e></a>", "<a><b/><e>  </e></a>",
       false},
      {"before a kept comment", "<a> <!--c--> <b/> </a>", "<a> <!--c--><b/></a>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseOptions options;
    options.allowEntityDeclarations = true;
    options.keepComments = c.keepComments;
    // The first parse keeps whitespace, the second drops it, and both use the same options
    // otherwise. Each is written compactly, so a difference can come from the parse alone.
    const std::string kept = compact(quendel::parseDocument(c.xml, "space.xml", options).get());
    options.dropWhitespaceBetweenElements = true;
    EXPECT_EQ(compact(quendel::parseDocument(c.xml, "space.xml", options).get()), c.dropped);
    // Off, every node stays.
    if (c.xml.find("<!") == std::string::npos) {
      // Byte equality with the source is asked only of documents without "<!". Comments that are
      // dropped, CDATA sections that turn into text and entities that are expanded are written
      // differently from how they were read.
      EXPECT_EQ(kept, c.xml);
    }
  }
}

// Every node below `root` in document order.
std::vector<const DOMNode*> nodesBelow(const DOMNode* root) {
  std::vector<const DOMNode*> nodes;
  const DOMNode* n = root->getFirstChild();
  // The walk needs no recursion: it goes to the first child if there is one, and otherwise climbs
  // until an ancestor has a next sibling. Climbing back to `root` ends it, so the siblings of
  // `root` are not visited, and `root` itself is not in the result.
  while (n != nullptr) {
    nodes.push_back(n);
    if (n->getFirstChild() != nullptr) {
      n = n->getFirstChild();
      continue;
    }
    while (n != root && n->getNextSibling() == nullptr) n = n->getParentNode();
    n = n == root ? nullptr : n->getNextSibling();
  }
  return nodes;
}

TEST(Locations, OfTheNodesKeptAreTheSameWhenWhitespaceIsDropped) {
  // All tokens here are on different lines or columns, and the whitespace varies in length and
  // place, so that a position taken from a dropped text would not match by chance.
  const std::string xml =
      "<root>\n  <item a='1'> </item>\n  <item>\n    <name>x</name>\n  </item>"
      "  <!--c--> \n <t> y\n z </t>\n</root>";
  ParseOptions options;
  options.keepComments = true;
  const auto all = quendel::parseDocument(xml, "space.xml", options);
  options.dropWhitespaceBetweenElements = true;
  const auto some = quendel::parseDocument(xml, "space.xml", options);
  const std::vector<const DOMNode*> allNodes = nodesBelow(all.get());
  const std::vector<const DOMNode*> kept = nodesBelow(some.get());
  // Seven texts in this document are blank and lie beside elements. The two spaces before the kept
  // comment stay, as in the case of a kept comment above, so six are gone.
  EXPECT_EQ(kept.size(), allNodes.size() - 6);  // the whitespace between elements
  std::size_t next = 0;
  // Both lists are in document order, so one forward pass pairs them: `next` skips nodes until one
  // has the same type, name and value, and then moves past it so that no node is paired twice. If
  // a kept node has no partner left, the assertion stops the test before the list is read past its
  // end.
  for (const DOMNode* node : kept) {
    while (next < allNodes.size() &&
           !(allNodes[next]->getNodeType() == node->getNodeType() &&
             xercesc::XMLString::equals(allNodes[next]->getNodeName(), node->getNodeName()) &&
             xercesc::XMLString::equals(allNodes[next]->getNodeValue(), node->getNodeValue()))) {
      ++next;
    }
    ASSERT_LT(next, allNodes.size()) << narrow(node->getNodeName());
    const quendel::Location expected = quendel::locationOf(allNodes[next++]);
    const quendel::Location location = quendel::locationOf(node);
    EXPECT_GT(location.line, 0u) << narrow(node->getNodeName());
    EXPECT_EQ(location.line, expected.line) << narrow(node->getNodeName());
    EXPECT_EQ(location.column, expected.column) << narrow(node->getNodeName());
  }
}

// --- The tree: linked as Xerces-C links it
// --------------------------------------------------------

// The tree below `node` read through every link: names, namespaces, values and attributes (with
// their owner and whether they were specified) in document order, each child checked against its
// parent, its siblings in both directions and its parent's last child.
void traceTree(const DOMNode* node, std::string& out) {
  // An element b that holds the text x gives "1{}:b=[3{}:#text=x[]]": node type, namespace,
  // prefix, name, value, then the children in brackets. Faults in the links are written into the
  // same string, so comparing two traces also finds a broken link in either of them, unless both
  // have the same one.
  out += std::to_string(node->getNodeType()) + "{" + narrow(node->getNamespaceURI()) + "}" +
         narrow(node->getPrefix()) + ":" + narrow(node->getNodeName()) + "=" +
         narrow(node->getNodeValue());
  // Nodes other than elements have no attribute map and return null here.
  if (const xercesc::DOMNamedNodeMap* attributes = node->getAttributes()) {
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
      const auto* attribute = static_cast<const xercesc::DOMAttr*>(attributes->item(i));
      out += " @{" + narrow(attribute->getNamespaceURI()) + "}" + narrow(attribute->getName()) +
             "=" + narrow(attribute->getValue()) + (attribute->getSpecified() ? "" : "(default)");
      if (attribute->getOwnerElement() != node) out += "(OWNER WRONG)";
    }
  }
  out += "[";
  const DOMNode* previous = nullptr;
  for (const DOMNode* child = node->getFirstChild(); child != nullptr;
       child = child->getNextSibling()) {
    if (child->getParentNode() != node) out += "(PARENT WRONG)";
    if (child->getPreviousSibling() != previous) out += "(PREVIOUS WRONG)";
    // The owner document of a document node is null by definition, so the comparison would fail
    // for its children; that parent is left out.
    if (child->getOwnerDocument() != node->getOwnerDocument() &&
        node->getNodeType() != DOMNode::DOCUMENT_NODE) {
      out += "(DOCUMENT WRONG)";
    }
    traceTree(child, out);
    previous = child;
  }
  // For a node without children `previous` is still null, so this also checks that its last child
  // is null.
  if (node->getLastChild() != previous) out += "(LAST WRONG)";
  out += "]";
}

std::string traceOf(const xercesc::DOMDocument* document) {
  std::string out;
  // Starting at the document element leaves out the document type, the prolog and what follows the
  // element.
  traceTree(document->getDocumentElement(), out);
  return out;
}

// Moves the first child of every element to the end and removes the last attribute: the DOM's own
// editing, which relies on the links and flags the parse set.
void edit(DOMNode* node) {
  // Children are edited before their parent. Editing a child changes what is below it but not its
  // siblings, so the loop can go on from it; the move at this level comes after the loop has
  // ended.
  for (DOMNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
    edit(child);
  }
  if (node->getNodeType() != DOMNode::ELEMENT_NODE) return;
  // With a single child there is nothing to move. Otherwise the removal and the append both rely
  // on the first, last and sibling links: an order b, c, d becomes c, d, b.
  if (DOMNode* first = node->getFirstChild(); first != nullptr && first != node->getLastChild()) {
    node->appendChild(node->removeChild(first));
  }
  xercesc::DOMNamedNodeMap* attributes = node->getAttributes();
  if (attributes->getLength() != 0) {
    const DOMNode* last = attributes->item(attributes->getLength() - 1);
    // The names are copied first, because the attribute they belong to is removed from the element
    // by the call that uses them. Both parsers work with namespaces, so the attribute has a local
    // name.
    const std::u16string uri = last->getNamespaceURI() ? last->getNamespaceURI() : u"";
    const std::u16string name = last->getLocalName();
    static_cast<xercesc::DOMElement*>(node)->removeAttributeNS(uri.empty() ? nullptr : uri.c_str(),
                                                               name.c_str());
  }
}

// The same bytes go through quendel's parser and through Xerces-C's own XercesDOMParser, set up to
// give the same kinds of nodes. The traces are compared as parsed, and again after edit() has
// changed both trees in the same way, since a wrong flag or link may show only once the DOM works
// with it.
TEST(Tree, IsLinkedAsXercesBuildsItAndCanBeEdited) {
  TempDir dir;
  const std::string schema = dir.write("tree.xsd", R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:t"
           xmlns="urn:t" elementFormDefault="qualified">
  <xs:element name="a">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="b" maxOccurs="unbounded">
          <xs:complexType>
            <xs:simpleContent>
              <xs:extension base="xs:string">
                <xs:attribute name="k" type="xs:string"/>
                <xs:attribute name="d" type="xs:string" default="dv"/>
              </xs:extension>
            </xs:simpleContent>
          </xs:complexType>
        </xs:element>
        <xs:element name="h" type="H" minOccurs="0"/>
        <xs:element name="c" minOccurs="0">
          <xs:complexType>
            <xs:sequence><xs:element name="e" maxOccurs="unbounded"/></xs:sequence>
            <xs:attribute name="n" type="xs:int"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
  <xs:complexType name="H"><xs:attribute name="k" type="xs:string"/></xs:complexType>
  <xs:complexType name="DerivedH">
    <xs:complexContent>
      <xs:extension base="H"><xs:attribute name="d" type="xs:string" default="dv"/></xs:extension>
    </xs:complexContent>
  </xs:complexType>
</xs:schema>
)");
  struct Case {
    const char* name;
    const char* xml;
    bool validated;
  };
  const Case cases[] = {
      {"namespaces, prefixes, comments, PIs, empty elements",
       "<a xmlns='urn:d' xmlns:p='urn:p' p:x='1' y='' z='&lt;&amp;'><p:b q='2'>t<c/>u</p:b>"
       "<!--c--><?pi d?><b/>&amp;tail<p:e xmlns:p='urn:other'/><f xmlns=''><g/></f></a>",
       false},
      {"comment and PI as first children", "<a><!--c--><b/><?p?><c>x<!--d--></c>y</a>", false},
      {"defaulted attributes from the internal subset",
       "<!DOCTYPE a [<!ATTLIST b d CDATA 'dv' f CDATA #FIXED 'fv'>]><a><b/><b d='x'/><c/></a>",
       false},
      {"an ID attribute", "<!DOCTYPE a [<!ATTLIST b id ID #IMPLIED>]><a><b id='k'/><b/></a>",
       false},
      {"nested elements whose declared attributes are all fixed",
       "<!DOCTYPE a [<!ATTLIST b f CDATA #FIXED 'fv' g CDATA #FIXED 'gv'>]>"
       "<a><c><b/><b f='fv'/></c></a>",
       false},
      {"entity replacement text with markup",
       "<!DOCTYPE a [<!ENTITY e 'x<i>y</i>z'>]><a>&e;w<b>&e;</b></a>", false},
      {"validated, with a defaulted attribute",
       "<a xmlns='urn:t'>\n <b k='1'>x</b>\n <b d='2'/>\n <c n='3'><e/><e/></c>\n</a>", true},
      {"validated, with an attribute defaulted by the type xsi:type names",
       "<a xmlns='urn:t' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><b/>"
       "<h xsi:type='DerivedH' k='1'/></a>",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseOptions options;
    // XercesDOMParser keeps comments and processing instructions by default, so quendel's parser
    // is told to keep them as well.
    options.keepComments = true;
    options.keepProcessingInstructions = true;
    options.allowEntityDeclarations = true;
    if (c.validated) options.schema = quendel::Schema(schema);
    const auto document = quendel::parseDocument(c.xml, "tree.xml", options);

    // Declared within the loop, the reference parser starts without a grammar or document from the
    // case before. It owns the DOM that getDocument returns, so it has to outlive every use of
    // `expected`.
    xercesc::XercesDOMParser reference;
    reference.setDoNamespaces(true);
    // By default Xerces-C puts the replacement text of an entity below a reference node. Switched
    // off, the text stands among its siblings, as it does in quendel's documents.
    reference.setCreateEntityReferenceNodes(false);
    reference.setLoadExternalDTD(false);
    if (c.validated) {
      // The grammar is loaded into the parser's cache before the parse, and the next line makes
      // the parse use that cache. The documents name no schema location, so validation would
      // otherwise find no declarations.
      reference.loadGrammar(schema.c_str(), xercesc::Grammar::SchemaGrammarType, true);
      reference.useCachedGrammarInParse(true);
      reference.setDoSchema(true);
      reference.setValidationScheme(xercesc::XercesDOMParser::Val_Always);
      // Whitespace in element-only content is ignorable once a schema is known, and quendel drops
      // it when it validates. The reference must do the same, or the indented case would differ in
      // its text nodes.
      reference.setIncludeIgnorableWhitespace(false);
    }
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(c.xml),
                                            std::strlen(c.xml), "tree.xml");
    reference.parse(source);
    // No error handler is set, so errors do not throw here but are counted. A reference that
    // failed to parse or validate would be no measure.
    ASSERT_EQ(reference.getErrorCount(), 0u);
    xercesc::DOMDocument* expected = reference.getDocument();

    EXPECT_EQ(traceOf(document.get()), traceOf(expected));
    EXPECT_TRUE(document->getDocumentElement()->isEqualNode(expected->getDocumentElement()));
    // The edits are applied to both trees, so the traces should change alike. If defaults, links
    // or ownership were set differently, they part here even when the first comparison passed.
    edit(document->getDocumentElement());
    edit(expected->getDocumentElement());
    EXPECT_EQ(traceOf(document.get()), traceOf(expected));
  }
  // The ID attribute is found by id.
  ParseOptions options;
  options.allowEntityDeclarations = true;
  const auto document = quendel::parseDocument(
      "<!DOCTYPE a [<!ATTLIST b id ID #IMPLIED>]><a><b/><b id='k'/></a>", "id.xml", options);
  static const XMLCh k[] = u"k";
  // The search works on attributes that the DTD declares as ID; the name `id` by itself means
  // nothing. The first <b/> has no such attribute, so the last child must be the one found.
  EXPECT_EQ(document->getElementById(k), document->getDocumentElement()->getLastChild());
}

TEST(Content, IsReadInTheEncodingTheDocumentDeclares) {
  // The bytes contain zeros, so a string made from a plain pointer would end at the first of them.
  // The length is the size of the array less its closing zero: 2 for the byte order mark and 2 for
  // each of 8 characters, 18 in all.
  static const char utf16leBytes[] = "\xff\xfe<\0a\0>\0\xe9\0<\0/\0a\0>\0";
  const std::string utf16le(utf16leBytes, sizeof utf16leBytes - 1);
  // E9 alone is not valid UTF-8, the encoding assumed without a declaration, so the document
  // parses only if the declared one is used.
  const std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xe9</a>";
  for (const std::string& bytes : {utf16le, latin1}) {
    const auto document = quendel::parseDocument(bytes, "encoded.xml");
    EXPECT_EQ(std::u16string(document->getDocumentElement()->getTextContent()), u"\u00e9");
  }
}

// --- Schemas and validation --------------------------------------------------------------------

const char catalogueSchema[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="catalogue">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="item" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="name" type="xs:string"/>
              <xs:element name="price" type="xs:decimal"/>
            </xs:sequence>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

class Validation : public ::testing::Test {
 protected:
  TempDir dir_;
  // The schema is written and compiled while the fixture is built, which needs `dir_` to exist
  // already; it is declared above for that reason. The lambda is called on the spot, since a field
  // has to be set before the options become the member's value.
  ParseOptions options_ = [this] {
    ParseOptions options;
    options.schema = quendel::Schema(dir_.write("catalogue.xsd", catalogueSchema));
    return options;
  }();
};

TEST_F(Validation, AcceptsAValidDocumentAndDropsIgnorableWhitespace) {
  const auto document = quendel::parseDocument(
      "<catalogue>\n  <item>\n    <name> A </name>\n    <price>1.5</price>\n  </item>\n"
      "  <item><name/><price>2</price></item>\n</catalogue>",
      "valid.xml", options_);
  // No option asks for whitespace to be dropped. It goes because the schema says that catalogue
  // and item hold elements only.
  EXPECT_EQ(shapeOf(document->getDocumentElement()), "ee");
  // Text of simple content is kept exactly.
  EXPECT_EQ(shapeOf(document->getDocumentElement()->getFirstChild()->getFirstChild()), "t( A )");
}

TEST_F(Validation, ReportsTheFirstErrorWithLineAndColumn) {
  // The document names a schema of its own that would accept anything: it does not count.
  dir_.write("lax.xsd",
             "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
             "<xs:element name='catalogue'/></xs:schema>");
  const std::string xml =
      "<catalogue xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'\n"
      "  xsi:noNamespaceSchemaLocation='" +
      dir_.file("lax.xsd") +
      "'>\n"
      "  <item><name>A</name><price>cheap</price></item>\n</catalogue>";
  // The parser is made once for both rounds and for the valid document after them, so errors
  // collected for one document must be gone before the next.
  quendel::DocumentParser parser(options_);
  for (int round = 0; round < 2; ++round) {  // the reused parser reports the same
    try {
      parser.parse(xml, "invalid.xml");
      ADD_FAILURE() << "an invalid document was accepted";
    } catch (const ParseError& e) {
      EXPECT_EQ(e.kind(), Kind::Invalid) << e.what();
      EXPECT_EQ(e.line(), 3u) << e.what();
      EXPECT_GT(e.column(), 30u) << e.what();
      EXPECT_EQ(e.systemId(), "invalid.xml");
    }
  }
  // A parser that has just reported an invalid document twice must accept a valid one.
  EXPECT_NO_THROW(
      parser.parse("<catalogue><item><name/><price>1</price></item></catalogue>", "valid.xml"));
}

TEST_F(Validation, ReportsEveryErrorWithTheElementPathUpTo100) {
  const std::string xml =
      "<catalogue>\n"
      "  <item><name>A</name><price>1</price></item>\n"
      "  <item><name>B</name><price>cheap</price></item>\n"
      "  <item><price>2</price><extra/></item>\n"
      "</catalogue>";
  try {
    quendel::parseDocument(xml, "invalid.xml", options_);
    ADD_FAILURE() << "an invalid document was accepted";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.kind(), Kind::Invalid) << e.what();
    EXPECT_EQ(e.line(), 3u) << e.what();
    const std::string what = e.what();
    // The path stands where a reader's errors give it: after the position, before the message.
    const std::string first =
        "invalid.xml:3:" + std::to_string(e.column()) + ": /catalogue/item[2]/price: ";
    // rfind with start 0 tests the beginning of the message. The column is taken from the
    // exception, because the point of the check is where the path stands.
    EXPECT_EQ(what.rfind(first, 0), 0u) << what;
    EXPECT_NE(what.find("invalid character"), std::string::npos) << what;
    // Each error names the element being read, counted among its siblings as readers do.
    const std::string paths[] = {
        "\ninvalid.xml:4:", ": /catalogue/item[3]/extra: ", ": /catalogue/item[3]: "};
    for (const std::string& path : paths) {
      EXPECT_NE(what.find(path), std::string::npos) << path << " in " << what;
    }
    // Fewer than 100 errors are all listed, so there is no closing line that counts the rest.
    EXPECT_EQ(what.find("more"), std::string::npos) << what;
  }
  // Beyond 100 errors, the rest are counted.
  std::string many = "<catalogue>";
  for (int i = 0; i < 150; ++i) many += "\n<item><name/><price>x</price></item>";
  try {
    quendel::parseDocument(many + "</catalogue>", "many.xml", options_);
    ADD_FAILURE() << "an invalid document was accepted";
  } catch (const ParseError& e) {
    const std::string what = e.what();
    EXPECT_EQ(e.line(), 2u) << what;
    std::size_t lines = 0;
    for (const char c : what) lines += c == '\n' ? 1 : 0;
    // The 100 errors are separated by 99 line breaks, and one more comes before the closing line.
    // With 150 errors in all, that line says 50.
    EXPECT_EQ(lines, 100u) << what;  // 100 errors, then the count
    EXPECT_NE(what.find(": /catalogue/item[100]/price: "), std::string::npos) << what;
    EXPECT_NE(what.find("many.xml:101:"), std::string::npos) << what;
    EXPECT_EQ(what.find("many.xml:102:"), std::string::npos) << what;
    EXPECT_EQ(what.substr(what.rfind('\n') + 1), "\u2026and 50 more") << what;
  }
}

TEST(Schema, ValidatesWithoutChangingWhatIsReadAndKeepsItsDefaults) {
  TempDir dir;
  ParseOptions validating;
  validating.schema = quendel::Schema(dir.write("typed.xsd", R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="r">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="t" maxOccurs="unbounded">
          <xs:complexType>
            <xs:simpleContent>
              <xs:extension base="xs:token">
                <xs:attribute name="n" type="xs:unsignedShort"/>
                <xs:attribute name="d" type="xs:string" default="dv"/>
              </xs:extension>
            </xs:simpleContent>
          </xs:complexType>
        </xs:element>
        <xs:element name="e" type="xs:int" default="7" minOccurs="0"/>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)"));
  const std::string xml = "<r><t n='1 '> a\n  b </t><t n='\t2\n' d=' x '>c\t</t><e/></r>";
  const auto plain = quendel::parseDocument(xml, "typed.xml");
  // The same bytes are read with and without the schema. xs:token and xs:unsignedShort collapse
  // whitespace for validation, and these values have spaces that would be lost if the collapsed
  // form reached the DOM.
  const auto valid = quendel::parseDocument(xml, "typed.xml", validating);
  const auto* first =
      static_cast<const xercesc::DOMElement*>(valid->getDocumentElement()->getFirstChild());
  const auto* second = static_cast<const xercesc::DOMElement*>(first->getNextSibling());
  EXPECT_EQ(narrow(first->getAttribute(u"n")), "1 ");
  EXPECT_EQ(narrow(first->getTextContent()), " a\n  b ");
  EXPECT_EQ(narrow(second->getAttribute(u"n")), " 2 ");  // as XML makes any attribute value
  EXPECT_EQ(narrow(second->getTextContent()), "c\t");
  EXPECT_EQ(narrow(second->getAttribute(u"d")), " x ");
  // What the schema defaults is added; nothing else differs from the parse without it.
  EXPECT_EQ(narrow(first->getAttribute(u"d")), "dv");
  // The DOM marks an attribute that came from a default as not specified, which tells it apart
  // from one written in the document.
  EXPECT_FALSE(first->getAttributeNode(u"d")->getSpecified());
  // The empty element gets its default as text, so a reader finds "7" and need not know the
  // schema.
  EXPECT_EQ(narrow(second->getNextSibling()->getTextContent()), "7");
  // `read` walks the parse without the schema in step with the two elements of the validated one,
  // so each is compared with its counterpart.
  const DOMNode* read = plain->getDocumentElement()->getFirstChild();
  for (const DOMNode* t :
       {static_cast<const DOMNode*>(first), static_cast<const DOMNode*>(second)}) {
    const auto* element = static_cast<const xercesc::DOMElement*>(read);
    EXPECT_EQ(narrow(static_cast<const xercesc::DOMElement*>(t)->getAttribute(u"n")),
              narrow(element->getAttribute(u"n")));
    EXPECT_EQ(narrow(t->getTextContent()), narrow(read->getTextContent()));
    read = read->getNextSibling();
  }
  // The values are still checked against their types.
  for (const char* invalid :
       {"<r><t n='1 x'/></r>", "<r><t n='65536'/></r>", "<r><e> 7x</e></r>"}) {
    // "1 x" is not a number even when its whitespace is collapsed, 65536 is one more than an
    // unsignedShort can hold, and "7x" is no int. Keeping the text as written must not mean that
    // it goes unchecked.
    SCOPED_TRACE(invalid);
    EXPECT_THROW(quendel::parseDocument(invalid, "typed.xml", validating), ParseError);
  }
}

TEST(Schema, ThatCannotBeUsedIsAnErrorWithItsPosition) {
  TempDir dir;
  // A `line` of 0 means that the case makes no claim about the line, and an empty message matches
  // any text.
  struct Case {
    const char* name;
    std::string path;
    Kind kind;
    std::uint64_t line;
    const char* message = "";
  };
  const std::string directory = dir.file("directory.xsd");
  // A directory can be opened but not read as a file, so it reaches a later step than a missing
  // file does and must give its own message.
  ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
  // Refused from its size, before anything is read: the file is sparse.
  const std::string huge = dir.write("huge.xsd", "");
  const std::size_t limit = ParseOptions().maxBytes;
  // truncate extends the empty file to one byte over the limit without writing data. The limit is
  // taken from the default options, so the case still fits if that default changes.
  ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(limit + 1)), 0);
  const std::string tooLarge = "the schema has " + std::to_string(limit + 1) +
                               " bytes, more than the limit of " + std::to_string(limit);
  // Resolved beside the including schema.
  const std::string missingPart =
      "unable to open primary document entity '" + dir.file("missing-part.xsd") + "'";
  // `message` is a plain pointer, and two cases point into `tooLarge` and `missingPart`, so these
  // strings must live as long as the table. The two file URLs with a host differ in one point:
  // "localhost.invalid" starts with the one host name that means this machine, so a comparison of
  // the beginning alone would let it through.
  const Case cases[] = {
      {"missing", dir.file("missing.xsd"), Kind::Unreadable, 0,
       "cannot open the schema: No such file or directory"},
      {"a directory", directory, Kind::Unreadable, 0, "cannot read the schema: Is a directory"},
      {"beyond the size limit", huge, Kind::SchemaUnusable, 0, tooLarge.c_str()},
      {"not well-formed",
       dir.write("broken.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n<xs:"),
       Kind::SchemaUnusable, 2},
      {"not a schema",
       dir.write("wrong.xsd",
                 "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
                 "  <xs:element name='a' type='xs:noSuchType'/>\n</xs:schema>"),
       Kind::SchemaUnusable, 2},
      {"remote import",
       dir.write("remote.xsd",
                 "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
                 "  <xs:import namespace='urn:r' schemaLocation='http://localhost:1/r.xsd'/>\n"
                 "</xs:schema>"),
       Kind::SchemaUnusable, 0, "\"http://localhost:1/r.xsd\", which is not a local file"},
      {"include that cannot be opened",
       dir.write("partial.xsd",
                 "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
                 "  <xs:include schemaLocation='missing-part.xsd'/>\n"
                 "</xs:schema>"),
       Kind::SchemaUnusable, 0, missingPart.c_str()},
      {"file URL of another host",
       dir.write("host.xsd",
                 "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
                 "  <xs:include schemaLocation='file://example.invalid/r.xsd'/>\n"
                 "</xs:schema>"),
       Kind::SchemaUnusable, 0, "\"file://example.invalid/r.xsd\", which is not a local file"},
      {"file URL of a host whose name starts as this one's",
       dir.write("localhost.xsd",
                 "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
                 "  <xs:include schemaLocation='file://localhost.invalid/r.xsd'/>\n"
                 "</xs:schema>"),
       Kind::SchemaUnusable, 0, "\"file://localhost.invalid/r.xsd\", which is not a local file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      quendel::Schema schema(c.path);
      ADD_FAILURE() << "the schema was accepted";
    } catch (const ParseError& e) {
      EXPECT_EQ(e.kind(), c.kind) << e.what();
      if (c.line != 0) {
        EXPECT_EQ(e.line(), c.line) << e.what();
      }
      // An error must say which schema file it is about, also when the failure comes from opening
      // it and no position exists.
      EXPECT_NE(std::string(e.what()).find(".xsd"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(Schema, ReadsLocalIncludesAndImportsAndValidatesNamespacedDocuments) {
  TempDir dir;
  dir.write("other.xsd",
            "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:o'>"
            "<xs:element name='x' type='xs:int'/></xs:schema>");
  dir.write("part.xsd",
            "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:m'>"
            "<xs:element name='p' type='xs:string'/></xs:schema>");
  ParseOptions options;
  // All three files are in one directory and the locations are bare names, so they must be
  // resolved beside main.xsd and not in the working directory. The import brings in another
  // namespace, the include adds to the schema's own.
  options.schema = quendel::Schema(
      dir.write("main.xsd",
                "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:m'"
                " xmlns:m='urn:m' xmlns:o='urn:o' elementFormDefault='qualified'>"
                "<xs:import namespace='urn:o' schemaLocation='other.xsd'/>"
                "<xs:include schemaLocation='part.xsd'/>"
                "<xs:element name='root'><xs:complexType><xs:sequence>"
                "<xs:element ref='o:x'/><xs:element ref='m:p'/>"
                "</xs:sequence></xs:complexType></xs:element></xs:schema>"));
  EXPECT_NO_THROW(quendel::parseDocument(
      "<m:root xmlns:m='urn:m' xmlns:o='urn:o'><o:x>1</o:x><m:p/></m:root>", "ns.xml", options));
  // The bad value is in an element that other.xsd declares, so its refusal shows that the imported
  // type is enforced and was not skipped for want of a declaration.
  try {
    quendel::parseDocument(
        "<m:root xmlns:m='urn:m' xmlns:o='urn:o'>\n<o:x>one</o:x><m:p/></m:root>", "ns.xml",
        options);
    ADD_FAILURE() << "an invalid document was accepted";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.kind(), Kind::Invalid) << e.what();
    EXPECT_EQ(e.line(), 2u) << e.what();
  }
}

// Feeds `content` (at most a pipe's buffer) to the FIFO `path` as `printf ... >fifo` does: one
// writer that writes it all and closes at once. It opens the FIFO only once a reader waits in
// its open, so it has written and closed before that reader could close and open again: a reader
// that reopens finds neither the text nor a writer. If a reader still waits 30 s later, it is let
// go with an empty stream, so that such a fault shows as a failure, not a hang.
class OneShotFifoWriter {
 public:
  // The thread starts in the initialiser list and uses the other members at once. `thread_` is
  // declared last so that the mutex, the condition and the flag are constructed before it runs.
  OneShotFifoWriter(std::string path, std::string content)
      : path_(std::move(path)), content_(std::move(content)), thread_([this] { run(); }) {}
  // The running thread holds `this`, so the object must not be copied or moved to another address.
  OneShotFifoWriter(const OneShotFifoWriter&) = delete;
  OneShotFifoWriter& operator=(const OneShotFifoWriter&) = delete;
  ~OneShotFifoWriter() {
    {
      // The flag is set under the mutex, so a thread that is about to wait cannot test it too
      // early and then miss the wake-up. The join comes after, and the members are destroyed only
      // when the thread has ended.
      const std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  // Whether the reader is done, after waiting up to `wait` for it.
  bool doneAfter(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The predicate covers a flag that was set before the wait began, which returns at once, and
    // wake-ups without a cause, which go on waiting. False means that the time ran out.
    return wake_.wait_for(lock, wait, [this] { return done_; });
  }

  void run() {
    int fd = -1;
    // Without a reader, a non-blocking open for writing fails with ENXIO.
    while ((fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      // Any error other than the missing reader ends the attempt. Otherwise it tries again each
      // millisecond, until a reader has opened the FIFO or the object is being destroyed, so a
      // schema that is refused without opening the FIFO does not leave the thread running.
      if (errno != ENXIO || doneAfter(std::chrono::milliseconds(1))) return;
    }
    for (std::size_t done = 0; done < content_.size();) {
      // A write may take less than it was given, so the loop continues from what was done.
      const ssize_t n = ::write(fd, content_.data() + done, content_.size() - done);
      if (n <= 0) break;  // the content fits the pipe; a reader that closed early: EPIPE
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!doneAfter(std::chrono::seconds(30))) {
      // A reader stuck in open needs some writer to appear. Opening and closing lets it go on to
      // an end of file with no data. If no reader waits, the non-blocking open fails and nothing
      // happens.
      fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ::close(fd);
    }
  }

  std::string path_;
  std::string content_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

TEST(Schema, IsReadOnceSoAFifoWorksAndIncludesResolveBesideIt) {
  TempDir dir;
  ::signal(SIGPIPE, SIG_IGN);  // a reader that closes early must not end the test
  dir.write("part.xsd",
            "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
            "<xs:element name='price' type='xs:decimal'/></xs:schema>");
  const std::string fifo = dir.file("catalogue-pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ParseOptions options;
  {
    // The block limits the writer's life to the load, so its thread has ended before the FIFO is
    // used again further down.
    const OneShotFifoWriter writer(
        fifo,
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n"
        "  <xs:include schemaLocation='part.xsd'/>\n"
        "  <xs:element name='item'><xs:complexType><xs:sequence><xs:element ref='price'/>"
        "</xs:sequence></xs:complexType></xs:element>\n</xs:schema>");
    // If the loader opened the file a second time, to resolve the include or to report on it, that
    // open would find no writer. The content is therefore read once and kept.
    ASSERT_NO_THROW(options.schema = quendel::Schema(fifo));
  }
  EXPECT_NO_THROW(quendel::parseDocument("<item><price>1.5</price></item>", "item.xml", options));
  try {
    quendel::parseDocument("<item>\n<price>cheap</price></item>", "item.xml", options);
    ADD_FAILURE() << "an invalid document was accepted";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.kind(), Kind::Invalid) << e.what();  // the included declaration counts
    EXPECT_EQ(e.line(), 2u) << e.what();
  }
  // Errors in the schema name it as given.
  {
    const OneShotFifoWriter writer(fifo,
                                   "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>\n<");
    try {
      quendel::Schema schema(fifo);
      ADD_FAILURE() << "a broken schema was accepted";
    } catch (const ParseError& e) {
      EXPECT_EQ(e.kind(), Kind::SchemaUnusable) << e.what();
      // The name is the path that the caller passed, although the text was parsed from what had
      // been read out of the FIFO.
      EXPECT_EQ(e.systemId(), fifo);
      EXPECT_EQ(e.line(), 2u) << e.what();
    }
  }
}

TEST(Schema, GetsTheRefusalsAndBoundsOfDocuments) {
  TempDir dir;
  ::signal(SIGPIPE, SIG_IGN);  // the loader closes a FIFO it refuses
  const std::string head = "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>";
  const std::string element = "<xs:element name='a'/>";
  // Each would be read, and the schema load, if it were not refused.
  dir.write("part.ent", element);
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Each entity holds ten references to the one before, from l0 up to l5. One use of l5 expands 1
  // + 10 + 100 + 1,000 + 10,000 + 100,000 = 111,111 references, well over the 10,000 allowed,
  // though the text is only 300,000 characters.
  std::string laughs = "<!DOCTYPE xs:schema [<!ENTITY l0 'lol'>";
  for (int i = 1; i <= 5; ++i) {
    laughs += "<!ENTITY l" + std::to_string(i) + " '" +
              repeat("&l" + std::to_string(i - 1) + ";", 10) + "'>";
  }
  laughs += "]>";
  const std::string documented = "<xs:annotation><xs:documentation>";
  struct Case {
    const char* name;
    std::string schema;
    std::string fifoContent;  // written to the FIFO while the schema loads
    const char* message;
  };
  const Case cases[] = {
      {"an external entity",
       "<!DOCTYPE xs:schema [<!ENTITY x SYSTEM 'part.ent'>]>" + head + "&x;</xs:schema>", "",
       "the external entity \"x\" (\"part.ent\") is refused"},
      {"an external parameter entity that is a FIFO",
       "<!DOCTYPE xs:schema [<!ENTITY % p SYSTEM 'fifo'> %p;]>" + head + element + "</xs:schema>",
       "<!ENTITY x 'y'>", "the external entity \"p\" (\"fifo\") is refused"},
      {"an include of a FIFO",
       head + "<xs:include schemaLocation='fifo'/>" + element + "</xs:schema>",
       head + "<xs:element name='b'/></xs:schema>", "fifo' (the schema is not a regular file)"},
      {"10^5 entity references",
       laughs + head + documented + "&l5;</xs:documentation>" + "</xs:annotation>" + element +
           "</xs:schema>",
       "", "more than 10000 entity references expanded"},
      {"an external DTD with an internal subset declaring an external entity",
       "<!DOCTYPE xs:schema SYSTEM 'part.ent' [<!ENTITY x SYSTEM 'part.ent'>]>" + head +
           "&x;</xs:schema>",
       "", "the external entity \"x\" (\"part.ent\") is refused"},
      {"20 MB of entity text",
       "<!DOCTYPE xs:schema [<!ENTITY e '" + repeat("x", 200000) + "'>]>" + head + documented +
           repeat("&e;", 100) + "</xs:documentation></xs:annotation>" + element + "</xs:schema>",
       "", "and the limit of 4194304 more"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("hostile.xsd", c.schema);
    // The writer is destroyed at the end of the round, after the checks, so it is ready for the
    // whole load. A case that is refused before the FIFO is opened leaves it waiting for a reader,
    // and its destructor ends that wait.
    std::unique_ptr<OneShotFifoWriter> writer;
    if (!c.fifoContent.empty()) writer = std::make_unique<OneShotFifoWriter>(fifo, c.fifoContent);
    try {
      quendel::Schema schema(path);
      ADD_FAILURE() << "the schema was accepted";
    } catch (const ParseError& e) {
      EXPECT_EQ(e.kind(), Kind::SchemaUnusable) << e.what();
      // The refusal names the schema that was asked for, not the file that it tried to bring in.
      EXPECT_EQ(e.systemId(), path) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The DTD a schema document names (W3C's xml.xsd names XMLSchema.dtd) is not read, whether it is
// there or not, and naming one does not make the schema unusable; a FIFO of that name would block.
TEST(Schema, LoadsASchemaNamingADtdWithoutReadingIt) {
  TempDir dir;
  // No process writes to this FIFO, so an attempt to read the DTD would hang the test instead of
  // failing it.
  const std::string fifo = dir.file("XMLSchema.dtd");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string xsd =
      "<?xml version='1.0'?>\n<!DOCTYPE xs:schema PUBLIC \"-//W3C//DTD XMLSCHEMA 200102//EN\" "
      "\"XMLSchema.dtd\">\n<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
      "<xs:element name='a' type='xs:int'/></xs:schema>";
  ParseOptions options;
  options.schema = quendel::Schema(dir.write("named.xsd", xsd));
  // One accepted and one refused document prove that the declarations were loaded: a schema that
  // was skipped would accept both or neither.
  EXPECT_NO_THROW(quendel::parseDocument("<a>1</a>", "a.xml", options));
  EXPECT_THROW(quendel::parseDocument("<a>x</a>", "a.xml", options), ParseError);
}

TEST(Schema, IsSharedByParsersOnManyThreads) {
  TempDir dir;
  ParseOptions options;
  options.schema = quendel::Schema(dir.write("catalogue.xsd", catalogueSchema));
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed. The vector has its full size
  // before the first thread starts and is not resized, so the elements stay where they are.
  std::vector<int> failures(4, 0);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    // `t` is captured by value because the loop changes it while threads run; the rest is shared
    // by reference and outlives them through the joins below.
    threads.emplace_back([&, t] {
      // A parser has state and belongs to one thread. What the threads share is the schema inside
      // the options.
      quendel::DocumentParser parser(options);
      for (int i = 0; i < 50; ++i) {
        try {
          parser.parse("<catalogue><item><name/><price>1</price></item></catalogue>", "t.xml");
        } catch (...) {
          // An exception that left the thread function would end the process, so it is counted
          // here and reported by the main thread after the joins.
          ++failures[t];
        }
        try {
          parser.parse("<catalogue><item><price>1</price></item></catalogue>", "t.xml");
          // This line is reached when the item without a name was accepted, which is the failure.
          ++failures[t];
        } catch (const ParseError&) {
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

// --- Files -------------------------------------------------------------------------------------

TEST(ParseFile, ReadsAFifoOnceAndRefusesBeyondTheSizeLimit) {
  TempDir dir;
  ::signal(SIGPIPE, SIG_IGN);  // the parser closes the pipe early when it refuses
  const std::string fifo = dir.file("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The 100,007 bytes are more than the usual 64 KiB buffer of a Linux pipe. The writer therefore
  // blocks until the parser reads, which is why it has a thread of its own.
  const std::string xml = "<a>" + repeat("x", 100000) + "</a>";
  // The first round allows exactly the size of the document and the second one byte less. A FIFO
  // has no size to ask for beforehand, so the limit has to be found while reading.
  for (const std::size_t maxBytes : {xml.size(), xml.size() - 1}) {
    std::thread writer([&] {
      std::ofstream out(fifo, std::ios::binary);
      out << xml;  // stops on a closed pipe without reporting it
    });
    ParseOptions options;
    options.maxBytes = maxBytes;
    try {
      const auto document = quendel::parseDocumentFile(fifo, options);
      // This and its counterpart in the catch block check that each outcome belongs to the right
      // round.
      EXPECT_EQ(maxBytes, xml.size());
      EXPECT_EQ(textOf(document.get()).size(), 100000u);
      EXPECT_EQ(quendel::locationOf(document->getDocumentElement()).systemId, fifo);
    } catch (const ParseError& e) {
      EXPECT_EQ(maxBytes, xml.size() - 1) << e.what();
      EXPECT_EQ(e.kind(), Kind::LimitExceeded);
    }
    // The writer ends in both rounds: either all was read, or the parser closed the pipe and the
    // write failed. It must be joined before the next round opens the same FIFO.
    writer.join();
  }
}

TEST(ParseFile, RefusesARegularFileBeyondTheSizeLimitBeforeReadingIt) {
  TempDir dir;
  const std::string xml = "<a>" + repeat("x", 1000) + "</a>";
  const std::string path = dir.write("file.xml", xml);
  ParseOptions options;
  options.maxBytes = xml.size();
  EXPECT_EQ(textOf(quendel::parseDocumentFile(path, options).get()).size(), 1000u);
  options.maxBytes = xml.size() - 1;
  try {
    quendel::parseDocumentFile(path, options);
    ADD_FAILURE() << "parsed beyond the limit";
  } catch (const ParseError& e) {
    EXPECT_EQ(e.kind(), Kind::LimitExceeded);
    // 1,000 characters and the 7 of the two tags make 1007. The message gives the file's full size
    // and no line or column, which fits a refusal made before any byte was parsed.
    EXPECT_EQ(e.what(), path + ": the document has 1007 bytes, more than the limit of 1006");
  }
}

TEST(ParseFile, ThatCannotBeReadIsUnreadable) {
  TempDir dir;
  // The second path is the directory itself, which exists and can be opened, so the failure comes
  // from reading it.
  for (const std::string& path : {dir.file("missing.xml"), dir.path()}) {
    try {
      quendel::parseDocumentFile(path);
      ADD_FAILURE() << path;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.kind(), Kind::Unreadable) << e.what();
      EXPECT_EQ(e.systemId(), path);
    }
  }
}

// --- Serialising -------------------------------------------------------------------------------

TEST(Serialise, WritesPrettyOrCompactWithOrWithoutDeclaration) {
  const auto document = quendel::parseDocument("<a x='1'><b>t&amp;</b><c/></a>", "s.xml");
  struct Case {
    bool pretty, declaration;
    const char* bytes;
  };
  // The pretty form ends with a line feed and the compact one does not, and the declaration gets a
  // line of its own only in the pretty form. <b> stays on one line, because a break inside it
  // would become part of its text.
  const Case cases[] = {
      {false, false, "<a x=\"1\"><b>t&amp;</b><c/></a>"},
      {false, true, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\"><b>t&amp;</b><c/></a>"},
      {true, true,
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\">\n  <b>t&amp;</b>\n  <c/>\n</a>\n"},
      {true, false, "<a x=\"1\">\n  <b>t&amp;</b>\n  <c/>\n</a>\n"},
  };
  for (const Case& c : cases) {
    quendel::SerialiseOptions options;
    options.pretty = c.pretty;
    options.declaration = c.declaration;
    EXPECT_EQ(quendel::serialiseDocument(document.get(), options), c.bytes);
  }
  // An element alone, and a new document.
  EXPECT_EQ(
      quendel::serialiseDocument(document->getDocumentElement()->getFirstChild(), {false, false}),
      "<b>t&amp;</b>");
  // The document is given a name with a prefix and a namespace but no declaration; the serialiser
  // has to add it. An empty namespace means none, as null does elsewhere in these tests.
  const auto made = quendel::newDocument(u"urn:x", u"p:root");
  EXPECT_EQ(quendel::serialiseDocument(made.get(), {false, false}), "<p:root xmlns:p=\"urn:x\"/>");
  const auto plain = quendel::newDocument(u"", u"root");
  EXPECT_EQ(quendel::serialiseDocument(plain.get(), {false, false}), "<root/>");
}

TEST(Serialise, RefusesCharactersXmlCannotCarryNamingTheNodeAndLeavesTheOldFileIntact) {
  struct Case {
    const char* name;
    std::function<void(xercesc::DOMDocument*, xercesc::DOMElement*)> spoil;
    const char* path;
  };
  const Case cases[] = {
      {"U+0001 in text",
       [](xercesc::DOMDocument* d, xercesc::DOMElement* item) {
         item->appendChild(d->createTextNode(u"a\x01z"));
       },
       "/root/item[2]"},
      {"lone surrogate in an attribute",
       [](xercesc::DOMDocument*, xercesc::DOMElement* item) {
         item->setAttribute(u"a", u"x\xd800");
       },
       "/root/item[2]/@a"},
      {"trailing lone surrogate in a comment",
       [](xercesc::DOMDocument* d, xercesc::DOMElement* item) {
         item->appendChild(d->createComment(u"x\xdc00"));
       },
       "/root/item[2]"},
      {"U+FFFF in an attribute",
       [](xercesc::DOMDocument*, xercesc::DOMElement* item) {
         item->setAttribute(u"a", u"x\xffff");
       },
       "/root/item[2]/@a"},
      {"U+FFFF in text",
       [](xercesc::DOMDocument* d, xercesc::DOMElement* item) {
         item->appendChild(d->createTextNode(u"\xffff"));
       },
       "/root/item[2]"},
      {"U+FFFE in a processing instruction",
       [](xercesc::DOMDocument* d, xercesc::DOMElement* item) {
         item->appendChild(d->createProcessingInstruction(u"pi", u"\xfffe"));
       },
       "/root/item[2]"},
  };
  TempDir dir;
  const std::string path = dir.write("out.xml", "old content");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = quendel::newDocument(nullptr, u"root");
    xercesc::DOMElement* root = document->getDocumentElement();
    // The spoilt item stands between two sound ones with the same name, so the path must count
    // siblings to arrive at item[2].
    root->appendChild(document->createElement(u"item"));
    xercesc::DOMElement* item = document->createElement(u"item");
    root->appendChild(item);
    root->appendChild(document->createElement(u"item"));
    c.spoil(document.get(), item);
    try {
      quendel::serialiseDocument(document.get());
      ADD_FAILURE() << "serialised";
    } catch (const quendel::SerialiseError& e) {
      EXPECT_EQ(e.path(), c.path) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(std::string(c.path) + ": ", 0), 0u) << e.what();
    }
    // The refusal has to come before the file is touched. The two checks that follow show that the
    // old content is still there and that no temporary file was left beside it.
    EXPECT_THROW(quendel::writeDocumentFile(document.get(), path), quendel::SerialiseError);
    EXPECT_EQ(readFile(path), "old content");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"out.xml"});
  }
  // A pair of surrogates is one character, and fine.
  const auto fine = quendel::newDocument(nullptr, u"root");
  // In UTF-16 this character is the pair D83D DE00. Both units are surrogates, and each alone
  // would be refused; as a pair they are written as the four bytes F0 9F 98 80.
  fine->getDocumentElement()->setAttribute(u"a", u"\U0001F600");
  EXPECT_EQ(quendel::serialiseDocument(fine.get(), {false, false}),
            "<root a=\"\xf0\x9f\x98\x80\"/>");
}

TEST(Serialise, RefusesTreesDeeperThanTheSerialiserCanWriteWithoutRecursing) {
  for (const std::size_t levels : {std::size_t{4096}, std::size_t{4097}}) {
    const auto document = quendel::newDocument(nullptr, u"e");
    DOMNode* node = document->getDocumentElement();
    // The document element is level 1, so the loop adds one element fewer than `levels`. The two
    // sizes are the deepest tree that is written and the first that is refused.
    for (std::size_t level = 1; level < levels; ++level) {
      node = node->appendChild(document->createElement(u"e"));
    }
    if (levels == 4096) {
      // The outer 4,095 elements take seven characters each for their two tags, and the innermost,
      // which is empty, takes four: 28,669 in all.
      EXPECT_EQ(quendel::serialiseDocument(document.get(), {false, false}).size(),
                (levels - 1) * 7 + 4);  // "<e>"..., "<e/>", "</e>"...
    } else {
      EXPECT_THROW(quendel::serialiseDocument(document.get()), quendel::SerialiseError);
    }
  }
}

TEST(Serialise, PrettyPrintingAddsNoTextInsideMixedContentSoCyclesAreStable) {
  struct Case {
    const char* document;
    const char* pretty;  // the first pretty form, without the declaration
  };
  // An element that has text among its direct children is written on one line with everything
  // below it, since added whitespace would be content there. In the first case that holds for p
  // and its nested b and i, while q has elements only and is indented.
  const Case cases[] = {
      {"<a><p>text <b>bold<i>x</i></b> more</p><q><r/><s/></q></a>",
       "<a>\n  <p>text <b>bold<i>x</i></b> more</p>\n  <q>\n    <r/>\n    <s/>\n  </q>\n</a>\n"},
      {"<a><q><p>t<!--c--><b><c/><d/></b><?pi x?></p></q><r/></a>",
       "<a>\n  <q>\n    <p>t<!--c--><b><c/><d/></b><?pi x?></p>\n  </q>\n  <r/>\n</a>\n"},
      {"<a><p><b>x</b><![CDATA[ y ]]></p></a>", "<a>\n  <p><b>x</b> y </p>\n</a>\n"},
      {"<a>top <p><b/></p></a>", "<a>top <p><b/></p></a>\n"},
      // Whitespace beside a comment or instruction is kept as it is, not indented again.
      {"<a><r>\n  <?p q?>\n</r><s> <!--c--></s></a>",
       "<a>\n  <r>\n  <?p q?>\n</r>\n  <s> <!--c--></s>\n</a>\n"},
      // Mixed content last in elements that hold elements only: their end tags keep their lines.
      {"<a><q><p>t<b/></p></q></a>", "<a>\n  <q>\n    <p>t<b/></p>\n  </q>\n</a>\n"},
      {"<a><q><p>t<b>u<i/></b></p></q><r><s>v<w/></s></r></a>",
       "<a>\n  <q>\n    <p>t<b>u<i/></b></p>\n  </q>\n  <r>\n    <s>v<w/></s>\n  </r>\n</a>\n"},
  };
  ParseOptions options;
  // With comments and instructions dropped, the cases that have them would show nothing of how
  // they are written.
  options.keepComments = options.keepProcessingInstructions = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const auto document = quendel::parseDocument(c.document, "mixed.xml", options);
    const std::string first = quendel::serialiseDocument(document.get(), {true, false});
    EXPECT_EQ(first, c.pretty);
    std::string bytes = first;
    // One cycle might hide a slow drift, such as one more space each time, so three are run and
    // the last result is compared with the first.
    for (int cycle = 0; cycle < 3; ++cycle) {
      const auto again = quendel::parseDocument(bytes, "again.xml", options);
      bytes = quendel::serialiseDocument(again.get(), {true, false});
    }
    EXPECT_EQ(bytes, first);
  }
  // A wildcard's content, copied through its own document and back, reads back equal.
  const auto read = quendel::parseDocument(
      "<w xmlns='urn:w'><note xmlns='urn:n'>Call <em>now</em>, <b>twice</b>.</note></w>", "w.xml");
  // `held` stays as the measure for all cycles. The content is mixed, so any whitespace added
  // inside it would make the copy unequal.
  const quendel::AnyElement held(read->getDocumentElement()->getFirstElementChild());
  std::string bytes;
  quendel::AnyElement cycled = held;
  for (int cycle = 0; cycle < 3; ++cycle) {
    const auto written = quendel::newDocument(u"urn:w", u"w");
    quendel::appendCopy(written->getDocumentElement(), cycled);
    const std::string now = quendel::serialiseDocument(written.get());
    // The first cycle has no earlier bytes to compare with. From the second on, the output must be
    // the same as that of the cycle before.
    if (cycle != 0) {
      EXPECT_EQ(now, bytes);
    }
    bytes = now;
    const auto parsed = quendel::parseDocument(bytes, "cycle.xml");
    // The element is taken from the document just read and goes into the next one, so changes
    // would add up from cycle to cycle. It is used again after `parsed` is gone.
    cycled = quendel::AnyElement(parsed->getDocumentElement()->getFirstElementChild());
    EXPECT_TRUE(cycled == held) << bytes;
  }
}

TEST(Serialise, WritesAnInternalSubsetOnlyWhenItReadsBackAsTheSameDeclarations) {
  // The DOM keeps the subset as unescaped text: a quote in a literal must not end it there.
  struct Case {
    const char* name;
    const char* document;
    const char* refusal;  // null: written, and read back the same
  };
  // A literal in single quotes may hold double quotes, and the subset text puts it in double
  // quotes. The id '"><!NOTATION m SYSTEM "' then reads as the end of one notation and the start
  // of a second, so the declarations that come back are not those that were parsed. Such a subset
  // is refused, and the message says what differed.
  const Case cases[] = {
      {"a notation's system id forging an external entity",
       "<!DOCTYPE a [<!NOTATION n SYSTEM '\"><!ENTITY y SYSTEM \"file:///etc/passwd\">"
       "<!NOTATION m SYSTEM \"'>]><a/>",
       "the external entity \"y\" (\"file:///etc/passwd\"), which is not written"},
      {"a notation's system id forging another notation",
       "<!DOCTYPE a [<!NOTATION n SYSTEM '\"><!NOTATION m SYSTEM \"'>]><a/>", "notations differ"},
      // Attribute defaults are written again by the parser too, a quote, '<', '&' and the
      // whitespace that would read back as a space escaped: a quote forges nothing.
      {"an attribute default forging another attribute",
       "<!DOCTYPE a [<!ATTLIST a x CDATA '\" y CDATA \"z'>]><a>t<b/></a>", nullptr},
      {"an attribute default with a quote", "<!DOCTYPE a [<!ATTLIST b x CDATA 'say \"hi\"'>]><a/>",
       nullptr},
      {"attribute defaults holding a tab, a line feed, a carriage return, '<' and '&'",
       "<!DOCTYPE a [<!ATTLIST a x CDATA 'p&#9;q&#10;r&#13;s' y CDATA #FIXED '&#60;b&#38;#38;'"
       " z NMTOKENS ' m&#9;n ' v CDATA '%'>]><a>s<a x='t'/></a>",
       nullptr},
      {"an attribute default from a parameter entity",
       "<!DOCTYPE a [<!ENTITY % p '<!ATTLIST a x CDATA \"&#38;#9;&#38;#34;&#38;#37;\">'> %p;]><a/>",
       nullptr},
      // Entity declarations are written again by the parser, their values escaped and a parameter
      // entity marked as one.
      {"an entity whose quote would forge a notation",
       "<!DOCTYPE a [<!ENTITY e '\"><!NOTATION n SYSTEM \"s'>]><a/>", nullptr},
      {"a parameter entity with a quote", "<!DOCTYPE a [<!ENTITY % p 'x\"y'>]><a/>", nullptr},
      {"a parameter entity used in the subset",
       "<!DOCTYPE a [<!ENTITY % p '<!ENTITY q \"x\">'> %p;]><a>&q;</a>", nullptr},
      {"entities whose values hold '&', '%' and a carriage return",
       "<!DOCTYPE a [<!ENTITY % p 'x&#38;#38;y&#37;z'><!ENTITY g 'a&#38;#38;b&#37;c&#13;'>]>"
       "<a>&g;</a>",
       nullptr},
      // An entity's value is held after its character references were replaced; written again
      // escaped, it reads back as the same text: not markup where there was text, nor a line feed
      // where there was a carriage return.
      {"an entity whose value holds a character reference",
       "<!DOCTYPE a [<!ENTITY e \"&#38;#60;b/>\">]><a>&e;</a>", nullptr},
      {"an entity whose value holds a carriage return",
       "<!DOCTYPE a [<!ENTITY e \"a&#13;b\">]><a>&e;</a>", nullptr},
      {"declarations of every kind, written as they are",
       "<!DOCTYPE a [<!ELEMENT a ANY><!ATTLIST a x CDATA 'd' z (u|v) #FIXED 'u' w CDATA #IMPLIED>"
       "<!NOTATION n PUBLIC 'p'><!ENTITY e \"it's\"><!-- c --><?pi x?>]><a><a x='q'/>&e;</a>",
       nullptr},
      {"a document type without a subset", "<!DOCTYPE a><a/>", nullptr},
  };
  // The limit on declarations has to be off for the first parse, which has entities in many cases,
  // and for reading the written form back.
  ParseOptions options;
  options.allowEntityDeclarations = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = quendel::parseDocument(c.document, "subset.xml", options);
    if (c.refusal != nullptr) {
      try {
        const std::string written = quendel::serialiseDocument(document.get());
        ADD_FAILURE() << "written: " << written;
      } catch (const quendel::SerialiseError& e) {
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      }
      // An element alone carries no document type.
      EXPECT_NO_THROW(quendel::serialiseDocument(document->getDocumentElement()));
      continue;
    }
    // Written and read again, compact or pretty, the subset stays as it is: the space the parser
    // puts around a comment is not added again at every cycle.
    for (const bool pretty : {false, true}) {
      const std::string written = quendel::serialiseDocument(document.get(), {pretty, true});
      const auto again = quendel::parseDocument(written, "again.xml", options);
      // The comparison covers the elements with their attributes, defaulted ones included, so a
      // default that came back with another value would show here.
      EXPECT_TRUE(again->getDocumentElement()->isEqualNode(document->getDocumentElement()))
          << written;
      // The number of entities would rise if a quote in a value had forged a declaration.
      EXPECT_EQ(again->getDoctype()->getEntities()->getLength(),
                document->getDoctype()->getEntities()->getLength());
      EXPECT_EQ(narrow(again->getDoctype()->getInternalSubset()),
                narrow(document->getDoctype()->getInternalSubset()));
      // Written again from what was read back, the bytes are the same, so another cycle would
      // change nothing.
      EXPECT_EQ(quendel::serialiseDocument(again.get(), {pretty, true}), written);
    }
  }
}

// A DOM from Xerces-C's own parser holds entity values with their character references replaced
// and its subset text says them so: written as it stands, such a subset would read back as other
// text, and is refused; one whose values need no escaping is written.
TEST(Serialise, RefusesASubsetOfAnotherParserWhoseValuesWouldReadBackOtherwise) {
  const struct {
    const char* name;
    const char* document;
    bool refused;
  } cases[] = {
      {"a character reference to markup", "<!DOCTYPE a [<!ENTITY e \"&#38;#60;b/>\">]><a>&e;</a>",
       true},
      {"a carriage return", "<!DOCTYPE a [<!ENTITY e \"a&#13;b\">]><a>&e;</a>", true},
      {"an attribute default holding a tab", "<!DOCTYPE a [<!ATTLIST b x CDATA 'a&#9;b'>]><a/>",
       true},
      {"plain text", "<!DOCTYPE a [<!ENTITY e \"it's\">]><a>&e;</a>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // XercesDOMParser is used directly because quendel's parser rewrites the subset with its
    // values escaped and would not give such a document. It owns the DOM, so it stays alive until
    // the serialiser is done.
    xercesc::XercesDOMParser parser;
    parser.setCreateEntityReferenceNodes(false);
    parser.setLoadExternalDTD(false);
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(c.document),
                                            std::strlen(c.document), "bare.xml");
    parser.parse(source);
    // Errors are counted here since no handler is set; a document that failed to parse would make
    // the checks below meaningless.
    ASSERT_EQ(parser.getErrorCount(), 0u);
    if (c.refused) {
      try {
        const std::string written = quendel::serialiseDocument(parser.getDocument());
        ADD_FAILURE() << "written: " << written;
      } catch (const quendel::SerialiseError& e) {
        EXPECT_NE(std::string(e.what()).find("read back as other text"), std::string::npos)
            << e.what();
      }
    } else {
      EXPECT_NE(quendel::serialiseDocument(parser.getDocument()).find("<!ENTITY e \"it's\">"),
                std::string::npos);
    }
  }
}

using xercesc::DOMAttr;
using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNamedNodeMap;
using xercesc::DOMNodeList;

// Checks that `written` reads back to the element and attribute names of `original`, in the same
// places: a namespace-aware node's namespace and local name, a DOM Level 1 node's qualified name.
// Namespace declarations are not names and are left out.
void expectSameNames(const DOMNode* original, const DOMNode* written) {
  // The names are matched in full or with the colon, so an ordinary attribute whose name merely
  // begins with "xmlns" still counts as a name.
  const auto isDeclaration = [](const DOMNode* attribute) {
    const std::string name = narrow(attribute->getNodeName());
    return name == "xmlns" || name.rfind("xmlns:", 0) == 0;
  };
  // The form is "{urn:r}c". The prefix is left out, because it may be written differently as long
  // as the namespace is the same.
  const auto expanded = [](const DOMNode* node) {
    return "{" + narrow(node->getNamespaceURI()) + "}" + narrow(node->getLocalName());
  };
  // The original, passed as `like`, decides how both nodes are named. A DOM Level 1 node has no
  // local name, while the node read back has one, so the two would not compare if each chose for
  // itself. An element made as "q:c" is looked for as "q:c".
  const auto nameOf = [&](const DOMNode* node, const DOMNode* like) {
    return like->getLocalName() != nullptr ? expanded(node) : narrow(node->getNodeName());
  };
  // The elements in document order (pretty printing adds text between them).
  const auto elementsOf = [](const DOMNode* root) {
    // getElementsByTagName returns the descendants without the element itself, so the root is put
    // in front by hand.
    std::vector<const DOMNode*> out{root};
    const DOMNodeList* below = static_cast<const DOMElement*>(root)->getElementsByTagName(u"*");
    for (XMLSize_t i = 0; i < below->getLength(); ++i) out.push_back(below->item(i));
    return out;
  };
  const std::vector<const DOMNode*> originals = elementsOf(original);
  const std::vector<const DOMNode*> writtens = elementsOf(written);
  // The loop indexes both lists by the same position, so unequal lengths must end the function
  // here.
  ASSERT_EQ(writtens.size(), originals.size());
  for (std::size_t at = 0; at < originals.size(); ++at) {
    const DOMNode* a = originals[at];
    const DOMNode* b = writtens[at];
    EXPECT_EQ(nameOf(b, a), nameOf(a, a));
    const DOMNamedNodeMap* attributes = a->getAttributes();
    std::size_t names = 0;
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
      const DOMNode* attribute = attributes->item(i);
      if (isDeclaration(attribute)) continue;
      ++names;
      const auto* element = static_cast<const DOMElement*>(b);
      // The search follows the way the attribute was made: by namespace and local name, or by the
      // qualified name for a Level 1 attribute.
      const DOMAttr* found =
          attribute->getLocalName() != nullptr
              ? element->getAttributeNodeNS(attribute->getNamespaceURI(), attribute->getLocalName())
              : element->getAttributeNode(attribute->getNodeName());
      EXPECT_NE(found, nullptr) << "no " << nameOf(attribute, attribute) << " on "
                                << narrow(a->getNodeName());
      if (found != nullptr) {
        EXPECT_EQ(narrow(found->getValue()), narrow(attribute->getNodeValue()));
      }
    }
    // Looking up each original attribute cannot find one that was added in writing, so the numbers
    // are compared too, again without the declarations.
    std::size_t writtenNames = 0;
    for (XMLSize_t i = 0; i < b->getAttributes()->getLength(); ++i) {
      writtenNames += isDeclaration(b->getAttributes()->item(i)) ? 0 : 1;
    }
    EXPECT_EQ(writtenNames, names) << "on " << narrow(a->getNodeName());
  }
}

TEST(Serialise, WritesNamespaceBindingsThatReadBackOrRefusesNamingTheNode) {
  // Programs build such DOMs with namespace-aware and DOM Level 1 calls; Xerces-C's serialiser
  // alone writes some of them as a second xmlns:p (which does not parse), with a declaration
  // dropped or changed, or with a prefix left unbound.
  static const XMLCh* const xmlns = u"http://www.w3.org/2000/xmlns/";
  using Build = void (*)(DOMDocument*, DOMElement*);
  // `Build` is a plain function pointer, so the lambdas in the table may not capture. They can use
  // `xmlns` all the same, since it is static.
  struct Case {
    const char* name;
    Build build;          // on <p:r xmlns:p="urn:r">
    const char* refusal;  // null: written, and read back with the same names
  };
  // setAttributeNS and setAttribute differ in what the DOM keeps. The first stores a namespace and
  // a local name. The second makes a Level 1 attribute that has neither, so an "xmlns:p" set that
  // way is a declaration only by its spelling, and the serialiser does not know it as one. Most
  // refusals come from a name and a declaration that disagree about a prefix, or from a prefix
  // that nothing binds.
  const Case cases[] = {
      {"an attribute whose prefix the element binds to another namespace",
       [](DOMDocument*, DOMElement* r) { r->setAttributeNS(u"urn:other", u"p:a", u"v"); },
       "/p:r/@p:a: the attribute is in the namespace \"urn:other\" with the prefix \"p\", which "
       "another name of /p:r binds to \"urn:r\""},
      {"two attributes with one prefix in two namespaces",
       [](DOMDocument*, DOMElement* r) {
         // Either attribute alone could be given a declaration of q. Together they would need two
         // on one element, which is not well-formed.
         r->setAttributeNS(u"urn:1", u"q:a", u"v");
         r->setAttributeNS(u"urn:2", u"q:b", u"v");
       },
       "with the prefix \"q\", which another name of /p:r binds to"},
      {"a Level 1 declaration contradicting the element's prefix",
       [](DOMDocument*, DOMElement* r) { r->setAttribute(u"xmlns:p", u"urn:x"); },
       "/p:r: the element is in the namespace \"urn:r\" with the prefix \"p\", which a namespace "
       "declaration of /p:r binds to \"urn:x\""},
      {"a Level 1 declaration repeating the element's binding",
       [](DOMDocument*, DOMElement* r) { r->setAttribute(u"xmlns:p", u"urn:r"); },
       "/p:r: the element needs the prefix \"p\" bound to \"urn:r\", declared on /p:r with a DOM "
       "Level 1 attribute that the serialiser would write twice"},
      {"a declaration contradicting the element's prefix",
       [](DOMDocument*, DOMElement* r) { r->setAttributeNS(xmlns, u"xmlns:p", u"urn:x"); },
       "/p:r: the element is in the namespace \"urn:r\" with the prefix \"p\""},
      {"a declaration contradicting a child's prefix",
       [](DOMDocument* d, DOMElement* r) {
         // The child has the same name and namespace as the root's own prefix allows; it is its
         // declaration that takes p to "urn:z" for the child itself.
         DOMElement* c = d->createElementNS(u"urn:r", u"p:c");
         c->setAttributeNS(xmlns, u"xmlns:p", u"urn:z");
         r->appendChild(c);
       },
       "/p:r/p:c: the element is in the namespace \"urn:r\" with the prefix \"p\""},
      {"a declaration contradicting an attribute's prefix",
       [](DOMDocument*, DOMElement* r) {
         r->setAttributeNS(xmlns, u"xmlns:q", u"urn:q");
         r->setAttributeNS(u"urn:q2", u"q:a", u"v");
       },
       "/p:r/@q:a: the attribute is in the namespace \"urn:q2\" with the prefix \"q\""},
      {"a Level 1 attribute with an undeclared prefix",
       [](DOMDocument*, DOMElement* r) { r->setAttribute(u"q:a", u"v"); },
       "/p:r/@q:a: the attribute has the prefix \"q\", which no namespace declaration in scope at "
       "/p:r binds"},
      {"a Level 1 element with an undeclared prefix",
       [](DOMDocument* d, DOMElement* r) { r->appendChild(d->createElement(u"q:c")); },
       "/p:r/q:c: the element has the prefix \"q\", which no namespace declaration"},
      {"an attribute in a namespace without a prefix",
       [](DOMDocument*, DOMElement* r) { r->setAttributeNS(u"urn:o", u"a", u"v"); },
       "/p:r/@a: the attribute is in the namespace \"urn:o\" without a prefix"},
      {"an element in no namespace declaring a default namespace",
       [](DOMDocument* d, DOMElement* r) {
         DOMElement* c = d->createElementNS(nullptr, u"c");
         c->setAttributeNS(xmlns, u"xmlns", u"urn:d");
         r->appendChild(c);
       },
       "/p:r/c: the element is in no namespace but declares the default namespace \"urn:d\""},
      {"an element in no namespace below a Level 1 default namespace",
       [](DOMDocument* d, DOMElement* r) {
         // The Level 1 default namespace is written as it is, and the child in no namespace would
         // then read back as being in "urn:d".
         r->setAttribute(u"xmlns", u"urn:d");
         r->appendChild(d->createElementNS(nullptr, u"c"));
       },
       "/p:r/c: the element is in no namespace below the default namespace \"urn:d\""},
      {"a prefix undeclared",
       [](DOMDocument*, DOMElement* r) { r->setAttributeNS(xmlns, u"xmlns:q", u""); },
       "/p:r/@xmlns:q: the attribute undeclares the prefix \"q\""},
      {"a prefix bound to the xml namespace",
       [](DOMDocument*, DOMElement* r) {
         r->setAttribute(u"xmlns:q", u"http://www.w3.org/XML/1998/namespace");
       },
       "/p:r/@xmlns:q: the attribute binds a reserved prefix or namespace"},
      {"a prefix rebound below by a Level 1 declaration, then used in its first namespace",
       [](DOMDocument* d, DOMElement* r) {
         // The innermost element needs q bound to "urn:a" again. In between, q was taken to
         // "urn:c" by an attribute that the serialiser does not take for a declaration, so it
         // would believe that the first binding still holds.
         r->setAttributeNS(u"urn:a", u"q:a", u"1");
         DOMElement* b = d->createElementNS(u"urn:r", u"p:b");
         b->setAttribute(u"xmlns:q", u"urn:c");
         DOMElement* inner = d->createElementNS(u"urn:r", u"p:i");
         inner->setAttributeNS(u"urn:a", u"q:a", u"2");
         r->appendChild(b)->appendChild(inner);
       },
       "/p:r/p:b/p:i/@q:a: the attribute is in the namespace \"urn:a\" with the prefix \"q\", "
       "which a DOM Level 1 attribute above /p:r/p:b/p:i binds to \"urn:c\""},
      // Written as they are.
      {"a prefix rebound below by a declaration, then used in its first namespace",
       [](DOMDocument* d, DOMElement* r) {
         // The same tree with one change: the declaration in between is namespace-aware, so the
         // serialiser sees it and declares q anew on the innermost element.
         r->setAttributeNS(u"urn:a", u"q:a", u"1");
         DOMElement* b = d->createElementNS(u"urn:r", u"p:b");
         b->setAttributeNS(xmlns, u"xmlns:q", u"urn:c");
         DOMElement* inner = d->createElementNS(u"urn:r", u"p:i");
         inner->setAttributeNS(u"urn:a", u"q:a", u"2");
         r->appendChild(b)->appendChild(inner);
       },
       nullptr},
      {"an attribute in the element's namespace",
       [](DOMDocument*, DOMElement* r) { r->setAttributeNS(u"urn:r", u"p:a", u"v"); }, nullptr},
      {"a declaration repeating the element's binding",
       [](DOMDocument*, DOMElement* r) { r->setAttributeNS(xmlns, u"xmlns:p", u"urn:r"); },
       nullptr},
      {"Level 1 names with a Level 1 declaration",
       [](DOMDocument* d, DOMElement* r) {
         // Nothing here has a namespace of its own; the names rely on the declaration of q above
         // them, and "p:e" on the binding of p that the root gets. Since everything is bound in
         // the written form, it is accepted.
         r->setAttribute(u"xmlns:q", u"urn:q");
         r->setAttribute(u"q:a", u"v");
         DOMElement* c = d->createElement(u"q:c");
         c->setAttribute(u"q:b", u"w");
         r->appendChild(c)->appendChild(d->createElement(u"p:e"));
       },
       nullptr},
      {"a Level 1 element below a namespace-aware declaration",
       [](DOMDocument* d, DOMElement* r) {
         r->setAttributeNS(xmlns, u"xmlns:q", u"urn:q");
         r->appendChild(d->createElement(u"q:c"));
       },
       nullptr},
      {"a prefix bound again below, and back",
       [](DOMDocument* d, DOMElement* r) {
         // The prefix p changes its namespace three times on the way down and returns to "urn:r"
         // for the sibling p:s, so bindings must be undone when an element is left.
         DOMElement* c = d->createElementNS(u"urn:o", u"p:c");
         c->setAttributeNS(u"urn:o", u"p:a", u"1");
         c->appendChild(d->createElementNS(u"urn:r", u"p:g"))
             ->appendChild(d->createElementNS(u"urn:o", u"p:h"));
         r->appendChild(c);
         r->appendChild(d->createElementNS(u"urn:r", u"p:s"));
       },
       nullptr},
      {"elements in no namespace below a default namespace",
       [](DOMDocument* d, DOMElement* r) {
         // Both inner elements need the default namespace "urn:d" cancelled with xmlns="". The
         // second is a Level 1 element without a prefix, which fits below the cancelled default.
         DOMElement* c = d->createElementNS(u"urn:d", u"c");
         c->appendChild(d->createElementNS(nullptr, u"e"))->appendChild(d->createElement(u"f"));
         r->appendChild(c);
       },
       nullptr},
      {"the xml prefix",
       [](DOMDocument*, DOMElement* r) {
         // The prefix xml is bound by the XML namespaces standard itself and needs no declaration,
         // in either style of call.
         r->setAttributeNS(u"http://www.w3.org/XML/1998/namespace", u"xml:lang", u"en");
         r->setAttribute(u"xml:space", u"preserve");
       },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto document = quendel::newDocument(u"urn:r", u"p:r");
    c.build(document.get(), document->getDocumentElement());
    for (const bool pretty : {false, true}) {
      if (c.refusal != nullptr) {
        try {
          // The failure is recorded only once the whole message has been put together. The
          // exception thrown by serialiseDocument leaves the statement before that, so a proper
          // refusal adds no failure.
          ADD_FAILURE() << "written: "
                        << quendel::serialiseDocument(document.get(), {pretty, true});
        } catch (const quendel::SerialiseError& e) {
          EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
        }
        continue;
      }
      // Both layouts are read back with quendel's own parser, which would refuse a repeated
      // declaration or an unbound prefix before any names are compared.
      const std::string written = quendel::serialiseDocument(document.get(), {pretty, true});
      const auto again = quendel::parseDocument(written, "again.xml");
      expectSameNames(document->getDocumentElement(), again->getDocumentElement());
    }
  }

  // An element written alone carries no declaration of its ancestors: a Level 1 prefix bound
  // above it is unbound there, while a namespace-aware name gets its own declaration.
  const auto document = quendel::newDocument(u"urn:r", u"p:r");
  DOMElement* root = document->getDocumentElement();
  root->setAttribute(u"xmlns:q", u"urn:q");
  DOMNode* level1 = root->appendChild(document->createElement(u"q:c"));
  DOMNode* aware = root->appendChild(document->createElementNS(u"urn:r", u"p:c"));
  // q is declared on the root, which is not written here, and a Level 1 name gives no hint of its
  // namespace. There is nothing to make a declaration from, so it is refused.
  EXPECT_THROW(quendel::serialiseDocument(level1), quendel::SerialiseError);
  EXPECT_EQ(quendel::serialiseDocument(aware, {false, false}), "<p:c xmlns:p=\"urn:r\"/>");
}

TEST(Serialise, ParsedDocumentsKeepTheirNamespacesWhenWritten) {
  // The first document binds prefix a twice, changes and cancels the default namespace, and uses
  // attributes with and without prefixes. The second goes back to "urn:d" in <u/> after two inner
  // changes.
  const char* const documents[] = {
      "<a:r xmlns:a='urn:a' xmlns='urn:d' a:x='1' y='2'><e xmlns:a='urn:b' a:y='2'>"
      "<a:f xmlns=''><g a:z='3'/></a:f></e><a:h xml:lang='en'/></a:r>",
      "<r xmlns='urn:d'><s xmlns='urn:e'><t xmlns=''/></s><u/></r>",
  };
  for (const char* text : documents) {
    SCOPED_TRACE(text);
    const auto document = quendel::parseDocument(text, "ns.xml");
    for (const bool pretty : {false, true}) {
      const auto again =
          quendel::parseDocument(quendel::serialiseDocument(document.get(), {pretty, true}), "w");
      expectSameNames(document->getDocumentElement(), again->getDocumentElement());
    }
    // Every element alone, with the declarations it needs.
    const DOMNodeList* all = document->getElementsByTagName(u"*");
    // The list from the document includes its root, so that is also written alone. An element deep
    // inside has to bring the bindings it had from its ancestors.
    for (XMLSize_t i = 0; i < all->getLength(); ++i) {
      const auto alone = quendel::parseDocument(
          quendel::serialiseDocument(all->item(i), {false, false}), "alone.xml");
      expectSameNames(all->item(i), alone->getDocumentElement());
    }
  }
}

// --- Replacing files ---------------------------------------------------------------------------

TEST(ReplaceFile, WritesTheNewContentKeepingPermissionBits) {
  TempDir dir;
  const std::string path = dir.write("data.xml", "old");
  // 0640 differs from what the usual umask gives a new file, so the check below can tell bits that
  // were kept from bits that were set afresh.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  quendel::replaceFile(path, "new content");
  EXPECT_EQ(readFile(path), "new content");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  // The mask cuts off the file type, which st_mode holds as well, and keeps the permission,
  // setuid, setgid and sticky bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  const std::string fresh = dir.file("fresh.xml");
  // The target does not exist yet and the content is empty. Two things need to work without an old
  // file or any bytes: creating the file and renaming it into place.
  quendel::replaceFile(fresh, "");
  EXPECT_EQ(readFile(fresh), "");
  // Two entries show that the new file is there, which an empty read alone would not prove, and
  // that no temporary file is left.
  EXPECT_EQ(dir.files().size(), 2u);
  const auto document = quendel::newDocument(nullptr, u"root");
  quendel::writeDocumentFile(document.get(), fresh, {false, false});
  EXPECT_EQ(readFile(fresh), "<root/>");
}

TEST(ReplaceFile, FailingPartWayLeavesTheOldFileAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.write("data.xml", "old");
  // A missing directory: nothing can be created.
  try {
    quendel::replaceFile(dir.file("missing/data.xml"), "new");
    ADD_FAILURE() << "replaced";
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find(dir.file("missing/data.xml")), std::string::npos);
  }
  // A file size limit: the write stops part-way, as on a full disk.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ as well as failing the write. It is ignored here so that
  // this test sees the error alone; the next test looks at the signal.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Only the soft limit is lowered. The hard one stays, so that a process without privileges can
  // raise the soft limit again afterwards. The 5,000 bytes then fail after the first 1,000.
  limited.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  try {
    quendel::replaceFile(path, std::string(5000, 'x'));
    ADD_FAILURE() << "replaced beyond the file size limit";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EFBIG) << e.what();
    // The caller knows the path it gave and not the temporary file's name, so the message has to
    // carry the former.
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);
  // The limit and the handler are restored before the results are checked, so that they do not
  // apply to the test program's own output.
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"data.xml"});
}

// volatile std::sig_atomic_t is the type that standard C++ lets a signal handler write and the
// interrupted code read.
volatile std::sig_atomic_t fileSizeSignals = 0;
extern "C" void noteFileSizeSignal(int) { fileSizeSignals = fileSizeSignals + 1; }

TEST(ReplaceFile, FailsPastTheFileSizeLimitWithoutRaisingTheSignal) {
  // SIGXFSZ ends the process by default. A handler stands for that here: the library must not let
  // the write raise the signal, nor change what the process does on it or the thread's mask.
  TempDir dir;
  const std::string path = dir.write("data.xml", "old");
  struct sigaction noting {};
  noting.sa_handler = noteFileSizeSignal;
  sigemptyset(&noting.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &noting, &previous), 0);
  sigset_t before;
  // With a null set the call changes nothing and merely reports the thread's mask, whatever the
  // first argument says.
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit limited = saved;
  limited.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The counter is global, so it is cleared right before the call that it measures.
  fileSizeSignals = 0;
  try {
    quendel::replaceFile(path, std::string(5000, 'x'));
    ADD_FAILURE() << "replaced beyond the file size limit";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EFBIG) << e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(fileSizeSignals, 0) << "SIGXFSZ reached the process";
  sigset_t after;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
  EXPECT_EQ(sigismember(&after, SIGXFSZ), sigismember(&before, SIGXFSZ));
  // A signal that was blocked during the write and not taken off again would still be pending, and
  // would be delivered when it is next unblocked. The counter would not show that yet, so the
  // pending set is checked on its own.
  sigset_t pending;
  ASSERT_EQ(::sigpending(&pending), 0);
  EXPECT_EQ(sigismember(&pending, SIGXFSZ), 0);
  struct sigaction now {};
  // Putting the old action back returns the one in force until now, which must still be this
  // test's handler.
  ASSERT_EQ(::sigaction(SIGXFSZ, &previous, &now), 0);
  EXPECT_EQ(now.sa_handler, &noteFileSizeSignal) << "the disposition was changed";
  EXPECT_EQ(readFile(path), "old");
  EXPECT_EQ(dir.files(), std::vector<std::string>{"data.xml"});
}

// A temporary file in the same directory needs a name too, and 255 bytes is the usual maximum on
// Linux file systems. Nothing can be added to a name of that length, and little to one just below
// it, so the lengths lie on both sides of the point where the name no longer fits.
TEST(ReplaceFile, ReplacesANameOfUpToTheLongestTheDirectoryAllows) {
  TempDir dir;
  for (const std::size_t length :
       {std::size_t{200}, std::size_t{247}, std::size_t{248}, std::size_t{254}, std::size_t{255}}) {
    SCOPED_TRACE(length);
    const std::string name(length, 'n');
    const std::string path = dir.write(name, "old");
    quendel::replaceFile(path, "new");
    EXPECT_EQ(readFile(path), "new");
    EXPECT_EQ(dir.files(), std::vector<std::string>{name});
    // The file goes before the next round, as each round expects its own name to be the only
    // entry.
    std::remove(path.c_str());
  }
  // Cut on a character boundary: a name of two-byte characters.
  std::string wide;
  // 127 characters of two bytes make 254 bytes. A cut at any odd number of bytes would leave half
  // a character, which file systems that demand valid UTF-8 refuse.
  for (int i = 0; i < 127; ++i) wide += "\xc3\xa9";
  quendel::replaceFile(dir.file(wide), "new");
  EXPECT_EQ(readFile(dir.file(wide)), "new");
  EXPECT_EQ(dir.files(), std::vector<std::string>{wide});
}

TEST(ReplaceFile, ThatCannotRenameOverThePathThrowsAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.file("taken");
  // rename() does not put a file over a directory. By then the temporary file has been written in
  // full, so this reaches the last step and shows that it is cleaned up from there as well.
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  try {
    quendel::replaceFile(path, "new");
    ADD_FAILURE() << "replaced a directory";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EISDIR) << e.what();
    EXPECT_NE(std::string(e.what()).find(path + ": cannot rename"), std::string::npos) << e.what();
  }
  EXPECT_EQ(dir.files(), std::vector<std::string>{"taken"});
  ::rmdir(path.c_str());
}

TEST(ReplaceFile, GivesANewFileTheModeTheUmaskLeaves) {
  TempDir dir;
  // The expected mode is 0666 less the bits of the umask: 022 leaves 0644, 027 leaves 0640, 077
  // leaves 0600, and 0 leaves all of it. A file from mkstemp would have 0600 whatever the umask
  // says.
  const struct { mode_t umask, mode; } cases[] = {{022, 0644}, {027, 0640}, {077, 0600}, {0, 0666}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    const std::string path = dir.file("new.xml");
    // The umask belongs to the whole process and can be read only by setting it, so the old value
    // is kept and put back right after the call.
    const mode_t saved = ::umask(c.umask);
    quendel::replaceFile(path, "new");
    ::umask(saved);
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.mode);
    // Without the removal the next round would replace an existing file and find its mode kept,
    // not made from the umask.
    std::remove(path.c_str());
  }
}

TEST(ReplaceFile, ReportsAFailedFlushOrCloseAndLeavesTheOldFile) {
  using quendel::test::SystemCall;
  TempDir dir;
  const std::string path = dir.write("data.xml", "old");
  const struct {
    SystemCall call;
    const char* step;
  } cases[] = {{SystemCall::fsync, "cannot flush the temporary file"},
               {SystemCall::close, "cannot close the temporary file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    // The next call of this kind is made to fail with EIO. Real disks report lost writes at these
    // two steps, after write() itself has succeeded, so ignoring their result would put a damaged
    // file in place of the old one.
    quendel::test::failNextCall(c.call, EIO);
    try {
      quendel::replaceFile(path, "new");
      ADD_FAILURE() << "replaced";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EIO) << e.what();
      EXPECT_NE(std::string(e.what()).find(path + ": " + c.step), std::string::npos) << e.what();
    }
    // The armed failure is used up by the call it hits. Were it still armed, the exception would
    // have come from somewhere else, and the failure would strike a later call.
    EXPECT_FALSE(quendel::test::failureArmed(c.call)) << "the call was not made";
    EXPECT_EQ(readFile(path), "old");
    EXPECT_EQ(dir.files(), std::vector<std::string>{"data.xml"});
  }
}

}  // namespace
