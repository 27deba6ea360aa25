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

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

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

namespace detail {

// The type at index I of T... found in one step (an overload chosen among the slots' bases)
// rather than by recursion, whose instantiations would grow with I times the number of types.
template <std::size_t I, class U>
struct ChoiceSlot {
  using type = U;
};
template <class Indices, class... T>
struct ChoiceSlots;
template <std::size_t... I, class... T>
struct ChoiceSlots<std::index_sequence<I...>, T...> : ChoiceSlot<I, T>... {};
template <std::size_t I, class U>
ChoiceSlot<I, U> choiceSlot(const ChoiceSlot<I, U>&);
template <std::size_t I, class... T>
using ChoiceAlternative = typename decltype(choiceSlot<I>(
    std::declval<ChoiceSlots<std::index_sequence_for<T...>, T...>>()))::type;

// The index of U among T... (sizeof...(T) when it is none of them).
template <class U, class... T>
constexpr std::size_t choiceIndex() {
  constexpr bool same[] = {std::is_same_v<U, T>...};
  for (std::size_t i = 0; i < sizeof...(T); ++i)
    if (same[i]) return i;
  return sizeof...(T);
}

// What a Choice does to the alternative it holds, one function per alternative type. They are
// templates of that type only, so that their names stay short however many alternatives a
// choice has.
template <class U>
void choiceMake(void* to) {
  ::new (to) U();
}
template <class U>
void choiceCopy(void* to, const void* from) {
  ::new (to) U(*static_cast<const U*>(from));
}
template <class U>
void choiceMove(void* to, void* from) noexcept {
  ::new (to) U(std::move(*static_cast<U*>(from)));
}
template <class U>
void choiceDestroy(void* at) noexcept {
  static_cast<U*>(at)->~U();
}
template <class U>
bool choiceEqual(const void* a, const void* b) {
  return *static_cast<const U*>(a) == *static_cast<const U*>(b);
}
template <class R, class F, class U>
R choiceVisit(F& f, void* at) {
  return f(*static_cast<U*>(at));
}
template <class R, class F, class U>
R choiceVisitConst(F& f, const void* at) {
  return f(*static_cast<const U*>(at));
}

struct ChoiceOperations {
  void (*make)(void*);
  void (*copy)(void*, const void*);
  void (*move)(void*, void*) noexcept;
  void (*destroy)(void*) noexcept;
  bool (*equal)(const void*, const void*);
};

}  // namespace detail

// One value of the distinct types T..., told apart by index(): what quendel-gen holds a choice of
// many alternatives as (a substitution group or a family of derived types with dozens or
// hundreds of members), where a std::variant's compile time and memory grow with the cube of
// the number of alternatives (its recursive union makes a type per tail, each spelled in full in
// the names of the functions instantiated for it). A Choice does what the generated code and
// its users do with a std::variant, each operation through one table of functions of the
// alternative types:
// index(), emplace<I>(...) and emplace<U>(...), quendel::get<I> and get<U>, get_if<U>,
// holds_alternative<U>, visit, ==, copies and moves; it converts from each alternative type.
//
// A default-built Choice holds a default-built first alternative. A Choice is never empty:
// emplace and assignment build the new value beside the old one and move it in, so that on an
// exception the old value is kept (strong guarantee); every alternative type must be nothrow
// move constructible. The types may be incomplete where a Choice is named, not where it is
// built, copied, compared, accessed or destroyed. Copies are deep; comparison compares the
// index, then the values. Throws: what the alternatives' constructors and == throw, and
// std::bad_variant_access from get when the alternative asked for is not the one held.
template <class... T>
class Choice {
  static_assert(sizeof...(T) > 0, "a Choice holds one of at least one type");

 public:
  // The type of alternative I.
  template <std::size_t I>
  using Alternative = detail::ChoiceAlternative<I, T...>;

  Choice() { construct(0, &detail::choiceMake<detail::ChoiceAlternative<0, T...>>); }
  template <std::size_t I, class... A>
  explicit Choice(std::in_place_index_t<I>, A&&... args) {
    ::new (static_cast<void*>(storage_)) Alternative<I>(std::forward<A>(args)...);
    index_ = I;
  }
  // From a value of one of the alternative types.
  template <class U, std::size_t I = detail::choiceIndex<std::decay_t<U>, T...>(),
            std::enable_if_t<I != sizeof...(T), int> = 0>
  Choice(U&& value) {  // NOLINT(google-explicit-constructor): as std::variant converts
    ::new (static_cast<void*>(storage_)) std::decay_t<U>(std::forward<U>(value));
    index_ = I;
  }
  Choice(const Choice& other) { construct(other.index_, other.storage_); }
  Choice(Choice&& other) noexcept {
    operations[other.index_].move(storage_, other.storage_);
    index_ = other.index_;
  }
  Choice& operator=(const Choice& other) {
    if (this != &other) *this = Choice(other);
    return *this;
  }
  Choice& operator=(Choice&& other) noexcept {
    if (this != &other) {
      operations[index_].destroy(storage_);
      operations[other.index_].move(storage_, other.storage_);
      index_ = other.index_;
    }
    return *this;
  }
  template <class U, std::size_t I = detail::choiceIndex<std::decay_t<U>, T...>(),
            std::enable_if_t<I != sizeof...(T), int> = 0>
  Choice& operator=(U&& value) {
    return *this = Choice(std::forward<U>(value));
  }
  ~Choice() { operations[index_].destroy(storage_); }

  // The index of the alternative held.
  std::size_t index() const noexcept { return index_; }

  // Replaces the value with alternative I (or the alternative of type U) built from `args`.
  template <std::size_t I, class... A>
  Alternative<I>& emplace(A&&... args) {
    Alternative<I> value(std::forward<A>(args)...);
    operations[index_].destroy(storage_);
    ::new (static_cast<void*>(storage_)) Alternative<I>(std::move(value));
    index_ = I;
    return *std::launder(reinterpret_cast<Alternative<I>*>(storage_));
  }
  template <class U, class... A, std::size_t I = detail::choiceIndex<U, T...>(),
            std::enable_if_t<I != sizeof...(T), int> = 0>
  U& emplace(A&&... args) {
    return emplace<I>(std::forward<A>(args)...);
  }
  // Replaces the value with a default-built alternative `index` (< sizeof...(T)).
  void emplaceDefault(std::size_t index) { *this = Choice(Default{}, index); }

  bool operator==(const Choice& other) const {
    return index_ == other.index_ && operations[index_].equal(storage_, other.storage_);
  }
  bool operator!=(const Choice& other) const { return !(*this == other); }

  // The alternative held, as U, or null when another one is held.
  template <class U>
  U* getIf() noexcept {
    constexpr std::size_t i = detail::choiceIndex<U, T...>();
    static_assert(i != sizeof...(T), "not an alternative of this Choice");
    return index_ == i ? std::launder(reinterpret_cast<U*>(storage_)) : nullptr;
  }
  template <class U>
  const U* getIf() const noexcept {
    constexpr std::size_t i = detail::choiceIndex<U, T...>();
    static_assert(i != sizeof...(T), "not an alternative of this Choice");
    return index_ == i ? std::launder(reinterpret_cast<const U*>(storage_)) : nullptr;
  }

  // f(alternative held), for an f that takes every alternative and returns one type.
  template <class F>
  decltype(auto) visit(F&& f) {
    using R = decltype(f(std::declval<detail::ChoiceAlternative<0, T...>&>()));
    static constexpr R (*call[])(F&, void*) = {&detail::choiceVisit<R, F, T>...};
    return call[index_](f, storage_);
  }
  template <class F>
  decltype(auto) visit(F&& f) const {
    using R = decltype(f(std::declval<const detail::ChoiceAlternative<0, T...>&>()));
    static constexpr R (*call[])(F&, const void*) = {&detail::choiceVisitConst<R, F, T>...};
    return call[index_](f, storage_);
  }

 private:
  static_assert((std::is_nothrow_move_constructible_v<T> && ...),
                "every alternative of a Choice is nothrow move constructible");
  static constexpr detail::ChoiceOperations operations[] = {
      {&detail::choiceMake<T>, &detail::choiceCopy<T>, &detail::choiceMove<T>,
       &detail::choiceDestroy<T>, &detail::choiceEqual<T>}...};

  struct Default {};
  Choice(Default, std::size_t index) { construct(index, operations[index].make); }
  void construct(std::size_t index, void (*make)(void*)) {
    make(storage_);
    index_ = index;
  }
  void construct(std::size_t index, const void* from) {
    operations[index].copy(storage_, from);
    index_ = index;
  }

  alignas(T...) unsigned char storage_[std::max({sizeof(T)...})];
  std::size_t index_ = 0;
};

// The alternative of a Choice at index I or of type U; throws std::bad_variant_access when
// another one is held.
template <std::size_t I, class... T>
detail::ChoiceAlternative<I, T...>& get(Choice<T...>& choice) {
  using U = detail::ChoiceAlternative<I, T...>;
  if (choice.index() != I) throw std::bad_variant_access();
  return *choice.template getIf<U>();
}
template <std::size_t I, class... T>
const detail::ChoiceAlternative<I, T...>& get(const Choice<T...>& choice) {
  using U = detail::ChoiceAlternative<I, T...>;
  if (choice.index() != I) throw std::bad_variant_access();
  return *choice.template getIf<U>();
}
template <class U, class... T>
U& get(Choice<T...>& choice) {
  if (U* held = choice.template getIf<U>()) return *held;
  throw std::bad_variant_access();
}
template <class U, class... T>
const U& get(const Choice<T...>& choice) {
  if (const U* held = choice.template getIf<U>()) return *held;
  throw std::bad_variant_access();
}
// The alternative of type U, or null when `choice` is null or holds another one.
template <class U, class... T>
U* get_if(Choice<T...>* choice) noexcept {
  return choice ? choice->template getIf<U>() : nullptr;
}
template <class U, class... T>
const U* get_if(const Choice<T...>* choice) noexcept {
  return choice ? choice->template getIf<U>() : nullptr;
}
template <class U, class... T>
bool holds_alternative(const Choice<T...>& choice) noexcept {
  return choice.template getIf<U>() != nullptr;
}
template <class F, class... T>
decltype(auto) visit(F&& f, Choice<T...>& choice) {
  return choice.visit(std::forward<F>(f));
}
template <class F, class... T>
decltype(auto) visit(F&& f, const Choice<T...>& choice) {
  return choice.visit(std::forward<F>(f));
}

// The value of a nillable element: nil (the element says xsi:nil="true" and has no content) or
// a value. A default-built one is not nil and holds a default T; `value` is kept as it is when
// `nil` is set, and not written. Compares nil with nil, values with values.
template <class T>
struct Nillable {
  bool nil = false;
  T value{};

  bool operator==(const Nillable& other) const {
    return nil == other.nil && (nil || value == other.value);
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

}  // namespace quendel
