// The schema model quendel-gen emits code from: the classes, members and document elements of one
// schema, with C++ names already chosen. Built from Xerces-C's XSModel by loadSchema; every
// container is in schema order, so the same schema always gives the same model.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quendel::gen {

inline constexpr std::size_t unboundedOccurs = std::numeric_limits<std::size_t>::max();

// What a value is held as: text, bool, nil (empty content) or an instance of a class of the model.
struct ValueType {
  enum class Kind { Text, Bool, Nil, Class } kind = Kind::Text;
  std::size_t classIndex = 0;  // for Kind::Class
};

struct Occurs {
  std::size_t min = 1;
  std::size_t max = 1;
  bool one() const { return min == 1 && max == 1; }
  bool optional() const { return min == 0 && max == 1; }
};

// An element or attribute name; an empty namespace is no namespace. UTF-8.
struct QName {
  std::string ns;
  std::string local;
};

// A namespace constraint of a wildcard.
struct Wildcard {
  enum class Kind { Any, Not, List } kind = Kind::Any;
  // Kind::Not: the namespace excluded (besides no namespace); Kind::List: the allowed ones, "" for
  // no namespace.
  std::vector<std::string> namespaces;
};

struct Attribute {
  std::string member;
  QName name;
  bool isBool = false;
  bool required = false;
  std::optional<std::string> defaultValue;  // default or fixed value, as written
  bool fixed = false;
};

// One alternative of a choice: a single element, or a group class of its own.
struct Alternative {
  bool isElement = true;
  QName name;                  // isElement
  ValueType type;              // isElement
  bool boxed = false;          // isElement: held through quendel::Box
  std::size_t groupClass = 0;  // !isElement
};

// A member holding element content.
struct Item {
  enum class Kind { Element, Choice, Group, Any } kind = Kind::Element;
  std::string member;
  Occurs occurs;
  // Element
  QName name;
  ValueType type;
  bool boxed = false;
  // Held as std::optional although required: a member of an xs:all group that may be absent as a
  // whole.
  bool heldOptional = false;
  // Choice
  std::vector<Alternative> alternatives;
  bool simpleChoice = false;  // every alternative a single element: Members::readChoice serves
  // Group
  std::size_t groupClass = 0;
  // Any
  Wildcard wildcard;
  std::string schemaPath;  // where it is, for comments
};

struct Class {
  std::string name;
  std::string comment;  // the XML type it binds, in words
  // A group class is read at a cursor (a nested sequence, a choice alternative); the others from
  // an element.
  bool isGroup = false;
  enum class Content { Empty, Simple, Sequence, All } content = Content::Empty;
  // Content::Simple
  bool simpleIsBool = false;
  std::string valueMember;
  std::vector<Attribute> attributes;
  std::optional<Wildcard> anyAttribute;
  std::string anyAttributeMember;
  std::vector<Item> items;
  bool allOptional = false;  // Content::All with minOccurs 0
  std::string orderMember;   // Content::All: the member recording the order members were read in
};

// A global element: the document element of a document.
struct Root {
  std::string name;  // N in parseN, readN, ...
  QName element;
  ValueType type;
};

struct Model {
  std::string schemaFile;  // the file name, for comments
  std::string targetNamespace;
  std::vector<std::string> documents;  // every schema file read, the given one first
  std::vector<Class> classes;          // in the order they are to be defined
  std::vector<Root> roots;
};

// A schema that cannot be turned into code. `code` is the program's exit status for it.
class GeneratorError : public std::runtime_error {
 public:
  GeneratorError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// Exit statuses.
inline constexpr int exitUsage = 2;
inline constexpr int exitUnreadable = 3;
inline constexpr int exitInvalid = 4;
inline constexpr int exitUnsupported = 5;
inline constexpr int exitCannotWrite = 6;

// Loads the schema in `path` (and what it includes and imports) and builds its model.
// REQUIRES: Xerces-C is initialised. Throws GeneratorError.
Model loadSchema(const std::string& path);

// The C++ identifier for an XML name: characters other than ASCII letters, digits and '_' become
// '_', a leading digit gets a '_' before it, a keyword a '_' after it; `upperFirst` upper-cases
// the first letter.
std::string identifier(const std::string& xmlName, bool upperFirst);

// The header and source for `model`, in namespace `cppNamespace`, for files named `base`.
struct Output {
  std::string header;
  std::string source;
};
Output emitCpp(const Model& model, const std::string& cppNamespace, const std::string& base,
               const std::string& version);

}  // namespace quendel::gen
