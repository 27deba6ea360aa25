// XML Signature (xmldsig-core-schema.xsd, Debian xmltooling-schemas) and XHTML 1.0 Strict
// (xhtml1-strict.xsd, Debian python3-xmlschema) through classes generated from the schemas as
// shipped: documents that use each construct the schemas rely on (mixed content, wildcards in
// mixed content, repeated mixed choices, recursion through choices) are valid against the
// schema, read, written back, valid again, read back equal, and of the same infoset.
//
// Compile-time setting: QUENDEL_W3C_SCHEMAS, the folder fetch-w3c-schemas made.
#include "xhtml1-strict.hpp"
#include "xmldsig-core-schema.hpp"

#include <quendel/binding_types.hpp>
#include <quendel/document.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace {

const std::string schemas = QUENDEL_W3C_SCHEMAS;

struct W3CDocument {
  const char* name;
  const char* schema;  // under QUENDEL_W3C_SCHEMAS
  // Reads, writes back compact, and reads the written bytes again with `validating`; whether
  // both reads are equal. Returns the written bytes.
  std::function<std::string(const std::string&, const quendel::ParseOptions&, bool&)> roundTrip;
  const char* document;
};

template <class V>
std::function<std::string(const std::string&, const quendel::ParseOptions&, bool&)> through(
    V (*parse)(std::string_view, const std::string&, const quendel::ParseOptions&),
    std::string (*serialise)(const V&, const quendel::SerialiseOptions&)) {
  return [=](const std::string& bytes, const quendel::ParseOptions& validating, bool& equal) {
    const V first = parse(bytes, "original.xml", quendel::ParseOptions());
    const std::string written = serialise(first, quendel::SerialiseOptions{false, false});
    const V second = parse(written, "written.xml", validating);
    equal = first == second;
    return written;
  };
}

const W3CDocument documents[] = {
    {"signature_enveloped", "xmldsig/xmldsig-core-schema.xsd",
     through<xmldsig::SignatureType>(xmldsig::parseSignature, xmldsig::serialiseSignature),
     "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"s1\"><SignedInfo>"
     "<CanonicalizationMethod Algorithm=\"http://www.w3.org/2001/10/xml-exc-c14n#\">"
     "<ec:InclusiveNamespaces xmlns:ec=\"http://www.w3.org/2001/10/xml-exc-c14n#\" "
     "PrefixList=\"ds\"/></CanonicalizationMethod>"
     "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#hmac-sha1\">"
     "<HMACOutputLength>160</HMACOutputLength></SignatureMethod>"
     "<Reference URI=\"#o1\"><Transforms>"
     "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
     "<Transform Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\">"
     "<XPath>not(ancestor-or-self::Signature)</XPath></Transform></Transforms>"
     "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
     "<DigestValue>dGVzdA==</DigestValue></Reference></SignedInfo>"
     "<SignatureValue Id=\"v\">c2lnbmF0dXJl</SignatureValue>"
     "<KeyInfo><KeyName>key one</KeyName><KeyValue><RSAKeyValue><Modulus>bW9k</Modulus>"
     "<Exponent>AQAB</Exponent></RSAKeyValue></KeyValue><X509Data><X509IssuerSerial>"
     "<X509IssuerName>CN=Test</X509IssuerName><X509SerialNumber>12</X509SerialNumber>"
     "</X509IssuerSerial><X509SubjectName>CN=Me</X509SubjectName></X509Data>"
     "<MgmtData>m</MgmtData></KeyInfo>"
     "<Object Id=\"o1\" MimeType=\"text/plain\">Some text <p:data xmlns:p=\"urn:payload\">"
     "<p:item>1</p:item></p:data> and more</Object>"
     "<Object><Manifest><Reference><DigestMethod "
     "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>eA==</DigestValue>"
     "</Reference></Manifest></Object>"
     "<Object><SignatureProperties><SignatureProperty Target=\"#s1\">when: <t:time "
     "xmlns:t=\"urn:time\">now</t:time></SignatureProperty></SignatureProperties></Object>"
     "</Signature>"},
    // Mixed content that holds only text, and whitespace kept where the schema says mixed.
    {"key_info_text_between", "xmldsig/xmldsig-core-schema.xsd",
     through<xmldsig::KeyInfoType>(xmldsig::parseKeyInfo, xmldsig::serialiseKeyInfo),
     "<KeyInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\">\n  <KeyName>a</KeyName>\n  "
     "<RetrievalMethod URI=\"#k\" Type=\"http://www.w3.org/2000/09/xmldsig#X509Data\">"
     "<Transforms><Transform Algorithm=\"a\">text</Transform></Transforms></RetrievalMethod>"
     "\n  <PGPData><PGPKeyID>aWQ=</PGPKeyID></PGPData>\n  <SPKIData><SPKISexp>cw==</SPKISexp>"
     "</SPKIData>\n</KeyInfo>"},
    {"xhtml_page", "xhtml/xhtml1-strict.xsd",
     through<xhtml::Html>(xhtml::parseHtml, xhtml::serialiseHtml),
     "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\" lang=\"en\"><head>"
     "<title>A page</title><meta name=\"author\" content=\"me\"/>"
     "<link rel=\"stylesheet\" href=\"s.css\" type=\"text/css\"/>"
     "<style type=\"text/css\">p { margin: 0 }</style></head>"
     "<body class=\"main\"><h1 id=\"top\">Heading <em>one</em></h1>"
     "<p>Some <b>bold <i>and italic</i></b> text, a <a href=\"#top\">link</a>,<br/>"
     "a break and <code>code</code>.</p>"
     "<ul><li>one</li><li>two <strong>strong</strong><ol><li>nested</li></ol></li></ul>"
     "<table summary=\"t\"><caption>Cap</caption><tr><th>h</th><td>d <span>s</span></td></tr>"
     "</table>"
     "<div>text in a div<p>and a paragraph</p><pre>  pre\n  formatted  </pre>"
     "<blockquote><p>quoted</p></blockquote></div>"
     "<form action=\"f\" method=\"post\"><fieldset><legend>L</legend>"
     "<input type=\"text\" name=\"q\"/><select name=\"s\"><option>a</option>"
     "<option selected=\"selected\">b</option></select></fieldset></form>"
     "<dl><dt>term</dt><dd>definition <img src=\"i.png\" alt=\"i\"/></dd></dl>"
     "<hr/><address>an address</address></body></html>"},
};

class W3CSchemas : public ::testing::TestWithParam<W3CDocument> {};

TEST_P(W3CSchemas, DocumentsAreValidReadWrittenBackAsTheyWereAndValidAgain) {
  const W3CDocument& c = GetParam();
  quendel::ParseOptions validating;
  validating.schema = quendel::Schema(schemas + "/" + c.schema);
  // The document is a real one of its schema.
  quendel::DocumentPtr original;
  ASSERT_NO_THROW(original = quendel::parseDocument(c.document, "original.xml", validating));
  bool equal = false;
  std::string written;
  ASSERT_NO_THROW(written = c.roundTrip(c.document, validating, equal));
  EXPECT_TRUE(equal);
  // The same infoset as the original with the schema's defaults applied (the classes hold an
  // attribute's default and write it): names, namespaces, attributes, text and order.
  const quendel::DocumentPtr again = quendel::parseDocument(written, "written.xml", validating);
  EXPECT_TRUE(quendel::AnyElement(original->getDocumentElement()) ==
              quendel::AnyElement(again->getDocumentElement()))
      << written;
}

INSTANTIATE_TEST_SUITE_P(Documents, W3CSchemas, ::testing::ValuesIn(documents),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
