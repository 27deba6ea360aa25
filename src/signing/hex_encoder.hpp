// The text form of a signature: bytes as lower-case hexadecimal digits. Internal to the library.
#pragma once

#include <string>
#include <vector>

namespace quendel::detail {

// The bytes of [first, last) as two lower-case hexadecimal digits each, high digit first, with no
// prefix or separator; an empty range gives the empty string. Independent of every locale.
// Throws: CryptoUtilityError "Unable to encode in Hex. Reason=" followed by the what() of the
// std::exception (in practice std::bad_alloc) raised while the text was being built.
std::string encodeHex(std::vector<unsigned char>::const_iterator first,
                      std::vector<unsigned char>::const_iterator last);

}  // namespace quendel::detail
