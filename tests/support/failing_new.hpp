// A replacement of the global operator new and delete for test programs that link failing_new.cpp:
// it counts the standard library's allocations and can make one of them throw std::bad_alloc.
//
// Counting and failing apply to the calling thread only, so a test can fail "the k-th allocation
// of this call" while other threads allocate freely. The count of live blocks covers every thread.
// It can also watch the blocks that go back to the heap for a secret, to prove that a copy of it
// was wiped before its memory was freed.
#pragma once

#include <cstdint>
#include <string_view>

namespace quendel::test {

struct StdAllocations {
  // Blocks allocated through operator new (any thread) and not yet deleted.
  static std::int64_t live();
  // operator new calls made by this thread so far, including one that was failed.
  static std::int64_t calls();
  // Makes this thread's operator new call number `number` (counted from now, from 1) throw
  // std::bad_alloc (or return null, for the nothrow forms); 0 turns failing off.
  static void failAfter(std::int64_t number);

  // From now on every block given back through operator delete (any thread) is searched for
  // `bytes` just before it is freed, until this is called with empty bytes. The bytes must stay
  // alive while they are watched.
  static void watchFreedBlocksFor(std::string_view bytes);
  // Whether a block holding the watched bytes was freed since the watch began.
  static bool freedBlockHeldWatched();
};

}  // namespace quendel::test
