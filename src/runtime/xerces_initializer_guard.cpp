#include <quendel/xerces_initializer_guard.hpp>

#include <boost/thread/exceptions.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/throw_exception.hpp>

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <stdexcept>

namespace quendel {
namespace {

// Serialises every Initialize and Terminate made by guards, and nothing else. It is held only for
// one such call, and nothing under it calls back into the library, so it need not be recursive.
boost::mutex parserLock;

// Set, under the parser lock, once an Initialize made by a guard has thrown. Xerces-C counts the
// call before it can fail, so from then on Initialize returns at once over a half-built parser,
// and Terminate would tear down what was never built: neither may be called again.
bool initialisationFailed = false;

// What can go wrong is out of line, so that a guard's own code is the lock, the parser's call and
// the unlock: a nested guard then costs what those three calls cost (bench/guard_bench.cpp).
#if defined(BOOST_THREAD_PLATFORM_PTHREAD)
// The exception boost::mutex::lock throws.
[[noreturn, gnu::cold, gnu::noinline]] void failToLock(int error) {
  boost::throw_exception(
      boost::lock_error(error, "boost: mutex lock failed in pthread_mutex_lock"));
}
#endif

[[noreturn, gnu::cold, gnu::noinline]] void refuseAfterFailedInitialisation() {
  throw std::runtime_error(
      "quendel::XercesInitializerGuard: the XML parser could not be initialised earlier in this "
      "process (XMLPlatformUtils::Initialize threw), so it cannot be used in this process");
}

// The parser lock held for the lifetime of the object. On POSIX this is what boost::mutex::lock
// and unlock do, less the retry on EINTR, which pthread_mutex_lock never returns, and with the
// throw moved out of line; elsewhere it is boost::mutex's own.
class ScopedParserLock {
 public:
  ScopedParserLock() {
#if defined(BOOST_THREAD_PLATFORM_PTHREAD)
    const int error = pthread_mutex_lock(parserLock.native_handle());
    if (__builtin_expect(error != 0, 0)) failToLock(error);
#else
    parserLock.lock();
#endif
  }
  ~ScopedParserLock() {
#if defined(BOOST_THREAD_PLATFORM_PTHREAD)
    pthread_mutex_unlock(parserLock.native_handle());
#else
    parserLock.unlock();
#endif
  }
  ScopedParserLock(const ScopedParserLock&) = delete;
  ScopedParserLock& operator=(const ScopedParserLock&) = delete;
};

}  // namespace

XercesInitializerGuard::XercesInitializerGuard() : initialised_(false) {
  const ScopedParserLock lock;
  if (initialisationFailed) refuseAfterFailedInitialisation();
  try {
    xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                          nullptr);
  } catch (...) {
    initialisationFailed = true;
    throw;
  }
  initialised_ = true;
}

XercesInitializerGuard::~XercesInitializerGuard() noexcept {
  try {
    const ScopedParserLock lock;
    if (initialised_) xercesc::XMLPlatformUtils::Terminate();
  } catch (...) {
    // A destructor must not throw, and there is nobody to report to. When the lock could not be
    // taken, Terminate is skipped: terminating unlocked could overlap another thread's call, and
    // leaving the parser initialised is harmless.
  }
}

XercesInitializerGuard& XercesInitializerGuard::operator=(const XercesInitializerGuard& other) {
  initialised_ = other.initialised_;
  return *this;
}

}  // namespace quendel
