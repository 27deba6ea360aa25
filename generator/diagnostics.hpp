// What a run of quendel-gen refuses, and where. Every stage adds to one Diagnostics; a run ends at
// its first check point with any diagnostic (Diagnostics::check) by throwing GeneratorError with
// all of them, so that a schema with three unsupported constructs lists all three. Exit statuses
// are main.cpp's alone: an error carries its kind.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace quendel::gen {

// Why a run fails.
enum class Failure {
  Usage,        // the command line
  Unreadable,   // the schema file cannot be read
  Invalid,      // not a valid XML Schema
  Unsupported,  // a construct the generator does not map
  CannotWrite,  // an output file cannot be written
};

// One refusal: where (file, and line and column when known: 0 for none) and what.
struct Diagnostic {
  Failure failure = Failure::Unsupported;
  std::string file;
  unsigned long line = 0;
  unsigned long column = 0;
  std::string message;

  // "file:line:column: message", parts that are unknown left out.
  std::string text() const {
    std::string out = file;
    if (line != 0) out += ":" + std::to_string(line) + ":" + std::to_string(column);
    return out.empty() ? message : out + ": " + message;
  }
};

// A failed run: every diagnostic of it, the first one's kind deciding the exit status. what() is
// the diagnostics' texts, one a line.
class GeneratorError : public std::runtime_error {
 public:
  explicit GeneratorError(std::vector<Diagnostic> diagnostics)
      : std::runtime_error(join(diagnostics)), diagnostics_(std::move(diagnostics)) {}
  GeneratorError(Failure failure, const std::string& message)
      : GeneratorError(std::vector<Diagnostic>{{failure, {}, 0, 0, message}}) {}

  Failure failure() const noexcept {
    return diagnostics_.empty() ? Failure::Unsupported : diagnostics_.front().failure;
  }
  const std::vector<Diagnostic>& diagnostics() const noexcept { return diagnostics_; }

 private:
  static std::string join(const std::vector<Diagnostic>& diagnostics) {
    std::string out;
    for (const Diagnostic& d : diagnostics) out += (out.empty() ? "" : "\n") + d.text();
    return out;
  }
  std::vector<Diagnostic> diagnostics_;
};

// The diagnostics of a run, in the order found; one repeated (same place, same words) is kept
// once. At most `limit` are kept, so that a hostile schema cannot fill memory with them.
class Diagnostics {
 public:
  static constexpr std::size_t limit = 100;

  void add(Diagnostic diagnostic) {
    for (const Diagnostic& d : diagnostics_)
      if (d.text() == diagnostic.text()) return;
    if (diagnostics_.size() < limit)
      diagnostics_.push_back(std::move(diagnostic));
    else
      ++dropped_;
  }
  void add(Failure failure, std::string file, unsigned long line, unsigned long column,
           std::string message) {
    add(Diagnostic{failure, std::move(file), line, column, std::move(message)});
  }
  bool any() const noexcept { return !diagnostics_.empty(); }
  // Throws GeneratorError with every diagnostic so far, if there is one (and a last one saying
  // how many more there were, past the limit).
  void check() {
    if (!any()) return;
    if (dropped_ != 0)
      diagnostics_.push_back({diagnostics_.front().failure,
                              {},
                              0,
                              0,
                              "and " + std::to_string(dropped_) + " more not shown"});
    throw GeneratorError(std::move(diagnostics_));
  }

 private:
  std::vector<Diagnostic> diagnostics_;
  std::size_t dropped_ = 0;
};

}  // namespace quendel::gen
