// The emitter's printer: text with $variables$ and automatic indentation, so that a nested
// emission is indented on every line and no caller counts spaces.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace quendel::gen {

class Printer {
 public:
  using Vars = std::initializer_list<std::pair<std::string_view, std::string_view>>;

  // Prints `text` with every $name$ replaced by the value of `name` in `vars` ("$$" prints a
  // '$'). Every line begun, values' lines included, is indented by the current indentation;
  // empty lines stay empty. REQUIRES: every variable named is in `vars` (std::logic_error
  // otherwise).
  void emit(Vars vars, std::string_view text);
  void emit(std::string_view text) { emit({}, text); }

  // Lines begun from now on are indented by `spaces` more (or less).
  void indent(int spaces = 2) { indent_ += spaces; }
  void outdent(int spaces = 2) { indent_ -= spaces; }

  // Indents by `spaces` for its lifetime.
  class Indent {
   public:
    explicit Indent(Printer& printer, int spaces = 2) : printer_(printer), spaces_(spaces) {
      printer_.indent(spaces_);
    }
    ~Indent() { printer_.outdent(spaces_); }
    Indent(const Indent&) = delete;
    Indent& operator=(const Indent&) = delete;

   private:
    Printer& printer_;
    int spaces_;
  };

  const std::string& text() const noexcept { return out_; }

 private:
  void put(char c);
  std::string out_;
  int indent_ = 0;
  bool atLineStart_ = true;
};

}  // namespace quendel::gen
