#include "pairs.hpp"

#include <cstdlib>

namespace quendel::bench {
namespace {

void setCounters(benchmark::State& state, double target, std::int64_t items) {
  // Averaged over threads, so that every thread count reports the values themselves.
  state.counters["target"] = benchmark::Counter(target, benchmark::Counter::kAvgThreads);
  state.counters["items"] =
      benchmark::Counter(static_cast<double>(items), benchmark::Counter::kAvgThreads);
}

}  // namespace

void registerPair(const std::string& operation, const std::string& size, double target,
                  std::int64_t items, Body quendelSide, Body bareSide,
                  const PairOptions& options) {
  const bool threaded = options.threads.size() > 1 || options.threads.front() != 1;
  for (int threads : options.threads) {
    for (int side = 0; side < 2; ++side) {
      const Body& body = side == 0 ? quendelSide : bareSide;
      const std::string name =
          operation + (side == 0 ? "/quendel/" : "/bare/") + size;
      auto* b = benchmark::RegisterBenchmark(
          name.c_str(), [body, target, items](benchmark::State& state) {
            body(state);
            setCounters(state, target, items);
          });
      if (threaded) b->Threads(threads)->UseRealTime();
      if (const char* iterations = std::getenv("QUENDEL_BENCH_ITERATIONS")) {
        b->Iterations(std::atoll(iterations));
      }
    }
  }
}

}  // namespace quendel::bench
