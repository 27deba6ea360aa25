// Pieces shared by the lexical parsers of the typed values. Internal to the library.
#pragma once

#include <quendel/datatypes.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quendel::datatypes {

constexpr bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// True when `text` is one or more decimal digits.
inline bool allDigits(std::string_view text) noexcept {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// Reads the decimal digits of `text` (all digits, not empty) into `out`; false on overflow.
inline bool digitsToUnsigned(std::string_view text, std::uint64_t& out) noexcept {
  std::uint64_t value = 0;
  // Nineteen digits never overflow; only longer texts need the checked steps.
  const std::size_t fast = text.size() < 19 ? text.size() : 19;
  for (std::size_t i = 0; i < fast; ++i) value = value * 10 + static_cast<unsigned>(text[i] - '0');
  for (std::size_t i = fast; i < text.size(); ++i) {
    if (__builtin_mul_overflow(value, 10U, &value) ||
        __builtin_add_overflow(value, static_cast<unsigned>(text[i] - '0'), &value)) {
      return false;
    }
  }
  out = value;
  return true;
}

// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values above U+10FFFF).
bool isUtf8(std::string_view text) noexcept;

// Appends `value` in decimal, padded with zeros to at least `width` digits.
void appendPadded(std::string& out, std::uint64_t value, std::size_t width);

// The article and type name of a built-in type in messages: "an xs:" + name.
inline std::string typeName(const char* name) { return std::string("an xs:") + name; }

// Throws ValueError(text, "an xs:<name>", reason).
[[noreturn]] void refuse(std::string_view text, const char* name, std::string reason = {});

}  // namespace quendel::datatypes
