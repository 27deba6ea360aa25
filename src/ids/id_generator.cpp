#include <quendel/id_generator.hpp>

#include "platform/lead_byte.hpp"

#include <cctype>
#include <charconv>
#include <cstddef>
#include <limits>

namespace quendel {
namespace {

constexpr char autoPrefix[] = "__quendel_auto_id_";
constexpr std::size_t autoPrefixSize = sizeof autoPrefix - 1;
constexpr std::size_t maxDigits = std::numeric_limits<std::int64_t>::digits10 + 1;

// Rewrites `name` in place: the bytes that stay are those isalnum of the current C locale
// accepts; every other byte, and both bytes of a double-byte character, become '_'. The length
// stays the same, so a lead byte in the last position becomes a single '_'.
void sanitise(std::string& name) {
  const std::size_t size = name.size();
  // Outside a double-byte locale no byte is a lead byte; asking once spares a test per byte.
  const bool doubleByte = platform::hasLeadBytes();
  std::size_t i = 0;
  while (i < size) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (doubleByte && platform::isLeadByte(byte)) {
      // The second byte of the character may look like an ASCII letter; it must not stay.
      name[i] = '_';
      if (i + 1 < size) name[i + 1] = '_';
      i += 2;
    } else {
      if (std::isalnum(byte) == 0) name[i] = '_';
      ++i;
    }
  }
}

// Appends `number` as plain ASCII decimal digits. std::to_chars ignores every locale, so a host
// that installs a global locale with digit grouping still gets identifier-safe numbers.
void appendNumber(std::string& text, std::int64_t number) {
  char digits[maxDigits + 1];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
  text.append(digits, end.ptr);
}

}  // namespace

IDGenerator::IDGenerator() : counter(0) {}

IDGenerator::~IDGenerator() = default;

std::string IDGenerator::operator()(std::string name) {
  sanitise(name);
  // insert searches the tree once and copies the string only when it was absent.
  if (issued.insert(name).second) return name;

  std::string candidate;
  candidate.reserve(name.size() + maxDigits);
  for (;;) {
    ++counter;
    // Every attempt starts again from the sanitised name, never from the previous candidate.
    candidate.assign(name);
    appendNumber(candidate, counter);
    if (issued.insert(candidate).second) return candidate;
  }
}

std::string IDGenerator::operator()() {
  // A string handed out by the naming form may look like an automatic identifier; such numbers
  // are skipped, so the automatic form never hands out a string twice either.
  std::string id;
  id.reserve(autoPrefixSize + maxDigits);
  for (;;) {
    ++counter;
    id.assign(autoPrefix, autoPrefixSize);
    appendNumber(id, counter);
    // Recorded before it is returned; the return itself copies nothing.
    if (issued.insert(id).second) return id;
  }
}

}  // namespace quendel
