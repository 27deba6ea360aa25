// Reading: the constructor of each class (or startsAt and read of a group), the predicates of
// wildcards and the choosers of choices.
#include "cpp_emitter.hpp"
#include "cpp_text.hpp"

namespace quendel::gen::emit {
namespace {

// Prints the C++ that fills generated classes from a Xerces DOM. An ordinary class becomes a
// constructor that reads attributes, then content, then any mixed text; a group becomes startsAt,
// which tests the next element, and read, which advances the cursor of the enclosing element; a
// family becomes a switch on xsi:type. Items are read in model order through one shared Members
// cursor, so the order of the printed statements matters. Choosers number alternatives by position
// and return the count for no match, and the switches printed here rely on that numbering. The
// printed statements expect locals named element, members or next in scope.
std::string firstTest(const Context& ctx, const FirstTest& test) {
  if (test.isWildcard) return ctx.predicateCall(test.wildcard, "next->getNamespaceURI()");
  return "quendel::isElementNamed(next, " + ctx.xmlName(test.name) + ")";
}

// ", min[, max]" for a repeated member whose bounds are not 0 and unbounded.
std::string boundsArguments(const Occurs& o) {
  std::string out;
  // Bounds are positional arguments, so a minimum of 0 is still printed when there is a maximum: 0
  // to 5 gives ", 0, 5", 2 to unbounded gives ", 2", and 0 to 1 gives nothing.
  if (o.max > 1 && (o.min != 0 || o.max != unboundedOccurs)) {
    out = ", " + std::to_string(o.min);
    if (o.max != unboundedOccurs) out += ", " + std::to_string(o.max);
  }
  return out;
}

std::string readAlternative(const Context& ctx, const Alternative& a, std::size_t index,
                            const std::string& variant) {
  // `variant` may itself have an effect, such as "m.emplace()" or "m.emplace_back()", so this text
  // must appear exactly once in the statement printed. For index 2 of member m it is
  // m.emplace<2>(), which creates the alternative and yields a reference to read into.
  const std::string emplaced = variant + ".emplace<" + std::to_string(index) + ">()";
  if (a.isElement) {
    const std::string codec = ctx.codec(a.type);
    return "members." + (codec.empty() ? std::string("read") : "readValue<" + codec + ">") + "(" +
           ctx.xmlName(a.name) + ", " + emplaced + ")";
  }
  // A group has no element of its own, so it reads on from the same cursor.
  return emplaced + (a.boxed ? "->" : ".") + "read(members)";
}

// Prints one of three forms: a group held once is read unconditionally, an optional one only if
// startsAt accepts the next element, and a repeated one in a loop guarded by startsAt.
void readGroup(Printer& p, const Context& ctx, const Item& item) {
  const Class& g = ctx.model.classes[item.groupClass];
  const Occurs& o = item.occurs;
  const std::string group = ctx.className(item.groupClass);
  if (o.one()) {
    // Held once (a choice of this one group): read whether it starts here or not, so that a
    // missing member is the group's own located error; a group that may be empty reads as such.
    p.emit({{"m", item.member},
            {"held", item.boxed ? "quendel::Box<" + group + ">" : group},
            {"arrow", item.boxed ? "->" : "."}},
           "$m$ = $held$();\n"
           "$m$$arrow$read(members);\n");
    return;
  }
  if (o.max <= 1) {
    // An optional group is an OptionalBox, emplaced as a std::optional is.
    p.emit({{"m", item.member}, {"group", group}},
           "$m$.reset();\n"
           "if ($group$::startsAt(members)) $m$.emplace().read(members);\n");
    return;
  }
  const std::string what = "groups starting with " + ctx.describe(g.items);
  p.emit({{"m", item.member}, {"group", group}},
         "$m$.clear();\n"
         "while ($group$::startsAt(members)) {\n");
  {
    Printer::Indent in(p);
    // The limit is tested before an entry is added: with a maximum of 3, the start of a fourth
    // group is reported against the limit instead of being left for the next item to trip over.
    if (o.max != unboundedOccurs)
      p.emit({{"m", item.member}, {"max", std::to_string(o.max)}, {"what", what}},
             "if ($m$.size() == $max$) members.fail(\"at most $max$ $what$\");\n");
    // A group can be read without consuming anything, and startsAt would then accept the same
    // element forever. Comparing the cursor before and after ends the loop; the entry just added
    // stays.
    p.emit({{"m", item.member}},
           "const xercesc::DOMNode* start = members.position();\n"
           "$m$.emplace_back().read(members);\n"
           "if (members.position() == start) break;\n");
  }
  p.emit("}\n");
  // With a minimum of 2 and one group read, a group that may be empty gets one default-constructed
  // entry added, because the schema counts an empty occurrence. Otherwise the shortfall is an
  // error.
  if (o.min > 0 && g.mayBeEmpty) {
    // Too few, which groups that may be empty make up for.
    p.emit({{"m", item.member}, {"min", std::to_string(o.min)}},
           "while ($m$.size() < $min$) $m$.emplace_back();\n");
  } else if (o.min > 0) {
    p.emit({{"m", item.member}, {"min", std::to_string(o.min)}, {"what", what}},
           "if ($m$.size() < $min$) members.fail(\"at least $min$ $what$\");\n");
  }
}

// Reads a choice through its chooser function: a single switch when it occurs at most once, a loop
// around a switch when it repeats.
void readGeneralChoice(Printer& p, const Context& ctx, const Item& item) {
  const std::size_t n = item.alternatives.size();
  // The chooser's answer for no match, "3" for three alternatives. This local hides the model's
  // constant of the same name, which is therefore written gen::none below.
  const std::string none = std::to_string(n);
  const std::size_t empty = item.emptyAlternative;
  p.emit({{"words", ctx.describeChoice(item)}}, "// one of $words$\n");
  const Occurs& o = item.occurs;
  if (o.max == 1) {
    const bool optional = o.min == 0;
    // For an optional choice, m.emplace() creates the variant inside the std::optional and yields
    // it, so a case reads m.emplace().emplace<1>(). The reset printed next leaves the member
    // absent when no case is taken.
    const std::string variant = optional ? item.member + ".emplace()" : item.member;
    if (optional) p.emit({{"m", item.member}}, "$m$.reset();\n");
    p.emit({{"chooser", item.chooser}}, "switch ($chooser$(members)) {\n");
    {
      Printer::Indent in(p);
      for (std::size_t i = 0; i < n; ++i)
        p.emit({{"i", std::to_string(i)},
                {"read", readAlternative(ctx, item.alternatives[i], i, variant)}},
               "case $i$:\n  $read$;\n  break;\n");
      // No match has three outcomes: an optional choice stays absent, an alternative that may be
      // empty is read as empty, and otherwise the reader fails with the names it expected. The
      // semicolon is added once, after the branches.
      p.emit("default:\n  ");
      if (optional) {
        p.emit("break");
      } else if (empty != gen::none) {
        // Nothing matches, which an alternative that may be empty allows.
        p.emit({{"read", readAlternative(ctx, item.alternatives[empty], empty, variant)}},
               "$read$;\n  break");
      } else {
        // Element alternatives are named as Members::readChoice names them.
        bool elements = true;
        std::string names = "one of ";
        // One group among the alternatives clears the flag, and the names gathered here then give
        // way to describeChoice, which can put a group into words.
        for (std::size_t i = 0; i < n; ++i) {
          elements = elements && item.alternatives[i].isElement;
          names += (i ? ", " : "") + Context::xmlText(item.alternatives[i].name);
        }
        p.emit({{"words", elements ? names : ctx.describeChoice(item)}},
               "members.fail(\"$words$\")");
      }
      p.emit(";\n");
    }
    p.emit("}\n");
    return;
  }
  // Starts with "of" so that the messages below read "at most 3 of <a> or <b>".
  const std::string what = "of " + ctx.describeChoice(item);
  // The loop has no increment: reading an alternative moves the cursor, and the chooser is asked
  // again before each round until it answers with the count of alternatives.
  p.emit({{"m", item.member}, {"chooser", item.chooser}, {"none", none}},
         "$m$.clear();\n"
         "for (std::size_t index; (index = $chooser$(members)) != $none$;) {\n");
  {
    Printer::Indent in(p);
    if (o.max != unboundedOccurs)
      p.emit({{"m", item.member}, {"max", std::to_string(o.max)}, {"what", what}},
             "if ($m$.size() == $max$) members.fail(\"at most $max$ $what$\");\n");
    // The entry is added before the switch, so that each case can emplace its alternative into it
    // by reference.
    p.emit({{"m", item.member}},
           "const xercesc::DOMNode* start = members.position();\n"
           "auto& alternative = $m$.emplace_back();\n"
           "switch (index) {\n");
    {
      Printer::Indent cases(p);
      for (std::size_t i = 0; i < n; ++i)
        p.emit({{"i", std::to_string(i)},
                {"read", readAlternative(ctx, item.alternatives[i], i, "alternative")}},
               "case $i$:\n  $read$;\n  break;\n");
      // The loop condition has already ruled out the index for no match, so there is nothing to do
      // here.
      p.emit("default:\n  break;\n");
    }
    // The progress test must follow the switch, since a break inside a case would leave only the
    // switch. It stops the loop when an alternative that may be empty consumed nothing.
    p.emit("}\nif (members.position() == start) break;\n");
  }
  p.emit("}\n");
  if (o.min > 0) {
    // Each round appends an entry and reads the empty alternative into it: with a minimum of 3 and
    // one entry read, two are added.
    if (empty != gen::none) {
      // Too few, which alternatives that may be empty make up for.
      p.emit({{"m", item.member},
              {"min", std::to_string(o.min)},
              {"read", readAlternative(ctx, item.alternatives[empty], empty,
                                       item.member + ".emplace_back()")}},
             "while ($m$.size() < $min$) $read$;\n");
    } else {
      p.emit({{"m", item.member}, {"min", std::to_string(o.min)}, {"what", what}},
             "if ($m$.size() < $min$) members.fail(\"at least $min$ $what$\");\n");
    }
  }
}

// Prints the reading of each item in model order. Each statement continues where the one before
// left the cursor, so reordering them would change which documents are accepted.
void readItems(Printer& p, const Context& ctx, const std::vector<Item>& items) {
  for (const Item& item : items) {
    const Occurs& o = item.occurs;
    switch (item.kind) {
      case Item::Kind::Element: {
        // The codec is empty for classes, nil and any as well as for text and booleans; those go
        // through the plain `read` overloads.
        const std::string codec = ctx.codec(item.type);
        p.emit({{"name", ctx.xmlName(item.name)},
                {"m", item.member},
                {"bounds", boundsArguments(o)},
                {"read", codec.empty() ? "read" : "readValue<" + codec + ">"}},
               "members.$read$($name$, $m$$bounds$);\n");
        break;
      }
      case Item::Kind::Any:
        // For a wildcard of any namespace the test is the constant true, which leaves the lambda's
        // parameter unused; (void)next keeps compilers from warning about it.
        p.emit(
            {{"m", item.member},
             {"min", std::to_string(o.min)},
             {"max", count(o.max)},
             {"unused", item.wildcard.kind == Wildcard::Kind::Any ? "(void)next; " : ""},
             {"test", ctx.predicateCall(item.wildcard, "next->getNamespaceURI()")}},
            "members.readAny($m$, $min$, $max$,\n"
            "                [](const xercesc::DOMElement* next) { $unused$return $test$; });\n");
        break;
      case Item::Kind::Group:
        readGroup(p, ctx, item);
        break;
      case Item::Kind::Choice:
        // A simple choice is driven by a table and needs no chooser; the others take the general
        // route.
        if (item.simpleChoice)
          p.emit({{"table", item.choiceTable}, {"m", item.member}, {"bounds", boundsArguments(o)}},
                 "members.readChoice(choices::$table$, $m$$bounds$);\n");
        else
          readGeneralChoice(p, ctx, item);
        break;
    }
  }
}

// Prints the attribute reads and the check for undeclared attributes. A class without declared
// attributes passes nullptr and 0, since it has no list to point to.
void readAttributes(Printer& p, const Context& ctx, const Class& c) {
  const std::string list = c.attributes.empty() ? "nullptr" : "declared::" + c.name;
  const std::string n = std::to_string(c.attributes.size());
  if (c.anyAttribute) {
    p.emit({{"list", list}, {"n", n}, {"m", c.anyAttributeMember}},
           "quendel::readAnyAttributes(element, $list$, $n$, $m$);\n");
    // The member is filled first and its entries are tested against the wildcard's predicate
    // afterwards; a wildcard of any namespace has nothing to test.
    if (c.anyAttribute->kind != Wildcard::Kind::Any) {
      p.emit({{"m", c.anyAttributeMember},
              {"test", ctx.predicateCall(*c.anyAttribute, "attribute.ns.c_str()")}},
             "for (const quendel::AnyAttribute& attribute : $m$) {\n"
             "  if (!$test$) quendel::refuseAttribute(element, attribute);\n"
             "}\n");
    }
  }
  // Without a wildcard, the attributes are read first, counting those found: when that is every
  // attribute of the element, none is undeclared and the full check is skipped.
  const bool counting = !c.anyAttribute;
  // Required attributes are counted as found from the start, which holds once their reads have
  // succeeded. With two required and three optional attributes, found starts at 2 and reaches 4 if
  // two optional ones are present. If none is optional, the total is a constant and no counter is
  // printed.
  std::size_t required = 0;
  for (const Attribute& a : c.attributes) required += a.required ? 1 : 0;
  const bool anyOptional = required != c.attributes.size();
  if (counting && anyOptional)
    p.emit({{"required", std::to_string(required)}}, "XMLSize_t found = $required$;\n");
  for (const Attribute& a : c.attributes) {
    const std::string codec = ctx.codec(a.type);
    p.emit({{"name", ctx.xmlName(a.name)},
            {"m", a.member},
            {"read", codec.empty() ? "readAttribute" : "readAttributeValue<" + codec + ">"}},
           "quendel::$read$(element, $name$, $m$);\n");
    // An attribute with a default is asked isSet(), because having a value does not show that the
    // attribute was in the document.
    if (counting && !a.required)
      p.emit({{"m", a.member}, {"set", a.defaultValue ? ".isSet()" : ""}},
             "if ($m$$set$) ++found;\n");
  }
  if (counting) {
    // A different length is not yet an error, as the DOM also counts namespace declarations among
    // the attributes; checkAttributes decides.
    p.emit({{"expected", anyOptional ? std::string("found") : std::to_string(required)},
            {"list", list},
            {"n", n}},
           "if (element->getAttributes()->getLength() != $expected$)\n"
           "  quendel::checkAttributes(element, $list$, $n$);\n");
  }
}

// Reads content whose members may come in any order, each at most once. Presence is tracked in
// seen[], and the requirements are checked after the loop, when the order no longer matters.
void readAll(Printer& p, const Context& ctx, const Class& c) {
  const std::size_t count = c.items.size();
  const std::string n = std::to_string(count);
  p.emit(c.mixed ? "quendel::Members members(element, quendel::mixedContent);\n"
                 : "quendel::Members members(element);\n");
  // Without members there is nothing to search for, and C++ does not allow an array of length
  // zero.
  if (count != 0) {
    p.emit({{"n", n}}, "bool seen[$n$] = {};\n");
    // The next element's name is matched once against the group's names; the member it names
    // is read from it directly and the cursor moved past it. Locals take names that members
    // cannot have (generatedLocals).
    p.emit({{"name", c.name}, {"n", n}},
           "std::size_t start = 0;  // the name search starts after the member last read\n"
           "while (const xercesc::DOMElement* next = members.peekElement()) {\n"
           "  const std::size_t index = quendel::nameIndex(next, allMembers::$name$, $n$, start);\n"
           "  if (index == $n$) break;\n"
           "  switch (index) {\n");
    // Case numbers are positions in c.items, so the allMembers table searched by nameIndex has to
    // list the names in the same order.
    for (std::size_t i = 0; i < count; ++i) {
      const Item& item = c.items[i];
      const std::string codec = ctx.codec(item.type);
      p.emit({{"i", std::to_string(i)},
              {"text", Context::xmlText(item.name)},
              {"m", item.member},
              {"read", codec.empty() ? "readMemberContent" : "readMemberValue<" + codec + ">"}},
             "    case $i$:\n"
             "      if (seen[$i$]) members.fail(\"at most one $text$\");\n"
             "      quendel::$read$(next, $m$);\n"
             "      break;\n");
    }
    // The order member stays empty while members arrive in schema order. For members a, b, c and a
    // document with b then a, reading b sets start to 2; a has index 0, and 0 + 1 < 2, so the
    // order becomes 1, 0. seen[index] must be set after this step, or the current member would be
    // listed twice. The seek is needed because the member was read from next directly, without
    // moving the cursor.
    p.emit({{"order", c.orderMember}, {"n", n}},
           "    default:\n      break;\n  }\n"
           "  if (!$order$.empty() || index + 1 < start) {\n"
           "    // Out of schema order: the members read so far came in it.\n"
           "    if ($order$.empty())\n"
           "      for (start = 0; start < $n$; ++start)  // reset below\n"
           "        if (seen[start]) $order$.push_back(static_cast<std::uint16_t>(start));\n"
           "    $order$.push_back(static_cast<std::uint16_t>(index));\n"
           "  }\n"
           "  seen[index] = true;\n"
           "  start = index + 1;\n"
           "  members.seek(next->getNextSibling());\n"
           "}\n");
  }
  std::vector<std::size_t> required;
  for (std::size_t i = 0; i < count; ++i)
    if (c.items[i].occurs.min > 0) required.push_back(i);
  if (!required.empty()) {
    // When the whole content may be absent, required members are demanded only if at least one
    // member was seen, so an empty element passes these checks.
    if (c.allOptional) {
      std::string any;
      for (std::size_t i = 0; i < count; ++i)
        any += (i ? " || " : "") + std::string("seen[") + std::to_string(i) + "]";
      p.emit({{"any", any}}, "if ($any$) {\n");
      p.indent();
    }
    for (std::size_t i : required)
      p.emit({{"i", std::to_string(i)}, {"text", Context::xmlText(c.items[i].name)}},
             "if (!seen[$i$]) members.fail(\"$text$\");\n");
    if (c.allOptional) {
      p.outdent();
      p.emit("}\n");
    }
  }
  // The loop also stops at an element with an unknown name and leaves the cursor on it, so this
  // call has to come last.
  p.emit("members.end();\n");
}

}  // namespace

// Prints the constructor of a class that holds one of several types, chosen by xsi:type. It takes
// the alternatives of the first item, which must exist.
void familyReader(Printer& p, const Context& ctx, const Class& c) {
  const std::vector<Alternative>& all = c.items.front().alternatives;
  std::string types;
  std::size_t declared = gen::none;
  std::vector<std::size_t> typed;
  for (std::size_t k = 0; k < all.size(); ++k) {
    // `typed` maps a position in the printed types array back to an alternative. If alternative 0
    // has no xsi:type and 1 and 2 have one, typed is {1, 2}, case 0 emplaces alternative 1, and
    // alternative 0 goes to the default.
    if (all[k].xsiType) {
      types += (types.empty() ? "" : ", ") + ctx.xmlName(*all[k].xsiType);
      typed.push_back(k);
    } else {
      declared = k;
    }
  }
  // A value that is not a class is emplaced first and then filled. A boxed class is constructed
  // from the element and handed to the Box, and an unboxed one is constructed in place.
  auto read = [&](std::size_t k) {
    const Alternative& a = all[k];
    const std::string i = std::to_string(k);
    if (a.type.kind != ValueType::Kind::Class)
      return "quendel::readContent(element, emplace<" + i + ">())";
    if (a.boxed) return "emplace<" + i + ">(" + ctx.className(a.type.index) + "(element))";
    return "emplace<" + i + ">(element)";
  };
  p.emit({{"name", c.name},
          {"types", types},
          {"n", std::to_string(typed.size())},
          {"required", declared == gen::none ? "true" : "false"}},
         "$name$::$name$(const xercesc::DOMElement* element) {\n"
         "  static const quendel::XMLName types[] = {$types$};\n"
         "  switch (quendel::xsiTypeIndex(element, types, $n$, $required$)) {\n");
  for (std::size_t t = 0; t < typed.size(); ++t)
    p.emit({{"t", std::to_string(t)}, {"read", read(typed[t])}},
           "    case $t$:\n      $read$;\n      break;\n");
  // Without an alternative for the declared type, xsiTypeIndex was told that xsi:type is required,
  // and the default does nothing.
  p.emit({{"read", declared == gen::none ? std::string("break") : read(declared)}},
         "    default:\n      $read$;\n      break;\n  }\n}\n\n");
}

// Dispatches on the kind of class: a family and a group have their own forms, and the rest get a
// constructor from their element.
void readerDefinitions(Printer& p, const Context& ctx, const Class& c) {
  if (c.isFamily) {
    familyReader(p, ctx, c);
    return;
  }
  if (c.isGroup) {
    std::string tests;
    for (std::size_t i = 0; i < c.firstSet.size(); ++i)
      tests += (i ? " ||\n                              " : "") + firstTest(ctx, c.firstSet[i]);
    // A group with an empty first set is never recognised by its next element, so startsAt returns
    // false after its null check.
    if (tests.empty()) tests = "false";
    // The null check must come first, because the tests joined behind it use next.
    p.emit({{"name", c.name}, {"tests", tests}},
           "bool $name$::startsAt(const quendel::Members& members) {\n"
           "  const xercesc::DOMElement* next = members.peekElement();\n"
           "  return next != nullptr && ($tests$);\n"
           "}\n\n"
           "void $name$::read(quendel::Members& members) {\n");
    {
      Printer::Indent in(p);
      readItems(p, ctx, c.items);
    }
    p.emit("}\n\n");
    return;
  }
  p.emit({{"name", c.name}}, "$name$::$name$(const xercesc::DOMElement* element) {\n");
  {
    Printer::Indent in(p);
    readAttributes(p, ctx, c);
    switch (c.content) {
      case Class::Content::Empty:
        // A cursor opened and ended at once: no item is read in between.
        p.emit("quendel::Members(element).end();\n");
        break;
      case Class::Content::Simple:
        p.emit({{"m", c.valueMember},
                {"read", ctx.codec(c.simpleType).empty()
                             ? std::string("readContent")
                             : "readContentValue<" + ctx.codec(c.simpleType) + ">"}},
               "quendel::$read$(element, $m$);\n");
        break;
      case Class::Content::Sequence:
        p.emit(c.mixed ? "quendel::Members members(element, quendel::mixedContent);\n"
                       : "quendel::Members members(element);\n");
        readItems(p, ctx, c.items);
        p.emit("members.end();\n");
        break;
      case Class::Content::All:
        readAll(p, ctx, c);
        break;
    }
    // Mixed text is gathered in a separate pass over the element, after its members have been
    // read.
    if (c.mixed) p.emit({{"m", c.textMember}}, "quendel::readMixedText(element, $m$);\n");
  }
  p.emit("}\n\n");
}

// Prints a function over a namespace. A negated wildcard rejects names without a namespace
// whatever it lists, so excluding one namespace gives a null test, an empty test and one negated
// comparison.
void predicateDefinition(Printer& p, const Context& ctx, const Predicate& predicate) {
  const Wildcard& w = predicate.wildcard;
  std::string body;
  if (w.kind == Wildcard::Kind::Not) {
    body = "(ns != nullptr && *ns != 0";
    for (const std::string& n : w.namespaces)
      if (!n.empty())
        body += " &&\n          !xercesc::XMLString::equals(ns, " + ctx.uriName(n) + ")";
    body += ")";
  } else if (w.kind == Wildcard::Kind::List) {
    body = "(";
    for (std::size_t i = 0; i < w.namespaces.size(); ++i) {
      body += i ? " ||\n          " : "";
      // Listed namespaces are written as literals, so they need no entry in the unit's table of
      // URIs, which uriName would insist on.
      body += w.namespaces[i].empty()
                  ? "(ns == nullptr || *ns == 0)"
                  : "xercesc::XMLString::equals(ns, " + cppLiteral(w.namespaces[i]) + ")";
    }
    // Only the opening parenthesis means that the list was empty, and such a wildcard matches
    // nothing.
    body = body.size() == 1 ? "false" : body + ")";
  } else {
    body = "true";
  }
  p.emit({{"words", Context::wildcardWords(w, "names")}, {"name", predicate.name}, {"body", body}},
         "// Whether the namespace `ns` (null or empty: none) matches a wildcard of $words$.\n"
         "bool $name$(const XMLCh* ns) {\n"
         "  return $body$;\n"
         "}\n\n");
}

void chooserDeclaration(Printer& p, const Context&, const Class& c, const Item& item) {
  p.emit(
      {{"class", c.name},
       {"m", item.member},
       {"none", std::to_string(item.alternatives.size())},
       {"chooser", item.chooser}},
      "// Which alternative of $class$::$m$ starts at `members`: its index, or $none$ for none.\n"
      "std::size_t $chooser$(const quendel::Members& members);\n\n");
}

// Tests the alternatives in model order and returns the first that fits, so an element listed
// before a group that could also start with it wins. The tests only peek, leaving the cursor for
// the reader's switch to advance.
void chooserDefinition(Printer& p, const Context& ctx, const Item& item) {
  p.emit({{"chooser", item.chooser}}, "std::size_t $chooser$(const quendel::Members& members) {\n");
  {
    Printer::Indent in(p);
    for (std::size_t i = 0; i < item.alternatives.size(); ++i) {
      const Alternative& a = item.alternatives[i];
      if (a.isElement)
        p.emit({{"name", ctx.xmlName(a.name)}, {"i", std::to_string(i)}},
               "if (members.peek($name$) != nullptr) return $i$;\n");
      else
        p.emit({{"group", ctx.className(a.groupClass)}, {"i", std::to_string(i)}},
               "if ($group$::startsAt(members)) return $i$;\n");
    }
    p.emit({{"none", std::to_string(item.alternatives.size())}}, "return $none$;\n");
  }
  p.emit("}\n\n");
}

void attributeReading(Printer& p, const Context& ctx, const Class& c) { readAttributes(p, ctx, c); }

// Prints the item statements alone. The caller has to declare the members cursor before them and
// end it afterwards, which readerDefinitions does for an ordinary class.
void itemReading(Printer& p, const Context& ctx, const std::vector<Item>& items) {
  readItems(p, ctx, items);
}

}  // namespace quendel::gen::emit
