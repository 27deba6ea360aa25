// The failure of the nil check (readFromDOM(nil&)): content where none may be. Callers see a
// MalformedDocumentError with the default message; rethrowWithin tells it apart by its type, not
// by its message, which a class's own check may share.
#pragma once

#include <quendel/values.hpp>

namespace quendel::detail {

class NilContentError : public MalformedDocumentError {
 public:
  NilContentError() = default;
};

}  // namespace quendel::detail
