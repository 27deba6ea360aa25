/*
 * Builds the error that a refused value ends in, and holds the text helpers that the typed parsers
 * share. A ValueError composes its message once, in its constructor, from the shortened text, the
 * expected type and an optional reason, so what() just hands out a pointer. Trimming and splitting
 * return views into the caller's text, which must outlive them; replacing and collapsing return
 * new strings.
 */
#include <quendel/datatypes.hpp>

#include "datatypes/lexical.hpp"
#include "platform/text_conversion.hpp"

#include <cstdio>
#include <string>
#include <utility>

namespace quendel {

namespace {

// A limit in bytes, not characters, on the text an error keeps.
constexpr std::size_t kShownBytes = 64;

// The first kShownBytes bytes of `text`, cut back to the start of a UTF-8 character.
std::string shortened(std::string_view text) {
  if (text.size() <= kShownBytes) return std::string(text);
  // text[end] is the first byte left out. While it is a continuation byte the cut lies inside a
  // character: one of three bytes that starts at byte 63 moves the cut from 64 to 63.
  std::size_t end = kShownBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  return std::string(text.substr(0, end));
}

// Keeps the message on one line and free of control characters; bytes of 0x80 and above pass
// unchanged, so UTF-8 text stays readable.
std::string escaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (byte < 0x20U || byte == 0x7FU) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

ValueError::ValueError(std::string_view text, std::string expected, std::string reason)
    : text_(text.size() > kShownBytes ? shortened(text) : std::string(text)),
      expected_(std::move(expected)),
      reason_(std::move(reason)) {
  // The dots depend on the length of the original text, since text_ is already cut.
  message_ =
      "\"" + escaped(text_) + (text.size() > kShownBytes ? "..." : "") + "\" is not " + expected_;
  if (!reason_.empty()) message_ += " (" + reason_ + ")";
}

ValueError::ValueError(const ValueError& other) = default;
ValueError& ValueError::operator=(const ValueError& other) = default;
ValueError::~ValueError() = default;

const char* ValueError::what() const noexcept { return message_.c_str(); }

namespace datatypes {

void appendPadded(std::string& out, std::uint64_t value, std::size_t width) {
  char digits[24];
  std::size_t n = 0;
  // The digits come out last first and are written back in reverse. The body runs once even for 0,
  // which gives "0"; 5 with width 2 gives "05".
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (std::size_t i = n; i < width; ++i) out += '0';
  while (n > 0) out += digits[--n];
}

bool isUtf8(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t value = 0;
    if (lead < 0x80U) {
      ++i;
      continue;
    }
    if ((lead & 0xE0U) == 0xC0U) {
      // `min` is the smallest value that needs this many bytes. The bytes C0 80 decode to 0, below
      // 0x80, and are refused as overlong.
      length = 2, min = 0x80U, value = lead & 0x1FU;
    } else if ((lead & 0xF0U) == 0xE0U) {
      length = 3, min = 0x800U, value = lead & 0x0FU;
    } else if ((lead & 0xF8U) == 0xF0U) {
      length = 4, min = 0x10000U, value = lead & 0x07U;
    } else {
      return false;
    }
    // A character cut off by the end of the text fails here, before its missing bytes would be
    // read.
    if (i + length > text.size()) return false;
    for (std::size_t j = 1; j < length; ++j) {
      const auto next = static_cast<unsigned char>(text[i + j]);
      if ((next & 0xC0U) != 0x80U) return false;
      value = (value << 6) | (next & 0x3FU);
    }
    if (value < min || value > 0x10FFFFU || (value >= 0xD800U && value <= 0xDFFFU)) return false;
    i += length;
  }
  return true;
}

void refuse(std::string_view text, const char* name, std::string reason) {
  throw ValueError(text, typeName(name), std::move(reason));
}

}  // namespace datatypes

// --- Whitespace and lists -------------------------------------------------------------------

std::string_view trimXMLSpace(std::string_view text) noexcept {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isXMLSpace(text[begin])) ++begin;
  while (end > begin && isXMLSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string replaceXMLSpace(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (isXMLSpace(c)) c = ' ';
  }
  return out;
}

std::string collapseXMLSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const std::string_view item : splitList(text)) {
    if (!out.empty()) out += ' ';
    out += item;
  }
  return out;
}

std::vector<std::string_view> splitList(std::string_view text) {
  std::vector<std::string_view> items;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isXMLSpace(text[i])) ++i;
    const std::size_t begin = i;
    while (i < text.size() && !isXMLSpace(text[i])) ++i;
    // After trailing whitespace nothing is left to take, so no empty item is added: " a  b " gives
    // "a" and "b".
    if (i > begin) items.push_back(text.substr(begin, i - begin));
  }
  return items;
}

std::string detail::utf8Of(std::u16string_view text) {
  return platform::toNarrow(std::u16string(text));
}

void detail::appendListItem(std::string& list, std::string_view item) {
  // An empty item would vanish and one with whitespace would become several when splitList reads
  // the list back.
  if (item.empty()) throw ValueError(item, "an item of an xs:list", "it is empty");
  for (const char c : item) {
    if (isXMLSpace(c)) throw ValueError(item, "an item of an xs:list", "it holds whitespace");
  }
  if (!list.empty()) list += ' ';
  list += item;
}

}  // namespace quendel
