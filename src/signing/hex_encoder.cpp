#include "signing/hex_encoder.hpp"

#include <quendel/crypto_error.hpp>

#include <cstddef>
#include <exception>

namespace quendel::detail {

std::string encodeHex(std::vector<unsigned char>::const_iterator first,
                      std::vector<unsigned char>::const_iterator last) {
  if (first == last) return std::string();
  // A fixed table rather than a stream: a stream takes the global locale, whose digit grouping
  // would change the text, and costs far more than the table for a 64-byte digest.
  static constexpr char kDigits[] = "0123456789abcdef";
  try {
    std::string text(2 * static_cast<std::size_t>(last - first), '\0');
    auto out = text.begin();
    for (; first != last; ++first) {
      const unsigned int byte = *first;
      *out++ = kDigits[byte >> 4];
      *out++ = kDigits[byte & 0x0Fu];
    }
    return text;
  } catch (const std::exception& e) {
    throw CryptoUtilityError("Unable to encode in Hex. Reason=" + std::string(e.what()));
  }
}

}  // namespace quendel::detail
