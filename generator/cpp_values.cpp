// Typed simple values of a unit: the enum classes of its enumerations of text with their
// conversions, and the codecs of its restrictions with facets and of its unions (declared in the
// header, defined in the source).
#include "cpp_emitter.hpp"
#include "cpp_text.hpp"

namespace quendel::gen::emit {
namespace {

// A type that belongs to no unit counts as unit 0's, so one unit alone defines it. The
// declarations and the definitions both filter through this test, which keeps header and source in
// step.
bool ownedHere(const Context& ctx, const SimpleType& t) {
  return t.unit == ctx.unitIndex || (t.unit == none && ctx.unitIndex == 0);
}

// Goes both into comments of the generated code and into the error words of a union, so it reads
// as a noun phrase.
std::string typeWords(const SimpleType& t) {
  return t.name.local.empty() ? "an anonymous simple type"
                              : "the simple type '" + t.name.local + "'";
}

// Whether the values' text is compared after whitespace is collapsed (every type but xs:string
// and xs:normalizedString).
bool collapses(const SimpleType& t) {
  return t.builtin != "string" && t.builtin != "normalizedString";
}

// The values a, b give `one of "a", "b"`; a single value a gives just `"a"`. The values are quoted
// here but not escaped: valueDefinitions passes the whole phrase through narrowLiteral.
std::string allowedWords(const SimpleType& t) {
  std::string words = t.values.size() == 1 ? "" : "one of ";
  for (std::size_t i = 0; i < t.values.size(); ++i)
    words += (i ? ", \"" : "\"") + t.values[i] + "\"";
  return words;
}

// Whether an expression uses no character class that Xerces-C shares between expressions (the
// escapes \\s \\i \\c \\d \\w \\p and their complements, whose tables the parser makes at
// initialisation and frees when it terminates): its compiled form then holds nothing of the
// parser's and may be kept across initialisations.
bool ownClasses(const std::string& regex) {
  for (std::size_t i = 0; i + 1 < regex.size(); ++i) {
    // Only a backslash can begin a class escape, so a plain d or p in the expression does not
    // count.
    if (regex[i] != '\\') continue;
    if (std::string("sSiIcCdDwWpP").find(regex[i + 1]) != std::string::npos) return false;
    // Without this skip, the second backslash of an escaped backslash would be taken for the start
    // of a new escape: in `\\d`, which matches a backslash and then a d, the d would be misread as
    // the digit class.
    ++i;  // the escaped character
  }
  return true;
}

// Emits the checks that stand in a codec's parse between reading `value` and returning it. The
// emitted lines rely on the names `text`, `value` and `type` being in scope there, the last being
// the codec struct's own alias.
void facetChecks(Printer& p, const SimpleType& t) {
  const bool text = t.baseCodec == "quendel::codec::String";
  // Every type but a string has the space around its text trimmed before the pattern and length
  // checks see it; for a string, that space is part of the value.
  const std::string lexical = text ? "text" : "quendel::trimXMLSpace(text)";
  std::vector<std::string> enumeration;
  for (const Facet& f : t.facets) {
    // Used by the four range facets only. The bound is read by the same codec as the value, so the
    // two compare as one type, and being static it is parsed once, at the first call. No element
    // is at hand for it, hence the nullptr scope.
    const std::string bound = "static const type bound = " + t.baseCodec + "::parse(" +
                              narrowLiteral(f.value) + ", nullptr);\n";
    if (f.name == "length" || f.name == "minLength" || f.name == "maxLength") {
      const std::string check = f.name == "length"      ? "checkLength"
                                : f.name == "minLength" ? "checkMinLength"
                                                        : "checkMaxLength";
      // A string's length is counted in characters rather than in bytes or code units; any other
      // type answers with its own size().
      const std::string size = text ? "quendel::countCharacters(value)" : "value.size()";
      p.emit({{"check", check}, {"size", size}, {"n", f.value}, {"lexical", lexical}},
             "quendel::$check$($lexical$, $size$, $n$);\n");
    } else if (f.name == "minInclusive" || f.name == "maxInclusive" || f.name == "minExclusive" ||
               f.name == "maxExclusive") {
      std::string check = f.name;
      // Makes the facet's name the tail of a function name: minInclusive becomes MinInclusive, and
      // the call reads quendel::checkMinInclusive. The arithmetic holds because the names accepted
      // above all begin with a lower-case ASCII letter.
      check[0] = static_cast<char>(check[0] - 'a' + 'A');
      // The braces give each bound a scope of its own, so that a type with both a minimum and a
      // maximum does not declare `bound` twice.
      p.emit({{"bound", bound}, {"check", check}},
             "{\n  $bound$  quendel::check$check$(value, bound);\n}\n");
    } else if (f.name == "totalDigits" || f.name == "fractionDigits") {
      std::string check = f.name;
      check[0] = static_cast<char>(check[0] - 'a' + 'A');
      // Digits are counted on a Decimal made from the value, whatever C++ type the base codec
      // yields.
      p.emit({{"check", check}, {"n", f.value}},
             "quendel::check$check$(quendel::Decimal(value), $n$);\n");
    } else if (f.name == "pattern") {
      // Decides how long the compiled pattern lives. A static one outlasts the parser's
      // termination, so it may hold nothing that the parser frees.
      if (ownClasses(f.value)) {
        p.emit({{"regex", narrowLiteral(f.value)}, {"lexical", lexical}},
               "{\n"
               "  // Of its own character classes only: compiled once, for every initialisation.\n"
               "  static const quendel::Pattern pattern($regex$);\n"
               "  pattern.check($lexical$);\n"
               "}\n");
      } else {
        // The shared classes (\\p, \\i, ...) are tables of the parser's initialisation, which
        // a program may end and begin again: compiled where it is used.
        p.emit({{"regex", narrowLiteral(f.value)}, {"lexical", lexical}},
               "quendel::Pattern($regex$).check($lexical$);\n");
      }
    }
  }
  // The allowed texts go through the base codec too, so the check compares typed values, not
  // spellings.
  if (t.variety == SimpleType::Variety::Enumeration && !t.values.empty()) {
    std::string values;
    for (const std::string& v : t.values)
      values +=
          (values.empty() ? "" : ", ") + t.baseCodec + "::parse(" + narrowLiteral(v) + ", nullptr)";
    p.emit({{"values", values}},
           "static const type allowed[] = {$values$};\n"
           "quendel::checkEnumeration(value, allowed);\n");
  }
}

}  // namespace

// Prints the header's part. Its filters must stay the same as those of valueDefinitions, or a
// function would be declared without a body or defined without a declaration.
void valueDeclarations(Printer& p, const Context& ctx) {
  for (const SimpleType& t : ctx.model.simpleTypes) {
    if (!ownedHere(ctx, t) || t.enumName.empty() || t.variety != SimpleType::Variety::Enumeration)
      continue;
    // A restriction that carries its base's enum name shares that enum; printing it again would
    // define the same enum class twice.
    if (t.base != none && ctx.model.simpleTypes[t.base].enumName == t.enumName) continue;
    std::string enumerators;
    for (std::size_t i = 0; i < t.enumerators.size(); ++i)
      enumerators += (i ? ", " : "") + t.enumerators[i];
    p.emit({{"words", typeWords(t)}, {"name", t.enumName}, {"list", enumerators}},
           "// The values of $words$.\n"
           "enum class $name$ { $list$ };\n"
           "// The text of `value`, as the schema writes it.\n"
           "std::string_view toText($name$ value);\n"
           "// The value `text` names. Throws quendel::ValueError when it names none.\n"
           "void fromText(std::string_view text, $name$& value);\n\n");
  }
  // The namespace is opened at the first codec found and closed only if it was opened, so a unit
  // without codecs gets no empty block.
  bool any = false;
  for (const SimpleType& t : ctx.model.simpleTypes) {
    if (!ownedHere(ctx, t) || t.ownCodec.empty()) continue;
    if (!any)
      p.emit(
          "// How the values of restricted and union simple types are read and written.\nnamespace "
          "codecs {\n");
    any = true;
    // These words are for the generated comment alone; what parse really does is settled in
    // valueDefinitions.
    const std::string how = t.variety == SimpleType::Variety::Union
                                ? "the first of its member types that reads it"
                                : "as xs:" + t.builtin + ", its facets checked";
    p.emit({{"words", typeWords(t)}, {"how", how}, {"name", t.ownCodec}, {"type", t.cpp}},
           "// $words$: $how$.\n"
           "struct $name$ {\n"
           "  using type = $type$;\n"
           "  static type parse(std::string_view text, const xercesc::DOMElement* scope);\n"
           "  static std::string format(const type& value, xercesc::DOMElement* scope);\n"
           "};\n");
  }
  if (any) p.emit("}  // namespace codecs\n\n");
}

// Prints the source's part, the enum conversions in a first pass and the codec bodies in a second.
void valueDefinitions(Printer& p, const Context& ctx) {
  for (const SimpleType& t : ctx.model.simpleTypes) {
    if (!ownedHere(ctx, t) || t.enumName.empty() || t.variety != SimpleType::Variety::Enumeration)
      continue;
    if (t.base != none && ctx.model.simpleTypes[t.base].enumName == t.enumName) continue;
    p.emit({{"name", t.enumName}}, "std::string_view toText($name$ value) {\n  switch (value) {\n");
    // Enumerators and values are parallel lists: enumerators[i] is the C++ name of the text
    // values[i], so both need the same length and order.
    for (std::size_t i = 0; i < t.values.size(); ++i)
      p.emit({{"name", t.enumName}, {"e", t.enumerators[i]}, {"text", narrowLiteral(t.values[i])}},
             "    case $name$::$e$:\n      return $text$;\n");
    // The return after the switch is reached only by a number cast to the enum that no enumerator
    // has; it yields an empty view.
    p.emit({{"name", t.enumName}},
           "  }\n  return {};\n}\n\n"
           "void fromText(std::string_view text, $name$& value) {\n");
    // The collapsed copy is a named local because `written` is only a view: it must stay alive
    // through the comparisons and the throw that follow.
    if (collapses(t))
      p.emit(
          "  const std::string collapsed = quendel::collapseXMLSpace(text);\n"
          "  const std::string_view written = collapsed;\n");
    else
      p.emit("  const std::string_view written = text;\n");
    // A chain of comparisons in schema order, each returning at once, so reaching the end means
    // that no value matched.
    for (std::size_t i = 0; i < t.values.size(); ++i)
      p.emit({{"name", t.enumName}, {"e", t.enumerators[i]}, {"text", narrowLiteral(t.values[i])}},
             "  if (written == $text$) {\n    value = $name$::$e$;\n    return;\n  }\n");
    p.emit({{"words", narrowLiteral(allowedWords(t))}},
           "  throw quendel::ValueError(written, $words$);\n}\n\n");
  }
  for (const SimpleType& t : ctx.model.simpleTypes) {
    if (!ownedHere(ctx, t) || t.ownCodec.empty()) continue;
    if (t.variety == SimpleType::Variety::Union) {
      // The union template takes its error words as a type, hence the small struct with a static
      // function. $members$ follows that type directly, so a union's baseCodec must bring its own
      // leading comma.
      p.emit({{"name", t.ownCodec},
              {"members", t.baseCodec},
              {"words", narrowLiteral("a value of " + typeWords(t))}},
             "namespace {\nstruct $name$Words {\n"
             "  static std::string words() { return $words$; }\n};\n"
             "using $name$Union = quendel::codec::Union<$name$Words$members$>;\n}  // namespace\n\n"
             "codecs::$name$::type codecs::$name$::parse(std::string_view text,\n"
             "                                        const xercesc::DOMElement* scope) {\n"
             "  return $name$Union::parse(text, scope);\n}\n\n"
             "std::string codecs::$name$::format(const type& value, xercesc::DOMElement* scope) {\n"
             "  return $name$Union::format(value, scope);\n}\n\n");
      // A union's codec is complete here; facetChecks is not run for it.
      continue;
    }
    // The base codec reads the text first and may throw, so the facet checks below work on a value
    // that is already well formed.
    p.emit({{"name", t.ownCodec}, {"base", t.baseCodec}},
           "codecs::$name$::type codecs::$name$::parse(std::string_view text,\n"
           "                                        const xercesc::DOMElement* scope) {\n"
           "  type value = $base$::parse(text, scope);\n");
    {
      Printer::Indent in(p);
      facetChecks(p, t);
    }
    // Only parse checks facets; format passes the value to the base codec as it is.
    p.emit({{"name", t.ownCodec}, {"base", t.baseCodec}},
           "  return value;\n}\n\n"
           "std::string codecs::$name$::format(const type& value, xercesc::DOMElement* scope) {\n"
           "  return $base$::format(value, scope);\n}\n\n");
  }
}

}  // namespace quendel::gen::emit
