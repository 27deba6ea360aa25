// Replaces the global operator new and delete (the sized and array forms call these).
#include "counting_new.hpp"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

bool counting = false;
// Signed: blocks allocated before counting started may be freed while it runs.
long long live = 0;
long long peak = 0;

}  // namespace

namespace quendel::peer {

void startCounting() noexcept {
  live = 0;
  peak = 0;
  counting = true;
}

std::size_t stopCounting(std::size_t& retained) noexcept {
  counting = false;
  retained = live > 0 ? static_cast<std::size_t>(live) : 0;
  return static_cast<std::size_t>(peak);
}

}  // namespace quendel::peer

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  if (counting) {
    live += static_cast<long long>(malloc_usable_size(block));
    if (live > peak) peak = live;
  }
  return block;
}

void* operator new[](std::size_t size) { return operator new(size); }

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  if (counting) live -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}

void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
