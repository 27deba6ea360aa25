// Writers of basic values into the DOM, as text nodes.
//
// Each call appends exactly one new text node as the last child of `node`. Nothing is merged with
// a neighbouring text node, and nothing is escaped, trimmed or normalised (a serialiser escapes
// markup characters when the document is written out).
//
// REQUIRES: the parser is initialised (a XercesInitializerGuard is alive). Calls that touch the
// same document must be serialised by the caller.
// Throws: std::invalid_argument, before anything is allocated, when `node` is null or has no owner
// document (a document node itself); exceptions of the DOM (such as a DOMException when `node` may
// not have a text child), of the parser's memory manager and of the standard library pass through.
// If appendChild throws, the new text node stays with the document, outside the tree.
#pragma once

#include <quendel/export.hpp>

#include <xercesc/dom/DOMNode.hpp>

#include <string>

namespace quendel {

// Appends a text node holding `text` up to its first NUL code unit.
QUENDEL_API void writeToDOM(xercesc::DOMNode* node, const std::u16string& text);

// Appends a text node holding "true" or "false". The two words are made once per process, at the
// first call (thread-safe); later calls allocate nothing of their own.
QUENDEL_API void writeToDOM(xercesc::DOMNode* node, bool value);

// A pointer would convert to bool and silently write "true": pass text as std::u16string.
template <typename T>
void writeToDOM(xercesc::DOMNode* node, const T* text) = delete;

}  // namespace quendel
