// Text conversion between the DOM's UTF-16 and the library's narrow text, which is UTF-8.
// Internal to the library: nothing here is exported.
#pragma once

#include <cstddef>
#include <string>

namespace quendel::platform {

// The UTF-8 form of `text`. ASCII characters become the single byte of the same value. A lone
// surrogate becomes the bytes of U+FFFD; nothing is rejected.
// Throws: std::bad_alloc.
std::string toNarrow(const std::u16string& text);

// The UTF-8 form of the `length` code units at `text`, into `out` (whose storage is reused): the
// same bytes as toNarrow, ASCII copied without an intermediate string.
// Throws: std::bad_alloc (`out` is then unspecified).
void assignNarrow(std::string& out, const char16_t* text, std::size_t length);

// The UTF-16 form of the NUL-terminated UTF-8 text `text` (null reads as empty). ASCII bytes become
// the code unit of the same value; each ill-formed sequence becomes U+FFFD.
// Throws: std::bad_alloc.
std::u16string toUtf16(const char* text);

// The same over the `length` bytes at `text`, embedded NULs included (each becomes U+0000).
// Throws: std::bad_alloc.
std::u16string toUtf16(const char* text, std::size_t length);

// The UTF-8 bytes of the code point that starts at text[i]; a surrogate pair counts as one code
// point, a lone surrogate as U+FFFD. Writes 1 to 4 bytes to `out`, returns how many, and sets
// `consumed` to the number of code units read (1 or 2). toNarrow is this, applied from the first
// unit to the last, so a caller can produce the bytes of toNarrow lazily and stop early.
// REQUIRES: text[i + 1] is readable (the text is NUL-terminated after position i).
std::size_t encodeUtf8At(const char16_t* text, std::size_t i, unsigned char out[4],
                         std::size_t& consumed) noexcept;

}  // namespace quendel::platform
