// Registration of benchmark pairs: each library call beside a bare baseline that does the same
// useful work with the dependencies directly, over the same inputs, in the same binary.
//
// Names are "<operation>/<side>/<size>", side being "quendel" or "bare"; Google Benchmark appends
// "/threads:<t>" and "/real_time". The quendel side carries two counters that bench/run reads:
// "target", the largest acceptable ratio quendel / bare, and "items", the number of items one
// iteration handles (per-item cost = time / items).
//
// Two settings come from the environment. QUENDEL_BENCH_ROUNDS=R registers each pair R times,
// as "<operation>/<side>/<size>/round:<k>", round by round over all pairs, the two sides of a
// round back to back (bench/run takes the median of the rounds' ratios). QUENDEL_BENCH_ITERATIONS=N runs every benchmark for
// exactly N iterations (bench/instructions).
#pragma once

#include <benchmark/benchmark.h>

// Valgrind's client requests, for bench/instructions; without its headers they do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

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

// Records a pair; registerBenchmarks turns the recorded pairs into benchmarks.
void registerPair(const std::string& operation, const std::string& size, double target,
                  std::int64_t items, Body quendelSide, Body bareSide,
                  const PairOptions& options = {});

// Registers the benchmarks of every recorded pair with Google Benchmark, in rounds.
void registerBenchmarks();

// The timed loop of every benchmark: `iteration()` once per iteration. Kept out of line under one
// name, so that bench/instructions can count the instructions of exactly these iterations
// (callgrind's --toggle-collect), without the set-up around them.
template <typename Iteration>
[[gnu::noinline]] void timedLoop(benchmark::State& state, Iteration&& iteration) {
  for (auto _ : state) iteration();
}

// Pause and resume the timing inside an iteration; under callgrind the paused work is not counted
// either. Outside valgrind the client requests cost a few instructions and do nothing.
inline void pauseTiming(benchmark::State& state) {
  state.PauseTiming();
  CALLGRIND_TOGGLE_COLLECT;
}
inline void resumeTiming(benchmark::State& state) {
  CALLGRIND_TOGGLE_COLLECT;
  state.ResumeTiming();
}

// Registration functions of the families, called from main.
void registerReaderPairs();
void registerGuardPairs();
void registerBindingPairs();
void registerIdPairs();
void registerSigningPairs();
void registerDocumentPairs();
void registerDatatypePairs();

// The catalogue through generated classes and through the binding toolkit's calls (built when the
// generator is), and the release of their documents (before the parser ends).
void registerGeneratedPairs();
void releaseGeneratedDocuments();

}  // namespace quendel::bench
