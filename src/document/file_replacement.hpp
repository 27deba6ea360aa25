// What the two writers of files that replace others (replaceFile and ElementWriter) share: the
// mode of a new file, the name of the temporary file written beside the old one, and the blocking
// of SIGXFSZ while the temporary file is written. Internal to the library.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace quendel::detail {

// The permission bits that a new file gets from the process's umask (read without changing it,
// which umask() cannot do safely while other threads create files).
mode_t newFileMode();

// The name of the temporary file for `name` in `directory`, a template for mkostemp: "." + name +
// ".XXXXXX", with the name cut (on a character boundary) where that would be longer than the
// directory allows, so that every name that can be replaced has a temporary.
std::string temporaryName(const std::string& directory, const std::string& name);

// Writing past the file size limit (RLIMIT_FSIZE) raises SIGXFSZ, whose default action ends the
// process with the temporary file left behind; the write is to fail with EFBIG instead. While an
// object of this class lives, the signal is blocked for the calling thread only, and one that the
// writes raised is taken before the thread's mask is restored: the process's signal dispositions
// are never changed. A caller that blocks SIGXFSZ itself keeps what it blocked.
class FileSizeSignalBlock {
 public:
  FileSizeSignalBlock() noexcept;
  ~FileSizeSignalBlock();
  FileSizeSignalBlock(const FileSizeSignalBlock&) = delete;
  FileSizeSignalBlock& operator=(const FileSizeSignalBlock&) = delete;

 private:
  sigset_t previous_{};
  bool active_ = false;
};

}  // namespace quendel::detail
