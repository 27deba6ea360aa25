// The C++ emitter: emitCpp, and what its parts share. Each part prints one concern from the
// model, which the passes have completed: class declarations (cpp_classes.cpp), member types
// (cpp_members.cpp), readers (cpp_readers.cpp), writers and comparison (cpp_writers.cpp), and
// document functions (cpp_roots.cpp); cpp_emitter.cpp lays out the two files.
#pragma once

#include "model.hpp"
#include "options.hpp"
#include "printer.hpp"

#include <string>

namespace quendel::gen {

// The header and source of one unit.
struct Output {
  std::string header;
  std::string source;
  // With Options::sources N > 1, sources 2 to N (BASE-2.cpp, ...), each with the source's tables
  // and helpers, and a share of the class bodies.
  std::vector<std::string> moreSources;
};

// The header and source of unit `unit` of `model`. REQUIRES: analyse(model, options) has run.
Output emitCpp(const Model& model, const Options& options, std::size_t unit = 0);

namespace emit {

// The unit being printed, and the names and words every part asks for.
class Context {
 public:
  Context(const Model& model, const Options& options, std::size_t unit);

  const Model& model;
  const Options& options;
  const std::size_t unitIndex;
  const Unit& unit;

  // xml::NAME of an element or attribute name; uri::NAME of a namespace.
  std::string xmlName(const QName& name) const;
  std::string uriName(const std::string& ns) const;
  // A class as this unit's code names it: qualified when another unit defines it.
  std::string className(std::size_t index) const;
  // "<local>" for messages.
  static std::string xmlText(const QName& name) { return "<" + name.local + ">"; }

  // ---- types (cpp_members.cpp) ----
  std::string valueType(const ValueType& type, bool boxed) const;
  std::string alternativeType(const Alternative& a) const;
  std::string memberType(const Item& item) const;
  // Whether a choice is held as a quendel::Choice rather than a std::variant: one of more
  // alternatives than a std::variant compiles in reasonable time and memory (its cost grows with
  // the cube of the count; OVAL's substitution groups have hundreds), and the template its
  // members are named with and the function its alternatives are got with ("std::get").
  static bool manyAlternatives(const Item& item) { return item.alternatives.size() > 32; }
  static std::string choiceTemplate(const Item& item) {
    return manyAlternatives(item) ? "quendel::Choice" : "std::variant";
  }
  static std::string getFunction(const Item& item) {
    return manyAlternatives(item) ? "quendel::get" : "std::get";
  }
  // The C++ type of simple type `index` as this unit names it, and its codec (empty: text or a
  // boolean, read by the toolkit's overloads).
  std::string simpleType(std::size_t index) const;
  std::string codec(std::size_t index) const;
  std::string codec(const ValueType& type) const {
    return type.kind == ValueType::Kind::Simple ? codec(type.index) : std::string();
  }
  // The initialiser of a member of `type` held as it is (" = false"), or empty.
  std::string zero(const ValueType& type) const;

  // ---- words for messages and comments (cpp_members.cpp) ----
  std::string describe(const std::vector<Item>& items) const;
  std::string describeAlternative(const Alternative& a) const;
  std::string describeChoice(const Item& item) const;
  static std::string wildcardElement(const Wildcard& w);
  static std::string wildcardWords(const Wildcard& w, const std::string& what);
  static std::string bounds(const Occurs& occurs);

  // A call of the predicate of `w` on `nsExpr` ("true" for any namespace).
  std::string predicateCall(const Wildcard& w, const std::string& nsExpr) const;
};

// The text of an occurrence bound: a number, or quendel::unbounded.
std::string count(std::size_t n);

// cpp_classes.cpp: the declaration of a class, in the header.
void classDeclaration(Printer& p, const Context& ctx, const Class& c);
// cpp_readers.cpp: the reading bodies of a class; the predicates and choosers of the unit.
void readerDefinitions(Printer& p, const Context& ctx, const Class& c);
void predicateDefinition(Printer& p, const Context& ctx, const Predicate& predicate);
void chooserDeclaration(Printer& p, const Context& ctx, const Class& c, const Item& item);
void chooserDefinition(Printer& p, const Context& ctx, const Item& item);
// The statements reading the attributes of `c` from `element`, and `items` at `members` (the
// document functions read a root's members around its streamed one with these).
void attributeReading(Printer& p, const Context& ctx, const Class& c);
void itemReading(Printer& p, const Context& ctx, const std::vector<Item>& items);
// cpp_writers.cpp: writing and comparison bodies of a class.
void writerDefinitions(Printer& p, const Context& ctx, const Class& c);
// The statements writing the attributes of `c` into `element`, and `item` into `target`.
void attributeWriting(Printer& p, const Context& ctx, const Class& c);
void itemWriting(Printer& p, const Context& ctx, const Item& item, const std::string& target);
void equalityDefinition(Printer& p, const Context& ctx, const Class& c);
// cpp_values.cpp: the enum classes and codecs of the unit's simple types.
void valueDeclarations(Printer& p, const Context& ctx);
void valueDefinitions(Printer& p, const Context& ctx);
// cpp_roots.cpp: the document functions of a global element.
void rootDeclarations(Printer& p, const Context& ctx, const Root& root);
void rootDefinitions(Printer& p, const Context& ctx, const Root& root);
// Whether unit's document functions stream (its header then includes quendel/stream.hpp).
bool hasStreams(const Context& ctx);

}  // namespace emit
}  // namespace quendel::gen
