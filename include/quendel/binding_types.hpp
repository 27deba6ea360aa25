// What binding classes hold and their users see: the error that says where a document breaks its
// schema's shape, the owning pointer of recursive members, and the copies that wildcards keep.
// Generated headers include it through members.hpp; a program may include it alone to name these
// types.
//
// REQUIRES: the parser is initialised (a XercesInitializerGuard is alive) while an AnyElement is
// made, copied, compared or destroyed.
#pragma once

#include <quendel/document.hpp>
#include <quendel/export.hpp>
#include <quendel/values.hpp>

#include <xercesc/dom/DOMElement.hpp>

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace quendel {

// A structural failure, located in its document. what() is
//   "<system id>:<line>:<column>: <path>: expected <expected>, found <found>"
// with the system id left out when unknown and ":<line>:<column>" when locations were not
// recorded. The path is that of the element whose content or attributes are wrong, such as
// "/catalogue/item[2]/inStock" (an index is given where an element has siblings of its name).
// Text quoted in `found` is shortened on a character boundary.
class QUENDEL_API DocumentShapeError : public MalformedDocumentError {
 public:
  DocumentShapeError(Location location, std::string path, std::string expected, std::string found);
  DocumentShapeError(const DocumentShapeError& other);
  DocumentShapeError& operator=(const DocumentShapeError& other);
  ~DocumentShapeError() override;

  const Location& location() const noexcept { return location_; }
  const std::string& path() const noexcept { return path_; }
  const std::string& expected() const noexcept { return expected_; }
  const std::string& found() const noexcept { return found_; }

 protected:
  // For errors of other words: what() is `text`.
  DocumentShapeError(Location location, std::string path, std::string expected, std::string found,
                     const std::string& text);

 private:
  Location location_;
  std::string path_;
  std::string expected_;
  std::string found_;
};

// A value in a document that is not of its simple type, or breaks one of its facets, located.
// what() is
//   "<system id>:<line>:<column>: <path>: <text> is not <expected>[ (<reason>)]"
// for example `order.xml:12:7: /protocol/request[3]/@opcode: "zero" is not an xs:unsignedByte`;
// the path ends in "/@name" for an attribute. expected() is what the text should have been,
// found() the text quoted (as ValueError shortens it), reason() why it is not (may be empty).
class QUENDEL_API InvalidValueError : public DocumentShapeError {
 public:
  InvalidValueError(Location location, std::string path, std::string text, std::string expected,
                    std::string reason);
  InvalidValueError(const InvalidValueError& other);
  InvalidValueError& operator=(const InvalidValueError& other);
  ~InvalidValueError() override;

  const std::string& reason() const noexcept { return reason_; }

 private:
  std::string reason_;
};

// An attribute's value with a schema default: unset until read from a document that has the
// attribute or assigned by the program, and then written; unset, it reads as the default and is
// not written, so that a document read and written back keeps the attributes it had. Compares by
// value (an unset value equals one set to the default). Copies own their values.
template <class T>
class Defaulted {
 public:
  explicit Defaulted(T fallback) : fallback_(std::move(fallback)) {}
  Defaulted& operator=(T value) {
    value_ = std::move(value);
    return *this;
  }
  // The value: the one set, else the default.
  const T& get() const noexcept { return value_ ? *value_ : fallback_; }
  operator const T&() const noexcept { return get(); }  // NOLINT(google-explicit-constructor)
  const T& fallback() const noexcept { return fallback_; }
  // The value set (what is written), or none.
  const std::optional<T>& set() const noexcept { return value_; }
  bool isSet() const noexcept { return value_.has_value(); }
  // Sets `value`, or unsets when it is none.
  void assign(std::optional<T> value) { value_ = std::move(value); }
  void reset() noexcept { value_.reset(); }

  bool operator==(const Defaulted& other) const { return get() == other.get(); }
  bool operator!=(const Defaulted& other) const { return !(get() == other.get()); }

 private:
  std::optional<T> value_;
  T fallback_;
};

namespace detail {
template <class T>
inline constexpr bool isDefaulted = false;
template <class T>
inline constexpr bool isDefaulted<Defaulted<T>> = true;
}  // namespace detail

// A Defaulted compares with what its value compares with (`unit == "mm"`).
template <class T, class U, std::enable_if_t<!detail::isDefaulted<U>, int> = 0>
auto operator==(const Defaulted<T>& a, const U& b) -> decltype(a.get() == b) {
  return a.get() == b;
}
template <class T, class U, std::enable_if_t<!detail::isDefaulted<U>, int> = 0>
auto operator==(const U& a, const Defaulted<T>& b) -> decltype(a == b.get()) {
  return a == b.get();
}
template <class T, class U, std::enable_if_t<!detail::isDefaulted<U>, int> = 0>
auto operator!=(const Defaulted<T>& a, const U& b) -> decltype(!(a.get() == b)) {
  return !(a.get() == b);
}
template <class T, class U, std::enable_if_t<!detail::isDefaulted<U>, int> = 0>
auto operator!=(const U& a, const Defaulted<T>& b) -> decltype(!(a == b.get())) {
  return !(a == b.get());
}

// A copyable owning pointer for members whose type contains itself (directly or not), where a
// complete type is not at hand. It always reads as a value: a default-built (or moved-from) box
// allocates nothing and reads as a default-built T, so that a class holding its own type in a
// Box (or a std::variant whose first alternative is one) is default-constructible without
// recursion. Const access to an empty box returns one shared default T (a function-local static,
// never written); non-const access allocates the value first. Copies are deep, an empty box copies
// as empty; comparison is by value, an empty box equal to one holding a default T.
//
// T may be incomplete where a Box<T> member is declared; it must be complete where the box is
// constructed from a value, copied, compared, accessed or destroyed.
// Throws: std::bad_alloc, and what T's copy throws, from the functions that allocate.
template <class T>
class Box {
 public:
  Box() noexcept = default;
  Box(T value) : value_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  Box(Box&& other) noexcept = default;
  // Strong guarantee: on an exception this keeps its value.
  Box& operator=(const Box& other) {
    if (this != &other) {
      std::unique_ptr<T> copy = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
      value_ = std::move(copy);
    }
    return *this;
  }
  Box& operator=(Box&& other) noexcept = default;
  ~Box() = default;

  // The value; an empty box allocates a default T first.
  T& operator*() { return *held(); }
  T* operator->() { return held(); }
  // The value; an empty box gives the shared default T.
  const T& operator*() const { return value_ ? *value_ : defaultValue(); }
  const T* operator->() const { return &**this; }

  bool operator==(const Box& other) const {
    if (!value_ && !other.value_) return true;
    return **this == *other;
  }
  bool operator!=(const Box& other) const { return !(*this == other); }

 private:
  T* held() {
    if (!value_) value_ = std::make_unique<T>();
    return value_.get();
  }
  static const T& defaultValue() {
    static const T value{};
    return value;
  }

  std::unique_ptr<T> value_;
};

// Tells a binding class that the element it reads or writes is nil (xsi:nil="true"): its
// attributes are read or written, its content is not. Classes of complex types with attributes
// (or standing for several types, by xsi:type) that some element holds nillably have
//   T(const xercesc::DOMElement* element, NilElement);  // the attributes of a nil element
//   void writeToDOM(xercesc::DOMElement* element, NilElement) const;  // the attributes only
//   bool attributesEqual(const T& other) const;  // what a nil element of T holds
struct NilElement {};
inline constexpr NilElement nilElement{};

namespace detail {
template <class T>
auto nilAttributesEqual(const T& a, const T& b, int) -> decltype(a.attributesEqual(b)) {
  return a.attributesEqual(b);
}
template <class T>
bool nilAttributesEqual(const Box<T>& a, const Box<T>& b, int) {
  return nilAttributesEqual(*a, *b, 0);
}
template <class T>
bool nilAttributesEqual(const T&, const T&, long) {
  return true;
}
}  // namespace detail

// Whether `a` and `b` hold the same nil element: the same attributes (and the same type, by
// xsi:type) where T keeps them; always true for a T that keeps none (a simple value, a class of
// a type without attributes).
template <class T>
bool nilAttributesEqual(const T& a, const T& b) {
  return detail::nilAttributesEqual(a, b, 0);
}

// The value of a nillable element: nil (the element says xsi:nil="true" and has no content) or
// a value. A default-built one is not nil and holds a default T. When `nil` is set, the
// content of `value` is kept as it is but not written, and its attributes are the nil element's
// (for a class of a type with attributes: `<pid datatype="int" xsi:nil="true"/>` reads as nil
// with value.datatype "int", its text left default; a nil element read keeps no content).
// Compares nil with nil by their attributes, values with values.
template <class T>
struct Nillable {
  bool nil = false;
  T value{};

  bool operator==(const Nillable& other) const {
    if (nil != other.nil) return false;
    return nil ? nilAttributesEqual(value, other.value) : value == other.value;
  }
  bool operator!=(const Nillable& other) const { return !(*this == other); }
};

// An owned deep copy of an element matched by a wildcard (xs:any), kept so that it is written
// back as it was read. The copy declares the namespaces in scope where it was taken (so that
// prefixes in its text and attribute values keep their meaning), the default one included; where
// it is written, declarations already in scope there are left out. A default-built AnyElement
// holds none. Copies are deep; comparison is DOM node equality (names, namespaces, attributes,
// children) with namespace declarations left out. Copying and comparing walk the tree without
// recursion.
class QUENDEL_API AnyElement {
 public:
  AnyElement() noexcept;
  explicit AnyElement(const xercesc::DOMElement* element);
  AnyElement(const AnyElement& other);
  AnyElement(AnyElement&& other) noexcept;
  AnyElement& operator=(const AnyElement& other);
  AnyElement& operator=(AnyElement&& other) noexcept;
  ~AnyElement();

  // The copy; null when none is held. Owned by this object.
  const xercesc::DOMElement* element() const noexcept;

  bool operator==(const AnyElement& other) const;
  bool operator!=(const AnyElement& other) const { return !(*this == other); }

 private:
  DocumentPtr document_;
};

// An attribute matched by a wildcard (xs:anyAttribute): its namespace URI (empty: none), its
// qualified name as written, and its value.
struct AnyAttribute {
  std::u16string ns;
  std::u16string name;
  std::u16string value;
  bool operator==(const AnyAttribute& other) const {
    return ns == other.ns && name == other.name && value == other.value;
  }
  bool operator!=(const AnyAttribute& other) const { return !(*this == other); }
};

// The schema location hints of an element, as written: xsi:schemaLocation (pairs of a namespace
// URI and the location of a schema document for it) and xsi:noNamespaceSchemaLocation (the
// location of one for no namespace). Binding classes hold them as an OptionalBox, which is one
// null pointer for the elements that carry neither (most of them).
struct SchemaLocations {
  std::optional<std::u16string> schemaLocation;
  std::optional<std::u16string> noNamespaceSchemaLocation;
  bool operator==(const SchemaLocations& other) const {
    return schemaLocation == other.schemaLocation &&
           noNamespaceSchemaLocation == other.noNamespaceSchemaLocation;
  }
  bool operator!=(const SchemaLocations& other) const { return !(*this == other); }
};

}  // namespace quendel
