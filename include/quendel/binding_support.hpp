// The runtime side of generated code: what generated readers and writers call and nothing else
// needs. Member elements are read at a cursor (one, optional, repeated, a choice), their content
// read and written by the member's type, attributes by namespace and local name, wildcard content
// kept as owned copies, and errors say where.
//
// A binding class T is anything with `explicit T(const xercesc::DOMElement*)`, which reads an
// element (its attributes, then its members through a Members cursor, then Members::end), and
// `void writeToDOM(xercesc::DOMElement*) const`, which fills an empty element. The content of a
// member is read by its type: std::u16string (the text exactly as written, whitespace included),
// bool (the boolean reader's rule), nil (no content but whitespace), AnyElement, Box<T> or a
// binding class.
//
// Text is read from text nodes and CDATA sections alike (adjacent ones joined), so that a DOM from
// any Xerces-C parser binds, also one that keeps CDATA sections as nodes (XercesDOMParser's
// default); a whitespace-only CDATA section between members is skipped as whitespace-only text is.
// The readers of readers.hpp keep to their own rule, in which a CDATA section is not text.
//
// Names are XMLName values: two pointers, so that a literal name costs no allocation.
//
// REQUIRES: the parser is initialised (a XercesInitializerGuard is alive). Calls that touch the
// same document must be serialised by the caller.
// Throws: DocumentShapeError (a MalformedDocumentError) for every structural failure; exceptions
// of the DOM, of the parser's memory manager and of the standard library pass through.
#pragma once

#include <quendel/binding_types.hpp>
#include <quendel/datatypes.hpp>
#include <quendel/document.hpp>
#include <quendel/export.hpp>
#include <quendel/values.hpp>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace quendel {

// The name of a member element or attribute: its namespace URI (null or empty: no namespace) and
// its local name. Neither is copied; both must outlive the call they are passed to.
// A node of a document parsed with namespaces matches when its namespace URI and local name are
// these. A node of a document parsed without namespaces (one without a local name) matches when
// its qualified name, prefix included, equals `local`, whatever `ns` says.
struct XMLName {
  const XMLCh* ns;
  const XMLCh* local;
};

template <class T>
class OptionalBox;  // optional_box.hpp

// No upper bound on a repeated member.
inline constexpr std::size_t unbounded = std::numeric_limits<std::size_t>::max();

namespace detail {
// Rethrows `error` as a DocumentShapeError located at `element` (the element whose content was
// being read); a DocumentShapeError is rethrown unchanged. Must be called from a handler.
[[noreturn]] QUENDEL_API void rethrowWithin(const MalformedDocumentError& error,
                                            const xercesc::DOMElement* element);
}  // namespace detail

// ---- Document elements and refusals ------------------------------------------------------------

// The document element of `document`, which must be an element named `name`. Throws
// DocumentShapeError at "/" otherwise: "expected <name>, found ..." (the element found, or "no
// document element"), naming both namespaces when the local names agree and the namespaces
// differ. `document` may be null (no document element).
QUENDEL_API const xercesc::DOMElement* documentElement(const xercesc::DOMDocument* document,
                                                       XMLName name);

// Throws DocumentShapeError located at `element`: its attribute `attribute` (read by an attribute
// wildcard) is in a namespace that the wildcard does not allow.
[[noreturn]] QUENDEL_API void refuseAttribute(const xercesc::DOMElement* element,
                                              const AnyAttribute& attribute);

// Whether `node` is an element named `name`. False for null.
QUENDEL_API bool isElementNamed(const xercesc::DOMNode* node, XMLName name);

// The index of the name among the `count` names at `names` that `element` is named (by the rule
// of XMLName), or `count` when it has none of them. The names are tried from index `first` on
// (0 when `first` is `count` or more), then from 0: with distinct names the result is the same
// whatever `first` is, and a caller that expects the names in order finds the expected one at
// its first comparison. The element's own name is fetched once, whatever `count` is.
QUENDEL_API std::size_t nameIndex(const xercesc::DOMElement* element, const XMLName* names,
                                  std::size_t count, std::size_t first = 0) noexcept;

// ---- Content of one member element, by the member's type --------------------------------------

// The text of `element`, exactly: every text node and CDATA section joined, whitespace-only text
// included. Throws DocumentShapeError when it holds anything but text (an element, a comment,
// ...). On an exception `value` is unchanged.
QUENDEL_API void readContent(const xercesc::DOMElement* element, std::u16string& value);
// The same text in UTF-8.
QUENDEL_API void readContent(const xercesc::DOMElement* element, std::string& value);
// By the boolean reader's rule; nothing but the text may be there.
QUENDEL_API void readContent(const xercesc::DOMElement* element, bool& value);
// Nothing but whitespace-only text may be there.
QUENDEL_API void readContent(const xercesc::DOMElement* element, nil& value);
namespace detail {
// Whether T is read by constructing it from the member element (a binding class, AnyElement).
template <class T>
inline constexpr bool readsByConstruction =
    std::is_class_v<T> && !std::is_same_v<T, std::u16string> && !std::is_same_v<T, std::string> &&
    std::is_constructible_v<T, const xercesc::DOMElement*>;

// Whether T is the value of simple content (text, a boolean) or of none (nil).
template <class T>
inline constexpr bool holdsSimpleContent =
    std::is_same_v<T, std::u16string> || std::is_same_v<T, std::string> ||
    std::is_same_v<T, bool> || std::is_same_v<T, nil>;

// Calls `construct`, which builds a binding class from `element`; a plain MalformedDocumentError
// from inside it (the nil check) is located at `element`.
template <class Construct>
void constructWithin(const xercesc::DOMElement* element, Construct&& construct) {
  try {
    construct();
  } catch (const DocumentShapeError&) {
    throw;
  } catch (const MalformedDocumentError& error) {
    rethrowWithin(error, element);
  }
}
}  // namespace detail

// A binding class; a plain MalformedDocumentError from inside it (the nil check) is located at
// `element`.
template <class T>
void readContent(const xercesc::DOMElement* element, T& value) {
  detail::constructWithin(element, [&] { value = T(element); });
}
template <class T>
void readContent(const xercesc::DOMElement* element, Box<T>& value) {
  readContent(element, *value);
}
// A member that is there, read into `value` (a binding class is constructed in place). On an
// exception `value` may be empty.
template <class T>
void readContent(const xercesc::DOMElement* element, std::optional<T>& value) {
  if constexpr (detail::readsByConstruction<T>) {
    detail::constructWithin(element, [&] { value.emplace(element); });
  } else {
    readContent(element, value.emplace());
  }
}

// The content of a member element, read by its type as readContent reads it. The element of a
// text, boolean or nil member has a simple type or none, which declares no attributes: one that
// is neither a namespace declaration nor in the XML Schema instance namespace throws
// DocumentShapeError, as it does on the element of a binding class (whose constructor checks
// its own).
QUENDEL_API void checkAttributes(const xercesc::DOMElement* element, const XMLName* declared,
                                 std::size_t count);  // see Attributes below
template <class T>
void readMemberContent(const xercesc::DOMElement* element, T& value) {
  if constexpr (detail::holdsSimpleContent<T>) {
    if (element->hasAttributes()) checkAttributes(element, nullptr, 0);
  }
  readContent(element, value);
}
template <class T>
void readMemberContent(const xercesc::DOMElement* element, std::optional<T>& value) {
  if constexpr (detail::holdsSimpleContent<T>) {
    if (element->hasAttributes()) checkAttributes(element, nullptr, 0);
  }
  readContent(element, value);
}
template <class T>
void readMemberContent(const xercesc::DOMElement* element, OptionalBox<T>& value) {
  if constexpr (detail::holdsSimpleContent<T>) {
    if (element->hasAttributes()) checkAttributes(element, nullptr, 0);
  }
  readContent(element, value);
}

// Whether `element` says xsi:nil="true" (or "1", whitespace around it allowed). A nil element
// may hold nothing (no element, no text) and no attribute but namespace declarations and those of
// the XML Schema instance namespace: throws DocumentShapeError otherwise.
QUENDEL_API bool readNil(const xercesc::DOMElement* element);
// Sets xsi:nil="true" on `element` (declaring the prefix xsi where it is not bound).
QUENDEL_API void writeNil(xercesc::DOMElement* element);
// The element of a nillable member: nil, or its content read by the type.
template <class T>
void readMemberContent(const xercesc::DOMElement* element, Nillable<T>& value) {
  if (readNil(element)) {
    value.nil = true;
    return;
  }
  readMemberContent(element, value.value);
  value.nil = false;
}
template <class T>
void readContent(const xercesc::DOMElement* element, Nillable<T>& value) {
  readMemberContent(element, value);
}

// The text of mixed content: the text before each child element of `element`, then the text after
// the last, as `text` (one more entry than child elements; text and CDATA sections joined, other
// nodes left out). Left empty when all of it is empty, so that elements without text cost no
// allocation. On an exception `text` is unchanged.
QUENDEL_API void readMixedText(const xercesc::DOMElement* element,
                               std::vector<std::u16string>& text);
// Puts `text` back between the child elements of `element` (which its members were written to):
// entry i before child element i, the entries past the last child element after it. Empty entries
// make no node.
QUENDEL_API void writeMixedText(xercesc::DOMElement* element,
                                const std::vector<std::u16string>& text);

// Appends text (nothing for empty text), "true"/"false", nothing, a binding class's content.
QUENDEL_API void writeContent(xercesc::DOMElement* element, const std::u16string& value);
// UTF-8 text (an ill-formed sequence becomes U+FFFD).
QUENDEL_API void writeContent(xercesc::DOMElement* element, const std::string& value);
QUENDEL_API void writeContent(xercesc::DOMElement* element, bool value);
QUENDEL_API void writeContent(xercesc::DOMElement* element, const nil& value);
// The attributes and children of the element `value` holds, copied (nothing when it holds none).
QUENDEL_API void writeContent(xercesc::DOMElement* element, const AnyElement& value);
template <class T>
void writeContent(xercesc::DOMElement* element, const T& value) {
  value.writeToDOM(element);
}
template <class T>
void writeContent(xercesc::DOMElement* element, const Box<T>& value) {
  writeContent(element, *value);
}
// xsi:nil="true" when nil; the value's content otherwise.
template <class T>
void writeContent(xercesc::DOMElement* element, const Nillable<T>& value) {
  if (value.nil)
    writeNil(element);
  else
    writeContent(element, value.value);
}

namespace detail {
// Whether W wraps values of Codec (std::optional<T>, std::vector<T>) rather than being one: a
// codec's value may itself be a vector (binary data, a list).
template <class Codec, class W>
using IfWrapper = std::enable_if_t<!std::is_same_v<W, typename Codec::type>>;
}  // namespace detail

// The content of a member element of a typed simple value, read by Codec (defined below, with
// the typed readers).
template <class Codec, class T>
void readMemberValue(const xercesc::DOMElement* element, T& value);
template <class Codec, class T>
auto readMemberValue(const xercesc::DOMElement* element, std::optional<T>& value)
    -> detail::IfWrapper<Codec, std::optional<T>>;
template <class Codec, class T>
void readMemberValue(const xercesc::DOMElement* element, Nillable<T>& value);

// ---- Reading members ---------------------------------------------------------------------------

// Tells Members that text between members is content of its own (mixed content, read with
// readMixedText), to be stepped over like whitespace.
struct MixedContent {};
inline constexpr MixedContent mixedContent{};

// A cursor over the children of one element, for reading its members in order. Whitespace-only
// text between members is skipped (all text, for mixed content). The element must outlive the
// cursor.
class QUENDEL_API Members {
 public:
  // At the first child of `element`.
  explicit Members(const xercesc::DOMElement* element) noexcept;
  // At the first child of `element`, whose text is mixed content.
  Members(const xercesc::DOMElement* element, MixedContent) noexcept;

  const xercesc::DOMElement* element() const noexcept { return element_; }
  // The next child still to be read; null at the end.
  const xercesc::DOMNode* position() const noexcept { return cursor_; }
  void seek(const xercesc::DOMNode* cursor) noexcept { moveTo(cursor); }

  // The next member, after whitespace-only text, if it is an element named `name`; null
  // otherwise. Does not move.
  const xercesc::DOMElement* peek(XMLName name) const;
  // The next member if it is an element (whatever its name); null otherwise. Does not move.
  const xercesc::DOMElement* peekElement() const;
  // If the next member is named `name`: moves past it and returns it. Otherwise returns null and
  // does not move.
  const xercesc::DOMElement* take(XMLName name);
  // Takes the next member, which must be named `name`; throws DocumentShapeError ("expected
  // <name>, found ...") otherwise.
  const xercesc::DOMElement* expect(XMLName name);
  // Checks that nothing but whitespace-only text is left; throws DocumentShapeError ("expected the
  // end of <element>, found ...") otherwise.
  void end();
  // Throws DocumentShapeError at the cursor: `expected` in words, found what is there.
  [[noreturn]] void fail(const std::string& expected) const;

  // The read functions below read each member's content with readMemberContent: the element of
  // a text, boolean or nil member carrying an attribute (other than a namespace declaration or
  // one of the schema instance namespace) throws DocumentShapeError.

  // Exactly one member `name`.
  template <class T>
  void read(XMLName name, T& value) {
    const xercesc::DOMElement* member = expect(name);
    readMemberContent(member, value);
  }
  // At most one member `name`; reset when absent.
  template <class T>
  void read(XMLName name, std::optional<T>& value) {
    value.reset();
    if (const xercesc::DOMElement* member = take(name)) readMemberContent(member, value);
  }
  // The same, for a member held out of line (optional_box.hpp).
  template <class T>
  void read(XMLName name, OptionalBox<T>& value) {
    value.reset();
    if (const xercesc::DOMElement* member = take(name)) readMemberContent(member, value);
  }
  // From `min` to `max` members `name`; fewer than `min`, or one more after `max`, throws.
  template <class T>
  void read(XMLName name, std::vector<T>& values, std::size_t min = 0,
            std::size_t max = unbounded) {
    values.clear();
    while (const xercesc::DOMElement* member = take(name)) {
      if (values.size() == max) failTooMany(&name, 1, member, max);
      if constexpr (std::is_same_v<T, bool>) {  // std::vector<bool> hands out no bool&
        bool value = false;
        readMemberContent(member, value);
        values.push_back(value);
      } else if constexpr (detail::readsByConstruction<T>) {
        detail::constructWithin(member, [&] { values.emplace_back(member); });
      } else {
        readMemberContent(member, values.emplace_back());
      }
    }
    if (values.size() < min) failTooFew(name, values.size(), min);
  }

  // The same for members of a typed simple value, read by Codec (see readContentValue).
  template <class Codec, class T>
  void readValue(XMLName name, T& value) {
    readMemberValue<Codec>(expect(name), value);
  }
  template <class Codec, class T>
  auto readValue(XMLName name, std::optional<T>& value)
      -> detail::IfWrapper<Codec, std::optional<T>> {
    value.reset();
    if (const xercesc::DOMElement* member = take(name)) readMemberValue<Codec>(member, value);
  }
  template <class Codec, class T>
  auto readValue(XMLName name, std::vector<T>& values, std::size_t min = 0,
                 std::size_t max = unbounded) -> detail::IfWrapper<Codec, std::vector<T>> {
    values.clear();
    while (const xercesc::DOMElement* member = take(name)) {
      if (values.size() == max) failTooMany(&name, 1, member, max);
      readMemberValue<Codec>(member, values.emplace_back());
    }
    if (values.size() < min) failTooFew(name, values.size(), min);
  }

  // A choice among element alternatives: `names[i]` selects alternative i of the variant.
  template <class... T>
  void readChoice(const XMLName (&names)[sizeof...(T)], std::variant<T...>& value) {
    if (!takeChoice(names, value)) failChoice(names, sizeof...(T));
  }
  template <class... T>
  void readChoice(const XMLName (&names)[sizeof...(T)], std::optional<std::variant<T...>>& value) {
    value.reset();
    std::variant<T...> taken;
    if (takeChoice(names, taken)) value = std::move(taken);
  }
  template <class... T>
  void readChoice(const XMLName (&names)[sizeof...(T)], std::vector<std::variant<T...>>& values,
                  std::size_t min = 0, std::size_t max = unbounded) {
    values.clear();
    for (;;) {
      const xercesc::DOMElement* next = peekElement();
      if (next == nullptr || choiceIndex(names, sizeof...(T), next) == sizeof...(T)) break;
      if (values.size() == max) failTooMany(names, sizeof...(T), next, max);
      takeChoice(names, values.emplace_back());
    }
    if (values.size() < min) failChoiceTooFew(names, sizeof...(T), values.size(), min);
  }
  // The same for a choice of many alternatives held as a Choice.
  template <class... T>
  void readChoice(const XMLName (&names)[sizeof...(T)], Choice<T...>& value) {
    if (!takeChoice(names, value)) failChoice(names, sizeof...(T));
  }
  template <class... T>
  void readChoice(const XMLName (&names)[sizeof...(T)], std::optional<Choice<T...>>& value) {
    value.reset();
    Choice<T...> taken;
    if (takeChoice(names, taken)) value = std::move(taken);
  }
  template <class... T>
  void readChoice(const XMLName (&names)[sizeof...(T)], std::vector<Choice<T...>>& values,
                  std::size_t min = 0, std::size_t max = unbounded) {
    values.clear();
    for (;;) {
      const xercesc::DOMElement* next = peekElement();
      if (next == nullptr || choiceIndex(names, sizeof...(T), next) == sizeof...(T)) break;
      if (values.size() == max) failTooMany(names, sizeof...(T), next, max);
      takeChoice(names, values.emplace_back());
    }
    if (values.size() < min) failChoiceTooFew(names, sizeof...(T), values.size(), min);
  }

  // From `min` to `max` elements that `matches(const DOMElement*)` accepts, kept as copies.
  template <class Matches>
  void readAny(std::vector<AnyElement>& values, std::size_t min, std::size_t max,
               Matches&& matches) {
    values.clear();
    for (;;) {
      const xercesc::DOMElement* next = peekElement();
      if (next == nullptr || !matches(next)) break;
      if (values.size() == max) failTooMany(nullptr, 0, next, max);
      values.emplace_back(next);
      moveTo(next->getNextSibling());
    }
    if (values.size() < min) {
      fail("at least " + std::to_string(min) + " wildcard elements (" +
           std::to_string(values.size()) + " read)");
    }
  }

 private:
  // The index of the name that `element` matches, or `count` for none.
  static std::size_t choiceIndex(const XMLName* names, std::size_t count,
                                 const xercesc::DOMElement* element);
  template <class... T>
  bool takeChoice(const XMLName (&names)[sizeof...(T)], std::variant<T...>& value) {
    const xercesc::DOMElement* next = peekElement();
    if (next == nullptr) return false;
    const std::size_t index = choiceIndex(names, sizeof...(T), next);
    if (index == sizeof...(T)) return false;
    moveTo(next->getNextSibling());
    emplaceAlternative(value, index, next, std::index_sequence_for<T...>());
    return true;
  }
  template <class... T>
  bool takeChoice(const XMLName (&names)[sizeof...(T)], Choice<T...>& value) {
    const xercesc::DOMElement* next = peekElement();
    if (next == nullptr) return false;
    const std::size_t index = choiceIndex(names, sizeof...(T), next);
    if (index == sizeof...(T)) return false;
    moveTo(next->getNextSibling());
    // Through the Choice's tables, not a function per alternative index (see Choice).
    value.emplaceDefault(index);
    value.visit(ReadAlternative{next});
    return true;
  }
  struct ReadAlternative {
    const xercesc::DOMElement* element;
    template <class U>
    void operator()(U& alternative) const {
      readMemberContent(element, alternative);
    }
  };
  template <class Variant, std::size_t... I>
  static void emplaceAlternative(Variant& value, std::size_t index,
                                 const xercesc::DOMElement* element, std::index_sequence<I...>) {
    (void)((index == I ? (readMemberContent(element, value.template emplace<I>()), true) : false) ||
           ...);
  }
  // `count` names (none: a wildcard) of which `extra` is one too many.
  [[noreturn]] void failTooMany(const XMLName* names, std::size_t count,
                                const xercesc::DOMElement* extra, std::size_t max) const;
  [[noreturn]] void failTooFew(XMLName name, std::size_t count, std::size_t min) const;
  [[noreturn]] void failChoice(const XMLName* names, std::size_t count) const;
  [[noreturn]] void failChoiceTooFew(const XMLName* names, std::size_t count, std::size_t found,
                                     std::size_t min) const;

  // The cursor moves to `cursor`; the next significant node there is found when first asked for.
  void moveTo(const xercesc::DOMNode* cursor) noexcept {
    cursor_ = cursor;
    nextKnown_ = false;
  }
  // The first node from the cursor on that is not whitespace-only text (null at the end), found
  // once per position: members that are absent cost a name comparison, not another skip.
  QUENDEL_LOCAL const xercesc::DOMNode* next() const;

  const xercesc::DOMElement* element_;
  const xercesc::DOMNode* cursor_;
  mutable const xercesc::DOMNode* next_ = nullptr;
  mutable bool nextKnown_ = false;
  bool mixed_ = false;
};

// ---- Writing members ---------------------------------------------------------------------------

// Appends a new, empty element `name` as the last child of `parent`. Its prefix is the one in
// scope for its namespace (none when that namespace is the default one in scope); a namespace not
// in scope is declared on the new element as its default one; an element in no namespace under a
// default namespace undeclares it (xmlns=""). On an exception nothing is appended (the new element
// stays with the document, outside the tree).
QUENDEL_API xercesc::DOMElement* appendElement(xercesc::DOMNode* parent, XMLName name);

// Appends a deep copy of `value`'s element to `parent` (nothing when it holds none). On an
// exception nothing is appended.
QUENDEL_API void appendCopy(xercesc::DOMNode* parent, const AnyElement& value);

template <class T>
void writeMember(xercesc::DOMElement* parent, XMLName name, const T& value) {
  writeContent(appendElement(parent, name), value);
}
template <class T>
void writeMember(xercesc::DOMElement* parent, XMLName name, const std::optional<T>& value) {
  if (value) writeMember(parent, name, *value);
}
template <class T>
void writeMember(xercesc::DOMElement* parent, XMLName name, const std::vector<T>& values) {
  for (const T& value : values) writeMember(parent, name, value);
}
// The type an element names with xsi:type (a QName resolved in the element's scope), as the
// index among the `count` types at `types`; `count` when it has no xsi:type. Throws
// DocumentShapeError located at the element when xsi:type names none of them (an unknown type,
// one not derived from the element's declared type, or an abstract one), when its prefix is not
// bound, or, with `required` (the declared type is abstract), when it has none.
QUENDEL_API std::size_t xsiTypeIndex(const xercesc::DOMElement* element, const XMLName* types,
                                     std::size_t count, bool required);
// Sets xsi:type on `element` to the QName of `type`, with the prefix in scope for its namespace
// or a new declaration of one (none for no namespace).
QUENDEL_API void writeXsiType(xercesc::DOMElement* element, XMLName type);
template <class... T>
void writeChoice(xercesc::DOMElement* parent, const XMLName (&names)[sizeof...(T)],
                 const std::variant<T...>& value) {
  std::visit(
      [&](const auto& alternative) { writeMember(parent, names[value.index()], alternative); },
      value);
}
template <class... T>
void writeChoice(xercesc::DOMElement* parent, const XMLName (&names)[sizeof...(T)],
                 const std::optional<std::variant<T...>>& value) {
  if (value) writeChoice(parent, names, *value);
}
template <class... T>
void writeChoice(xercesc::DOMElement* parent, const XMLName (&names)[sizeof...(T)],
                 const std::vector<std::variant<T...>>& values) {
  for (const auto& value : values) writeChoice(parent, names, value);
}
namespace detail {
struct WriteAlternative {
  xercesc::DOMElement* parent;
  XMLName name;
  template <class U>
  void operator()(const U& alternative) const {
    writeMember(parent, name, alternative);
  }
};
}  // namespace detail
template <class... T>
void writeChoice(xercesc::DOMElement* parent, const XMLName (&names)[sizeof...(T)],
                 const Choice<T...>& value) {
  value.visit(detail::WriteAlternative{parent, names[value.index()]});
}
template <class... T>
void writeChoice(xercesc::DOMElement* parent, const XMLName (&names)[sizeof...(T)],
                 const std::optional<Choice<T...>>& value) {
  if (value) writeChoice(parent, names, *value);
}
template <class... T>
void writeChoice(xercesc::DOMElement* parent, const XMLName (&names)[sizeof...(T)],
                 const std::vector<Choice<T...>>& values) {
  for (const auto& value : values) writeChoice(parent, names, value);
}
inline void writeAny(xercesc::DOMElement* parent, const std::vector<AnyElement>& values) {
  for (const AnyElement& value : values) appendCopy(parent, value);
}

// ---- Documents ---------------------------------------------------------------------------------

// Parses `bytes` (named `systemId`) with `options` and returns what `read(const DOMDocument*)`
// binds from it: the body of generated parse functions. The first parse records no node
// locations; when `read` throws a MalformedDocumentError and options.recordLocations is set, the
// bytes are parsed again with locations, so that the error says where. ParseError and every other
// exception pass through; each document is released on every path.
template <class Read>
auto parseAndRead(std::string_view bytes, const std::string& systemId, ParseOptions options,
                  Read&& read) {
  const bool locate = options.recordLocations;
  options.recordLocations = false;
  try {
    const DocumentPtr document = parseDocument(bytes, systemId, options);
    return read(static_cast<const xercesc::DOMDocument*>(document.get()));
  } catch (const MalformedDocumentError&) {
    if (!locate) throw;
  }
  options.recordLocations = true;
  const DocumentPtr document = parseDocument(bytes, systemId, options);
  return read(static_cast<const xercesc::DOMDocument*>(document.get()));
}

// ---- Attributes --------------------------------------------------------------------------------

// The attribute `name` of `element`: absent gives nullopt, an empty attribute "". On an exception
// (of memory) every overload leaves `value` unchanged.
QUENDEL_API void readAttribute(const xercesc::DOMElement* element, XMLName name,
                               std::optional<std::u16string>& value);
// A required attribute: absent throws DocumentShapeError ("expected the attribute name, found
// none").
QUENDEL_API void readAttribute(const xercesc::DOMElement* element, XMLName name,
                               std::u16string& value);
// The same in UTF-8.
QUENDEL_API void readAttribute(const xercesc::DOMElement* element, XMLName name,
                               std::optional<std::string>& value);
QUENDEL_API void readAttribute(const xercesc::DOMElement* element, XMLName name,
                               std::string& value);
// Booleans by the boolean reader's rule.
QUENDEL_API void readAttribute(const xercesc::DOMElement* element, XMLName name,
                               std::optional<bool>& value);
QUENDEL_API void readAttribute(const xercesc::DOMElement* element, XMLName name, bool& value);

// Every attribute of `element` that is not among the `count` names of `declared` and not a
// namespace declaration, in the order the DOM keeps attributes (Xerces-C: by qualified name).
// On an exception `values` is unchanged.
QUENDEL_API void readAnyAttributes(const xercesc::DOMElement* element, const XMLName* declared,
                                   std::size_t count, std::vector<AnyAttribute>& values);
// Throws DocumentShapeError when `element` has an attribute that is neither among `declared` nor
// a namespace declaration nor in the XML Schema instance namespace.
QUENDEL_API void checkAttributes(const xercesc::DOMElement* element, const XMLName* declared,
                                 std::size_t count);

// Sets the attribute `name` (declaring its namespace with a prefix when it has one: the one in
// scope, else "xsi" for the schema instance namespace or the first free of ns1, ns2, ...). The
// value is taken up to its first NUL. On an exception the attribute is not set (a namespace
// declaration made for it may stay).
QUENDEL_API void writeAttribute(xercesc::DOMElement* element, XMLName name,
                                const std::u16string& value);
QUENDEL_API void writeAttribute(xercesc::DOMElement* element, XMLName name, bool value);
// UTF-8 text (an ill-formed sequence becomes U+FFFD).
QUENDEL_API void writeAttribute(xercesc::DOMElement* element, XMLName name,
                                const std::string& value);
template <class T>
void writeAttribute(xercesc::DOMElement* element, XMLName name, const std::optional<T>& value) {
  if (value) writeAttribute(element, name, *value);
}
QUENDEL_API void writeAnyAttributes(xercesc::DOMElement* element,
                                    const std::vector<AnyAttribute>& values);

// An attribute with a default: read when there, else left unset (the value reads as the
// default); written only when set.
template <class T>
void readAttribute(const xercesc::DOMElement* element, XMLName name, Defaulted<T>& value) {
  std::optional<T> present;
  readAttribute(element, name, present);
  value.assign(std::move(present));
}
template <class T>
void writeAttribute(xercesc::DOMElement* element, XMLName name, const Defaulted<T>& value) {
  if (value.isSet()) writeAttribute(element, name, *value.set());
}

// ---- Typed simple values -----------------------------------------------------------------------
// Values read and written through a codec (value_codecs.hpp): `Codec::parse` reads the text,
// `Codec::format` writes it. A text that is not of the codec's type, or breaks a facet, throws
// InvalidValueError located at the element or attribute that holds it, e.g.
//   "order.xml:12:7: /protocol/request[3]/@opcode: \"zero\" is not an xs:unsignedByte"
// A value that cannot be written (a list item holding whitespace) throws the codec's ValueError.

// Throws InvalidValueError at `element`'s content for the refusal `error`.
[[noreturn]] QUENDEL_API void failValue(const xercesc::DOMElement* element,
                                        const ValueError& error);
// Throws InvalidValueError at `element`'s attribute `name` for the refusal `error`.
[[noreturn]] QUENDEL_API void failAttributeValue(const xercesc::DOMElement* element, XMLName name,
                                                 const ValueError& error);

// The text content of `element` (text only, as readContent) read by Codec.
template <class Codec, class T>
void readContentValue(const xercesc::DOMElement* element, T& value) {
  std::string text;
  readContent(element, text);
  try {
    value = Codec::parse(text, element);
  } catch (const ValueError& error) {
    failValue(element, error);
  }
}
// The same for a member element: attributes there are refused, as for text members.
template <class Codec, class T>
void readMemberValue(const xercesc::DOMElement* element, T& value) {
  if (element->hasAttributes()) checkAttributes(element, nullptr, 0);
  readContentValue<Codec>(element, value);
}
// A nillable member: nil (readNil), or its text read by Codec.
template <class Codec, class T>
void readMemberValue(const xercesc::DOMElement* element, Nillable<T>& value) {
  if (readNil(element)) {
    value.nil = true;
    return;
  }
  readMemberValue<Codec>(element, value.value);
  value.nil = false;
}
template <class Codec, class T>
auto readMemberValue(const xercesc::DOMElement* element, std::optional<T>& value)
    -> detail::IfWrapper<Codec, std::optional<T>> {
  readMemberValue<Codec>(element, value.emplace());
}
template <class Codec, class T>
void writeContentValue(xercesc::DOMElement* element, const T& value) {
  writeContent(element, Codec::format(value, element));
}

// A required attribute (absent throws DocumentShapeError), an optional one (absent: nullopt)
// and one with a default (absent: unset).
template <class Codec, class T>
void readAttributeValue(const xercesc::DOMElement* element, XMLName name, T& value) {
  std::string text;
  readAttribute(element, name, text);
  try {
    value = Codec::parse(text, element);
  } catch (const ValueError& error) {
    failAttributeValue(element, name, error);
  }
}
template <class Codec, class T>
auto readAttributeValue(const xercesc::DOMElement* element, XMLName name, std::optional<T>& value)
    -> detail::IfWrapper<Codec, std::optional<T>> {
  std::optional<std::string> text;
  readAttribute(element, name, text);
  if (!text) {
    value.reset();
    return;
  }
  try {
    value = Codec::parse(*text, element);
  } catch (const ValueError& error) {
    failAttributeValue(element, name, error);
  }
}
template <class Codec, class T>
void readAttributeValue(const xercesc::DOMElement* element, XMLName name, Defaulted<T>& value) {
  std::optional<T> present;
  readAttributeValue<Codec>(element, name, present);
  value.assign(std::move(present));
}
template <class Codec, class T>
void writeAttributeValue(xercesc::DOMElement* element, XMLName name, const T& value) {
  writeAttribute(element, name, Codec::format(value, element));
}
template <class Codec, class T>
auto writeAttributeValue(xercesc::DOMElement* element, XMLName name, const std::optional<T>& value)
    -> detail::IfWrapper<Codec, std::optional<T>> {
  if (value) writeAttributeValue<Codec>(element, name, *value);
}
template <class Codec, class T>
void writeAttributeValue(xercesc::DOMElement* element, XMLName name, const Defaulted<T>& value) {
  if (value.isSet()) writeAttributeValue<Codec>(element, name, *value.set());
}

// Member elements of a typed simple value.
template <class Codec, class T>
void writeMemberValue(xercesc::DOMElement* parent, XMLName name, const T& value) {
  writeContentValue<Codec>(appendElement(parent, name), value);
}
// A nillable one: xsi:nil="true" when nil, the value's text otherwise.
template <class Codec, class T>
void writeMemberValue(xercesc::DOMElement* parent, XMLName name, const Nillable<T>& value) {
  xercesc::DOMElement* element = appendElement(parent, name);
  if (value.nil)
    writeNil(element);
  else
    writeContentValue<Codec>(element, value.value);
}
template <class Codec, class T>
auto writeMemberValue(xercesc::DOMElement* parent, XMLName name, const std::optional<T>& value)
    -> detail::IfWrapper<Codec, std::optional<T>> {
  if (value) writeMemberValue<Codec>(parent, name, *value);
}
template <class Codec, class T>
auto writeMemberValue(xercesc::DOMElement* parent, XMLName name, const std::vector<T>& values)
    -> detail::IfWrapper<Codec, std::vector<T>> {
  for (const T& value : values) writeMemberValue<Codec>(parent, name, value);
}

}  // namespace quendel
