/*
 * Wraps the parser's start-up and shutdown so that tests can watch and disturb them. Both wrappers
 * mark themselves as running, count the call in the shared ParserCalls object and, while forward
 * is set, pass it to the real function found through dlsym. The injected failure comes before
 * forwarding in Initialize and after it in Terminate.
 */
#include "support/parser_calls.hpp"

#include <xercesc/util/PlatformUtils.hpp>

#include <dlfcn.h>

#include <cstdlib>
#include <cstdio>
#include <thread>

namespace quendel::test {

ParserCalls& parserCalls() {
  static ParserCalls calls;
  return calls;
}

namespace {

std::atomic<int> running{0};

// Marks one interposed call as running; counts an overlap when another is running already, and
// yields inside so that a missing lock would show up as overlaps under contention.
class Running {
 public:
  Running() {
    // fetch_add returns the count before this call, so with one call inside, a second sees 1 and
    // records an overlap.
    if (running.fetch_add(1) != 0) ++parserCalls().overlaps;
    std::this_thread::yield();
  }
  ~Running() { running.fetch_sub(1); }
};

template <typename F>
F real(const char* symbol) {
  // RTLD_NEXT searches past this program's own definition; finding the wrapper again would recurse
  // without end.
  void* f = dlsym(RTLD_NEXT, symbol);
  if (f == nullptr) {
    std::fprintf(stderr, "parser_calls: no real %s\n", symbol);
    std::abort();
  }
  return reinterpret_cast<F>(f);
}

}  // namespace
}  // namespace quendel::test

using quendel::test::parserCalls;

void xercesc::XMLPlatformUtils::Initialize(const char* const locale, const char* const nlsHome,
                                           PanicHandler* const panicHandler,
                                           MemoryManager* const memoryManager) {
  using Fn = void (*)(const char*, const char*, PanicHandler*, MemoryManager*);
  quendel::test::Running running;
  ++parserCalls().initializeCalls;
  // exchange clears the switch as it reads it, so one arming gives one failure.
  if (parserCalls().failNextInitialize.exchange(false)) throw quendel::test::InjectedFailure();
  if (!parserCalls().forward) return;
  static const Fn initialize = quendel::test::real<Fn>(
      "_ZN11xercesc_3_216XMLPlatformUtils10InitializeEPKcS2_PNS_12PanicHandlerEPNS_13MemoryManagerE");
  initialize(locale, nlsHome, panicHandler, memoryManager);
}

void xercesc::XMLPlatformUtils::Terminate() {
  using Fn = void (*)();
  quendel::test::Running running;
  ++parserCalls().terminateCalls;
  if (parserCalls().forward) {
    static const Fn terminate =
        quendel::test::real<Fn>("_ZN11xercesc_3_216XMLPlatformUtils9TerminateEv");
    terminate();
  }
  if (parserCalls().failNextTerminate.exchange(false)) throw quendel::test::InjectedFailure();
}
