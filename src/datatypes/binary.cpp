// xs:base64Binary and xs:hexBinary.
#include <quendel/datatypes.hpp>

#include "datatypes/lexical.hpp"

#include <string>

namespace quendel {

using datatypes::refuse;

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHex[] = "0123456789ABCDEF";

int base64Value(char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int hexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

Bytes parseBase64Binary(std::string_view text) {
  const std::string_view trimmed = trimXMLSpace(text);
  // The characters without the whitespace that may stand between any two of them.
  std::string compact;
  compact.reserve(trimmed.size());
  for (const char c : trimmed) {
    if (!isXMLSpace(c)) compact += c;
  }
  if (compact.size() % 4 != 0) refuse(trimmed, "base64Binary", "not a whole number of quads");
  std::size_t padding = 0;
  if (!compact.empty() && compact.back() == '=') {
    ++padding;
    if (compact[compact.size() - 2] == '=') ++padding;
  }
  Bytes bytes;
  bytes.reserve(compact.size() / 4 * 3);
  for (std::size_t i = 0; i < compact.size(); i += 4) {
    const bool last = i + 4 == compact.size();
    const std::size_t data = last ? 4 - padding : 4;
    std::uint32_t quad = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      int value = 0;
      if (j < data) {
        value = base64Value(compact[i + j]);
        if (value < 0) refuse(trimmed, "base64Binary");
      }
      quad = (quad << 6) | static_cast<std::uint32_t>(value);
    }
    // The bits below the last byte that padding leaves over must be zero.
    if ((padding == 1 && last && (quad & 0xFFU) != 0) ||
        (padding == 2 && last && (quad & 0xFFFFU) != 0)) {
      refuse(trimmed, "base64Binary", "padding with nonzero bits");
    }
    bytes.push_back(static_cast<std::uint8_t>(quad >> 16));
    if (data > 2) bytes.push_back(static_cast<std::uint8_t>((quad >> 8) & 0xFFU));
    if (data > 3) bytes.push_back(static_cast<std::uint8_t>(quad & 0xFFU));
  }
  return bytes;
}

std::string formatBase64Binary(const Bytes& bytes) {
  std::string out;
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
  if (trimmed.size() % 2 != 0) refuse(trimmed, "hexBinary", "an odd number of digits");
  Bytes bytes;
  bytes.reserve(trimmed.size() / 2);
  for (std::size_t i = 0; i < trimmed.size(); i += 2) {
    const int high = hexValue(trimmed[i]);
    const int low = hexValue(trimmed[i + 1]);
    if (high < 0 || low < 0) refuse(trimmed, "hexBinary");
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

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
