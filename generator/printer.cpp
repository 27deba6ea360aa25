/*
 * Expands templates one character at a time through put, so template text and substituted values
 * are indented alike.
 */
#include "printer.hpp"

#include <stdexcept>

namespace quendel::gen {

void Printer::put(char c) {
  // Indenting only at a line's first character keeps empty lines free of trailing spaces.
  if (atLineStart_ && c != '\n')
    out_.append(static_cast<std::size_t>(indent_ > 0 ? indent_ : 0), ' ');
  out_ += c;
  atLineStart_ = c == '\n';
}

void Printer::emit(Vars vars, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$') {
      put(text[i]);
      continue;
    }
    const std::size_t end = text.find('$', i + 1);
    if (end == std::string_view::npos) throw std::logic_error("unterminated variable in template");
    const std::string_view name = text.substr(i + 1, end - i - 1);
    // The loop's ++i then passes the closing '$': in "a$x$b", i goes from 1 to 3, then 4.
    i = end;
    if (name.empty()) {
      put('$');
      continue;
    }
    bool found = false;
    for (const auto& [key, value] : vars) {
      if (key != name) continue;
      // A '$' inside a value is printed as it is, not expanded.
      for (char c : value) put(c);
      found = true;
      break;
    }
    if (!found) throw std::logic_error("no value for $" + std::string(name) + "$");
  }
}

}  // namespace quendel::gen
