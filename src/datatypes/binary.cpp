// xs:base64Binary and xs:hexBinary.
#include <quendel/datatypes.hpp>

#include "datatypes/lexical.hpp"

#include <array>
#include <cstdint>
#include <string>

namespace quendel {

using datatypes::refuse;

namespace {

// The position of a character is its 6-bit value, and the decoding table is built from this same
// string.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";

// What each byte is in base64 text: its 6-bit value, or one of these.
constexpr std::int8_t kInvalid = -1;
// Kept apart from kInvalid because the decoder skips these characters instead of refusing them.
constexpr std::int8_t kSpace = -2;
constexpr std::int8_t kPad = -3;

constexpr std::array<std::int8_t, 256> kBase64Values = [] {
  std::array<std::int8_t, 256> values{};
  // Zero is the value of 'A', so bytes outside the alphabet must be marked before the real values
  // go in.
  for (auto& value : values) value = kInvalid;
  for (int i = 0; i < 64; ++i)
    values[static_cast<unsigned char>(kBase64[i])] = static_cast<std::int8_t>(i);
  values[' '] = values['\t'] = values['\r'] = values['\n'] = kSpace;
  values['='] = kPad;
  return values;
}();

// Takes both letter cases; -1 marks any other character, a space included.
int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// Collects 6 bits per character in quad and writes three bytes whenever four characters are held.
// Empty text gives no bytes.
Bytes parseBase64Binary(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  Bytes bytes;
  // Inner spaces and padding make this an estimate on the high side: "TWE=" reserves 3 bytes and
  // yields 2.
  bytes.reserve(trimmed.size() / 4 * 3);
  std::uint32_t quad = 0;
  std::size_t held = 0;  // characters of the current quad
  std::size_t padding = 0;
  for (const char c : trimmed) {
    // kSpace matches none of the branches below, so whitespace is dropped wherever it stands, even
    // between padding characters.
    const std::int8_t value = kBase64Values[static_cast<unsigned char>(c)];
    if (value >= 0) {
      if (padding != 0) refuse(trimmed, "base64Binary", "data after the padding");
      quad = (quad << 6) | static_cast<std::uint32_t>(value);
      if (++held == 4) {
        bytes.push_back(static_cast<std::uint8_t>(quad >> 16));
        bytes.push_back(static_cast<std::uint8_t>((quad >> 8) & 0xFFU));
        bytes.push_back(static_cast<std::uint8_t>(quad & 0xFFU));
        quad = 0;
        held = 0;
      }
    } else if (value == kPad) {
      if (++padding > 2) refuse(trimmed, "base64Binary");
    } else if (value == kInvalid) {
      refuse(trimmed, "base64Binary");
    }
  }
  // The last quad: complete, or two or three characters padded to four.
  if (held + padding != (held == 0 ? 0U : 4U) || (held != 0 && held < 2)) {
    // Two held characters need "==", three need "=", and none allows no padding. A single one
    // carries 6 bits, too few for a byte.
    refuse(trimmed, "base64Binary", "not a whole number of quads");
  }
  // The bits that padding leaves over must be zero.
  if (held == 3) {
    // Three characters hold 18 bits, 16 of data and 2 spare. "TWE=" has the values 19, 22 and 4,
    // so quad is 79236 and the bytes are 77 and 97.
    if ((quad & 0x3U) != 0) refuse(trimmed, "base64Binary", "padding with nonzero bits");
    bytes.push_back(static_cast<std::uint8_t>(quad >> 10));
    bytes.push_back(static_cast<std::uint8_t>((quad >> 2) & 0xFFU));
  } else if (held == 2) {
    // Two characters hold 12 bits, 8 of data and 4 spare.
    if ((quad & 0xFU) != 0) refuse(trimmed, "base64Binary", "padding with nonzero bits");
    bytes.push_back(static_cast<std::uint8_t>(quad >> 4));
  }
  return bytes;
}

std::string formatBase64Binary(const Bytes& bytes) {
  std::string out;
  // Exact size: a started group of three bytes takes four characters, so 4 bytes take 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t triple = (std::uint32_t{bytes[i]} << 16) |
                                 (std::uint32_t{bytes[i + 1]} << 8) | std::uint32_t{bytes[i + 2]};
    out += kBase64[(triple >> 18) & 0x3FU];
    out += kBase64[(triple >> 12) & 0x3FU];
    out += kBase64[(triple >> 6) & 0x3FU];
    out += kBase64[triple & 0x3FU];
  }
  if (i + 1 == bytes.size()) {
    // The missing bytes count as zero bits, which is what the parser demands of the spare bits:
    // the byte 0x4D becomes "TQ==".
    const std::uint32_t triple = std::uint32_t{bytes[i]} << 16;
    out += kBase64[(triple >> 18) & 0x3FU];
    out += kBase64[(triple >> 12) & 0x3FU];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const std::uint32_t triple =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8);
    out += kBase64[(triple >> 18) & 0x3FU];
    out += kBase64[(triple >> 12) & 0x3FU];
    out += kBase64[(triple >> 6) & 0x3FU];
    out += '=';
  }
  return out;
}

Bytes parseHexBinary(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  // The even length is also what lets the loop read trimmed[i + 1] without a bounds check.
  if (trimmed.size() % 2 != 0) refuse(trimmed, "hexBinary", "an odd number of digits");
  Bytes bytes;
  bytes.reserve(trimmed.size() / 2);
  for (std::size_t i = 0; i < trimmed.size(); i += 2) {
    const int high = hexValue(trimmed[i]);
    const int low = hexValue(trimmed[i + 1]);
    // Whitespace between digits is refused here, unlike in base64 text.
    if (high < 0 || low < 0) refuse(trimmed, "hexBinary");
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

// Writes upper case only, so text parsed from lower case does not come back as it was.
std::string formatHexBinary(const Bytes& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0FU];
  }
  return out;
}

}  // namespace quendel
