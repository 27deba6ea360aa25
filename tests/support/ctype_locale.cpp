#include "support/ctype_locale.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

namespace quendel::test {
namespace {

// The directory of the generated locales. A build that defines QUENDEL_TEST_LOCALE_CACHE keeps
// them there for every later test process (a locale such as GB18030 takes seconds to make);
// otherwise they go to a temporary directory of this process, removed with everything in it at
// exit.
class LocaleDirectory {
 public:
  ~LocaleDirectory() {
    if (path_.empty() || kept_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  // The directory, created at the first call; empty (and `failure` set) when it cannot be.
  const std::string& path(std::string& failure) {
    if (path_.empty()) {
      std::error_code error;
#ifdef QUENDEL_TEST_LOCALE_CACHE
      std::filesystem::create_directories(QUENDEL_TEST_LOCALE_CACHE, error);
      if (error) {
        failure =
            std::string("cannot create ") + QUENDEL_TEST_LOCALE_CACHE + ": " + error.message();
      } else {
        path_ = QUENDEL_TEST_LOCALE_CACHE;
        kept_ = true;
      }
#else
      std::string pattern =
          (std::filesystem::temp_directory_path(error) / "quendel-locales-XXXXXX").string();
      if (error || mkdtemp(pattern.data()) == nullptr) {
        failure = "cannot create a temporary directory for the generated locales";
      } else {
        path_ = pattern;
      }
#endif
    }
    return path_;
  }

  // Makes the locale `name` once; the result (empty or the reason of the failure) is kept. Test
  // processes running at the same time make it one after the other (a lock file beside it), and
  // it is written under a name of this process's own and then renamed into place, so that no
  // process ever sees half of one.
  const std::string& generate(const std::string& charmap, const std::string& source,
                              const std::string& name) {
    auto found = made_.find(name);
    if (found != made_.end()) return found->second;
    std::string failure;
    const std::string& directory = path(failure);
    if (failure.empty()) {
      const std::string final = directory + "/" + name;
      const int lock = open((final + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (lock >= 0) flock(lock, LOCK_EX);  // without the lock, processes only repeat the work
      if (!std::filesystem::exists(final + "/LC_CTYPE")) {
        const std::string draft = final + ".draft-" + std::to_string(getpid());
        failure = runLocaledef(charmap, source, draft);
        std::error_code error;
        if (failure.empty()) std::filesystem::rename(draft, final, error);
        // Another process may have put its own in place first, which serves as well.
        std::filesystem::remove_all(draft, error);
        if (failure.empty() && !std::filesystem::exists(final + "/LC_CTYPE")) {
          failure = "cannot put the locale in place as " + final;
        }
      }
      if (lock >= 0) close(lock);  // which releases the lock
    }
    return made_.emplace(name, std::move(failure)).first->second;
  }

 private:
  static std::string runLocaledef(const std::string& charmap, const std::string& source,
                                  const std::string& output) {
    const std::string command =
        "localedef -f '" + charmap + "' -i '" + source + "' '" + output + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "cannot run: " + command;
    std::string messages;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      messages.append(buffer, n);
    }
    const int status = pclose(pipe);
    // Exit status 1 means warnings only, with the locale written all the same.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) > 1 ||
        !std::filesystem::exists(output + "/LC_CTYPE")) {
      const std::string how = status != -1 && WIFEXITED(status)
                                  ? "exit status " + std::to_string(WEXITSTATUS(status))
                                  : "status " + std::to_string(status);
      return "`" + command + "` failed (" + how + "): " + messages;
    }
    return {};
  }

  std::string path_;
  bool kept_ = false;
  std::map<std::string, std::string> made_;
};

LocaleDirectory& localeDirectory() {
  static LocaleDirectory directory;
  return directory;
}

}  // namespace

ScopedCtype::ScopedCtype(const std::string& locale) { enter(locale, nullptr); }

ScopedCtype::ScopedCtype(const std::string& charmap, const std::string& source,
                         const std::string& name) {
  LocaleDirectory& directory = localeDirectory();
  failure_ = directory.generate(charmap, source, name);
  if (!failure_.empty()) {
    failure_ = "cannot generate the locale " + name +
               " (localedef needs the sources of Debian's locales package): " + failure_;
    return;
  }
  std::string ignored;
  enter(name, directory.path(ignored).c_str());
}

void ScopedCtype::enter(const std::string& locale, const char* locpath) {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  previous_ = current != nullptr ? current : "C";
  // glibc looks a locale up in LOCPATH at the time of setlocale; once loaded, the locale no
  // longer needs it, so the variable is put back at once.
  std::optional<std::string> oldLocpath;
  if (locpath != nullptr) {
    if (const char* old = std::getenv("LOCPATH")) oldLocpath = old;
    setenv("LOCPATH", locpath, 1);
  }
  const bool entered = std::setlocale(LC_CTYPE, locale.c_str()) != nullptr;
  if (locpath != nullptr) {
    if (oldLocpath) {
      setenv("LOCPATH", oldLocpath->c_str(), 1);
    } else {
      unsetenv("LOCPATH");
    }
  }
  if (!entered) {
    failure_ = "setlocale(LC_CTYPE, \"" + locale + "\") failed" +
               (locpath != nullptr ? std::string(" with LOCPATH=") + locpath : std::string());
    previous_.clear();
  }
}

ScopedCtype::~ScopedCtype() {
  if (!previous_.empty()) std::setlocale(LC_CTYPE, previous_.c_str());
}

}  // namespace quendel::test
