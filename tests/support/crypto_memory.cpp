/*
 * Puts malloc-based allocation functions under OpenSSL. Each request passes through failsNow,
 * which advances this thread's call count and compares it with the target set by failAfter; a
 * match makes that one request return null.
 */
#include "support/crypto_memory.hpp"

#include <openssl/crypto.h>

#include <atomic>
#include <cstdlib>

namespace quendel::test {
namespace {

std::atomic<std::int64_t> liveBlocks{0};
thread_local std::int64_t callCount = 0;
thread_local std::int64_t failAt = 0;

bool failsNow() { return ++callCount == failAt; }

void* allocate(std::size_t size, const char*, int) {
  if (failsNow()) return nullptr;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) ++liveBlocks;
  return p;
}

void* reallocate(void* old, std::size_t size, const char*, int) {
  if (failsNow()) return nullptr;  // the old block stays, as with a failing realloc
  void* p = std::realloc(old, size == 0 ? 1 : size);
  // Resizing an existing block leaves the number of live blocks as it was; a null old pointer
  // makes this a fresh allocation.
  if (p != nullptr && old == nullptr) ++liveBlocks;
  return p;
}

void release(void* p, const char*, int) {
  if (p == nullptr) return;
  --liveBlocks;
  std::free(p);
}

// The counters above are constant-initialised, so they are ready when this initialiser runs.
const bool functionsInstalled = CRYPTO_set_mem_functions(allocate, reallocate, release) == 1;

}  // namespace

bool CryptoAllocations::installed() { return functionsInstalled; }
std::int64_t CryptoAllocations::live() { return liveBlocks.load(); }
std::int64_t CryptoAllocations::calls() { return callCount; }
void CryptoAllocations::failAfter(std::int64_t number) {
  failAt = number == 0 ? 0 : callCount + number;
}

}  // namespace quendel::test
