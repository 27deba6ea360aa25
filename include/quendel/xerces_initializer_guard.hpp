// XercesInitializerGuard: keeps the Xerces-C parser initialised for the lifetime of an object.
#pragma once

#include <quendel/export.hpp>

namespace quendel {

// Calls XMLPlatformUtils::Initialize on construction and XMLPlatformUtils::Terminate on
// destruction, each under one process-wide lock, so that no two such calls made by guards ever
// overlap, whichever threads make them. Guards may nest and overlap on any threads: the parser
// stays initialised while at least one guard lives (Xerces-C counts the calls). The library itself
// never creates a guard, and loading or unloading it never initialises or terminates the parser.
class QUENDEL_API XercesInitializerGuard {
 public:
  // Initialises the parser with its default locale, message directory, panic handler and memory
  // manager. Throws whatever taking the lock or Initialize throws; then no guard exists and no
  // Terminate call follows. Once an Initialize made by a guard has thrown, the parser is left
  // half built for the rest of the process: every later guard throws std::runtime_error at once,
  // saying so, and calls nothing in the parser.
  XercesInitializerGuard();
  // Terminates the parser once, balancing this guard's Initialize. Never throws: an exception of
  // Terminate is dropped, and if the lock cannot be taken the Terminate call is skipped (the parser
  // then stays initialised).
  ~XercesInitializerGuard() noexcept;

  // Not copyable: a copy would call Terminate without an Initialize of its own.
  XercesInitializerGuard(const XercesInitializerGuard&) = delete;
  // Copies `other`'s initialised flag; takes no lock and calls nothing in the parser. Between two
  // live guards this changes nothing.
  XercesInitializerGuard& operator=(const XercesInitializerGuard& other);

 private:
  bool initialised_;
};

}  // namespace quendel
