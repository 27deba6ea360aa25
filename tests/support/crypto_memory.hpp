// Counting and failing of the crypto library's own allocations, for test programs that link
// crypto_memory.cpp: before main runs it installs allocation functions in OpenSSL
// (CRYPTO_set_mem_functions) that count every block and can make one allocation fail, which
// OpenSSL reports as an error of the call that needed the memory.
//
// Counting and failing apply to the calling thread only; the count of live blocks covers every
// thread.
#pragma once

#include <cstdint>

namespace quendel::test {

struct CryptoAllocations {
  // Whether the functions are in place: OpenSSL takes them only before its first allocation.
  static bool installed();
  // Blocks allocated by OpenSSL (any thread) and not yet freed.
  static std::int64_t live();
  // Allocations asked for by this thread so far, including one that was failed.
  static std::int64_t calls();
  // Makes this thread's allocation number `number` (counted from now, from 1) fail; 0 turns
  // failing off.
  static void failAfter(std::int64_t number);
};

}  // namespace quendel::test
