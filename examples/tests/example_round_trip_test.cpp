// The catalogue binding classes on the shipped samples: what they read, and that writing a
// catalogue back and reading the written document again gives the same catalogue.
#include "catalogue.hpp"

#include <quendel/quendel.hpp>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Initialised before kSchema because it stands above it: constants of one file are set up in order
// of definition, and kSchema is built from this one.
const std::string kSamples = QUENDEL_EXAMPLE_SAMPLES;
const std::string kSchema = kSamples + "/catalogue.xsd";

// Opened in binary mode so the parser gets the bytes as they are on disk. The check does not stop
// the test: a file that cannot be opened is reported, and the caller goes on with an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class CatalogueBinding : public ::testing::Test {
 protected:
  // The parsed document belongs to this call and is released on return, so the Catalogue must hold
  // its own copies of everything it needs. The parser carries the schema, so input passed here has
  // to satisfy catalogue.xsd as well as the binding.
  catalogue::Catalogue read(const std::string& bytes, const std::string& name) {
    const quendel::DocumentPtr document = parser.parse(bytes, name);
    return catalogue::readCatalogue(document.get());
  }

  static std::string write(const catalogue::Catalogue& value) {
    return catalogue::serialiseCatalogue(value);
  }

  // Static because it runs inside the initialiser of `parser`, while the fixture is still being
  // constructed.
  static quendel::ParseOptions validating() {
    quendel::ParseOptions options;
    options.schema = quendel::Schema(kSchema);
    return options;
  }

  // Must stay above `parser`. Members are constructed in order of declaration and destroyed in
  // reverse, so Xerces is initialised before the schema and the parser exist and is shut down only
  // after they are gone.
  quendel::XercesInitializerGuard guard;
  quendel::DocumentParser parser{validating()};
};

TEST_F(CatalogueBinding, ReadsTheSampleMemberByMember) {
  const catalogue::Catalogue value = read(readFile(kSamples + "/catalogue.xml"), "catalogue.xml");

  EXPECT_EQ(value.edition, "Herbst 2026");
  EXPECT_EQ(quendel::format(value.issued), "2026-09-01");  // a quendel::Date
  EXPECT_EQ(value.currency, "EUR");
  EXPECT_EQ(value.title, "Bücher & Karten — Herbstkatalog");
  EXPECT_TRUE(value.openForOrders);
  // Fatal, unlike the checks around it, because the lines below index up to item[6].
  ASSERT_EQ(value.item.size(), 7u);

  const catalogue::Item& first = value.item[0];
  EXPECT_EQ(first.sku, "B-1001");
  EXPECT_EQ(quendel::format(first.price), "24.90");  // a quendel::Decimal, its scale kept
  EXPECT_EQ(first.name, "Der Zauberberg");
  EXPECT_EQ(first.author, std::vector<std::string>{"Thomas Mann"});
  EXPECT_EQ(first.language, std::optional<std::string>("de"));
  EXPECT_TRUE(first.inStock);
  EXPECT_FALSE(first.onSale);
  EXPECT_FALSE(first.discontinued);

  // The member is an optional, so this tests presence. Item 1 uses the empty-element form and item
  // 4 a start and end tag with nothing between; both must count as present.
  EXPECT_TRUE(value.item[1].discontinued) << "<discontinued/>";
  EXPECT_EQ(value.item[2].name, "吾輩は猫である");
  EXPECT_TRUE(value.item[3].author.empty());
  EXPECT_FALSE(value.item[3].language);
  EXPECT_TRUE(value.item[4].onSale) << "<onSale>1</onSale>";
  EXPECT_TRUE(value.item[4].discontinued) << "<discontinued></discontinued>";
  EXPECT_EQ(value.item[5].author, (std::vector<std::string>{"Terry Pratchett", "Neil Gaiman"}));
  EXPECT_EQ(value.item[6].name, "Ὀδύσσεια");
}

TEST_F(CatalogueBinding, ReadsCDATASectionsAsText) {
  // The title arrives in three pieces, "A ", "<b> & " and "C", which must be joined without losing
  // the blanks at the seams. The markup inside the section stays plain text, and a boolean may be
  // wrapped the same way.
  const catalogue::Catalogue value = read(
      "<catalogue edition='1' issued='2026-01-01' currency='EUR'>"
      "<title>A <![CDATA[<b> & ]]>C</title><openForOrders><![CDATA[true]]></openForOrders>"
      "</catalogue>",
      "cdata.xml");
  EXPECT_EQ(value.title, "A <b> & C");
  EXPECT_TRUE(value.openForOrders);
}

TEST_F(CatalogueBinding, KeepsTextExactlyWhitespaceOnlyTextIncluded) {
  // Text members keep their blanks, while the boolean accepts " true " and drops them. The
  // character references turn into a real tab and newline, and an author of one blank is still one
  // author, not an empty list.
  const std::string document =
      "<catalogue edition=' 1 ' issued='2026-01-01' currency='EUR'>"
      "<title>  two  spaces  </title><openForOrders> true </openForOrders>"
      "<item sku='S' price='1.00'><name>&#9;N&#10;</name><author> </author>"
      "<inStock>false</inStock><onSale>true</onSale></item>"
      "</catalogue>";
  const catalogue::Catalogue value = read(document, "spaces.xml");
  EXPECT_EQ(value.edition, " 1 ");
  EXPECT_EQ(value.title, "  two  spaces  ");
  EXPECT_TRUE(value.openForOrders);
  ASSERT_EQ(value.item.size(), 1u);
  EXPECT_EQ(value.item[0].name, "\tN\n");
  EXPECT_EQ(value.item[0].author, std::vector<std::string>{" "});
  // The written document is valid again (it is read with the schema) and holds the same text.
  EXPECT_EQ(read(write(value), "the written document"), value);
}

// Every sample, the generated large one included.
class CatalogueRoundTrip : public CatalogueBinding,
                           public ::testing::WithParamInterface<std::string> {};

// Runs once for each path in the Samples list below.
TEST_P(CatalogueRoundTrip, WrittenDocumentIsValidAndReadsBackEqual) {
  const std::string path = GetParam();
  const catalogue::Catalogue original = read(readFile(path), path);

  const std::string written = write(original);
  // Parsed with the schema, so the written document must be valid too.
  const catalogue::Catalogue again = read(written, "the written document");

  // Equal values show that nothing was lost. Comparing the two written texts also catches
  // differences that reading hides, such as indentation that grows with each pass.
  EXPECT_EQ(again, original);
  EXPECT_EQ(write(again), written) << "writing is not stable";
}

INSTANTIATE_TEST_SUITE_P(Samples, CatalogueRoundTrip,
                         ::testing::Values(kSamples + "/catalogue.xml",
                                           kSamples + "/catalogue-empty.xml",
                                           std::string(QUENDEL_EXAMPLE_LARGE)),
                         [](const ::testing::TestParamInfo<std::string>& each) {
                           // For a path without a slash, rfind gives npos, and adding 1 wraps to
                           // 0, so the whole string is kept.
                           std::string name = each.param.substr(each.param.rfind('/') + 1);
                           for (char& c : name) {
                             // Test names may hold only letters, digits and underscores, so
                             // "catalogue-empty.xml" becomes "catalogue_empty_xml". The cast is
                             // needed because isalnum is undefined for negative values, which a
                             // plain char can have. Names must also stay distinct after this
                             // replacement.
                             if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
                           }
                           return name;
                         });

// The value is built by hand, with onSale, language and author left untouched, to show how
// defaults are written: a boolean always gets its element, an empty optional or list gets none.
TEST_F(CatalogueBinding, WritesPrettyPrintedUTF8WithEveryMember) {
  catalogue::Catalogue value;
  value.edition = "1";
  value.issued = quendel::parseDate("2026-01-01");
  value.currency = "EUR";
  value.title = "A < B & C";
  value.item.resize(1);
  value.item[0].sku = "S";
  value.item[0].price = quendel::parseDecimal("1.00");
  value.item[0].name = "Café";
  value.item[0].inStock = true;
  // The element has no content, so making the optional non-empty is all it takes to have it
  // written.
  value.item[0].discontinued.emplace();

  const std::string written = write(value);

  // rfind with position 0 can match only at the start, so this is a prefix test. The text stops
  // before the end of the declaration, which leaves room for further attributes there.
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u) << written;
  // The line break and two blanks in front pin the indentation of a direct child of the root; the
  // escapes show that markup characters are not written raw.
  EXPECT_NE(written.find("\n  <title>A &lt; B &amp; C</title>\n"), std::string::npos) << written;
  EXPECT_NE(written.find("<name>Caf\xC3\xA9</name>"), std::string::npos) << written;
  EXPECT_NE(written.find("<inStock>true</inStock>"), std::string::npos) << written;
  EXPECT_NE(written.find("<onSale>false</onSale>"), std::string::npos) << written;
  EXPECT_NE(written.find("<discontinued/>"), std::string::npos) << written;
  EXPECT_EQ(written.find("<language"), std::string::npos) << "an empty optional is not written";
  EXPECT_EQ(written.find("<author"), std::string::npos) << "no authors, no elements";
}

}  // namespace
