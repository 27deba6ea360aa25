// Feeds arbitrary contents, keys and signature texts to signContent, verifyContent and the
// internal hexadecimal decoder, and checks them against a plain reading: the signature is the
// lower-case hexadecimal SHA-512 of the content's bytes followed by the key's (computed here with
// OpenSSL's one-shot digest), it always verifies, and any other text either decodes as pairs of
// hexadecimal digits or is refused with CryptoUtilityError. Any mismatch, or any other exception,
// aborts.
#include "check.hpp"

#include <quendel/signing.hpp>

#include "platform/crypto.hpp"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes of `text` read as pairs of hexadecimal digits of either case; none when it is not.
std::optional<std::vector<unsigned char>> plainDecode(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = digitValue(text[i]);
    const int low = digitValue(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return bytes;
}

std::string plainSignature(const std::string& content, const std::string& key) {
  const std::string joined = content + key;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  CHECK(EVP_Digest(joined.data(), joined.size(), digest, &size, EVP_sha512(), nullptr) == 1);
  CHECK(size == 64);
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 15];
  }
  return text;
}

// Splits the input into three texts: two length bytes, then the content, the key and the rest
// as the signature text.
void split(const std::uint8_t* data, std::size_t size, std::string& content, std::string& key,
           std::string& signature) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::size_t at = 0;
  const std::size_t contentSize = size > 0 ? std::min<std::size_t>(data[0], size) : 0;
  const std::size_t keySize = size > 1 ? data[1] : 0;
  at = std::min<std::size_t>(2, size);
  content.assign(bytes + at, std::min(contentSize, size - at));
  at += content.size();
  key.assign(bytes + at, std::min(keySize, size - at));
  at += key.size();
  signature.assign(bytes + at, size - at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string content, key, signature;
  split(data, size, content, key, signature);

  // Its own signature: the plain digest, always verifying, in either case of digits.
  const std::string own = quendel::signContent(content, key);
  CHECK(own == plainSignature(content, key));
  CHECK(quendel::signContent(content + key, "") == own);  // only the concatenation counts
  CHECK(quendel::verifyContent(content, key, own));
  std::string upper = own;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  CHECK(quendel::verifyContent(content, key, upper));
  CHECK(!quendel::verifyContent(content, key, own.substr(0, own.size() - 2)));
  CHECK(!quendel::verifyContent(content, key, own + "00"));

  // An arbitrary signature text: decoded as pairs of digits, or refused.
  const std::optional<std::vector<unsigned char>> plain = plainDecode(signature);
  try {
    const std::vector<unsigned char> decoded = quendel::platform::decodeHex(signature);
    CHECK(plain.has_value());
    CHECK(decoded == *plain);
  } catch (const quendel::CryptoUtilityError&) {
    CHECK(!plain.has_value());
  }
  try {
    const bool verified = quendel::verifyContent(content, key, signature);
    CHECK(plain.has_value());
    CHECK(verified == (*plain == *plainDecode(own)));
  } catch (const quendel::CryptoUtilityError&) {
    CHECK(!plain.has_value());
  }
  return 0;
}
