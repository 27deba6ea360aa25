/*
 * Runs an operation once for each allocation it makes, failing a different one each time, and
 * checks the exception, the state left behind and the leak balance. A run without failure first
 * measures how many allocations come from each of the three sources; those totals bound the loops
 * that follow. Each run gets a fresh Operation from the factory. Totals are added to a table by
 * label, which injectionSummary prints.
 */
#include "support/fault_injection.hpp"

#include "support/counting_memory_manager.hpp"
#include "support/crypto_memory.hpp"
#include "support/failing_new.hpp"

#include <quendel/signing.hpp>

#include <gtest/gtest.h>
#include <xercesc/util/OutOfMemoryException.hpp>

#include <climits>
#include <map>
#include <sstream>

namespace quendel::test {
namespace {

std::map<std::string, FailurePoints>& tally() {
  static std::map<std::string, FailurePoints> points;
  return points;
}

constexpr Source kSources[] = {Source::parser, Source::standard, Source::crypto};

// The parser's counter is shared by all threads, whereas the other two belong to the calling
// thread. Differences between two readings are therefore meaningful only on one thread.
std::int64_t allocationsFrom(Source source) {
  switch (source) {
    case Source::parser:
      return parserMemory().allocations();
    case Source::standard:
      return StdAllocations::calls();
    case Source::crypto:
      return CryptoAllocations::calls();
  }
  return 0;
}

void failAfter(Source source, std::int64_t number) {
  switch (source) {
    case Source::parser:
      parserMemory().failAfter(number);
      break;
    case Source::standard:
      StdAllocations::failAfter(number);
      break;
    case Source::crypto:
      CryptoAllocations::failAfter(number);
      break;
  }
}

// The member initialisers read the counters, so merely constructing a Live takes a snapshot of
// that moment.
struct Live {
  std::int64_t parser = parserMemory().live();
  std::int64_t standard = StdAllocations::live();
  std::int64_t crypto = CryptoAllocations::live();
};

void expectBalanced(const Live& before, const char* when) {
  const Live after;
  EXPECT_EQ(after.parser, before.parser) << "parser blocks leaked " << when;
  EXPECT_EQ(after.standard, before.standard) << "operator new blocks leaked " << when;
  EXPECT_EQ(after.crypto, before.crypto) << "crypto library blocks leaked " << when;
}

}  // namespace

const char* nameOf(Source source) {
  switch (source) {
    case Source::parser:
      return "parser memory manager";
    case Source::standard:
      return "operator new";
    case Source::crypto:
      return "crypto library";
  }
  return "?";
}

// The error must not be null, which the caller checks. std::bad_alloc has to be caught before
// std::exception, its base, or it would be reported as unexpected.
void Operation::checkException(Source source, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const xercesc::OutOfMemoryException&) {
    EXPECT_EQ(source, Source::parser) << "OutOfMemoryException for a failure elsewhere";
  } catch (const std::bad_alloc&) {
    EXPECT_EQ(source, Source::standard) << "std::bad_alloc for a failure elsewhere";
  } catch (const CryptoUtilityError& e) {
    EXPECT_EQ(source, Source::crypto) << "CryptoUtilityError for a failure elsewhere: " << e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what();
  } catch (...) {
    ADD_FAILURE() << "unexpected exception of unknown type";
  }
}

// An operation with 5 parser, 10 operator new and 3 crypto allocations is called 20 times: once to
// warm up, once to measure and 18 times with a failure.
FailurePoints injectEveryFailure(const std::string& label, const OperationFactory& make) {
  // The first call may build what lives until the end of the program (the parser's and the
  // standard library's one-time state, the boolean writer's words): not a leak, and not counted.
  make()->call();

  // Without the installed functions the crypto count would stay 0, and the crypto loop below would
  // pass without trying anything.
  EXPECT_TRUE(CryptoAllocations::installed())
      << "the crypto library allocated before its allocation functions could be installed";
  FailurePoints points;
  {
    const Live before;
    {
      const std::unique_ptr<Operation> op = make();
      FailurePoints start;
      for (const Source source : kSources) start.of(source) = allocationsFrom(source);
      op->call();
      for (const Source source : kSources) {
        // The difference is taken before checkResult, so allocations made by the check do not
        // become failure points.
        points.of(source) = allocationsFrom(source) - start.of(source);
      }
      op->checkResult();
    }
    // The inner block has ended, so the operation and what it owned are gone before the live
    // counts are compared.
    expectBalanced(before, "by the run without failure");
  }

  for (const Source source : kSources) {
    const std::int64_t total = points.of(source);
    // Starts below any state value, and starts again for each source, so the first failure of a
    // source sets the level.
    int progress = INT_MIN;
    for (std::int64_t k = 1; k <= total; ++k) {
      SCOPED_TRACE(label + ": allocation " + std::to_string(k) + " of " + std::to_string(total) +
                   " from the " + nameOf(source) + " fails");
      // Taken after the trace message was built, because that message may hold operator new blocks
      // until the iteration ends.
      const Live before;
      {
        const std::unique_ptr<Operation> op = make();
        std::exception_ptr error;
        const std::int64_t start = allocationsFrom(source);
        failAfter(source, k);
        try {
          op->call();
        } catch (...) {
          error = std::current_exception();
        }
        // Failing is turned off before the checks. If the call never got as far as allocation k,
        // the armed failure would otherwise strike in them.
        failAfter(source, 0);
        // With start at 100 and k = 3, allocation 103 fails. A counter that stopped at 102 means
        // the failure was never reached; 103 or more without an exception means it was swallowed.
        const bool reached = allocationsFrom(source) - start >= k;
        if (error == nullptr) {
          ADD_FAILURE() << (reached ? "the failed allocation was swallowed: the call returned"
                                    : "the call made fewer allocations than in the first run");
        } else {
          op->checkException(source, error);
          error = nullptr;  // an exception may own memory of its own (a message)
          const int now = op->checkStateAfterFailure();
          // The state may stay equal or grow as k rises: 0, 0, 1 passes, while 0, 1, 0 fails at
          // the third.
          EXPECT_GE(now, progress) << "a later failure left an earlier state";
          progress = now;
        }
      }
      expectBalanced(before, "after the failure");
    }
  }

  // Filled in after all balance checks, since a new entry allocates and stays until exit. Repeated
  // runs under one label add up in one entry, so the summary counts labels as operations.
  FailurePoints& entry = tally()[label];
  for (const Source source : kSources) entry.of(source) += points.of(source);
  return points;
}

std::string injectionSummary() {
  std::ostringstream out;
  FailurePoints total;
  for (const auto& [label, points] : tally()) {
    out << "  " << label << ": " << points.parser << " parser + " << points.standard
        << " operator new + " << points.crypto << " crypto failure points\n";
    for (const Source source : kSources) total.of(source) += points.of(source);
  }
  out << "  " << tally().size() << " operations, " << total.total() << " failure points ("
      << total.parser << " parser, " << total.standard << " operator new, " << total.crypto
      << " crypto)\n";
  return out.str();
}

}  // namespace quendel::test
