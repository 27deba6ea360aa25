// The nested guard: constructing and destroying a XercesInitializerGuard while the parser is
// already initialised (main keeps it so), beside Initialize + Terminate under a plain mutex.
#include "pairs.hpp"

#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <mutex>

namespace quendel::bench {
namespace {

using xercesc::XMLPlatformUtils;

std::mutex bareLock;

void guardQuendel(benchmark::State& state) {
  timedLoop(state, [] {
    quendel::XercesInitializerGuard guard;
    benchmark::DoNotOptimize(&guard);
  });
}

void guardBare(benchmark::State& state) {
  timedLoop(state, [] {
    {
      std::lock_guard<std::mutex> lock(bareLock);
      XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                   nullptr);
    }
    {
      std::lock_guard<std::mutex> lock(bareLock);
      XMLPlatformUtils::Terminate();
    }
    benchmark::ClobberMemory();
  });
}

}  // namespace

void registerGuardPairs() {
  PairOptions options;
  options.threads = {1, 2, 4, 8};
  registerPair("nested_guard", "1", 1.1, 1, guardQuendel, guardBare, options);
}

}  // namespace quendel::bench
