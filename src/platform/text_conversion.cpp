/*
 * Converts between UTF-16 and UTF-8 without rejecting input: what cannot be decoded becomes
 * U+FFFD. Towards UTF-8, toNarrow and assignNarrow step through the text by the `consumed` count
 * that encodeUtf8At reports, and encode lays out the bytes. Towards UTF-16, the length-taking
 * toUtf16 decodes and checks each sequence before appendUtf16 writes it. No state outlives a call.
 */
#include "platform/text_conversion.hpp"

#include <cstring>

namespace quendel::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Expects a code point up to 0x10FFFF that is no surrogate, since it checks neither; encodeUtf8At
// replaces lone surrogates first. U+20AC takes the three-byte branch and gives E2 82 AC.
std::size_t encode(char32_t cp, unsigned char out[4]) noexcept {
  if (cp < 0x80) {
    out[0] = static_cast<unsigned char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
  out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
  return 4;
}

void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // The remaining 20 bits are split ten and ten: U+1F600 leaves 0xF600, giving 0xD83D and
    // 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::size_t encodeUtf8At(const char16_t* text, std::size_t i, unsigned char out[4],
                         std::size_t& consumed) noexcept {
  const char32_t unit = text[i];
  consumed = 1;
  if (unit < 0x80) {  // the common case, kept first
    out[0] = static_cast<unsigned char>(unit);
    return 1;
  }
  char32_t cp = unit;
  if (isHighSurrogate(unit)) {
    // When the high surrogate is the last unit, this reads the terminator, which is no low
    // surrogate, so `consumed` stays 1 and the caller's index cannot pass the end.
    if (isLowSurrogate(text[i + 1])) {
      cp = 0x10000 + ((unit - 0xD800) << 10) + (char32_t{text[i + 1]} - 0xDC00);
      consumed = 2;
    } else {
      cp = kReplacement;
    }
  } else if (isLowSurrogate(unit)) {
    cp = kReplacement;
  }
  return encode(cp, out);
}

std::string toNarrow(const std::u16string& text) {
  std::string out;
  // Enough for ASCII only; a single unit can need three bytes, and append then grows the string.
  out.reserve(text.size());
  unsigned char bytes[4];
  std::size_t consumed = 0;
  for (std::size_t i = 0; i < text.size(); i += consumed) {
    // data() is NUL-terminated, so the unit after the last one is readable.
    const std::size_t n = encodeUtf8At(text.data(), i, bytes, consumed);
    out.append(reinterpret_cast<const char*>(bytes), n);
  }
  return out;
}

void assignNarrow(std::string& out, const char16_t* text, std::size_t length) {
  std::size_t ascii = 0;
  while (ascii < length && text[ascii] < 0x80) ++ascii;
  // Drops the old content. The cut falls before the first non-ASCII unit, so it never splits a
  // surrogate pair.
  out.resize(ascii);
  for (std::size_t i = 0; i < ascii; ++i) out[i] = static_cast<char>(text[i]);
  if (ascii == length) return;
  // The rest through encodeUtf8At, which reads one unit ahead: from a terminated copy.
  const std::u16string rest(text + ascii, length - ascii);
  unsigned char bytes[4];
  std::size_t consumed = 0;
  for (std::size_t i = 0; i < rest.size(); i += consumed) {
    const std::size_t n = encodeUtf8At(rest.data(), i, bytes, consumed);
    out.append(reinterpret_cast<const char*>(bytes), n);
  }
}

std::u16string toUtf16(const char* text) {
  if (text == nullptr) return std::u16string();
  return toUtf16(text, std::strlen(text));
}

std::u16string toUtf16(const char* text, std::size_t length) {
  std::u16string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // Sufficient for any input, as no sequence yields more units than it has bytes: four bytes
  // become at most two.
  out.reserve(length);
  std::size_t i = 0;
  while (i < length) {
    const unsigned char lead = p[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    // Sequence length and the smallest code point it may carry (anything below is overlong).
    std::size_t need = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, and F5 upwards would exceed 0x10FFFF, so they
    // fall to the last branch with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1, cp = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2, cp = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3, cp = lead & 0x07u, minimum = 0x10000;
    } else {
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j <= need && i + j < length; ++j) {
      const unsigned char next = p[i + j];
      if ((next & 0xC0u) != 0x80u) break;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    // `j` ends at need + 1 only if every continuation byte was found. E2 82 41 stops with j = 2:
    // one U+FFFD, then 41 is read as "A". ED A0 80 is complete but decodes to 0xD800, so all three
    // bytes become one U+FFFD.
    if (j <= need || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // Ill-formed: one replacement for the lead byte and the continuation bytes read with it;
      // a byte that broke the sequence is read again as the start of the next one.
      out.push_back(static_cast<char16_t>(kReplacement));
      i += j;
      continue;
    }
    appendUtf16(out, cp);
    i += need + 1;
  }
  return out;
}

}  // namespace quendel::platform
