// The documents the benchmarks read: a root element with N child elements, each holding a short
// text, with a line feed and indentation between them, as a pretty-printed document has.
#pragma once

#include <xercesc/dom/DOM.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace quendel::bench {

enum class Content {
  text,       // <e>value 17</e>
  boolean,    // <e>true</e> and <e>false</e> in turn
  attribute,  // <e id="a17">value 17</e>
};

// The document's text: "<root>\n  <e>...</e>\n  <e>...</e>\n</root>" with `count` elements.
const std::string& documentText(Content content, std::size_t count);

// The document parsed from documentText, made once and kept until releaseDocuments.
// REQUIRES: the parser is initialised.
const xercesc::DOMDocument* parsedDocument(Content content, std::size_t count);

// The child elements of the root of parsedDocument, in document order.
const std::vector<const xercesc::DOMElement*>& childElements(Content content, std::size_t count);

// Releases every document made so far. Call before the parser is terminated.
void releaseDocuments();

// An empty document <root/> for writing into; the caller releases it.
xercesc::DOMDocument* newDocument();

}  // namespace quendel::bench
