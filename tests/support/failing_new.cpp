/*
 * Routes the global operator new forms into allocate and the delete forms into release, both built
 * on malloc and free. The call count and the failure target are per thread, while the live count
 * and the watched bytes are shared by all threads. A test arms a failure or a watch first, runs
 * the code, and then reads the counters or the flag.
 */
#include "support/failing_new.hpp"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include <malloc.h>
#include <stdlib.h>

namespace quendel::test {
namespace {

std::atomic<std::int64_t> liveBlocks{0};
thread_local std::int64_t callCount = 0;
thread_local std::int64_t failAt = 0;
std::atomic<const char*> watchedData{nullptr};
std::atomic<std::size_t> watchedSize{0};
std::atomic<bool> watchedWasFreed{false};

// Null when this call is the one to fail; a fresh block otherwise.
void* allocate(std::size_t size, std::size_t alignment = 0) noexcept {
  // The count advances before the comparison, so a target of 0 matches nothing. With 40 calls
  // made, failAfter(3) sets the target to 43: calls 41 and 42 succeed, 43 returns null, and 44
  // succeeds again.
  if (++callCount == failAt) return nullptr;
  if (size == 0) size = 1;
  void* p = nullptr;
  // The default alignment of 0 takes this branch too. Blocks from posix_memalign may also go to
  // free, so release needs no alignment.
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else if (posix_memalign(&p, alignment, size) != 0) {
    p = nullptr;
  }
  if (p != nullptr) liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  if (const char* watched = watchedData.load()) {
    const auto* first = static_cast<const char*>(p);
    // The usable size may exceed the size asked for, so the slack at the end of the block is
    // searched as well.
    const char* last = first + malloc_usable_size(p);
    const std::size_t size = watchedSize.load();
    // Search returns last when nothing matches, including when the block is shorter than the
    // watched bytes. The size is above zero here because an empty watch leaves the pointer null.
    if (std::search(first, last, watched, watched + size) != last) watchedWasFreed = true;
  }
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment = 0) {
  void* p = allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

std::int64_t StdAllocations::live() { return liveBlocks.load(); }
std::int64_t StdAllocations::calls() { return callCount; }
void StdAllocations::failAfter(std::int64_t number) {
  failAt = number == 0 ? 0 : callCount + number;
}
void StdAllocations::watchFreedBlocksFor(std::string_view bytes) {
  // The pointer is cleared first and set last, so that a release on another thread which loads the
  // new pointer finds the new size already stored.
  watchedData = nullptr;
  watchedWasFreed = false;
  watchedSize = bytes.size();
  if (!bytes.empty()) watchedData = bytes.data();
}
// Read this before ending the watch, because watchFreedBlocksFor clears the flag even when called
// with empty bytes.
bool StdAllocations::freedBlockHeldWatched() { return watchedWasFreed; }

}  // namespace quendel::test

// Every form is replaced, so that no form of a sanitizer runtime's own set is linked in beside
// these.
using quendel::test::allocate;
using quendel::test::allocateOrThrow;
using quendel::test::release;
using std::align_val_t;
using std::nothrow_t;
using std::size_t;

void* operator new(size_t size) { return allocateOrThrow(size); }
// The array forms call the helper directly rather than operator new, so one array allocation
// counts as one call.
void* operator new[](size_t size) { return allocateOrThrow(size); }
void* operator new(size_t size, const nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const nothrow_t&) noexcept { return allocate(size); }
void* operator new(size_t size, align_val_t a) {
  return allocateOrThrow(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, align_val_t a) {
  return allocateOrThrow(size, static_cast<size_t>(a));
}
void* operator new(size_t size, align_val_t a, const nothrow_t&) noexcept {
  return allocate(size, static_cast<size_t>(a));
}
void* operator new[](size_t size, align_val_t a, const nothrow_t&) noexcept {
  return allocate(size, static_cast<size_t>(a));
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, const nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const nothrow_t&) noexcept { release(p); }
void operator delete(void* p, align_val_t) noexcept { release(p); }
void operator delete[](void* p, align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, align_val_t) noexcept { release(p); }
void operator delete(void* p, align_val_t, const nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, align_val_t, const nothrow_t&) noexcept { release(p); }
