// Readers of basic values from a cursor over an element's child nodes.
//
// A cursor is a `const DOMNode*` at the next child still to be read, or null when the children are
// used up. The readers only move forward along getNextSibling and never change the DOM. Only nodes
// of type TEXT_NODE count as text: a CDATA section, comment, processing instruction, entity
// reference or element ends a run of text.
//
// REQUIRES: the parser is initialised (a XercesInitializerGuard is alive).
// Throws: nothing of their own; exceptions of the DOM, the parser's memory manager and the standard
// library pass through. No state is kept between calls; no lock is taken.
#pragma once

#include <quendel/export.hpp>

#include <xercesc/dom/DOMNode.hpp>

#include <string>

namespace quendel {

// The first node, from `cursor` on along the next siblings, that is not a whitespace-only text
// node; null when `cursor` is null or the siblings run out. A text node is whitespace-only when
// every byte of its UTF-8 form is in the `space` class of std::ctype<char> of the global
// std::locale (so a multibyte character counts as space only when each of its bytes does); empty
// text is whitespace-only. Each node is tested under the global locale in force when it is
// reached, so a change of the global locale applies from the next node on.
QUENDEL_API const xercesc::DOMNode* eatSpace(const xercesc::DOMNode* cursor);

// Skips whitespace-only text as eatSpace does; if it stops at a text node, `value` becomes that
// node's text joined with the text of every text node that directly follows it (whitespace
// included, nothing trimmed), and the first following non-text sibling (or null) is returned.
// Otherwise `value` becomes empty and the node where the skipping stopped is returned.
// On an exception `value` is unchanged if it came while skipping, and holds the text appended so
// far if it came while appending.
QUENDEL_API const xercesc::DOMNode* readFromDOM(std::u16string& value,
                                                const xercesc::DOMNode* cursor);

// Reads text as the overload above does and returns the same cursor. `value` is true when the first
// character after any leading XML whitespace (space, tab, carriage return, line feed) is 't', 'T'
// or '1', and false otherwise, also when there is no text ("tomato" is true, "yes" and "0" are
// false). On an exception `value` is unchanged.
QUENDEL_API const xercesc::DOMNode* readFromDOM(bool& value, const xercesc::DOMNode* cursor);

}  // namespace quendel
