// Interposed XMLPlatformUtils::Initialize and Terminate (parser_calls.cpp). A test executable that
// links parser_calls.cpp defines both functions itself, so the library's calls bind to these
// (ELF symbol interposition). They count the calls, record any two that overlap, forward to the
// real functions, and can be told to throw.
#pragma once

#include <atomic>
#include <stdexcept>

namespace quendel::test {

struct InjectedFailure : std::runtime_error {
  InjectedFailure() : std::runtime_error("injected parser failure") {}
};

struct ParserCalls {
  std::atomic<long> initializeCalls{0};
  std::atomic<long> terminateCalls{0};
  // Calls that started while another Initialize or Terminate was running.
  std::atomic<long> overlaps{0};
  // The next Initialize throws InjectedFailure without initialising anything.
  std::atomic<bool> failNextInitialize{false};
  // The next Terminate terminates and then throws InjectedFailure.
  std::atomic<bool> failNextTerminate{false};
  // Whether calls are forwarded to the real functions (off when no parser library is loaded).
  bool forward = true;
};

ParserCalls& parserCalls();

}  // namespace quendel::test
