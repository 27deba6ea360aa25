// signContent and verifyContent beside a bare SHA-512 of content and key on OpenSSL's EVP
// interface, with the algorithm fetched once, a table hex encoding (signing) or decoding and a
// constant-time compare (verifying).
#include "pairs.hpp"

#include <quendel/signing.hpp>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace quendel::bench {
namespace {

// One row gives a sign pair and a verify pair: label and target go to registerPair, bytes sets the
// content length, and threaded adds runs with 1, 2, 4 and 8 threads.
struct Size {
  const char* label;
  std::size_t bytes;
  double target;
  bool threaded;
};

const Size kSizes[] = {
    {"64B", 64, 1.5, true},
    {"1KiB", 1024, 1.5, false},
    {"64KiB", 64 * 1024, 1.05, false},
    {"1MiB", 1024 * 1024, 1.05, true},
    {"16MiB", 16 * 1024 * 1024, 1.1, false},
};

// 32 equal bytes; both sides hash them after the content.
const std::string& key() {
  static const std::string k(32, '\x5a');
  return k;
}

// Random bytes, the same for both sides, made once per size.
const std::string& content(std::size_t size) {
  // The map has no lock, so it must be filled before threads use it; later calls only look up.
  // std::map keeps references valid across insertions, which lets the bodies hold on to the
  // returned string.
  static std::map<std::size_t, std::string> contents;
  auto found = contents.find(size);
  if (found != contents.end()) return found->second;
  // Seeding with the size makes the bytes repeat from run to run.
  std::mt19937 random(static_cast<std::mt19937::result_type>(size));
  std::string text(size, '\0');
  for (char& c : text) c = static_cast<char>(random() & 0xFF);
  return contents.emplace(size, std::move(text)).first->second;
}

// --- the bare side

const EVP_MD* sha512() {
  // Fetched on the first call and kept until the program ends, so the lookup cost does not recur
  // with each digest.
  static const std::unique_ptr<EVP_MD, void (*)(EVP_MD*)> md(
      EVP_MD_fetch(nullptr, "SHA512", nullptr), EVP_MD_free);
  if (!md) throw std::runtime_error("SHA-512 is not available");
  return md.get();
}

// Hashes text and then secret as one stream, with no separator between them. The || chain stops at
// the first failing step, and `out` must have room for 64 bytes.
void digestBare(const std::string& text, const std::string& secret, unsigned char out[64]) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned int size = 0;
  if (context == nullptr || EVP_DigestInit_ex(context, sha512(), nullptr) != 1 ||
      EVP_DigestUpdate(context, text.data(), text.size()) != 1 ||
      EVP_DigestUpdate(context, secret.data(), secret.size()) != 1 ||
      EVP_DigestFinal_ex(context, out, &size) != 1 || size != 64) {
    // Also reached when the context could not be allocated; EVP_MD_CTX_free accepts null.
    EVP_MD_CTX_free(context);
    throw std::runtime_error("SHA-512 failed");
  }
  EVP_MD_CTX_free(context);
}

std::string signBare(const std::string& text, const std::string& secret) {
  static constexpr char kDigits[] = "0123456789abcdef";
  unsigned char digest[64];
  digestBare(text, secret, digest);
  std::string hex(128, '\0');
  for (std::size_t i = 0; i < 64; ++i) {
    // The high half of the byte comes first: 0xA7 gives 'a' and then '7', so 64 bytes fill exactly
    // 128 digits.
    hex[2 * i] = kDigits[digest[i] >> 4];
    hex[2 * i + 1] = kDigits[digest[i] & 0x0F];
  }
  return hex;
}

// Accepts both letter cases and returns -1 for anything else, a value no digit can have.
int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Throws for an odd length or a non-hex digit, but returns false for well-formed hex that is too
// short, too long or different. The digest is computed first, so malformed hex costs a full hash
// as well.
bool verifyBare(const std::string& text, const std::string& secret, const std::string& hex) {
  unsigned char digest[64];
  digestBare(text, secret, digest);
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
  std::vector<unsigned char> decoded(hex.size() / 2);
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    const int high = nibble(hex[2 * i]);
    const int low = nibble(hex[2 * i + 1]);
    if (high < 0 || low < 0) throw std::invalid_argument("not a hex digit");
    // "a7" gives high 10 and low 7, and 10 << 4 | 7 is 167, or 0xA7.
    decoded[i] = static_cast<unsigned char>(high << 4 | low);
  }
  // The length test must come first, because CRYPTO_memcmp reads 64 bytes from both sides. Its
  // running time does not depend on where the bytes differ.
  return decoded.size() == 64 && CRYPTO_memcmp(decoded.data(), digest, 64) == 0;
}

// --- bodies

template <std::string (*Sign)(const std::string&, const std::string&)>
Body signBody(std::size_t size) {
  return [size](benchmark::State& state) {
    const std::string& text = content(size);
    timedLoop(state, [&text] { benchmark::DoNotOptimize(Sign(text, key())); });
  };
}

template <bool (*Verify)(const std::string&, const std::string&, const std::string&)>
Body verifyBody(std::size_t size) {
  return [size](benchmark::State& state) {
    const std::string& text = content(size);
    // Both verifiers get a signature made by signBare, so the library side must accept that exact
    // form: hex of SHA-512 over content and then key. It is made outside the loop.
    const std::string signature = signBare(text, key());
    timedLoop(state, [&] {
      // Reports a rejected signature as a benchmark error, so that a failing verifier does not
      // yield a plausible timing.
      if (!Verify(text, key(), signature)) state.SkipWithError("signature rejected");
    });
  };
}

}  // namespace

void registerSigningPairs() {
  // Made before any benchmark runs, so that threads do not race to make them.
  sha512();
  for (const Size& size : kSizes) content(size.bytes);
  key();

  for (const Size& size : kSizes) {
    PairOptions options;
    if (size.threaded) options.threads = {1, 2, 4, 8};
    registerPair("sign", size.label, size.target, 1, signBody<quendel::signContent>(size.bytes),
                 signBody<signBare>(size.bytes), options);
  }
  for (const Size& size : kSizes) {
    PairOptions options;
    if (size.threaded) options.threads = {1, 2, 4, 8};
    registerPair("verify", size.label, size.target, 1,
                 verifyBody<quendel::verifyContent>(size.bytes), verifyBody<verifyBare>(size.bytes),
                 options);
  }
}

}  // namespace quendel::bench
