#include "support/failing_new.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace quendel::test {
namespace {

std::atomic<std::int64_t> liveBlocks{0};
thread_local std::int64_t callCount = 0;
thread_local std::int64_t failAt = 0;

// Null when this call is the one to fail; a fresh block otherwise.
void* allocate(std::size_t size) noexcept {
  if (++callCount == failAt) return nullptr;
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p != nullptr) liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void release(void* p) noexcept {
  if (p == nullptr) return;
  liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}

void* allocateOrThrow(std::size_t size) {
  void* p = allocate(size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

std::int64_t StdAllocations::live() { return liveBlocks.load(); }
std::int64_t StdAllocations::calls() { return callCount; }
void StdAllocations::failAfter(std::int64_t number) {
  failAt = number == 0 ? 0 : callCount + number;
}

}  // namespace quendel::test

void* operator new(std::size_t size) { return quendel::test::allocateOrThrow(size); }
void* operator new[](std::size_t size) { return quendel::test::allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return quendel::test::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return quendel::test::allocate(size);
}
void operator delete(void* p) noexcept { quendel::test::release(p); }
void operator delete[](void* p) noexcept { quendel::test::release(p); }
void operator delete(void* p, std::size_t) noexcept { quendel::test::release(p); }
void operator delete[](void* p, std::size_t) noexcept { quendel::test::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { quendel::test::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { quendel::test::release(p); }
