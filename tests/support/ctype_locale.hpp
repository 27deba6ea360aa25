// Switching the character classification (LC_CTYPE) of a test process, also to locales that the
// test makes itself with localedef, such as a double-byte GBK or Big5 locale.
#pragma once

#include <string>

namespace quendel::test {

// Sets LC_CTYPE of the process to a locale for its lifetime and then puts back the one that was
// in force before. Check failure() before relying on the switch.
class ScopedCtype {
 public:
  // A locale the system has, such as "C" or "C.UTF-8".
  explicit ScopedCtype(const std::string& locale);
  // The locale `name` compiled by localedef from the character map `charmap` and the locale
  // source `source` (as `localedef -f charmap -i source`), made once per process in a temporary
  // directory that is removed at exit.
  ScopedCtype(const std::string& charmap, const std::string& source, const std::string& name);
  ~ScopedCtype();
  ScopedCtype(const ScopedCtype&) = delete;
  ScopedCtype& operator=(const ScopedCtype&) = delete;

  // Empty when the locale is in force; otherwise why it is not (the locale could not be made or
  // set), and nothing was changed.
  const std::string& failure() const { return failure_; }

 private:
  void enter(const std::string& locale, const char* locpath);

  std::string previous_;
  std::string failure_;
};

}  // namespace quendel::test
