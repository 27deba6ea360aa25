#include "platform/lead_byte.hpp"

#include <cstdlib>
#include <cwchar>

namespace quendel::platform {

bool hasLeadBytes() noexcept {
  // MB_CUR_MAX is a field of the locale's LC_CTYPE data, so this costs next to nothing.
  // Encodings with longer characters (UTF-8, EUC-JP) are left out on purpose: callers rely on a
  // lead byte having exactly one byte after it.
  return MB_CUR_MAX == 2;
}

bool isLeadByte(unsigned char byte) noexcept {
  if (!hasLeadBytes()) return false;
  // In an encoding of at most two bytes, a byte that is an incomplete character on its own
  // ((size_t)-2 from a fresh conversion state) is the first of exactly two. A complete character
  // (1), NUL (0) and a byte that can start nothing ((size_t)-1) are not lead bytes.
  const char c = static_cast<char>(byte);
  std::mbstate_t state{};
  return std::mbrlen(&c, 1, &state) == static_cast<std::size_t>(-2);
}

}  // namespace quendel::platform
