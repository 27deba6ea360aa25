// The two rules of the readers that the member and attribute readers apply as well: what counts
// as whitespace-only text between members, and which text is a true boolean. Internal to the
// library: nothing here is exported.
#pragma once

#include <xercesc/dom/DOMNode.hpp>

#include <cstddef>

namespace quendel::detail {

// eatSpace itself: the first node from `cursor` on that is not whitespace-only text (null at the
// end). A direct call inside the library, not one through the exported, interposable symbol.
const xercesc::DOMNode* skipSpace(const xercesc::DOMNode* cursor);
// The first node from `cursor` on that is not text or a CDATA section (mixed content's text).
const xercesc::DOMNode* skipText(const xercesc::DOMNode* cursor) noexcept;

// The member readers' skipping: skipSpace, with a CDATA section taken as text, so that a
// whitespace-only one is skipped as well. A DOM whose parser kept CDATA sections as nodes then
// reads as one whose parser made them text.
const xercesc::DOMNode* skipBlankText(const xercesc::DOMNode* cursor);

// The boolean reader's rule over the `size` code units at `text`: true when the first unit after
// any leading XML whitespace (space, tab, carriage return, line feed) is 't', 'T' or '1'.
bool isTrueText(const char16_t* text, std::size_t size) noexcept;

}  // namespace quendel::detail
