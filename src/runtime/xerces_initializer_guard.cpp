#include <quendel/xerces_initializer_guard.hpp>

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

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

}  // namespace

XercesInitializerGuard::XercesInitializerGuard() : initialised_(false) {
  boost::lock_guard<boost::mutex> lock(parserLock);
  if (initialisationFailed) {
    throw std::runtime_error(
        "quendel::XercesInitializerGuard: the XML parser could not be initialised earlier in this "
        "process (XMLPlatformUtils::Initialize threw), so it cannot be used in this process");
  }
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
    parserLock.lock();
  } catch (...) {
    // Terminating unlocked could overlap another thread's call; leaving the parser initialised
    // is harmless, so this guard's Terminate is skipped.
    return;
  }
  boost::lock_guard<boost::mutex> lock(parserLock, boost::adopt_lock);
  if (initialised_) {
    try {
      xercesc::XMLPlatformUtils::Terminate();
    } catch (...) {
      // A destructor must not throw, and there is nobody to report to.
    }
  }
}

XercesInitializerGuard& XercesInitializerGuard::operator=(const XercesInitializerGuard& other) {
  initialised_ = other.initialised_;
  return *this;
}

}  // namespace quendel
