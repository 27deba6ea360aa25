// The IDGenerator's naming form beside std::set<std::string>::insert of the same strings, for
// fresh names and for one name given again and again.
#include "pairs.hpp"

#include <quendel/id_generator.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quendel::bench {
namespace {

const std::size_t kCounts[] = {1000, 100000, 1000000};

const std::string kRepeatedName = "element";

// Fresh names in counter order, each a valid identifier, so each comes back unchanged.
const std::vector<std::string>& freshNames(std::size_t count) {
  static std::vector<std::string> names;
  while (names.size() < count) names.push_back("element" + std::to_string(names.size()));
  return names;
}

// What the generator hands out for kRepeatedName given `count` times: the name, then the name
// followed by 1, 2, ...
const std::vector<std::string>& repeatedResults(std::size_t count) {
  static std::vector<std::string> results{kRepeatedName};
  while (results.size() < count) results.push_back(kRepeatedName + std::to_string(results.size()));
  return results;
}

// Each iteration uses a fresh generator (or set); making and destroying it is not timed.
template <typename Container, typename Calls>
void timedCalls(benchmark::State& state, Calls calls) {
  timedLoop(state, [&] {
    pauseTiming(state);
    auto container = std::make_unique<Container>();
    resumeTiming(state);
    calls(*container);
    pauseTiming(state);
    container.reset();
    resumeTiming(state);
  });
}

Body freshQuendel(std::size_t count) {
  return [count](benchmark::State& state) {
    const auto& names = freshNames(count);
    timedCalls<quendel::IDGenerator>(state, [&](quendel::IDGenerator& generator) {
      for (std::size_t i = 0; i < count; ++i) benchmark::DoNotOptimize(generator(names[i]));
    });
  };
}

// The bare side records the same strings and hands back one copy of each.
Body freshBare(std::size_t count) {
  return [count](benchmark::State& state) {
    const auto& names = freshNames(count);
    timedCalls<std::set<std::string>>(state, [&](std::set<std::string>& issued) {
      for (std::size_t i = 0; i < count; ++i) {
        std::string result = *issued.insert(names[i]).first;
        benchmark::DoNotOptimize(result);
      }
    });
  };
}

Body repeatedQuendel(std::size_t count) {
  return [count](benchmark::State& state) {
    timedCalls<quendel::IDGenerator>(state, [&](quendel::IDGenerator& generator) {
      for (std::size_t i = 0; i < count; ++i) benchmark::DoNotOptimize(generator(kRepeatedName));
    });
  };
}

// The bare side makes the same two tree searches per call as the generator must (the name is
// found taken, the numbered string is recorded), with the numbered strings made beforehand.
Body repeatedBare(std::size_t count) {
  return [count](benchmark::State& state) {
    const auto& results = repeatedResults(count);
    timedCalls<std::set<std::string>>(state, [&](std::set<std::string>& issued) {
      for (std::size_t i = 0; i < count; ++i) {
        auto taken = issued.insert(kRepeatedName);
        if (!taken.second) taken = issued.insert(results[i]);
        std::string result = *taken.first;
        benchmark::DoNotOptimize(result);
      }
    });
  };
}

}  // namespace

void registerIdPairs() {
  for (std::size_t count : kCounts) {
    const auto n = static_cast<std::int64_t>(count);
    registerPair("id_fresh", std::to_string(count), 1.3, n, freshQuendel(count), freshBare(count));
  }
  for (std::size_t count : kCounts) {
    const auto n = static_cast<std::int64_t>(count);
    registerPair("id_repeated", std::to_string(count), 1.3, n, repeatedQuendel(count),
                 repeatedBare(count));
  }
}

}  // namespace quendel::bench
