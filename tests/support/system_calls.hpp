// System-call failures on demand: a test program that links support/system_calls.cpp replaces
// fsync and close with versions that fail once when armed, and otherwise call the C library's.
// The library's own calls go through them, since the program's definitions come first.
#pragma once

namespace quendel::test {

enum class SystemCall { fsync, close };

// The next call of `call` (on any thread) fails with `error` without being made. A call made
// after that one goes through again.
void failNextCall(SystemCall call, int error);

// Whether a failure armed with failNextCall has not been used yet.
bool failureArmed(SystemCall call);

}  // namespace quendel::test
