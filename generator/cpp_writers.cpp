// Writing and comparison: writeToDOM (or write of a group) and operator== of each class.
#include "cpp_emitter.hpp"

namespace quendel::gen::emit {
namespace {

// Emits a switch over the alternative that `variant` holds. `variant` is a C++ expression, not
// just a name: callers pass a member, a dereferenced optional in parentheses or a loop variable.
// The case numbers are positions in item.alternatives, so that list must have the order of the
// generated variant's types.
void writeAlternatives(Printer& p, const Context& ctx, const Item& item, const std::string& variant,
                       const std::string& target) {
  p.emit({{"v", variant}}, "switch ($v$.index()) {\n");
  {
    Printer::Indent in(p);
    for (std::size_t i = 0; i < item.alternatives.size(); ++i) {
      const Alternative& a = item.alternatives[i];
      // For alternative 1 of a member m this is the get function followed by `<1>(m)`. Access by
      // index rather than by type still works when two alternatives have the same C++ type.
      const std::string got =
          Context::getFunction(item) + "<" + std::to_string(i) + ">(" + variant + ")";
      p.emit({{"i", std::to_string(i)}}, "case $i$:\n");
      // An element needs its name and perhaps a codec to be written; any other alternative is a
      // group, which writes its own elements through its write method.
      if (a.isElement)
        p.emit(
            {{"target", target},
             {"name", ctx.xmlName(a.name)},
             {"got", got},
             {"write", ctx.codec(a.type).empty() ? std::string("writeMember")
                                                 : "writeMemberValue<" + ctx.codec(a.type) + ">"}},
            "  quendel::$write$($target$, $name$, $got$);\n");
      else
        p.emit({{"got", got}, {"arrow", a.boxed ? "->" : "."}, {"target", target}},
               "  $got$$arrow$write($target$);\n");
      p.emit("  break;\n");
    }
    // An index without a case, such as that of a variant left without a value, writes nothing.
    p.emit("default:\n  break;\n");
  }
  p.emit("}\n");
}

// Emits the statements that write one item of a class's content into `target`, the name of the
// generated function's element parameter. The shape depends on how often the item may occur, and
// has to fit the type its member was declared with.
void writeItem(Printer& p, const Context& ctx, const Item& item, const std::string& target) {
  switch (item.kind) {
    case Item::Kind::Element:
      // An empty codec name means that the member's own type determines how it is written;
      // otherwise the codec is named as a template argument.
      p.emit({{"target", target},
              {"name", ctx.xmlName(item.name)},
              {"m", item.member},
              {"write", ctx.codec(item.type).empty()
                            ? std::string("writeMember")
                            : "writeMemberValue<" + ctx.codec(item.type) + ">"}},
             "quendel::$write$($target$, $name$, $m$);\n");
      break;
    case Item::Kind::Any:
      p.emit({{"target", target}, {"m", item.member}}, "quendel::writeAny($target$, $m$);\n");
      break;
    // Three shapes: exactly one is called directly, through an arrow when boxed; at most one is
    // tested before it is dereferenced; more are written in a loop, in the order they are held.
    case Item::Kind::Group:
      if (item.occurs.one())
        p.emit({{"m", item.member}, {"target", target}, {"arrow", item.boxed ? "->" : "."}},
               "$m$$arrow$write($target$);\n");
      else if (item.occurs.max == 1)
        p.emit({{"m", item.member}, {"target", target}}, "if ($m$) $m$->write($target$);\n");
      else
        p.emit({{"m", item.member}, {"target", target}},
               "for (const auto& group : $m$) group.write($target$);\n");
      break;
    case Item::Kind::Choice:
      // A simple choice needs no switch: a table in the generated `choices` namespace drives one
      // library call, whatever the occurrence.
      if (item.simpleChoice) {
        p.emit({{"target", target}, {"table", item.choiceTable}, {"m", item.member}},
               "quendel::writeChoice($target$, choices::$table$, $m$);\n");
      } else if (item.occurs.max == 1 && item.occurs.min >= 1) {
        // A required single choice is the variant itself, so there is nothing to test or
        // dereference first.
        writeAlternatives(p, ctx, item, item.member, target);
      } else if (item.occurs.max == 1) {
        p.emit({{"m", item.member}}, "if ($m$) {\n");
        {
          Printer::Indent in(p);
          // The parentheses are needed because the expression is followed by `.index()`:
          // `*m.index()` would call index() on the optional and dereference the result.
          writeAlternatives(p, ctx, item, "(*" + item.member + ")", target);
        }
        p.emit("}\n");
      } else {
        p.emit({{"m", item.member}}, "for (const auto& alternative : $m$) {\n");
        {
          // `alternative` is the loop variable of the line emitted above; the two names must
          // agree.
          Printer::Indent in(p);
          writeAlternatives(p, ctx, item, "alternative", target);
        }
        p.emit("}\n");
      }
      break;
  }
}

// xs:all members in the order they were read in, then the others in schema order.
void writeInOrder(Printer& p, const Context& ctx, const Class& c, const std::string& target) {
  // Serves as the size of the `written` array, the bound for recorded indexes and the end of the
  // closing loop, so the three cannot drift apart.
  const std::string n = std::to_string(c.items.size());
  // Each item is written by its index, so that both loops below can share one switch. The lambda
  // captures `element` by name, the parameter of a class that is not a group.
  p.emit("const auto writeAt = [this, element](std::size_t index) {\n  switch (index) {\n");
  {
    Printer::Indent in(p, 4);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      p.emit({{"i", std::to_string(i)}}, "case $i$:\n");
      {
        Printer::Indent body(p);
        writeItem(p, ctx, c.items[i], target);
        p.emit("break;\n");
      }
    }
    p.emit("default:\n  break;\n");
  }
  // With three items and a recorded order of 2, 0, 2, 7, this writes 2 and 0, skips the repeated 2
  // and the 7 that is out of range, and then writes 1 in the closing loop. So each item is handled
  // exactly once, even if the recorded order is empty or stale.
  p.emit({{"n", n}, {"order", c.orderMember}},
         "  }\n"
         "};\n"
         "bool written[$n$] = {};\n"
         "for (const std::uint16_t index : $order$) {\n"
         "  if (index < $n$ && !written[index]) {\n"
         "    written[index] = true;\n"
         "    writeAt(index);\n"
         "  }\n"
         "}\n"
         "for (std::size_t index = 0; index < $n$; ++index) {\n"
         "  if (!written[index]) writeAt(index);\n"
         "}\n");
}

}  // namespace

// A family class derives from the variant of its first item, which is why the generated body calls
// index() on itself and passes *this to the get function. It needs that one item to be present.
void familyWriter(Printer& p, const Context& ctx, const Class& c) {
  const std::vector<Alternative>& all = c.items.front().alternatives;
  p.emit({{"name", c.name}},
         "void $name$::writeToDOM(xercesc::DOMElement* element) const {\n  switch (index()) {\n");
  // The xsi:type is written only for alternatives that carry one; the others leave the element
  // without it.
  for (std::size_t k = 0; k < all.size(); ++k) {
    p.emit({{"k", std::to_string(k)}}, "    case $k$:\n");
    if (all[k].xsiType)
      p.emit({{"type", ctx.xmlName(*all[k].xsiType)}},
             "      quendel::writeXsiType(element, $type$);\n");
    p.emit({{"k", std::to_string(k)}, {"get", Context::getFunction(c.items.front())}},
           "      quendel::writeContent(element, $get$<$k$>(*this));\n      break;\n");
  }
  p.emit("    default:\n      break;\n  }\n}\n\n");
}

// The emitted calls name `element`, so they fit only in a function with a parameter of that name,
// which a group's write does not have.
void attributeWriting(Printer& p, const Context& ctx, const Class& c) {
  for (const Attribute& a : c.attributes)
    p.emit(
        {{"name", ctx.xmlName(a.name)},
         {"m", a.member},
         {"write", ctx.codec(a.type).empty() ? std::string("writeAttribute")
                                             : "writeAttributeValue<" + ctx.codec(a.type) + ">"}},
        "quendel::$write$(element, $name$, $m$);\n");
  if (c.anyAttribute)
    p.emit({{"m", c.anyAttributeMember}}, "quendel::writeAnyAttributes(element, $m$);\n");
}

// writeItem is local to this source; this is the way in for the other passes.
void itemWriting(Printer& p, const Context& ctx, const Item& item, const std::string& target) {
  writeItem(p, ctx, item, target);
}

void writerDefinitions(Printer& p, const Context& ctx, const Class& c) {
  if (c.isFamily) {
    familyWriter(p, ctx, c);
    return;
  }
  // A group has no element of its own: it adds its children to the one that contains it, and the
  // parameter's name says so. This must match the signatures emitted just below.
  const std::string target = c.isGroup ? "parent" : "element";
  p.emit({{"name", c.name}},
         c.isGroup ? "void $name$::write(xercesc::DOMElement* parent) const {\n"
                   : "void $name$::writeToDOM(xercesc::DOMElement* element) const {\n");
  {
    Printer::Indent in(p);
    attributeWriting(p, ctx, c);
    if (c.content == Class::Content::Simple)
      p.emit({{"m", c.valueMember},
              {"write", ctx.codec(c.simpleType).empty()
                            ? std::string("writeContent")
                            : "writeContentValue<" + ctx.codec(c.simpleType) + ">"}},
             "quendel::$write$(element, $m$);\n");
    // An order member exists only where the order of reading is recorded; otherwise schema order
    // is the order of writing.
    if (c.orderMember.empty()) {
      for (const Item& item : c.items) writeItem(p, ctx, item, target);
    } else {
      writeInOrder(p, ctx, c, target);
    }
    if (c.mixed) p.emit({{"m", c.textMember}}, "quendel::writeMixedText(element, $m$);\n");
  }
  p.emit("}\n\n");
}

// Emits operator== over the members that hold data. The order member is left out, so two objects
// that differ only in the order in which their elements were read compare equal.
void equalityDefinition(Printer& p, const Context& ctx, const Class& c) {
  if (c.isFamily) {
    // The casts pick the variant's own comparison. Without them the expression would resolve to
    // this same operator and recurse without end.
    p.emit(
        {{"name", c.name}, {"variant", ctx.memberType(c.items.front())}},
        "bool $name$::operator==(const $name$& other) const {\n"
        "  return static_cast<const $variant$&>(*this) == static_cast<const $variant$&>(other);\n"
        "}\n\n");
    return;
  }
  p.emit({{"name", c.name}}, "bool $name$::operator==(const $name$& other) const {\n");
  // The conditions mirror those of writerDefinitions: a member is named only when the class has
  // it, or the generated code would not compile.
  std::vector<std::string> members;
  for (const Attribute& a : c.attributes) members.push_back(a.member);
  if (c.anyAttribute) members.push_back(c.anyAttributeMember);
  if (c.content == Class::Content::Simple) members.push_back(c.valueMember);
  for (const Item& item : c.items) members.push_back(item.member);
  if (c.mixed) members.push_back(c.textMember);
  // A class without members has only equal objects; the cast to void keeps the compiler from
  // warning about the unused parameter.
  if (members.empty()) {
    p.emit("  (void)other;\n  return true;\n");
  } else {
    std::string comparison;
    // Members a and b give `a == other.a && b == other.b`, one comparison a line, stopping at the
    // first difference.
    for (std::size_t i = 0; i < members.size(); ++i)
      comparison += (i ? " &&\n         " : "") + members[i] + " == other." + members[i];
    p.emit({{"comparison", comparison}}, "  return $comparison$;\n");
  }
  p.emit("}\n\n");
}

}  // namespace quendel::gen::emit
