// UTF-8 forms of UTF-16 text, for messages, file names and identifiers (IDGenerator takes narrow
// text).
//
// Needs no parser initialisation; takes no lock and keeps no state.
#pragma once

#include <quendel/export.hpp>

#include <string>

namespace quendel {

// The UTF-8 form of `text`, all of it (embedded NULs included). A lone surrogate becomes U+FFFD
// (EF BF BD). Throws std::bad_alloc when memory runs out.
QUENDEL_API std::string toUtf8(const std::u16string& text);

// The UTF-16 form of the UTF-8 `text`, all of it (embedded NULs included). Every ill-formed
// sequence (a stray continuation byte, a truncated or overlong sequence, an encoded surrogate, a
// value above U+10FFFF) becomes U+FFFD. Throws std::bad_alloc when memory runs out.
QUENDEL_API std::u16string fromUtf8(const std::string& text);

}  // namespace quendel
