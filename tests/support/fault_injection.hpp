// Exhaustive allocation-failure injection: an operation is run once to count the allocations it
// makes, then once more for every k, with allocation number k failing, in turn in the parser's
// memory manager (the CountingMemoryManager of counting_main.cpp), in the global operator new
// (failing_new.cpp) and in the crypto library (crypto_memory.cpp). Each failed run must end with
// the expected exception, give back every block it took, and leave the operation's values in the
// state it promises.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace quendel::test {

enum class Source { parser, standard, crypto };

const char* nameOf(Source source);

// One call of a public operation together with its own fixture. The constructor builds the
// fixture and the destructor tears it down; only call() runs while allocations are counted or
// failed.
class Operation {
 public:
  virtual ~Operation() = default;

  // The call under test.
  virtual void call() = 0;
  // Checks after call() returned (the run without failure).
  virtual void checkResult() {}
  // Checks the exception that left call() when an allocation from `source` failed. By default the
  // parser's OutOfMemoryException for the parser, std::bad_alloc for operator new and
  // CryptoUtilityError for the crypto library.
  virtual void checkException(Source source, const std::exception_ptr& error);
  // Checks the state that the operation promises after an exception and returns how far the call
  // had got (0 when there is no such notion). Failing a later allocation must never give less.
  virtual int checkStateAfterFailure() { return 0; }
};

using OperationFactory = std::function<std::unique_ptr<Operation>()>;

struct FailurePoints {
  std::int64_t parser = 0;
  std::int64_t standard = 0;
  std::int64_t crypto = 0;

  std::int64_t& of(Source source) {
    return source == Source::parser ? parser : source == Source::standard ? standard : crypto;
  }
  std::int64_t of(Source source) const { return const_cast<FailurePoints*>(this)->of(source); }
  std::int64_t total() const { return parser + standard + crypto; }
};

// Runs the operations that `make` builds as described above and returns the number of failure
// points tried from each source. `label` names the operation in the closing summary.
FailurePoints injectEveryFailure(const std::string& label, const OperationFactory& make);

// Every operation run so far with its failure points, one line each, with the totals.
std::string injectionSummary();

// Expects `error` to hold an exception of type E and returns it (null when it does not).
template <typename E>
const E* exceptionAs(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const E& e) {
    return &e;  // the object lives as long as `error` holds it
  } catch (...) {
    return nullptr;
  }
}

}  // namespace quendel::test
