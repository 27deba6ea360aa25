#include "platform/lead_byte.hpp"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace quendel::platform {
namespace {

constexpr std::size_t kIncomplete = static_cast<std::size_t>(-2);
constexpr std::size_t kIllFormed = static_cast<std::size_t>(-1);

}  // namespace

bool hasLeadBytes() noexcept {
  // MB_CUR_MAX is a field of the locale's LC_CTYPE data, so this costs next to nothing.
  return MB_CUR_MAX > 1;
}

bool isLeadByte(unsigned char byte) noexcept {
  // Every encoding a locale may have keeps the portable characters, ASCII, single bytes; testing
  // this first spares the conversion for them.
  if (byte < 0x80 || !hasLeadBytes()) return false;
  // An incomplete character on its own ((size_t)-2 from a fresh conversion state). A complete
  // character (1) and a byte that can start nothing ((size_t)-1) are not lead bytes.
  const char c = static_cast<char>(byte);
  std::mbstate_t state{};
  return std::mbrlen(&c, 1, &state) == kIncomplete;
}

std::size_t characterLength(const char* text, std::size_t size) noexcept {
  const std::size_t longest = MB_CUR_MAX;
  // Double-byte encodings: the byte after a lead byte belongs to its character without a test,
  // also when it is no valid partner.
  if (longest <= 2) return std::min<std::size_t>(size, 2);
  const std::size_t window = std::min(size, longest);
  for (std::size_t count = 2; count <= window; ++count) {
    std::mbstate_t state{};
    const std::size_t result = std::mbrlen(text, count, &state);
    if (result == kIncomplete) continue;
    if (result == kIllFormed) return count - 1;
    return result;
  }
  return window;
}

}  // namespace quendel::platform
