/*
 * Turns text into forms that can stand in generated C++ source: a UTF-16 literal, a narrow
 * literal, and the inside of a comment. The input is taken as UTF-8, but only the UTF-16 form
 * decodes it into code points; the other two go byte by byte. The output for both literals is pure
 * ASCII. The functions share no state and can be called in any order.
 */
#include "cpp_text.hpp"

#include <cstdint>
#include <cstdio>

namespace quendel::gen {

std::string cppLiteral(const std::string& text) {
  std::string out = "u\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::uint32_t code = c;
    std::size_t length = 1;
    if (c >= 0xF0) {
      code = c & 0x07u;
      length = 4;
    } else if (c >= 0xE0) {
      code = c & 0x0Fu;
      length = 3;
    } else if (c >= 0xC0) {
      code = c & 0x1Fu;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    i += length;
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code == '?' && !out.empty() && out.back() == '?') {
      // "??" would start a trigraph, which -Wtrigraphs warns of: the second '?' escaped.
      out += "\\?";
    } else if (code >= 0x20 && code < 0x7F) {
      out += static_cast<char>(code);
    } else {
      // A universal character name may not name a control character: octal escapes for those.
      char buffer[16];
      if (code < 0xA0)
        std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(code));
      else if (code > 0xFFFF)
        std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(code));
      else
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(code));
      out += buffer;
    }
  }
  return out + "\"";
}

std::string narrowLiteral(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c == '?' && out.back() == '?') {
      out += "\\?";
    } else if (c >= 0x20 && c < 0x7F) {
      out += ch;
    } else {
      char buffer[8];
      // An octal escape ends after three digits, so a digit that follows in the text is not drawn
      // into it, as it would be with \x.
      std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out + "\"";
}

// Line ends are escaped because a raw one would end a // comment and leave the rest as code. Bytes
// from 0x80 up pass unchanged, so UTF-8 text stays readable.
std::string commentText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
      out += buffer;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace quendel::gen
