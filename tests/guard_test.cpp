// The guard's calls into the parser, observed through interposed Initialize and Terminate.
#include <quendel/xerces_initializer_guard.hpp>

#include "support/parser_calls.hpp"

#include <gtest/gtest.h>
#include <boost/thread/exceptions.hpp>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The parser lock failing to be taken: the next lockFailures calls of pthread_mutex_lock on this
// thread fail with EAGAIN, as boost::mutex's Windows implementation fails when the system cannot
// supply its event. ThreadSanitizer intercepts the function itself, so there it is left alone.
#if defined(__SANITIZE_THREAD__)
#define QUENDEL_TEST_LOCK_FAILURES 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUENDEL_TEST_LOCK_FAILURES 0
#endif
#endif
#ifndef QUENDEL_TEST_LOCK_FAILURES
#define QUENDEL_TEST_LOCK_FAILURES 1
#endif

#if QUENDEL_TEST_LOCK_FAILURES
namespace {
thread_local int lockFailures = 0;
}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
  using Fn = int (*)(pthread_mutex_t*);
  static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  if (lockFailures > 0) {
    --lockFailures;
    return EAGAIN;
  }
  return real(mutex);
}
#endif

namespace {

using quendel::XercesInitializerGuard;
using quendel::test::InjectedFailure;
using quendel::test::parserCalls;

static_assert(!std::is_copy_constructible_v<XercesInitializerGuard>);

// Counts calls made since the test started.
class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    initialize0_ = parserCalls().initializeCalls;
    terminate0_ = parserCalls().terminateCalls;
    overlaps0_ = parserCalls().overlaps;
  }
  long initializes() const { return parserCalls().initializeCalls - initialize0_; }
  long terminates() const { return parserCalls().terminateCalls - terminate0_; }
  long overlaps() const { return parserCalls().overlaps - overlaps0_; }

 private:
  long initialize0_ = 0, terminate0_ = 0, overlaps0_ = 0;
};

// Creating a document only works while the parser is initialised.
void useParser() {
  xercesc::DOMImplementation* impl =
      xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
  ASSERT_NE(impl, nullptr);
  impl->createDocument(nullptr, u"probe", nullptr)->release();
}

// True when a guard can be made and destroyed on another thread within a few seconds: the parser
// lock is free.
bool lockIsFree() {
  auto done = std::async(std::launch::async, [] { XercesInitializerGuard other; });
  return done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST_F(GuardTest, OneGuardMakesOneInitializeAndOneTerminate) {
  {
    XercesInitializerGuard guard;
    EXPECT_EQ(initializes(), 1);
    EXPECT_EQ(terminates(), 0);
    useParser();
  }
  EXPECT_EQ(initializes(), 1);
  EXPECT_EQ(terminates(), 1);
}

TEST_F(GuardTest, NestedGuardsKeepTheParserUntilTheOuterEnds) {
  {
    XercesInitializerGuard outer;
    {
      XercesInitializerGuard inner;
      EXPECT_EQ(initializes(), 2);
    }
    EXPECT_EQ(terminates(), 1);
    useParser();
  }
  EXPECT_EQ(initializes(), 2);
  EXPECT_EQ(terminates(), 2);
}

TEST_F(GuardTest, CallsOnManyThreadsNeverOverlap) {
  constexpr int kThreads = 16;
  auto churn = [](int guards) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([guards] {
        for (int i = 0; i < guards; ++i) {
          XercesInitializerGuard guard;
          if (i % 64 == 0) useParser();
        }
      });
    }
    for (std::thread& t : threads) t.join();
  };
  {
    // Nested calls are cheap, so thousands of them run with the parser held initialised here.
    XercesInitializerGuard keep;
    churn(500);
  }
  // A few rounds where guards really start and stop the parser.
  churn(4);
  EXPECT_EQ(initializes(), 1 + kThreads * 504);
  EXPECT_EQ(terminates(), initializes());
  EXPECT_EQ(overlaps(), 0);
}

// Ends a child process of a death test: status 0 when `failure` is empty, else 1 with `failure`
// on standard error, which the parent shows.
[[noreturn]] void exitChild(const std::string& failure) {
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  std::fflush(stderr);
  std::_Exit(failure.empty() ? 0 : 1);
}

// What constructing a guard threw: "" when it returned, the what() of a std::runtime_error, or
// "InjectedFailure".
std::string constructGuard() {
  try {
    XercesInitializerGuard guard;
    return "";
  } catch (const InjectedFailure&) {
    return "InjectedFailure";
  } catch (const std::runtime_error& e) {
    return e.what();
  }
}

bool refusesAsPoisoned(const std::string& thrown) {
  return thrown.find("could not be initialised earlier in this process") != std::string::npos;
}

// The failed Initialize leaves the process without a usable parser, so the case runs in a child
// process of its own.
TEST_F(GuardTest, InitializeFailureReachesTheCallerAndLaterGuardsRefuse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        parserCalls().failNextInitialize = true;
        const std::string first = constructGuard();
        if (first != "InjectedFailure") exitChild("the first guard gave \"" + first + "\"");
        if (initializes() != 1 || terminates() != 0) {
          exitChild("a failed guard must make one Initialize and no Terminate");
        }
        // The lock is free: a guard on another thread gets it at once, and refuses.
        auto other = std::async(std::launch::async, constructGuard);
        if (other.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
          exitChild("the parser lock is still held");
        }
        const std::string later = other.get();
        if (!refusesAsPoisoned(later)) exitChild("a later guard gave \"" + later + "\"");
        if (!refusesAsPoisoned(constructGuard())) exitChild("the refusal did not last");
        if (initializes() != 1 || terminates() != 0) {
          exitChild("a refusing guard called the parser");
        }
        exitChild("");
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(GuardTest, TerminateFailureIsDropped) {
  auto guard = std::make_optional<XercesInitializerGuard>();
  parserCalls().failNextTerminate = true;
  EXPECT_NO_THROW(guard.reset());
  EXPECT_FALSE(parserCalls().failNextTerminate) << "Terminate was not called";
  EXPECT_TRUE(lockIsFree());
  EXPECT_EQ(terminates(), initializes());
}

#if QUENDEL_TEST_LOCK_FAILURES
// The constructor passes the lock's exception on and calls nothing in the parser; the destructor
// skips its Terminate, throws nothing, and leaves the lock free.
TEST_F(GuardTest, ALockThatCannotBeTakenFailsTheConstructorAndSkipsTerminate) {
  lockFailures = 1;
  try {
    XercesInitializerGuard guard;
    ADD_FAILURE() << "the guard was made without the lock";
  } catch (const boost::lock_error& e) {
    EXPECT_EQ(e.native_error(), EAGAIN);
  }
  lockFailures = 0;
  EXPECT_EQ(initializes(), 0);

  auto guard = std::make_optional<XercesInitializerGuard>();
  lockFailures = 1;
  EXPECT_NO_THROW(guard.reset());
  lockFailures = 0;
  EXPECT_EQ(terminates(), 0);
  EXPECT_TRUE(lockIsFree());
  // The Initialize left unbalanced keeps the parser initialised, as a live guard would; balanced
  // here, so that the program ends with the parser shut down.
  useParser();
  xercesc::XMLPlatformUtils::Terminate();
}
#endif

TEST_F(GuardTest, AssignmentMakesNoParserCall) {
  {
    XercesInitializerGuard a;
    XercesInitializerGuard b;
    a = b;
    EXPECT_EQ(initializes(), 2);
    EXPECT_EQ(terminates(), 0);
  }
  EXPECT_EQ(terminates(), 2);
}

}  // namespace
