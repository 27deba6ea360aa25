// Registration of benchmark pairs: each library call beside a bare baseline that does the same
// useful work with the dependencies directly, over the same inputs, in the same binary.
//
// Names are "<operation>/<side>/<size>", side being "quendel" or "bare"; Google Benchmark appends
// "/threads:<t>" and "/real_time". The quendel side carries two counters that bench/run reads:
// "target", the largest acceptable ratio quendel / bare, and "items", the number of items one
// iteration handles (per-item cost = time / items).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quendel::bench {

using Body = std::function<void(benchmark::State&)>;

struct PairOptions {
  // Thread counts to run both sides at; more than one thread switches to wall-clock time.
  std::vector<int> threads{1};
};

void registerPair(const std::string& operation, const std::string& size, double target,
                  std::int64_t items, Body quendelSide, Body bareSide,
                  const PairOptions& options = {});

// Registration functions of the families, called from main.
void registerReaderPairs();
void registerGuardPairs();
void registerBindingPairs();

}  // namespace quendel::bench
