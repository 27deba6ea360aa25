// A Xerces MemoryManager that counts what the parser allocates and can fail on request.
// Install it with the program's first (outermost) XMLPlatformUtils::Initialize: Xerces keeps the
// manager of that call for as long as it stays initialised, and guards nest inside it.
// Blocks come from malloc, not operator new, so that a test program that also counts or fails
// operator new (failing_new.hpp) sees the parser's allocations and the standard library's apart.
#pragma once

#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include <atomic>
#include <cstdint>
#include <cstdlib>

namespace quendel::test {

class CountingMemoryManager final : public xercesc::MemoryManager {
 public:
  void* allocate(XMLSize_t size) override {
    const std::int64_t number = ++allocations_;
    if (failAt_ != 0 && number == failAt_) throw xercesc::OutOfMemoryException();
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw xercesc::OutOfMemoryException();
    ++live_;
    return p;
  }
  void deallocate(void* p) override {
    if (p == nullptr) return;
    --live_;
    std::free(p);
  }
  xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }

  // Blocks allocated and not yet freed.
  std::int64_t live() const { return live_; }
  // Allocations made so far (including one that was failed).
  std::int64_t allocations() const { return allocations_; }
  // Makes allocation number `number` (counted from now, from 1) throw OutOfMemoryException;
  // 0 turns failing off.
  void failAfter(std::int64_t number) {
    failAt_ = number == 0 ? 0 : allocations_ + number;
  }

 private:
  std::atomic<std::int64_t> live_{0};
  std::atomic<std::int64_t> allocations_{0};
  std::atomic<std::int64_t> failAt_{0};
};

// The manager installed by the test program's main (see counting_main.cpp).
CountingMemoryManager& parserMemory();

}  // namespace quendel::test
