// IDGenerator: unique, identifier-safe strings.
#pragma once

#include <quendel/export.hpp>

#include <cstdint>
#include <set>
#include <string>

namespace quendel {

// Hands out strings that are unique among those one generator has handed out: names made safe
// (letters, digits and '_'), with a number appended when taken, and automatic identifiers
// "__quendel_auto_id_<n>". Both forms share one counter, which only grows, and one record of what
// was handed out, which only grows.
//
// Not thread-safe: calls on one generator must be serialised by the caller; separate generators
// are independent. Throws only the standard library's exceptions (std::bad_alloc,
// std::length_error); the counter keeps any increments made before.
class QUENDEL_API IDGenerator {
 public:
  IDGenerator();
  ~IDGenerator();
  IDGenerator(const IDGenerator&) = delete;
  IDGenerator& operator=(const IDGenerator&) = delete;

  // The naming form: `name` with every byte that is not alphanumeric in the current C locale
  // turned into '_' (every byte of a multibyte character of the locale's encoding, such as GBK or
  // GB18030, also when one looks like an ASCII letter or digit), then, if that was handed out
  // before, followed by the next counter value that makes it new. The length of `name` is kept.
  std::string operator()(std::string name);
  // The automatic form: "__quendel_auto_id_" followed by the next counter value whose identifier
  // was not handed out before.
  std::string operator()();

 private:
  std::int64_t counter_;
  std::set<std::string> issued_;
};

}  // namespace quendel
