#include "support/fault_injection.hpp"

#include "support/counting_memory_manager.hpp"
#include "support/failing_new.hpp"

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

std::int64_t allocationsFrom(Source source) {
  return source == Source::parser ? parserMemory().allocations() : StdAllocations::calls();
}

void failAfter(Source source, std::int64_t number) {
  if (source == Source::parser) {
    parserMemory().failAfter(number);
  } else {
    StdAllocations::failAfter(number);
  }
}

struct Live {
  std::int64_t parser = parserMemory().live();
  std::int64_t standard = StdAllocations::live();
};

void expectBalanced(const Live& before, const char* when) {
  const Live after;
  EXPECT_EQ(after.parser, before.parser) << "parser blocks leaked " << when;
  EXPECT_EQ(after.standard, before.standard) << "operator new blocks leaked " << when;
}

}  // namespace

const char* nameOf(Source source) {
  return source == Source::parser ? "parser memory manager" : "operator new";
}

void Operation::checkException(Source source, const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const xercesc::OutOfMemoryException&) {
    EXPECT_EQ(source, Source::parser) << "OutOfMemoryException for a failure of operator new";
  } catch (const std::bad_alloc&) {
    EXPECT_EQ(source, Source::standard) << "std::bad_alloc for a failure of the parser's manager";
  } catch (const std::exception& e) {
    ADD_FAILURE() << "unexpected exception: " << e.what();
  } catch (...) {
    ADD_FAILURE() << "unexpected exception of unknown type";
  }
}

FailurePoints injectEveryFailure(const std::string& label, const OperationFactory& make) {
  // The first call may build what lives until the end of the program (the parser's and the
  // standard library's one-time state, the boolean writer's words): not a leak, and not counted.
  make()->call();

  FailurePoints points;
  {
    const Live before;
    {
      const std::unique_ptr<Operation> op = make();
      const std::int64_t parser0 = allocationsFrom(Source::parser);
      const std::int64_t standard0 = allocationsFrom(Source::standard);
      op->call();
      points.parser = allocationsFrom(Source::parser) - parser0;
      points.standard = allocationsFrom(Source::standard) - standard0;
      op->checkResult();
    }
    expectBalanced(before, "by the run without failure");
  }

  for (const Source source : {Source::parser, Source::standard}) {
    const std::int64_t total = source == Source::parser ? points.parser : points.standard;
    int progress = INT_MIN;
    for (std::int64_t k = 1; k <= total; ++k) {
      SCOPED_TRACE(label + ": allocation " + std::to_string(k) + " of " + std::to_string(total) +
                   " from the " + nameOf(source) + " fails");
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
        failAfter(source, 0);
        const bool reached = allocationsFrom(source) - start >= k;
        if (error == nullptr) {
          ADD_FAILURE() << (reached ? "the failed allocation was swallowed: the call returned"
                                    : "the call made fewer allocations than in the first run");
        } else {
          op->checkException(source, error);
          error = nullptr;  // an exception may own memory of its own (a message)
          const int now = op->checkStateAfterFailure();
          EXPECT_GE(now, progress) << "a later failure left an earlier state";
          progress = now;
        }
      }
      expectBalanced(before, "after the failure");
    }
  }

  FailurePoints& entry = tally()[label];
  entry.parser += points.parser;
  entry.standard += points.standard;
  return points;
}

std::string injectionSummary() {
  std::ostringstream out;
  FailurePoints total;
  for (const auto& [label, points] : tally()) {
    out << "  " << label << ": " << points.parser << " parser + " << points.standard
        << " operator new failure points\n";
    total.parser += points.parser;
    total.standard += points.standard;
  }
  out << "  " << tally().size() << " operations, " << total.parser + total.standard
      << " failure points (" << total.parser << " parser, " << total.standard << " operator new)\n";
  return out.str();
}

}  // namespace quendel::test
