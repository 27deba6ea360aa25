#include "platform/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <utility>

namespace quendel {

// The key function of the error type: its vtable and type information are emitted here, once,
// and exported with the class.
CryptoUtilityError::CryptoUtilityError(const std::string& message) : std::runtime_error(message) {}

CryptoUtilityError::~CryptoUtilityError() = default;

namespace platform {
namespace {

// The calling thread's outermost ErrorScope: what it found in the queue, and whether a call
// failed in it or in a scope nested inside it.
struct ThreadErrors {
  int depth = 0;
  bool marked = false;
  bool failed = false;
  unsigned long callerNewest = 0;
  const char* callerFile = nullptr;
  int callerLine = 0;
};
thread_local ThreadErrors threadErrors;

// Raises the failure of an OpenSSL call made inside an ErrorScope, with the newest reason queued
// since the outermost scope began. A failing call need not queue one, and then the newest entry
// is the caller's, which is no reason of this failure.
[[noreturn]] void throwOpenSslError(const char* operation) {
  ThreadErrors& errors = threadErrors;
  errors.failed = true;
  std::string message = std::string("OpenSSL ") + operation + " failed";
  const char* file = nullptr;
  int line = 0;
  const unsigned long code = ERR_peek_last_error_all(&file, &line, nullptr, nullptr, nullptr);
  if (code != 0 &&
      (code != errors.callerNewest || file != errors.callerFile || line != errors.callerLine)) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    message += ": ";
    message += reason;
  }
  throw CryptoUtilityError(message);
}

}  // namespace

ErrorScope::ErrorScope() noexcept {
  ThreadErrors& errors = threadErrors;
  if (errors.depth++ != 0) return;
  // An empty queue has nothing to mark: then every entry queued later is the library's.
  errors.marked = ERR_set_mark() == 1;
  errors.failed = false;
  errors.callerNewest = 0;
  if (errors.marked) {
    errors.callerNewest =
        ERR_peek_last_error_all(&errors.callerFile, &errors.callerLine, nullptr, nullptr, nullptr);
  }
}

ErrorScope::~ErrorScope() {
  ThreadErrors& errors = threadErrors;
  if (--errors.depth != 0) return;
  if (errors.marked) {
    ERR_pop_to_mark();
  } else if (errors.failed) {
    ERR_clear_error();
  }
  // Calls that succeeded queue nothing, so after an empty start there is nothing to remove; not
  // asking spares OpenSSL's look-up of the thread's queue.
}

namespace {

struct DigestDeleter {
  void operator()(EVP_MD* md) const noexcept { EVP_MD_free(md); }
};
using DigestPtr = std::unique_ptr<EVP_MD, DigestDeleter>;

DigestPtr fetchSha512() {
  const ErrorScope errors;
  // Initialising OpenSSL first registers its clean-up at exit before this fetch completes, so the
  // cache below is destroyed before OpenSSL is torn down.
  if (OPENSSL_init_crypto(0, nullptr) != 1) throwOpenSslError("OPENSSL_init_crypto");
  DigestPtr md(EVP_MD_fetch(nullptr, "SHA512", nullptr));
  if (!md) throwOpenSslError("EVP_MD_fetch(SHA512)");
  return md;
}

// Fetched once for the process: OpenSSL 3 looks an algorithm given as EVP_sha512() up again in
// every digest initialisation (bench/README.md). The function-local static is initialised once
// even when threads race to it, and a failed fetch is not kept, so the next call tries again. It is
// freed when the library is unloaded (or at exit), which is before OpenSSL's own clean-up (see
// fetchSha512).
const EVP_MD* processSha512() {
  static const DigestPtr sha512 = fetchSha512();
  return sha512.get();
}

int hexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void throwDecodeError(const std::string& reason) {
  throw CryptoUtilityError("Unable to decode Hex. Reason=" + reason);
}

std::string describeCharacter(char c) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  std::string text;
  if (byte >= 0x20 && byte < 0x7F) text = std::string("'") + c + "' ";
  text += "(0x";
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0x0F];
  text += ')';
  return text;
}

}  // namespace

CryptoBackend::CryptoBackend() : sha512_(processSha512()) {}

void SHA512Hasher::ContextDeleter::operator()(EVP_MD_CTX* context) const noexcept {
  EVP_MD_CTX_free(context);
}

SHA512Hasher::SHA512Hasher(const CryptoBackend& backend) {
  const ErrorScope errors;
  context_.reset(EVP_MD_CTX_new());
  if (!context_) throwOpenSslError("EVP_MD_CTX_new");
  if (EVP_DigestInit_ex(context_.get(), backend.sha512(), nullptr) != 1) {
    throwOpenSslError("EVP_DigestInit_ex");
  }
}

EVP_MD_CTX* SHA512Hasher::activeContext(const char* operation) const {
  if (!context_) {
    throw CryptoUtilityError(std::string("SHA-512 hasher: ") + operation +
                             " on a hasher that was moved from");
  }
  if (finished_) {
    throw CryptoUtilityError(std::string("SHA-512 hasher: ") + operation +
                             " on a hasher that is already finished");
  }
  return context_.get();
}

void SHA512Hasher::feed(const std::vector<unsigned char>& bytes) {
  EVP_MD_CTX* context = activeContext("feed");
  if (bytes.empty()) return;
  const ErrorScope errors;
  if (EVP_DigestUpdate(context, bytes.data(), bytes.size()) != 1) {
    throwOpenSslError("EVP_DigestUpdate");
  }
}

std::vector<unsigned char> SHA512Hasher::finish() {
  EVP_MD_CTX* context = activeContext("finish");
  std::vector<unsigned char> digest(kDigestSize);
  unsigned int size = 0;
  finished_ = true;
  const ErrorScope errors;
  if (EVP_DigestFinal_ex(context, digest.data(), &size) != 1) {
    throwOpenSslError("EVP_DigestFinal_ex");
  }
  if (size != kDigestSize) {
    throw CryptoUtilityError("OpenSSL EVP_DigestFinal_ex gave a digest of " + std::to_string(size) +
                             " bytes instead of 64");
  }
  return digest;
}

CryptoFacade::CryptoFacade(std::shared_ptr<const CryptoBackend> backend)
    : backend_(std::move(backend)) {
  if (!backend_) throw CryptoUtilityError("CryptoFacade: no backend given");
}

SHA512Hasher CryptoFacade::newSHA512Hasher() const { return SHA512Hasher(*backend_); }

std::vector<unsigned char> decodeHex(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (hexDigitValue(text[i]) < 0) {
      throwDecodeError("character " + describeCharacter(text[i]) + " at position " +
                       std::to_string(i) + " is not a hexadecimal digit");
    }
  }
  if (text.size() % 2 != 0) {
    throwDecodeError("odd number of digits (" + std::to_string(text.size()) +
                     "); the digit at position " + std::to_string(text.size() - 1) +
                     " has no partner");
  }
  std::vector<unsigned char> bytes(text.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<unsigned char>(hexDigitValue(text[2 * i]) * 16 +
                                          hexDigitValue(text[2 * i + 1]));
  }
  return bytes;
}

void cleanse(std::vector<unsigned char>& bytes) noexcept {
  if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

bool equalInConstantTime(const std::vector<unsigned char>& a,
                         const std::vector<unsigned char>& b) noexcept {
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace platform
}  // namespace quendel
