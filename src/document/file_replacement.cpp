/*
 * Three independent helpers for writing a temporary file beside its target: one derives a mode
 * from the process's umask, one fits a mkostemp template into the name limit, and one holds a
 * signal mask for an object's lifetime.
 */
#include "document/file_replacement.hpp"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>
#include <string>

namespace quendel::detail {

mode_t newFileMode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "Umask:") == 0) {
      // For "Umask:\t0022", stoul skips the tab and reads octal 022, so the result is 0666 & ~022
      // = 0644.
      return static_cast<mode_t>(0666 & ~std::stoul(line.substr(6), nullptr, 8));
    }
  }
  return 0644;
}

std::string temporaryName(const std::string& directory, const std::string& name) {
  constexpr std::size_t extra = 8;  // "." and ".XXXXXX"
  const long limit = ::pathconf(directory.c_str(), _PC_NAME_MAX);
  const std::size_t longest =
      limit > static_cast<long>(extra) ? static_cast<std::size_t>(limit) : std::size_t{255};
  std::size_t keep = name.size();
  if (keep + extra > longest) {
    // With a limit of 255, 247 bytes are kept; the loop then backs up while the first byte dropped
    // continues a UTF-8 character.
    keep = longest - extra;
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0u) == 0x80u) --keep;
  }
  return directory + "/." + name.substr(0, keep) + ".XXXXXX";
}

FileSizeSignalBlock::FileSizeSignalBlock() noexcept {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGXFSZ);
  // Stays false when the caller had already blocked the signal.
  active_ =
      ::pthread_sigmask(SIG_BLOCK, &set, &previous_) == 0 && sigismember(&previous_, SIGXFSZ) == 0;
}

FileSizeSignalBlock::~FileSizeSignalBlock() {
  if (!active_) return;
  sigset_t pending;
  if (::sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGXFSZ);
    const timespec now{0, 0};
    while (::sigtimedwait(&set, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace quendel::detail
