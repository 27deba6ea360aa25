// Schema text made C++: string literals and comment text. Shared by the passes that decide C++
// spellings and the emitter that prints them.
#pragma once

#include <string>

namespace quendel::gen {

// A UTF-16 literal (u"...") for UTF-8 text: printable ASCII as is, everything else escaped, and
// '?' escaped where it would begin a trigraph.
std::string cppLiteral(const std::string& text);
// A narrow literal ("...") of the same UTF-8 bytes: printable ASCII as is, the other bytes as
// octal escapes, '?' escaped where it would begin a trigraph.
std::string narrowLiteral(const std::string& text);
// The literal of text held as `stringType` (std::string or std::u16string).
inline std::string textLiteral(const std::string& text, const std::string& stringType) {
  return stringType == "std::string" ? narrowLiteral(text) : cppLiteral(text);
}

// Schema text made safe inside a `//` comment: control characters and backslashes as C escapes,
// so that no line break or line continuation ends or extends the comment.
std::string commentText(const std::string& text);

// Schema text in quotes in a comment: never the last character of the line.
inline std::string quoted(const std::string& text) { return "\"" + commentText(text) + "\""; }

}  // namespace quendel::gen
