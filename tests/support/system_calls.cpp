#include "support/system_calls.hpp"

#include <dlfcn.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace quendel::test {
namespace {

std::atomic<int> armed[2] = {0, 0};

template <typename F>
F real(const char* symbol) {
  void* f = dlsym(RTLD_NEXT, symbol);
  if (f == nullptr) {
    std::fprintf(stderr, "system_calls: no real %s\n", symbol);
    std::abort();
  }
  return reinterpret_cast<F>(f);
}

// The armed error of `call`, taken; 0 when none is armed.
int takeFailure(SystemCall call) { return armed[static_cast<int>(call)].exchange(0); }

}  // namespace

void failNextCall(SystemCall call, int error) { armed[static_cast<int>(call)] = error; }

bool failureArmed(SystemCall call) { return armed[static_cast<int>(call)] != 0; }

}  // namespace quendel::test

extern "C" int fsync(int fd) {
  using quendel::test::SystemCall;
  if (const int error = quendel::test::takeFailure(SystemCall::fsync)) {
    errno = error;
    return -1;
  }
  static const auto call = quendel::test::real<int (*)(int)>("fsync");
  return call(fd);
}

extern "C" int close(int fd) {
  using quendel::test::SystemCall;
  if (const int error = quendel::test::takeFailure(SystemCall::close)) {
    // As on a file system that reports a failed write-back at close: the descriptor is gone.
    static const auto call = quendel::test::real<int (*)(int)>("close");
    call(fd);
    errno = error;
    return -1;
  }
  static const auto call = quendel::test::real<int (*)(int)>("close");
  return call(fd);
}
