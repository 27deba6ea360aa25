// A DocumentParser made once and reused, set up as the generated headers advise (whitespace between
// elements dropped where the schema has no wildcards, no locations), reads every document of the
// corpora the tests hold to the object that a one-off parse reads, and that a read of the whole
// DOM (every node kept) reads: the golden schemas' documents, compact and pretty-printed, and the
// example catalogue. One parser serves every case in turn, so state one parse left behind shows.
// The foomatic database goes the same way in tests/realdata. The DOM of Xerces-C's own
// XercesDOMParser (CDATA sections kept as nodes) reads to the same object too.
#include "all.hpp"
#include "attributes.hpp"
#include "catalogue.hpp"
#include "choice.hpp"
#include "derivation.hpp"
#include "groups.hpp"
#include "names.hpp"
#include "namespaces.hpp"
#include "recursion.hpp"
#include "sequence.hpp"
#include "simple_content.hpp"
#include "wildcards.hpp"

#include <quendel/document.hpp>

#include <gtest/gtest.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The two reused parsers: the one generated headers advise (whitespace dropped), and the one they
// advise for schemas with wildcards, whose content holds whitespace (kept).
struct ReusedParsers {
  static quendel::ParseOptions advised(bool dropWhitespace) {
    quendel::ParseOptions options;
    options.dropWhitespaceBetweenElements = dropWhitespace;
    options.recordLocations = false;
    return options;
  }
  quendel::DocumentParser dropping{advised(true)};
  quendel::DocumentParser keeping{advised(false)};
};

// What differs between the reads of `document`, empty when nothing does: read from the whole DOM,
// by the one-off parse function and by the reused parser; an error counts as a result of its own.
using Differ = std::function<std::string(ReusedParsers&, const std::string& document)>;

template <class V>
using Parse = V (*)(std::string_view, const std::string&, const quendel::ParseOptions&);
template <class V>
using ParseWith = V (*)(quendel::DocumentParser&, std::string_view, const std::string&);
template <class V>
using Read = V (*)(const xercesc::DOMDocument*);
template <class V>
using Serialise = std::string (*)(const V&, const quendel::SerialiseOptions&);

template <class V>
std::optional<V> attempt(const std::function<V()>& read, std::string& error) {
  try {
    return read();
  } catch (const std::exception& e) {
    error = e.what();
    return std::nullopt;
  }
}

// `document` read from the DOM of a XercesDOMParser with namespaces on and its other defaults.
template <class V>
V readBare(Read<V> read, const std::string& document) {
  xercesc::XercesDOMParser bare;
  bare.setDoNamespaces(true);
  xercesc::HandlerBase errors;  // throws at the first error
  bare.setErrorHandler(&errors);
  const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()),
                                          document.size(), "bare.xml");
  bare.parse(source);
  return read(bare.getDocument());
}

// `wildcards`: the schema has some, and the parser that keeps whitespace is the advised one.
// With `pretty`, the document is the pretty-printed form of what it reads as (indentation between
// elements, none inside text), which must read as the compact form does.
template <class V>
Differ differ(Parse<V> parse, ParseWith<V> parseWith, Read<V> read, Serialise<V> serialise,
              bool wildcards) {
  return [=](ReusedParsers& reused, const std::string& compact) {
    quendel::DocumentParser& parser = wildcards ? reused.keeping : reused.dropping;
    std::string result;
    std::string error[3];
    std::optional<V> whole = attempt<V>(
        [&] { return read(quendel::parseDocument(compact, "whole.xml").get()); }, error[0]);
    if (whole) {
      const std::optional<V> bare = attempt<V>([&] { return readBare(read, compact); }, result);
      if (!bare) return "the bare DOM: " + result;
      if (!(*bare == *whole)) result += "the bare DOM differs; ";
    }
    std::string bytes[2] = {compact, ""};
    if (whole && !wildcards) bytes[1] = serialise(*whole, quendel::SerialiseOptions());
    for (const std::string& document : bytes) {
      if (document.empty()) continue;
      const std::optional<V> once = attempt<V>(
          [&] { return parse(document, "once.xml", quendel::ParseOptions()); }, error[1]);
      const std::optional<V> again =
          attempt<V>([&] { return parseWith(parser, document, "reused.xml"); }, error[2]);
      const char* form = &document == &bytes[0] ? "compact: " : "pretty-printed: ";
      if (whole.has_value() != once.has_value() || whole.has_value() != again.has_value()) {
        return form + std::string(whole ? "read" : error[0]) + " | " + (once ? "read" : error[1]) +
               " | " + (again ? "read" : error[2]);
      }
      if (whole && !(*once == *whole)) result += form + std::string("the one-off parse differs; ");
      if (whole && !(*again == *whole)) result += form + std::string("the reused parser differs; ");
    }
    return result;
  };
}

// The functions generated for the root `Name` of namespace `ns`.
#define QUENDEL_DIFFER(ns, Name, wildcards) \
  differ(ns::parse##Name, ns::parse##Name, ns::read##Name, ns::serialise##Name, wildcards)

struct ReuseCase {
  const char* name;
  Differ differs;
  std::string document;
};

void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.name; }

std::string sample(const std::string& name) {
  std::ifstream in(std::string(QUENDEL_CATALOGUE_SAMPLES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The golden round-trip documents, a document that does not fit (every read throws), and the
// catalogue samples as they are.
const ReuseCase kCases[] = {
    {"sequence", QUENDEL_DIFFER(sequence, Order, false),
     "<order><id>7</id><line><sku>a</sku><quantity>1</quantity><quantity>2</quantity></line>"
     "<line><sku> b </sku><quantity>3</quantity><quantity>4</quantity></line>"
     "<tag>x</tag><tag>y</tag><paid>true</paid></order>"},
    {"sequence_whitespace_only_text", QUENDEL_DIFFER(sequence, Order, false),
     "<order><id> </id><note>\n</note><line><sku>\t</sku><quantity>1</quantity>"
     "<quantity>2</quantity></line><paid>false</paid><gift>true</gift></order>"},
    {"sequence_misfit", QUENDEL_DIFFER(sequence, Order, false), "<order><paid>true</paid></order>"},
    {"sequence_cdata", QUENDEL_DIFFER(sequence, Order, false),
     "<order><id><![CDATA[7]]></id><line><sku>a<![CDATA[ & <b> ]]>c</sku><quantity>1</quantity>"
     "<quantity><![CDATA[2]]></quantity></line><paid><![CDATA[true]]></paid></order>"},
    {"all_in_document_order", QUENDEL_DIFFER(all, Printer, false),
     "<printer><dpi><y>2</y><x>1</x></dpi><model>MD</model><color/><make>Alps</make></printer>"},
    {"all_empty_optional_group", QUENDEL_DIFFER(all, Printer, false),
     "<printer><make>A</make><model>B</model><dpi/></printer>"},
    {"choice_flattened_nested", QUENDEL_DIFFER(choice, Shape, false),
     "<shape><point/><anchor x=\"3\"/><blue>b</blue><red>r</red><blue>c</blue></shape>"},
    {"choice_bool", QUENDEL_DIFFER(choice, Shape, false),
     "<shape><filled>true</filled><label>l</label></shape>"},
    {"groups_sequence_alternative", QUENDEL_DIFFER(groups, Contact, false),
     "<contact created=\"2024-01-01T00:00:00\"><name>n</name><street>s</street><city>c</city>"
     "<phone>1</phone><phone>2</phone><key>k1</key><value>v1</value><key>k2</key>"
     "<from>2024-01-01</from><to>2024-02-01</to></contact>"},
    {"groups_empty_alternative", QUENDEL_DIFFER(groups, Note, false),
     "<note><page>3</page></note>"},
    {"attributes", QUENDEL_DIFFER(attributes, Setting, false),
     "<setting comment=\"\" format=\"1\" hidden=\"false\" key=\"k\" locked=\"true\" "
     "separator=\"; \" unit=\"cm\" version=\"2\" visible=\"false\"/>"},
    {"namespaces", QUENDEL_DIFFER(books, Book, false),
     "<book xmlns=\"urn:example:books\" lang=\"en\" xmlns:ns1=\"urn:example:books\" "
     "ns1:shelf=\"s\"><title>t</title><isbn xmlns=\"\">1</isbn></book>"},
    {"simple_content", QUENDEL_DIFFER(simple_content, Price, false),
     "<price currency=\"EUR\"> 12.370 </price>"},
    {"simple_root_text", QUENDEL_DIFFER(simple_content, Note, false), "<note>  spaced  </note>"},
    {"derivation", QUENDEL_DIFFER(derivation, Employee, false),
     "<employee id=\"e1\" manager=\"true\"><name>n</name><email>e</email>"
     "<department>d</department></employee>"},
    {"recursion", QUENDEL_DIFFER(recursion, Tree, false),
     "<tree><label>root</label><left><label>l</label></left><child><label>c1</label>"
     "<child><label>c2</label></child></child><link><target><label>t</label></target></link>"
     "</tree>"},
    {"names", QUENDEL_DIFFER(names, Class, false),
     "<class int=\"1\"><int>2</int><first-name>a</first-name><first.name>b</first.name>"
     "<\xC3\xA9lan>c</\xC3\xA9lan><empty/><element>e</element><class/><namespace>n</namespace>"
     "<uri>u</uri><errno>0</errno></class>"},
    {"wildcards", QUENDEL_DIFFER(ext, Record, true),
     "<record xmlns=\"urn:example:ext\" a=\"1\" id=\"i\"><name>n</name>\n"
     "  <o:x xmlns:o=\"urn:other\" o:y=\"2\">\n    <o:z>text</o:z>\n  </o:x>\n</record>"},
    {"wildcard_alternative", QUENDEL_DIFFER(ext, Either, true),
     "<either xmlns=\"urn:example:ext\"><code>1</code><o:x xmlns:o=\"urn:other\"> </o:x>"
     "<code>2</code></either>"},
    {"catalogue", QUENDEL_DIFFER(catalogue, Catalogue, false), sample("catalogue.xml")},
    {"catalogue_empty", QUENDEL_DIFFER(catalogue, Catalogue, false), sample("catalogue-empty.xml")},
};

class ReusedParser : public ::testing::TestWithParam<ReuseCase> {
 protected:
  // One pair of parsers for every case in turn; released before the parser is terminated.
  static void SetUpTestSuite() { reused_ = new ReusedParsers(); }
  static void TearDownTestSuite() {
    delete reused_;
    reused_ = nullptr;
  }
  static ReusedParsers* reused_;
};

ReusedParsers* ReusedParser::reused_ = nullptr;

TEST_P(ReusedParser, ReadsWhatTheOneOffParseAndTheWholeDOMRead) {
  ASSERT_FALSE(GetParam().document.empty());
  EXPECT_EQ(GetParam().differs(*reused_, GetParam().document), "");
}

INSTANTIATE_TEST_SUITE_P(Corpora, ReusedParser, ::testing::ValuesIn(kCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
