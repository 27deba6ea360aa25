// The lead-byte test of the narrow encoding. Internal to the library: nothing here is exported.
//
// Every answer follows the narrow encoding of the calling thread's current C locale (LC_CTYPE, as
// set by setlocale or uselocale) at the time of the call. None of these functions has an effect
// besides reading that locale, and none throws.
#pragma once

#include <cstddef>

namespace quendel::platform {

// Whether the current locale's narrow encoding has multibyte characters (MB_CUR_MAX above 1).
// When false, isLeadByte is false for every byte, so a caller scanning many bytes may ask this
// once and skip the test.
bool hasLeadBytes() noexcept;

// Whether `byte` begins a multibyte character: a byte of 0x80 or above that is an incomplete
// character on its own. False for every byte in a single-byte encoding ("C", Latin-1, ...); a byte
// below 0x80 is always a character of its own.
bool isLeadByte(unsigned char byte) noexcept;

// The number of bytes, from 1 to `size`, of the character that begins with the lead byte
// text[0]:
// - in a double-byte encoding (MB_CUR_MAX 2: GBK, Big5, Shift_JIS, ...), the lead byte and the
//   byte after it, whatever that byte is; the lead byte alone when it is the last;
// - in an encoding with longer characters (GB18030, UTF-8, EUC-JP, ...), the bytes that the
//   locale's conversion (mbrlen) reads as one character: all of them when the character is
//   complete, those before the byte that breaks it when it is ill-formed, and all `size` bytes
//   when the text ends inside it.
// So no byte of a well-formed character lies outside the count, and a byte that cannot continue
// the character (in an encoding with longer characters) is left to begin the next one.
// REQUIRES: size >= 1 and isLeadByte(text[0]).
std::size_t characterLength(const char* text, std::size_t size) noexcept;

}  // namespace quendel::platform
