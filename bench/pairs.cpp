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

struct Pair {
  std::string operation;
  std::string size;
  double target;
  std::int64_t items;
  Body quendelSide;
  Body bareSide;
  int threads;  // 0: not a threaded pair
};

std::vector<Pair>& pairs() {
  static std::vector<Pair> all;
  return all;
}

}  // namespace

void registerPair(const std::string& operation, const std::string& size, double target,
                  std::int64_t items, Body quendelSide, Body bareSide, const PairOptions& options) {
  const bool threaded = options.threads.size() > 1 || options.threads.front() != 1;
  for (int threads : options.threads) {
    pairs().push_back(
        Pair{operation, size, target, items, quendelSide, bareSide, threaded ? threads : 0});
  }
}

void registerBenchmarks() {
  const char* roundsSetting = std::getenv("QUENDEL_BENCH_ROUNDS");
  const int rounds = roundsSetting != nullptr ? std::max(1, std::atoi(roundsSetting)) : 1;
  const char* iterations = std::getenv("QUENDEL_BENCH_ITERATIONS");
  // Round by round over all pairs: a slow spell of the machine then spoils a few rounds of many
  // pairs, which the median drops, rather than every round of one pair.
  for (int round = 0; round < rounds; ++round) {
    for (const Pair& pair : pairs()) {
      // The two sides of a round run back to back, the first side changing from round to round,
      // so that each ratio is taken between two runs made under the same load.
      for (int turn = 0; turn < 2; ++turn) {
        const bool quendel = (turn == 0) == (round % 2 == 0);
        std::string name = pair.operation + (quendel ? "/quendel/" : "/bare/") + pair.size;
        if (rounds > 1) name += "/round:" + std::to_string(round);
        const Body& body = quendel ? pair.quendelSide : pair.bareSide;
        const double target = pair.target;
        const std::int64_t items = pair.items;
        auto* b = benchmark::RegisterBenchmark(name.c_str(),
                                               [body, target, items](benchmark::State& state) {
                                                 body(state);
                                                 setCounters(state, target, items);
                                               });
        if (pair.threads > 0) b->Threads(pair.threads)->UseRealTime();
        if (iterations != nullptr) b->Iterations(std::atoll(iterations));
      }
    }
  }
}

}  // namespace quendel::bench
