// The schema model quendel-gen emits code from: what the schema says (classes with their
// derivation, members, simple types with their facets, document elements and substitution
// groups), then what the passes decide before any code is printed: the C++ names (names.cpp), the
// C++ spelling of each simple type, boxing, definition order, first sets and emptiness
// (analysis.cpp). Built from Xerces-C's XSModel by loadSchema; every container is in schema order,
// so the same schema always gives the same model.
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quendel::gen {

inline constexpr std::size_t unboundedOccurs = std::numeric_limits<std::size_t>::max();
inline constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

// An element or attribute name; an empty namespace is no namespace. UTF-8.
struct QName {
  std::string ns;
  std::string local;
  bool operator==(const QName& other) const { return ns == other.ns && local == other.local; }
  bool operator<(const QName& other) const {
    return ns != other.ns ? ns < other.ns : local < other.local;
  }
};

// A constraining facet of a simple type restriction (length, pattern, minInclusive, ...), as
// written; enumerations are kept as the values of an Enumeration.
struct Facet {
  std::string name;
  std::string value;
};

// One simple type of the schema: a built-in one, a restriction of another (with its facets), a
// list, a union or an enumeration. `cpp` is the C++ type its values are held as, chosen once by
// the spelling table (cpp_spelling.cpp).
struct SimpleType {
  enum class Variety { Builtin, Restriction, List, Union, Enumeration } variety = Variety::Builtin;
  QName name;                       // empty local name: anonymous
  std::string builtin;              // the built-in type it is or restricts ("string", "boolean")
  std::size_t base = none;          // Restriction, Enumeration: the type restricted
  std::vector<Facet> facets;        // Restriction, Enumeration
  std::vector<std::string> values;  // Enumeration
  std::size_t itemType = none;      // List
  std::vector<std::size_t> memberTypes;  // Union
  // Decided by the spelling pass.
  std::string cpp;      // the C++ type
  std::string zero;     // its initialiser when none is written (" = false"), or empty
  bool isBool = false;  // read and written by the boolean rule
  // The codec its values are read and written through (quendel::codec::Int, codecs::Opcode);
  // empty for text and booleans, which the toolkit's overloads read.
  std::string codec;
  // A codec the source defines (a restriction with facets, an enumeration that is not text, a
  // union): its name in the source's codecs namespace, and the codec of the restricted type.
  std::string ownCodec;
  std::string baseCodec;
  // The codec of its built-in type, which reads the default values given in the schema.
  std::string builtinCodec;
  // An enumeration of text as an enum class: its name, its enumerators (one per value) and the
  // unit whose header declares it.
  std::string enumName;
  std::vector<std::string> enumerators;
  std::size_t unit = none;
};

// What a value is held as: a simple type, nil (empty content), an instance of a class, or any
// content at all (xs:anyType, kept as the element itself). A nillable element's value may be nil
// besides (xsi:nil="true").
struct ValueType {
  enum class Kind { Simple, Nil, Class, Any } kind = Kind::Simple;
  std::size_t index = 0;  // Simple: into Model::simpleTypes; Class: into Model::classes
  bool nillable = false;
};

struct Occurs {
  std::size_t min = 1;
  std::size_t max = 1;
  bool one() const { return min == 1 && max == 1; }
  bool optional() const { return min == 0 && max == 1; }
};

// A namespace constraint of a wildcard.
struct Wildcard {
  enum class Kind { Any, Not, List } kind = Kind::Any;
  // Kind::Not: the namespace excluded (besides no namespace); Kind::List: the allowed ones, "" for
  // no namespace.
  std::vector<std::string> namespaces;
  std::size_t predicate = none;  // into Unit::predicates (names pass); none for Kind::Any
};

struct Attribute {
  std::string member;
  QName name;
  std::size_t type = 0;  // into Model::simpleTypes
  bool required = false;
  std::optional<std::string> defaultValue;  // default or fixed value, as written
  bool fixed = false;
  // The default as C++ (analysis pass): the member's initialiser and the value of an expression.
  std::string defaultInitialiser;
  std::string defaultExpression;
};

// One alternative of a choice: a single element, or a group class of its own.
struct Alternative {
  bool isElement = true;
  QName name;      // isElement
  ValueType type;  // isElement
  // isElement: the type an element of this name has when its xsi:type names it, one derived from
  // the element's declared type; none for the declared type itself.
  std::optional<QName> xsiType;
  bool boxed = false;          // held through quendel::Box
  std::size_t groupClass = 0;  // !isElement
};

// A test that an element starts some content: its name, or a wildcard's namespaces.
struct FirstTest {
  bool isWildcard = false;
  QName name;         // !isWildcard
  Wildcard wildcard;  // isWildcard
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
  // A choice standing for one element declaration: the element, the members of its substitution
  // group and the types derived from theirs; the member is named after the element.
  std::string memberHint;
  bool simpleChoice = false;  // every alternative a single element: Members::readChoice serves
  std::string choiceTable;    // simpleChoice: the table of its names (names pass)
  std::string chooser;        // !simpleChoice: the function choosing an alternative (names pass)
  std::size_t emptyAlternative = none;  // the first alternative that may be empty (analysis)
  // The alternative a default-built member holds (analysis): the first one whose default value
  // is finite, so that a default Op of `op | value` holds a value rather than an Op that holds
  // an Op, ... without end when written.
  std::size_t defaultAlternative = 0;
  // Group
  std::size_t groupClass = 0;
  // Any
  Wildcard wildcard;
};

// How a class derives from its base type, as the schema says (the members are still flattened
// into the derived class).
struct Derivation {
  enum class Method { None, Extension, Restriction } method = Method::None;
  QName base;                    // the base type's name; empty for none
  std::size_t baseClass = none;  // the base type's class, when it has one
};

// Derivations a type or element blocks or rules out (block, final), as a set.
struct Blocked {
  bool extension = false;
  bool restriction = false;
  bool substitution = false;
};

struct Class {
  std::string name;
  std::string nameHint;  // what the names pass makes the name from (an anonymous type's element)
  std::string comment;   // the XML type it binds, in words
  QName typeName;        // a named type's name; empty for anonymous types and groups
  std::size_t unit = 0;  // the output unit that defines it
  // A group class is read at a cursor (a nested sequence, a choice alternative); the others from
  // an element.
  bool isGroup = false;
  std::size_t owner = none;  // a group's class
  // A group read inside a repetition (analysis): a particle of a repeated group or choice, its
  // own or an enclosing one's. Its repeated members stop at their maximum, leaving the next
  // element to the next repetition.
  bool inRepetition = false;
  // A family: a named type and the named types derived from it, one of which an element of the
  // type holds, told apart by xsi:type. Its one item is a choice whose alternatives are the types
  // (xsiType set for all but the declared type); the class is a std::variant of them.
  bool isFamily = false;
  Derivation derivation;
  bool abstract = false;
  Blocked block, final;
  enum class Content { Empty, Simple, Sequence, All } content = Content::Empty;
  // Content::Simple
  std::size_t simpleType = 0;  // into Model::simpleTypes
  std::string valueMember;
  std::vector<Attribute> attributes;
  std::optional<Wildcard> anyAttribute;
  std::string anyAttributeMember;
  std::vector<Item> items;
  bool allOptional = false;  // Content::All with minOccurs 0
  // A choice alternative's own type for a class that another alternative of the choice holds
  // too: derived from that class, adding nothing (so that each alternative has a type of its
  // own in the variant).
  std::size_t wraps = none;
  // Mixed content: the text between the elements is kept in `textMember`.
  bool mixed = false;
  std::string textMember;
  // The member keeping the element's xsi:schemaLocation and xsi:noNamespaceSchemaLocation (names
  // pass): every class read from an element but those with an attribute wildcard, which keeps
  // them among its attributes. Empty for none.
  std::string schemaLocationsMember;
  std::string orderMember;  // Content::All: the member recording the order members were read in
  // Analysis: a nillable element holds it (directly, as a type of a family, or as the base of a
  // wrapper) and it has attributes or is a family: it reads and writes the attributes of a nil
  // element (the NilElement constructor and writeToDOM, attributesEqual).
  bool keepsNilAttributes = false;
  // Analysis: the tests that an element starts the items, and whether they may be empty.
  std::vector<FirstTest> firstSet;
  bool mayBeEmpty = false;
};

// A global element: the document element of a document.
struct Root {
  std::string name;  // N in parseN, readN, ...
  QName element;
  ValueType type;
  std::size_t unit = 0;
  bool abstract = false;
  std::optional<QName> substitutionGroup;  // the head of its substitution group
  Blocked block, final;
  // The repeated element members of its class that documents larger than memory are read and
  // written by, one element at a time (analysis pass); their names (names pass).
  struct Stream {
    std::size_t item = 0;  // into the items of the root's class
    std::string function;  // streamNM: reads the document handing out each element
    std::string writer;    // NMWriter: writes the document one element at a time
  };
  std::vector<Stream> streams;
};

// The members that may stand for a head element.
struct SubstitutionGroup {
  QName head;
  std::vector<QName> members;
};

// A helper function of a generated source, in the order the source declares them.
struct Helper {
  enum class Kind { Predicate, Chooser } kind = Kind::Predicate;
  std::size_t index = 0;  // Predicate: into Unit::predicates; Chooser: the class
  std::size_t item = 0;   // Chooser: the item of the class
};

// A function telling whether a namespace matches a wildcard.
struct Predicate {
  std::string name;
  Wildcard wildcard;
};

// One header and source: a schema document with the documents it includes. An imported document
// is a unit of its own, which the importing units include.
struct Unit {
  std::string file;  // the document's file name, for comments
  std::string path;  // its absolute path
  std::string targetNamespace;
  std::vector<std::string> documents;  // every schema file read for it, its own first
  std::vector<std::size_t> imports;    // the units its classes refer to
  // Output names (names pass).
  std::string base;                                       // the file base name
  std::string cppNamespace;                               // the namespace its classes are in
  std::vector<std::pair<QName, std::string>> xmlNames;    // xml::NAME
  std::vector<std::pair<std::string, std::string>> uris;  // uri::NAME
  std::vector<Predicate> predicates;
  std::vector<Helper> helpers;
};

struct Model {
  std::vector<SimpleType> simpleTypes;
  std::vector<Class> classes;  // in the order they are to be defined (analysis pass)
  std::vector<Root> roots;
  std::vector<SubstitutionGroup> substitutionGroups;
  std::vector<Unit> units;  // the schema given first
  // Whether text between elements may be content (an AnyElement's text): the parse functions then
  // keep whitespace between elements.
  bool textBetweenElementsMatters = false;
};

}  // namespace quendel::gen
