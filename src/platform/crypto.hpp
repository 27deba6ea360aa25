// The crypto service: SHA-512 digests on OpenSSL's EVP interface, hexadecimal decoding, and the
// two byte helpers that secrets need (a wipe the compiler cannot drop, a constant-time compare).
// Internal to the library: nothing here is exported. Every failure that OpenSSL reports is raised
// as quendel::CryptoUtilityError (declared in its public header, defined here). The calling
// thread's OpenSSL error queue is left as the caller had it: errors queued before a call stay, and
// those of the library's own OpenSSL calls are removed, whether the call succeeds or throws.
#pragma once

#include <quendel/crypto_error.hpp>

#include <openssl/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quendel::platform {

// While a scope lives, the calling thread's OpenSSL error queue is kept as the caller had it:
// when the outermost scope of the thread ends, the errors queued since it began are removed, and
// errors (and marks) queued before it stay. Every operation below opens one of its own; a caller
// making several of them may open one around them all, which is cheaper. Scopes nest; they must
// end in the reverse order of their beginning, on the thread that began them.
class ErrorScope {
 public:
  ErrorScope() noexcept;
  ~ErrorScope();
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;
};

// The crypto library as one caller sees it, meant to be held by std::shared_ptr. Constructing one
// makes sure SHA-512 is available. A backend is cheap to make, keeps no state of its own, and may
// be used on any number of threads at once.
// Throws: CryptoUtilityError when OpenSSL cannot provide SHA-512.
class CryptoBackend {
 public:
  CryptoBackend();
  CryptoBackend(const CryptoBackend&) = delete;
  CryptoBackend& operator=(const CryptoBackend&) = delete;

  // The SHA-512 algorithm; it stays valid until the library is unloaded, whatever happens to
  // this backend.
  const EVP_MD* sha512() const noexcept { return sha512_; }

 private:
  const EVP_MD* sha512_;
};

// One SHA-512 digest in progress. Owns its OpenSSL context, which it frees when destroyed; movable,
// not copyable. A moved-from hasher may only be destroyed or assigned to. Not for concurrent use;
// separate hashers may be used on separate threads at once.
class SHA512Hasher {
 public:
  static constexpr std::size_t kDigestSize = 64;

  SHA512Hasher(SHA512Hasher&&) noexcept = default;
  SHA512Hasher& operator=(SHA512Hasher&&) noexcept = default;
  SHA512Hasher(const SHA512Hasher&) = delete;
  SHA512Hasher& operator=(const SHA512Hasher&) = delete;
  ~SHA512Hasher() = default;

  // Appends `bytes` to the input, after everything fed before; an empty vector appends nothing.
  // Throws: CryptoUtilityError when OpenSSL fails, or when the hasher is finished or moved from.
  void feed(const std::vector<unsigned char>& bytes);

  // The 64-byte SHA-512 digest of everything fed. Ends the digest: a second finish or a later
  // feed throws.
  // Throws: CryptoUtilityError as feed does, std::bad_alloc.
  std::vector<unsigned char> finish();

 private:
  friend class CryptoFacade;
  struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const noexcept;
  };

  explicit SHA512Hasher(const CryptoBackend& backend);
  EVP_MD_CTX* activeContext(const char* operation) const;

  std::unique_ptr<EVP_MD_CTX, ContextDeleter> context_;
  bool finished_ = false;
};

// Makes hashers on a backend, whose share it holds for as long as it lives. Hashers it made do not
// need the facade or the backend once they exist.
class CryptoFacade {
 public:
  // Throws: CryptoUtilityError when `backend` is empty.
  explicit CryptoFacade(std::shared_ptr<const CryptoBackend> backend);

  // A fresh hasher with nothing fed yet.
  // Throws: CryptoUtilityError when OpenSSL fails, std::bad_alloc.
  SHA512Hasher newSHA512Hasher() const;

 private:
  std::shared_ptr<const CryptoBackend> backend_;
};

// The bytes that `text` writes as pairs of hexadecimal digits, high digit first; the digits a-f
// may be either case, and the empty text gives no bytes. Independent of every locale.
// Throws: CryptoUtilityError, whose message says what is wrong and where, for an odd number of
// digits or any other character (whitespace, a "0x" prefix, a sign, ...); std::bad_alloc.
std::vector<unsigned char> decodeHex(const std::string& text);

// Overwrites every byte of `bytes` with zeros, in a way the compiler may not leave out because
// the memory is released next. The size is kept.
void cleanse(std::vector<unsigned char>& bytes) noexcept;

// True when `a` and `b` hold the same bytes. Takes the same time wherever they differ, so it tells
// nothing about how many leading bytes agree.
// REQUIRES: a.size() == b.size().
bool equalInConstantTime(const std::vector<unsigned char>& a,
                         const std::vector<unsigned char>& b) noexcept;

}  // namespace quendel::platform
