// Class declarations: the header's part of each class.
#include "cpp_emitter.hpp"
#include "cpp_text.hpp"

namespace quendel::gen::emit {
namespace {

// The schema type of a value, in words: "xs:int", "Colour", "an anonymous type".
std::string schemaType(const Context& ctx, const ValueType& type) {
  // type.index is a position in simpleTypes or in classes, depending on kind, so it must not be
  // used before the kind is known. The Class case leaves the switch, and the class lookup follows
  // it.
  switch (type.kind) {
    case ValueType::Kind::Simple: {
      const SimpleType& t = ctx.model.simpleTypes[type.index];
      if (t.name.local.empty()) return "an anonymous simple type";
      // Builtin types get the xs: prefix, so int reads as xs:int; a named type of the schema is
      // shown by its local name alone.
      return t.variety == SimpleType::Variety::Builtin ? "xs:" + t.name.local : t.name.local;
    }
    case ValueType::Kind::Nil:
      return "an empty type";
    case ValueType::Kind::Any:
      return "xs:anyType";
    case ValueType::Kind::Class:
      break;
  }
  const Class& c = ctx.model.classes[type.index];
  // A wrapping class is described by the class it wraps. The recursion follows a chain of wrappers
  // to its end, so the chain must not loop.
  if (c.wraps != none) return schemaType(ctx, {ValueType::Kind::Class, c.wraps});
  return c.typeName.local.empty() ? "an anonymous type" : c.typeName.local;
}

// "1", "0..1", "2..unbounded".
std::string occurrence(const Occurs& o) {
  // Equal bounds collapse to one number: 1 and 1 give "1", while 0 and 1 give "0..1".
  if (o.min == o.max) return std::to_string(o.min);
  return std::to_string(o.min) + ".." +
         (o.max == unboundedOccurs ? std::string("unbounded") : std::to_string(o.max));
}

void attributeDeclarations(Printer& p, const Context& ctx, const Class& c) {
  // Returning here keeps the "attributes" heading out of classes that would have nothing under it.
  if (c.attributes.empty() && !c.anyAttribute) return;
  p.emit("\n// attributes\n");
  for (const Attribute& a : c.attributes) {
    const SimpleType& type = ctx.model.simpleTypes[a.type];
    const std::string cpp = ctx.simpleType(a.type);
    // The order of these tests matters: a default on a required attribute is handled first, as a
    // plain member that starts with its fixed value. Without this branch it would get the
    // Defaulted form and a note about being absent.
    if (a.defaultValue && a.required) {
      p.emit({{"type", cpp},
              {"member", a.member},
              {"init", a.defaultInitialiser},
              {"value", quoted(*a.defaultValue)}},
             "$type$ $member$ = $init$;  // fixed $value$\n");
    } else if (a.defaultValue) {
      p.emit({{"type", cpp},
              {"member", a.member},
              {"init", a.defaultInitialiser},
              {"kind", a.fixed ? "fixed" : "default"},
              {"value", quoted(*a.defaultValue)}},
             "quendel::Defaulted<$type$> $member${$init$};  // $kind$ $value$ when absent\n");
    } else if (a.required) {
      // The zero text directly follows the member name, so it must bring its own braces or equals
      // sign; an empty one leaves a plain declaration.
      p.emit({{"type", cpp}, {"member", a.member}, {"zero", type.zero}},
             "$type$ $member$$zero$;\n");
    } else {
      p.emit({{"type", cpp}, {"member", a.member}}, "std::optional<$type$> $member$;\n");
    }
  }
  if (c.anyAttribute)
    p.emit({{"member", c.anyAttributeMember},
            {"words", Context::wildcardWords(*c.anyAttribute, "attributes")}},
           "std::vector<quendel::AnyAttribute> $member$;  // $words$\n");
}

void elementDeclarations(Printer& p, const Context& ctx, const Class& c) {
  if (c.items.empty()) return;
  p.emit({{"order", c.content == Class::Content::All ? ", in any order" : ""}},
         "\n// elements$order$\n");
  for (const Item& item : c.items) {
    // A single mandatory element held by value needs an explicit zero, since a built-in type such
    // as bool would otherwise start indeterminate. Optional and repeated members get no
    // initialiser here.
    const bool scalar = item.kind == Item::Kind::Element && item.occurs.max == 1 &&
                        item.occurs.min >= 1 && !item.heldOptional;
    std::string note;
    if (item.kind == Item::Kind::Element) {
      // Its XML name, schema type and occurrence.
      note = "<" + item.name.local + "> of " + schemaType(ctx, item.type) + ", " +
             occurrence(item.occurs);
    } else {
      if (item.kind == Item::Kind::Any)
        note = Context::wildcardWords(item.wildcard, "elements");
      else if (item.kind == Item::Kind::Choice)
        note = "one of " + ctx.describeChoice(item);
      // Elements already state their occurrence, so bounds are added just for the other kinds, and
      // not when the maximum is 1. The note can still be empty at this point, as for a group, and
      // then no semicolon is put before the bounds.
      if (item.occurs.max != 1) {
        const std::string b = Context::bounds(item.occurs);
        if (!b.empty()) note += (note.empty() ? "" : "; ") + b;
      }
    }
    std::string zero = scalar ? ctx.zero(item.type) : "";
    // A default-constructed variant holds alternative 0, so another default needs an initialiser:
    // 2 gives {std::in_place_index<2>} after the member name. This applies to a choice occurring
    // exactly once, where the member is the variant itself.
    if (item.kind == Item::Kind::Choice && item.defaultAlternative != 0 && item.occurs.one())
      zero = "{std::in_place_index<" + std::to_string(item.defaultAlternative) + ">}";
    p.emit({{"type", ctx.memberType(item)},
            {"member", item.member},
            {"zero", zero},
            {"note", note.empty() ? "" : "  // " + note}},
           "$type$ $member$$zero$;$note$\n");
  }
}

}  // namespace

void familyDeclaration(Printer& p, const Context& ctx, const Class& c) {
  // A family has its choice as first item, so items must not be empty here. The class derives from
  // that item's member type instead of holding it as a member.
  const Item& item = c.items.front();
  const std::string variant = ctx.memberType(item);
  p.emit({{"comment", c.comment}, {"name", c.name}, {"variant", variant}},
         "// $comment$.\nclass $name$ : public $variant$ {\n public:\n");
  {
    Printer::Indent in(p);
    // An inheriting using-declaration must name the base class's own constructor, hence Choice or
    // variant. The base's operator= is brought in as well, because the assignment operators of the
    // derived class hide it.
    p.emit({{"variant", variant},
            {"constructor", Context::manyAlternatives(item) ? "Choice" : "variant"}},
           "using $variant$::$constructor$;\nusing $variant$::operator=;\n");
    // Default constructors are not inherited, and the constructor from an element suppresses the
    // implicit one, so one is declared either way. For a default alternative of 0 the base's own
    // default is enough; for 3 the variant is built with in_place_index<3>.
    if (item.defaultAlternative != 0)
      p.emit(
          {{"name", c.name}, {"variant", variant}, {"k", std::to_string(item.defaultAlternative)}},
          "$name$() : $variant$(std::in_place_index<$k$>) {}\n");
    else
      p.emit({{"name", c.name}}, "$name$() = default;\n");
    p.emit({{"name", c.name}},
           "// Reads an element of one of the types, the one its xsi:type names.\n"
           "explicit $name$(const xercesc::DOMElement* element);\n"
           "// Fills an empty element with the value held, with xsi:type unless it is of the\n"
           "// declared type.\n"
           "void writeToDOM(xercesc::DOMElement* element) const;\n\n"
           "bool operator==(const $name$& other) const;\n"
           "bool operator!=(const $name$& other) const { return !(*this == other); }\n");
  }
  p.emit("};\n\n");
}

void classDeclaration(Printer& p, const Context& ctx, const Class& c) {
  // Wrappers and families have complete declarations of their own and return early, so the
  // attribute, text and element sections below are for ordinary classes and groups.
  if (c.wraps != none) {
    // The wrapper is a distinct C++ type, which lets a variant tell it from its base. Copy and
    // move constructors of a base are not inherited, so conversions from a base value are spelled
    // out, and they stay implicit so that such a value can be used directly.
    p.emit(
        {{"comment", c.comment}, {"name", c.name}, {"base", ctx.className(c.wraps)}},
        "// $comment$: a $base$ of its own type in the variant.\n"
        "class $name$ : public $base$ {\n"
        " public:\n"
        "  using $base$::$base$;\n"
        "  $name$() = default;\n"
        "  $name$(const $base$& value) : $base$(value) {}  // NOLINT(google-explicit-constructor)\n"
        "  $name$($base$&& value) : $base$(std::move(value)) {}  // "
        "NOLINT(google-explicit-constructor)\n"
        "};\n\n");
    return;
  }
  if (c.isFamily) {
    familyDeclaration(p, ctx, c);
    return;
  }
  p.emit({{"comment", c.comment}, {"name", c.name}}, "// $comment$.\nclass $name$ {\n public:\n");
  {
    Printer::Indent in(p);
    // A group has no element of its own: it reads from a shared cursor and writes into its parent.
    // It declares no constructors, so it keeps the implicit default one, which the other branch
    // must request explicitly.
    if (c.isGroup) {
      p.emit(
          "// Whether the next member at `members` starts this group.\n"
          "static bool startsAt(const quendel::Members& members);\n"
          "// Reads the group's members at `members`, moving past them.\n"
          "void read(quendel::Members& members);\n"
          "// Appends the group's members to `parent`.\n"
          "void write(xercesc::DOMElement* parent) const;\n\n");
    } else {
      p.emit({{"name", c.name}},
             "$name$() = default;\n"
             "// Reads an element of this type.\n"
             "explicit $name$(const xercesc::DOMElement* element);\n"
             "// Fills an empty element with this value.\n"
             "void writeToDOM(xercesc::DOMElement* element) const;\n\n");
    }
    p.emit({{"name", c.name}},
           "bool operator==(const $name$& other) const;\n"
           "bool operator!=(const $name$& other) const { return !(*this == other); }\n");
    // The sections come out as attributes, text value, elements, mixed text, then reading order.
    // This is also the members' initialisation order.
    attributeDeclarations(p, ctx, c);
    if (c.content == Class::Content::Simple) {
      const SimpleType& type = ctx.model.simpleTypes[c.simpleType];
      p.emit(
          {{"type", ctx.simpleType(c.simpleType)}, {"member", c.valueMember}, {"zero", type.zero}},
          "\n// text content\n$type$ $member$$zero$;\n");
    }
    elementDeclarations(p, ctx, c);
    if (c.mixed) {
      p.emit(
          {{"member", c.textMember}},
          "\n// Mixed content: the text before each child element, then the text after the last\n"
          "// (one more entry than child elements); empty when there is no text at all.\n"
          "std::vector<std::u16string> $member$;\n");
    }
    // An empty name means that the class records no order. Indexes count from 0 in declaration
    // order, so elements read as third, first, second are stored as 2, 0, 1.
    if (!c.orderMember.empty()) {
      p.emit({{"member", c.orderMember}},
             "\n// The order the elements above were read in, as their indexes (0 for the first);\n"
             "// empty when they came in schema order. writeToDOM writes them in this order, then\n"
             "// the others in schema order. Not compared by ==: the order of xs:all members\n"
             "// carries no meaning.\n"
             "std::vector<std::uint16_t> $member$;\n");
    }
  }
  // Printed after the indented block has ended, so that the closing brace lines up with the class
  // keyword.
  p.emit("};\n\n");
}

}  // namespace quendel::gen::emit
