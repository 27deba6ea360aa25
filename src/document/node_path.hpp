// Words for nodes in messages: the element path of a node and what a reader found there.
// Internal to the library: nothing here is exported.
#pragma once

#include <xercesc/dom/DOMNode.hpp>

#include <string>

namespace quendel::detail {

// The path of `node` from the top: "/catalogue/item[2]/inStock". Each step is an element's
// qualified name, with its 1-based position among its siblings of the same name (namespace URI
// and local name, or qualified name without namespaces) wherever it has such siblings. An
// attribute adds "/@name" to its element's path; text, comments, CDATA sections and processing
// instructions give the path of the element that holds them; a document gives "/"; null gives "".
// Iterative: no recursion per level. Throws std::bad_alloc only.
std::string pathOf(const xercesc::DOMNode* node);

// What a reader found, in words: "<p:name>" for an element, "the text \"...\"" for text (its
// first 24 characters, shortened on a character boundary with "..." appended, control
// characters, quotes and backslashes escaped), "a CDATA section", "a comment",
// "the processing instruction <?target?>", "the attribute name", "the document", and
// "the end of the content" for null. Throws std::bad_alloc only.
std::string describeNode(const xercesc::DOMNode* node);

}  // namespace quendel::detail
