// OptionalBox<T>: an optional value held out of line, for members of class type that are often
// absent. While empty it is one null pointer and has allocated nothing; when it holds a value, the
// value lives in one heap block that it owns. It has value semantics, as std::optional has: a copy
// copies the value, comparison compares values, and a move hands the block over without touching
// the value.
//
// T may be incomplete where an OptionalBox<T> member is declared (a type that contains itself,
// directly or through others); it must be complete where the box is constructed from a value,
// copied, compared, emplaced or destroyed, which for a class member is where the enclosing class's
// special members are defined.
//
// As a member of a binding class it reads and writes as std::optional does: Members::read resets
// it when the member is absent and fills it when present, writeMember writes the member only when
// a value is held, and as an alternative of a choice (std::variant) it is default-built empty, so
// that reading a choice whose alternatives contain the choice itself allocates nothing until an
// alternative is read.
#pragma once

#include <quendel/binding_support.hpp>

#include <xercesc/dom/DOMElement.hpp>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace quendel {

template <class T>
class OptionalBox {
 public:
  using value_type = T;

  // Empty; allocates nothing.
  constexpr OptionalBox() noexcept = default;
  constexpr OptionalBox(std::nullopt_t) noexcept {}
  // Holds a copy of `value` (or takes it by move).
  OptionalBox(const T& value) : value_(std::make_unique<T>(value)) {}
  OptionalBox(T&& value) : value_(std::make_unique<T>(std::move(value))) {}
  // Holds T(args...).
  template <class... Args>
  explicit OptionalBox(std::in_place_t, Args&&... args)
      : value_(std::make_unique<T>(std::forward<Args>(args)...)) {}

  // A deep copy: a new block when `other` holds a value, none otherwise.
  OptionalBox(const OptionalBox& other)
      : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  // Takes the block; `other` is left empty.
  OptionalBox(OptionalBox&& other) noexcept = default;
  // Strong guarantee: on an exception (of T's copy or of memory) this keeps its value.
  OptionalBox& operator=(const OptionalBox& other) {
    if (this != &other) {
      std::unique_ptr<T> copy = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
      value_ = std::move(copy);
    }
    return *this;
  }
  // Takes the block; `other` is left empty.
  OptionalBox& operator=(OptionalBox&& other) noexcept = default;
  OptionalBox& operator=(std::nullopt_t) noexcept {
    value_.reset();
    return *this;
  }
  // Assigns to the value held, or holds a new one when empty.
  OptionalBox& operator=(const T& value) {
    if (value_) {
      *value_ = value;
    } else {
      value_ = std::make_unique<T>(value);
    }
    return *this;
  }
  OptionalBox& operator=(T&& value) {
    if (value_) {
      *value_ = std::move(value);
    } else {
      value_ = std::make_unique<T>(std::move(value));
    }
    return *this;
  }
  ~OptionalBox() = default;

  bool has_value() const noexcept { return value_ != nullptr; }
  explicit operator bool() const noexcept { return value_ != nullptr; }

  // REQUIRES: has_value().
  T& operator*() & noexcept { return *value_; }
  const T& operator*() const& noexcept { return *value_; }
  T&& operator*() && noexcept { return std::move(*value_); }
  T* operator->() noexcept { return value_.get(); }
  const T* operator->() const noexcept { return value_.get(); }

  // The value; throws std::bad_optional_access when empty.
  T& value() & { return *checked(); }
  const T& value() const& { return *checked(); }
  // The value, or `fallback` converted to T when empty.
  template <class U>
  T value_or(U&& fallback) const& {
    return value_ ? *value_ : static_cast<T>(std::forward<U>(fallback));
  }

  // Holds T(args...) in place of any value held. The new value is built before the old one goes:
  // on an exception this keeps its value.
  template <class... Args>
  T& emplace(Args&&... args) {
    value_ = std::make_unique<T>(std::forward<Args>(args)...);
    return *value_;
  }
  // Empty again; the block is freed.
  void reset() noexcept { value_.reset(); }
  void swap(OptionalBox& other) noexcept { value_.swap(other.value_); }
  friend void swap(OptionalBox& a, OptionalBox& b) noexcept { a.swap(b); }

  // Equal when both are empty, or both hold equal values.
  friend bool operator==(const OptionalBox& a, const OptionalBox& b) {
    if (!a.value_ || !b.value_) return !a.value_ && !b.value_;
    return *a.value_ == *b.value_;
  }
  friend bool operator!=(const OptionalBox& a, const OptionalBox& b) { return !(a == b); }
  friend bool operator==(const OptionalBox& a, std::nullopt_t) noexcept { return !a; }
  friend bool operator==(std::nullopt_t, const OptionalBox& a) noexcept { return !a; }
  friend bool operator!=(const OptionalBox& a, std::nullopt_t) noexcept { return bool(a); }
  friend bool operator!=(std::nullopt_t, const OptionalBox& a) noexcept { return bool(a); }
  friend bool operator==(const OptionalBox& a, const T& b) { return a && *a.value_ == b; }
  friend bool operator==(const T& b, const OptionalBox& a) { return a && *a.value_ == b; }
  friend bool operator!=(const OptionalBox& a, const T& b) { return !(a == b); }
  friend bool operator!=(const T& b, const OptionalBox& a) { return !(a == b); }

 private:
  T* checked() const {
    if (!value_) throw std::bad_optional_access();
    return value_.get();
  }

  std::unique_ptr<T> value_;
};

// ---- As a member
// ---------------------------------------------------------------------------------

// A member that is there, read into `value` (a binding class is constructed in place; the old
// value, if any, goes once the new one is read). On an exception `value` is unchanged.
template <class T>
void readContent(const xercesc::DOMElement* element, OptionalBox<T>& value) {
  if constexpr (detail::readsByConstruction<T>) {
    detail::constructWithin(element, [&] { value.emplace(element); });
  } else {
    T read{};
    readContent(element, read);
    value = std::move(read);
  }
}

// The content of the value held; nothing when empty.
template <class T>
void writeContent(xercesc::DOMElement* element, const OptionalBox<T>& value) {
  if (value) writeContent(element, *value);
}

// The member `name` when a value is held; nothing otherwise.
template <class T>
void writeMember(xercesc::DOMElement* parent, XMLName name, const OptionalBox<T>& value) {
  if (value) writeMember(parent, name, *value);
}

}  // namespace quendel
