#include <quendel/signing.hpp>

#include "platform/crypto.hpp"
#include "signing/hex_encoder.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace quendel {
namespace {

static_assert(kSignatureLength == 2 * platform::SHA512Hasher::kDigestSize,
              "a signature is two hexadecimal digits per digest byte");

// A copy of the bytes of `text`, made in pieces of 1 KiB: below every size at which glibc's
// memcpy switches to REP MOVSB, which some processors run far slower than vector moves
// (bench/README.md).
std::vector<unsigned char> copyBytes(const std::string& text) {
  constexpr std::size_t kPiece = 1024;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::vector<unsigned char> copy;
  copy.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); at += kPiece) {
    const std::size_t size = std::min(kPiece, text.size() - at);
    copy.insert(copy.end(), bytes + at, bytes + at + size);
  }
  return copy;
}

// The call's copy of the key. It is a secret, so its bytes are wiped before the memory goes back
// to the heap, also when feeding it throws.
class KeyCopy {
 public:
  explicit KeyCopy(const std::string& key) : bytes_(copyBytes(key)) {}
  KeyCopy(const KeyCopy&) = delete;
  KeyCopy& operator=(const KeyCopy&) = delete;
  ~KeyCopy() { platform::cleanse(bytes_); }

  const std::vector<unsigned char>& bytes() const noexcept { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// Feeds the content's bytes and then the key's, each from a copy released as soon as it has been
// fed, and returns the digest.
std::vector<unsigned char> digestOf(platform::SHA512Hasher& hasher, const std::string& content,
                                    const std::string& key) {
  {
    const std::vector<unsigned char> contentCopy = copyBytes(content);
    hasher.feed(contentCopy);
  }
  {
    const KeyCopy keyCopy(key);
    hasher.feed(keyCopy.bytes());
  }
  return hasher.finish();
}

}  // namespace

// The objects of a call are locals declared in the order they come into being, so they are
// released in reverse order on every path, also when an exception leaves the call.

std::string signContent(const std::string& content, const std::string& key) {
  const platform::ErrorScope openSslErrors;
  const auto backend = std::make_shared<platform::CryptoBackend>();
  const platform::CryptoFacade facade(backend);
  platform::SHA512Hasher hasher = facade.newSHA512Hasher();
  const std::vector<unsigned char> digest = digestOf(hasher, content, key);
  return detail::encodeHex(digest.cbegin(), digest.cend());
}

bool verifyContent(const std::string& content, const std::string& key,
                   const std::string& signature) {
  const platform::ErrorScope openSslErrors;
  const auto backend = std::make_shared<platform::CryptoBackend>();
  const platform::CryptoFacade facade(backend);
  platform::SHA512Hasher hasher = facade.newSHA512Hasher();
  const std::vector<unsigned char> digest = digestOf(hasher, content, key);
  const std::vector<unsigned char> decoded = platform::decodeHex(signature);
  if (decoded.size() != digest.size()) return false;
  // Constant time, so that how long a check takes does not tell how many leading bytes of a
  // forged signature are right.
  return platform::equalInConstantTime(decoded, digest);
}

}  // namespace quendel
