#include "pairs.hpp"

#include <algorithm>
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
                  std::int64_t items, Body quendelSide, Body bareSide, const PairOptions& options) {
  const bool threaded = options.threads.size() > 1 || options.threads.front() != 1;
  const char* roundsSetting = std::getenv("QUENDEL_BENCH_ROUNDS");
  const int rounds = roundsSetting != nullptr ? std::max(1, std::atoi(roundsSetting)) : 1;
  const char* iterations = std::getenv("QUENDEL_BENCH_ITERATIONS");
  for (int threads : options.threads) {
    for (int round = 0; round < rounds; ++round) {
      // Each round runs the two sides back to back, the first side changing from round to
      // round, so that a ratio is taken between two runs made under the same load.
      for (int turn = 0; turn < 2; ++turn) {
        const bool quendel = (turn == 0) == (round % 2 == 0);
        std::string name = operation + (quendel ? "/quendel/" : "/bare/") + size;
        if (rounds > 1) name += "/round:" + std::to_string(round);
        const Body& body = quendel ? quendelSide : bareSide;
        auto* b = benchmark::RegisterBenchmark(name.c_str(),
                                               [body, target, items](benchmark::State& state) {
                                                 body(state);
                                                 setCounters(state, target, items);
                                               });
        if (threaded) b->Threads(threads)->UseRealTime();
        if (iterations != nullptr) b->Iterations(std::atoll(iterations));
      }
    }
  }
}

}  // namespace quendel::bench
