// The two words of the boolean writer. Internal to the library.
#pragma once

#include <string>

namespace quendel::detail {

// The word of `value`, "true" or "false". The first call builds both words, "true" first, each by
// `Convert` from its NUL-terminated narrow literal; later calls only read them. The words are
// function-local statics: threads that make their first call together wait for one of them to
// build each word, and a word whose building threw is built again at the next call (a word already
// built stays built). The exception of `Convert` passes through.
//
// A template over the conversion so that its build-once behaviour can be observed with a
// counting conversion; the boolean writer instantiates it with the platform's toUtf16.
template <std::u16string (*Convert)(const char*)>
const std::u16string& booleanWord(bool value) {
  static const std::u16string trueWord = Convert("true");
  static const std::u16string falseWord = Convert("false");
  return value ? trueWord : falseWord;
}

}  // namespace quendel::detail
