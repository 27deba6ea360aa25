// Content signing: a hexadecimal SHA-512 signature of a content and a key.
#pragma once

#include <quendel/crypto_error.hpp>
#include <quendel/export.hpp>

#include <cstddef>
#include <string>

namespace quendel {

// The length of every signature text: 128 hexadecimal digits, two for each of the 64 bytes of a
// SHA-512 digest.
inline constexpr std::size_t kSignatureLength = 128;

// The signature of `content` and `key`: the SHA-512 digest of the content's bytes followed by the
// key's bytes (every byte, embedded NULs included; no framing; not an HMAC), as 128 lower-case
// hexadecimal digits (kSignatureLength). Keeps no state; safe on any number of threads.
// Throws CryptoUtilityError when the text cannot be encoded, std::bad_alloc, and the crypto
// library's failures as CryptoUtilityError.
QUENDEL_API std::string signContent(const std::string& content, const std::string& key);

// True exactly when `signature` decodes to the digest of `content` and `key` (an even number of
// hexadecimal digits, either case). A signature of the wrong length is false. The comparison
// takes the same time wherever the bytes differ.
// Throws CryptoUtilityError when `signature` is not hexadecimal text (odd length, another
// character), std::bad_alloc.
QUENDEL_API bool verifyContent(const std::string& content, const std::string& key,
                               const std::string& signature);

}  // namespace quendel
