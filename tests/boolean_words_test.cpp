// The boolean writer's two words: built once per process, at the first boolean write, even when
// many threads make it together, and built again at the next call when building threw.
//
// The real words are process-wide, so this program makes exactly one kind of real boolean write:
// the concurrent first one below. The build-once and retry rules are observed on the same
// template instantiated with a recording conversion, which gives each test its own words.
#include <quendel/writers.hpp>

#include "binding/boolean_words.hpp"
#include "platform/text_conversion.hpp"
#include "support/dom.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using quendel::detail::booleanWord;
using quendel::test::dataOf;
using quendel::test::Dom;

constexpr int kThreads = 12;

// Runs body(i) on kThreads threads that all start together, once every one of them is running.
template <typename Body>
void runTogether(Body body) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (!go.load()) std::this_thread::yield();
      body(i);
    });
  }
  while (ready.load() != kThreads) std::this_thread::yield();
  go = true;
  for (std::thread& t : threads) t.join();
}

// A conversion that records its calls, can fail once on a given word, and is slow enough that
// threads arriving together find the word still being built. Each Id is its own instantiation of
// booleanWord, with words of its own.
template <int Id>
struct Recorder {
  static std::mutex mutex;
  static std::vector<std::string> calls;
  static const char* failOn;

  static std::u16string convert(const char* text) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      calls.emplace_back(text);
      if (failOn != nullptr && std::strcmp(failOn, text) == 0) {
        failOn = nullptr;
        throw std::runtime_error("conversion failed");
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return quendel::platform::toUtf16(text);
  }
  static std::vector<std::string> recorded() {
    const std::lock_guard<std::mutex> lock(mutex);
    return calls;
  }
};
template <int Id>
std::mutex Recorder<Id>::mutex;
template <int Id>
std::vector<std::string> Recorder<Id>::calls;
template <int Id>
const char* Recorder<Id>::failOn = nullptr;

using Words = std::vector<std::string>;

TEST(BooleanWords, FirstCallsOnManyThreadsBuildEachWordOnce) {
  using R = Recorder<1>;
  std::vector<std::u16string> got(kThreads);
  runTogether(
      [&](int i) { got[static_cast<std::size_t>(i)] = booleanWord<&R::convert>(i % 2 == 0); });

  EXPECT_EQ(R::recorded(), (Words{"true", "false"}));
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(got[static_cast<std::size_t>(i)], i % 2 == 0 ? u"true" : u"false") << "thread " << i;
  }
  for (const bool value : {true, false}) booleanWord<&R::convert>(value);
  EXPECT_EQ(R::recorded().size(), 2u) << "later calls converted again";
}

TEST(BooleanWords, AFailedBuildIsTriedAgainAtTheNextCall) {
  using FirstFails = Recorder<2>;
  FirstFails::failOn = "true";
  EXPECT_THROW(booleanWord<&FirstFails::convert>(false), std::runtime_error);
  EXPECT_EQ(booleanWord<&FirstFails::convert>(false), u"false");
  EXPECT_EQ(booleanWord<&FirstFails::convert>(true), u"true");
  EXPECT_EQ(FirstFails::recorded(), (Words{"true", "true", "false"}));

  using SecondFails = Recorder<3>;
  SecondFails::failOn = "false";
  EXPECT_THROW(booleanWord<&SecondFails::convert>(true), std::runtime_error);
  EXPECT_EQ(booleanWord<&SecondFails::convert>(true), u"true");
  EXPECT_EQ(booleanWord<&SecondFails::convert>(false), u"false");
  EXPECT_EQ(SecondFails::recorded(), (Words{"true", "false", "false"}))
      << "a word already built must stay built";
}

// The only real boolean writes of this program, so they are the first of the process.
TEST(BooleanWriter, FirstWritesOnManyThreadsAllWriteTheRightWord) {
  std::vector<std::unique_ptr<Dom>> doms;
  for (int i = 0; i < kThreads; ++i) doms.push_back(std::make_unique<Dom>());
  runTogether(
      [&](int i) { quendel::writeToDOM(doms[static_cast<std::size_t>(i)]->root(), i % 2 == 0); });

  for (int i = 0; i < kThreads; ++i) {
    const xercesc::DOMNode* child = doms[static_cast<std::size_t>(i)]->root()->getFirstChild();
    ASSERT_NE(child, nullptr) << "thread " << i;
    EXPECT_EQ(child->getNextSibling(), nullptr) << "thread " << i;
    EXPECT_EQ(dataOf(child), i % 2 == 0 ? u"true" : u"false") << "thread " << i;
  }
}

}  // namespace
