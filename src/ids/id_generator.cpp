#include <quendel/id_generator.hpp>

#include "platform/lead_byte.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <limits>

namespace quendel {
namespace {

constexpr char kAutoPrefix[] = "__quendel_auto_id_";
constexpr std::size_t kAutoPrefixSize = sizeof kAutoPrefix - 1;
constexpr std::size_t kMaxDigits = std::numeric_limits<std::int64_t>::digits10 + 1;

// Rewrites `name` in place: the bytes that stay are those isalnum of the current C locale
// accepts; every other byte, and every byte of a multibyte character of the locale's encoding,
// become '_'. The length stays the same, so a character cut off by the end of the name becomes
// as many '_' as it has bytes there.
void sanitise(std::string& name) {
  const std::size_t size = name.size();
  // Outside a multibyte locale no byte is a lead byte; asking once spares a test per byte.
  const bool multibyte = platform::hasLeadBytes();
  std::size_t i = 0;
  while (i < size) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (multibyte && platform::isLeadByte(byte)) {
      // The later bytes of the character may look like ASCII letters or digits; none may stay.
      const std::size_t length = platform::characterLength(name.data() + i, size - i);
      std::fill_n(name.begin() + static_cast<std::ptrdiff_t>(i), length, '_');
      i += length;
    } else {
      if (std::isalnum(byte) == 0) name[i] = '_';
      ++i;
    }
  }
}

// Appends `number` as plain ASCII decimal digits. std::to_chars ignores every locale, so a host
// that installs a global locale with digit grouping still gets identifier-safe numbers.
void appendNumber(std::string& text, std::int64_t number) {
  char digits[kMaxDigits + 1];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, number);
  text.append(digits, end.ptr);
}

}  // namespace

IDGenerator::IDGenerator() : counter_(0) {}

IDGenerator::~IDGenerator() = default;

std::string IDGenerator::operator()(std::string name) {
  sanitise(name);
  // insert searches the tree once and copies the string only when it was absent.
  if (issued_.insert(name).second) return name;

  // The candidates are built in `name` itself: cut back to the sanitised name, so that every
  // attempt starts from it and never from the previous candidate's digits. A short name with its
  // number stays in the string's own small buffer, so an attempt allocates nothing of its own.
  const std::size_t sanitisedSize = name.size();
  for (;;) {
    ++counter_;
    name.resize(sanitisedSize);
    appendNumber(name, counter_);
    if (issued_.insert(name).second) return name;
  }
}

std::string IDGenerator::operator()() {
  // A string handed out by the naming form may look like an automatic identifier; such numbers
  // are skipped, so the automatic form never hands out a string twice either.
  std::string id;
  id.reserve(kAutoPrefixSize + kMaxDigits);
  for (;;) {
    ++counter_;
    id.assign(kAutoPrefix, kAutoPrefixSize);
    appendNumber(id, counter_);
    // Recorded before it is returned; the return itself copies nothing.
    if (issued_.insert(id).second) return id;
  }
}

}  // namespace quendel
