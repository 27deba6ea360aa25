// The lead-byte test of the narrow encoding. Internal to the library: nothing here is exported.
#pragma once

namespace quendel::platform {

// Whether `byte` begins a two-byte character of the narrow encoding of the calling thread's
// current C locale (LC_CTYPE, as set by setlocale or uselocale). Only a double-byte encoding, at
// most two bytes per character (GBK, Big5, Shift_JIS, EUC-KR and the like), has lead bytes; in
// every other locale ("C", UTF-8, single-byte encodings) the answer is false for every byte. So a
// byte for which the answer is true is always followed by exactly one more byte of its character.
// No effect besides reading the locale; throws nothing.
bool isLeadByte(unsigned char byte) noexcept;

// Whether the current locale's narrow encoding is a double-byte one. When false, isLeadByte is
// false for every byte, so a caller scanning many bytes may ask this once and skip the test.
bool hasLeadBytes() noexcept;

}  // namespace quendel::platform
