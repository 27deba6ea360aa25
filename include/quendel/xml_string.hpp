// XMLStr: the owning handle of one Xerces-C parser string.
#pragma once

#include <quendel/export.hpp>

#include <xercesc/util/XercesDefs.hpp>

#include <string>

namespace quendel {

// Owns one NUL-terminated XMLCh array, allocated, copied and freed with XMLString::replicate and
// XMLString::release through the parser's global memory manager. Every copy allocates; no two
// handles ever share a string.
//
// REQUIRES: the parser is initialised (a XercesInitializerGuard is alive) for the whole lifetime
// of the handle; destroy it before the last XMLPlatformUtils::Terminate.
// Throws: whatever the parser's memory manager throws when it runs out of memory
// (OutOfMemoryException with the default manager). A handle is not shared between threads by the
// library.
class QUENDEL_API XMLStr {
 public:
  // Holds a copy of `text` up to its first NUL code unit (all of it when it has none).
  XMLStr(const std::u16string& text);
  // Holds a copy of `text`; null gives a handle that holds no string.
  XMLStr(const XMLCh* text);
  // Holds a copy of `other`'s string (none when `other` holds none).
  XMLStr(const XMLStr& other);
  // Takes `other`'s string over; `other` is left holding none.
  XMLStr(XMLStr&& other) noexcept;
  ~XMLStr();

  // Holds a copy of `other`'s string. Self-assignment changes nothing. If the copy fails the
  // handle keeps its old string.
  XMLStr& operator=(const XMLStr& other);
  // Takes `other`'s string over, freeing the one held; `other` is left holding none.
  XMLStr& operator=(XMLStr&& other) noexcept;
  // Holds a copy of `text` (none when null); `text` may point into this handle's own string. If
  // the copy fails the handle keeps its old string.
  XMLStr& operator=(const XMLCh* text);

  // Equal code units up to the NUL; a handle without a string equals one holding "".
  bool operator==(const XMLStr& other) const;
  // The negation of operator==.
  bool operator!=(const XMLStr& other) const;
  // Orders by UTF-16 code-unit values; a handle without a string orders as "".
  bool operator<(const XMLStr& other) const;

  // A new string with the held characters; empty when the handle holds none.
  operator std::u16string() const;
  // The held pointer itself (null when none), owned by the handle and valid until it is assigned
  // to or destroyed.
  operator XMLCh*() const;

 private:
  // Frees the held string, if any, and leaves the handle holding none.
  void release() noexcept;

  XMLCh* text_;
};

}  // namespace quendel
