/*
 * Converts strings between UTF-16 and UTF-8 by passing them to the platform text conversion.
 */
#include <quendel/utf8.hpp>

#include "platform/text_conversion.hpp"

namespace quendel {

std::string toUtf8(const std::u16string& text) { return platform::toNarrow(text); }

std::u16string fromUtf8(const std::string& text) {
  return platform::toUtf16(text.data(), text.size());
}

}  // namespace quendel
