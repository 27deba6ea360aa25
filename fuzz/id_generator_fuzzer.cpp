// Drives one IDGenerator with an arbitrary sequence of names and automatic calls and checks every
// identifier against a plain model of the generator: the name made safe byte by byte, a number
// appended only when that was handed out before, numbers drawn from one counter that only grows,
// and no identifier ever handed out twice. Any mismatch aborts.
#include "check.hpp"

#include <quendel/id_generator.hpp>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

const std::string kPrefix = "__quendel_auto_id_";

// The identifier characters of the "C" locale, which the fuzzer never leaves.
bool isIdentifierByte(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

class Model {
 public:
  // What the naming form must return for `name`.
  std::string name(const std::string& name) {
    std::string safe = name;
    // Under "C" no byte begins a two-byte character, so each byte stands alone.
    for (char& c : safe) {
      if (!isIdentifierByte(static_cast<unsigned char>(c))) c = '_';
    }
    if (issued_.insert(safe).second) return safe;
    return firstFree(safe);
  }
  std::string automatic() { return firstFree(kPrefix); }

 private:
  std::string firstFree(const std::string& stem) {
    for (;;) {
      std::string candidate = stem + std::to_string(++counter_);
      if (issued_.insert(candidate).second) return candidate;
    }
  }

  std::set<std::string> issued_;
  std::int64_t counter_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quendel::IDGenerator generator;
  Model model;
  std::set<std::string> seen;
  std::size_t i = 0;
  while (i < size) {
    // An odd byte asks for an automatic identifier; an even one gives the length of a name.
    const std::uint8_t op = data[i++];
    std::string result;
    std::string expected;
    if (op & 1) {
      result = generator();
      expected = model.automatic();
    } else {
      const std::size_t length = std::min<std::size_t>(op >> 1, size - i);
      const std::string name(reinterpret_cast<const char*>(data + i), length);
      i += length;
      const std::string copy = name;
      result = generator(name);
      CHECK(name == copy);  // taken by value: the caller's string is never changed
      expected = model.name(name);
      CHECK(result.size() >= name.size());
    }
    CHECK(result == expected);
    for (const char c : result) CHECK(isIdentifierByte(static_cast<unsigned char>(c)));
    CHECK(seen.insert(result).second);  // never handed out twice
  }
  return 0;
}
