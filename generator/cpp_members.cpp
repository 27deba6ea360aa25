// Member types and the words that describe members, for declarations, comments and messages.
#include "cpp_emitter.hpp"
#include "cpp_text.hpp"

#include <stdexcept>

namespace quendel::gen::emit {

// Turns entries of the completed model into the C++ type names, codec names and message words that
// the rest of the emitter pastes into its output. Answers are relative to one unit: XML names and
// namespaces are looked up in that unit's tables, while a class or enum defined by another unit
// comes out qualified from the global namespace. Types are built from the inside out: the value, a
// Box if the class is boxed, Nillable, then the optional or vector the occurrence calls for. The
// context holds references to the model and options, so both must outlive it.
Context::Context(const Model& m, const Options& o, std::size_t u)
    : model(m), options(o), unitIndex(u), unit(m.units.at(u)) {}

// A linear search of the unit's table. A name it lacks throws here, rather than leaving generated
// code that refers to an undeclared constant.
std::string Context::xmlName(const QName& name) const {
  for (const auto& [n, id] : unit.xmlNames)
    if (n == name) return "xml::" + id;
  throw std::logic_error("unnamed XML name " + name.local);
}

std::string Context::uriName(const std::string& ns) const {
  for (const auto& [n, id] : unit.uris)
    if (n == ns) return "uri::" + id;
  throw std::logic_error("unnamed namespace " + ns);
}

// The leading "::" starts the lookup at the global namespace, so that a nested namespace of the
// same name in the generated code cannot capture it.
std::string Context::className(std::size_t index) const {
  const Class& c = model.classes[index];
  if (c.unit == unitIndex) return c.name;
  return "::" + model.units[c.unit].cppNamespace + "::" + c.name;
}

std::string count(std::size_t n) {
  return n == unboundedOccurs ? "quendel::unbounded" : std::to_string(n);
}

std::string Context::simpleType(std::size_t index) const {
  const SimpleType& t = model.simpleTypes[index];
  // Only a type whose C++ name is an enum generated by another unit needs qualifying; other
  // spellings hold in any unit.
  if (!t.enumName.empty() && t.cpp == t.enumName && t.unit != none && t.unit != unitIndex)
    return "::" + model.units[t.unit].cppNamespace + "::" + t.enumName;
  return t.cpp;
}

std::string Context::codec(std::size_t index) const {
  const SimpleType& t = model.simpleTypes[index];
  if (t.unit == none || t.unit == unitIndex) return t.codec;
  const std::string ns = "::" + model.units[t.unit].cppNamespace + "::";
  // The order matters: an enum with a codec of its own must use that one, and only an enum without
  // one falls back to the generic Enumeration codec.
  if (!t.ownCodec.empty()) return ns + "codecs::" + t.ownCodec;
  if (!t.enumName.empty()) return "quendel::codec::Enumeration<" + ns + t.enumName + ">";
  return t.codec;
}

// `boxed` affects classes only. Nillable goes outside the Box, so a boxed nillable class T gives
// quendel::Nillable<quendel::Box<T>>.
std::string Context::valueType(const ValueType& type, bool boxed) const {
  std::string held;
  switch (type.kind) {
    case ValueType::Kind::Simple:
      held = simpleType(type.index);
      break;
    case ValueType::Kind::Nil:
      held = "quendel::nil";
      break;
    case ValueType::Kind::Any:
      held = "quendel::AnyElement";
      break;
    case ValueType::Kind::Class:
      held = className(type.index);
      if (boxed) held = "quendel::Box<" + held + ">";
      break;
  }
  return type.nillable ? "quendel::Nillable<" + held + ">" : held;
}

std::string Context::zero(const ValueType& type) const {
  return type.kind == ValueType::Kind::Simple && !type.nillable ? model.simpleTypes[type.index].zero
                                                                : "";
}

namespace {

// The type keeps only the shape of the bounds: 1 to 1 is the bare type, 0 to 1 an optional, and 2
// to 5 a vector, whose limits the reading code has to enforce.
std::string occurring(const std::string& type, const Occurs& occurs) {
  if (occurs.one() || (occurs.max == 1 && occurs.min >= 1)) return type;
  if (occurs.max == 1) return "std::optional<" + type + ">";
  return "std::vector<" + type + ">";
}

}  // namespace

std::string Context::alternativeType(const Alternative& a) const {
  if (a.isElement) return valueType(a.type, a.boxed);
  const std::string cls = className(a.groupClass);
  return a.boxed ? "quendel::Box<" + cls + ">" : cls;
}

std::string Context::memberType(const Item& item) const {
  switch (item.kind) {
    case Item::Kind::Element:
      // An optional member of class type is held out of line, an OptionalBox: absent, it costs
      // one null pointer rather than the whole class (and a cycle through it needs no box).
      if ((item.boxed || (item.type.kind == ValueType::Kind::Class && !item.type.nillable)) &&
          (item.heldOptional || item.occurs.optional()))
        return "quendel::OptionalBox<" + valueType(item.type, false) + ">";
      // Boxed items that are held optional have returned above, so what is wrapped here is a
      // simple, nil, any or nillable value, without a Box.
      if (item.heldOptional) return "std::optional<" + valueType(item.type, item.boxed) + ">";
      return occurring(valueType(item.type, item.boxed), item.occurs);
    case Item::Kind::Choice: {
      // Alternatives keep the model's order, because the readers select them by position with
      // emplace<i>.
      std::string variant = choiceTemplate(item) + "<";
      for (std::size_t i = 0; i < item.alternatives.size(); ++i)
        variant += (i ? ", " : "") + alternativeType(item.alternatives[i]);
      return occurring(variant + ">", item.occurs);
    }
    case Item::Kind::Group: {
      const std::string cls = className(item.groupClass);
      if (item.occurs.optional()) return "quendel::OptionalBox<" + cls + ">";
      return occurring(item.boxed ? "quendel::Box<" + cls + ">" : cls, item.occurs);
    }
    case Item::Kind::Any:
      return "std::vector<quendel::AnyElement>";
  }
  return {};
}

// Only the first item counts, followed through groups and choices until an element or wildcard is
// found. A group whose first item is a choice of <a> and <b> is described as "<a>".
std::string Context::describe(const std::vector<Item>& items) const {
  std::string first = "empty";
  if (!items.empty()) {
    const Item& item = items.front();
    if (item.kind == Item::Kind::Element)
      first = xmlText(item.name);
    else if (item.kind == Item::Kind::Group)
      return describe(model.classes[item.groupClass].items);
    else if (item.kind == Item::Kind::Choice)
      return describeAlternative(item.alternatives.front());
    else
      first = wildcardElement(item.wildcard);
  }
  return first;
}

std::string Context::wildcardElement(const Wildcard& w) {
  switch (w.kind) {
    case Wildcard::Kind::Any:
      return "any element";
    case Wildcard::Kind::Not:
      return "an element of another namespace";
    case Wildcard::Kind::List:
      break;
  }
  return "an element of a namespace the wildcard lists";
}

std::string Context::describeAlternative(const Alternative& a) const {
  if (a.isElement) return xmlText(a.name);
  const std::vector<Item>& items = model.classes[a.groupClass].items;
  // A group that merely wraps one wildcard, occurring once, is described as the wildcard itself.
  if (items.size() == 1 && items.front().kind == Item::Kind::Any && items.front().occurs.one())
    return wildcardElement(items.front().wildcard);
  return "a group starting with " + describe(items);
}

std::string Context::describeChoice(const Item& item) const {
  std::string out;
  for (std::size_t i = 0; i < item.alternatives.size(); ++i) {
    // Three alternatives read "<a>, <b> or <c>", two read "<a> or <b>".
    if (i) out += i + 1 == item.alternatives.size() ? " or " : ", ";
    out += describeAlternative(item.alternatives[i]);
  }
  return out;
}

// Gives "optional" for 0 to 1, "at least 2" for 2 to unbounded and "2 to 5" for 2 to 5. It is
// empty for exactly one and for 0 to unbounded, which need no remark.
std::string Context::bounds(const Occurs& occurs) {
  if (occurs.max == 1) return occurs.min == 0 ? "optional" : "";
  if (occurs.min == 0 && occurs.max == unboundedOccurs) return "";
  if (occurs.max == unboundedOccurs) return "at least " + std::to_string(occurs.min);
  return std::to_string(occurs.min) + " to " + std::to_string(occurs.max);
}

std::string Context::wildcardWords(const Wildcard& w, const std::string& what) {
  switch (w.kind) {
    case Wildcard::Kind::Any:
      return "any " + what;
    case Wildcard::Kind::Not:
      return what + " of other namespaces";
    case Wildcard::Kind::List: {
      std::string out = what + " of ";
      for (std::size_t i = 0; i < w.namespaces.size(); ++i)
        out += (i ? ", " : "") +
               (w.namespaces[i].empty() ? std::string("no namespace") : quoted(w.namespaces[i]));
      return out;
    }
  }
  return what;
}

// A wildcard for any namespace is answered before the index is looked at, since it needs no
// predicate function. The others must have been given one in this unit.
std::string Context::predicateCall(const Wildcard& w, const std::string& nsExpr) const {
  if (w.kind == Wildcard::Kind::Any) return "true";
  if (w.predicate == none) throw std::logic_error("a wildcard without its predicate");
  return unit.predicates.at(w.predicate).name + "(" + nsExpr + ")";
}

}  // namespace quendel::gen::emit
