// The C++ emitter: one header with the classes and document functions, one source with their
// bodies. Output depends on the model alone, so the same schema gives the same bytes.
#include "model.hpp"

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace quendel::gen {
namespace {

const char* const unboundedText = "quendel::unbounded";

// A UTF-16 literal for UTF-8 text: printable ASCII as is, everything else escaped.
std::string literal(const std::string& text) {
  std::string out = "u\"";
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::uint32_t code = c;
    std::size_t length = 1;
    if (c >= 0xF0) {
      code = c & 0x07u;
      length = 4;
    } else if (c >= 0xE0) {
      code = c & 0x0Fu;
      length = 3;
    } else if (c >= 0xC0) {
      code = c & 0x1Fu;
      length = 2;
    }
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    i += length;
    if (code == '"' || code == '\\') {
      out += '\\';
      out += static_cast<char>(code);
    } else if (code >= 0x20 && code < 0x7F) {
      out += static_cast<char>(code);
    } else {
      // A universal character name may not name a control character: octal escapes for those.
      char buffer[16];
      if (code < 0xA0)
        std::snprintf(buffer, sizeof buffer, "\\%03o", static_cast<unsigned>(code));
      else if (code > 0xFFFF)
        std::snprintf(buffer, sizeof buffer, "\\U%08X", static_cast<unsigned>(code));
      else
        std::snprintf(buffer, sizeof buffer, "\\u%04X", static_cast<unsigned>(code));
      out += buffer;
    }
  }
  return out + "\"";
}

// Schema text made safe inside a `//` comment: a control character would end the comment (a line
// break) or hide in it, and a backslash at the end of a line would continue the comment onto the
// next, so both are written as C escapes. Other text stays as it is, UTF-8 included.
std::string commentText(const std::string& text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
      out += buffer;
    } else {
      out += ch;
    }
  }
  return out;
}

// Schema text in quotes in a comment: never the last character of the line.
std::string quoted(const std::string& text) { return "\"" + commentText(text) + "\""; }

std::string count(std::size_t n) {
  return n == unboundedOccurs ? unboundedText : std::to_string(n);
}

class Emitter {
 public:
  Emitter(const Model& model, const std::string& ns, const std::string& base,
          const std::string& version)
      : model_(model), ns_(ns), base_(base), version_(version) {
    collectNames();
  }

  Output run() {
    Output out;
    out.header = header();
    out.source = source();
    return out;
  }

 private:
  // ---- names of the schema's elements and attributes -----------------------------------------
  void addName(const QName& name) {
    if (names_.count({name.ns, name.local})) return;
    if (!name.ns.empty() && !namespaces_.count(name.ns)) {
      addNamespace(name.ns);
    }
    std::string id = identifier(name.local, false);
    std::string candidate = id;
    for (int n = 2; usedIds_.count(candidate) != 0; ++n) candidate = id + std::to_string(n);
    usedIds_.insert(candidate);
    names_[{name.ns, name.local}] = candidate;
    nameOrder_.push_back(name);
  }
  void collectItems(const std::vector<Item>& items) {
    for (const Item& item : items) {
      if (item.kind == Item::Kind::Element) addName(item.name);
      for (const Alternative& a : item.alternatives)
        if (a.isElement) addName(a.name);
    }
  }
  // Whether an element wildcard (an AnyElement member) is anywhere in the model.
  bool hasWildcards() const {
    for (const Item* item : allItems())
      if (item->kind == Item::Kind::Any) return true;
    return false;
  }
  void collectNames() {
    for (const Root& root : model_.roots) addName(root.element);
    for (const Class& c : model_.classes) {
      for (const Attribute& a : c.attributes) addName(a.name);
      collectItems(c.items);
    }
    for (const Item* item : allItems())
      if (item->kind == Item::Kind::Any && item->wildcard.kind == Wildcard::Kind::Not)
        for (const std::string& n : item->wildcard.namespaces) addNamespace(n);
    for (const Class& c : model_.classes)
      if (c.anyAttribute && c.anyAttribute->kind == Wildcard::Kind::Not)
        for (const std::string& n : c.anyAttribute->namespaces) addNamespace(n);
  }
  void addNamespace(const std::string& n) {
    if (n.empty() || namespaces_.count(n)) return;
    // Named apart from the element and attribute names: uri::target, uri::ns2, ...
    namespaces_[n] = n == model_.targetNamespace
                         ? "uri::target"
                         : "uri::ns" + std::to_string(namespaces_.size() + 1);
    namespaceOrder_.push_back(n);
  }
  std::vector<const Item*> allItems() const {
    std::vector<const Item*> items;
    for (const Class& c : model_.classes)
      for (const Item& item : c.items) items.push_back(&item);
    return items;
  }
  std::string name(const QName& n) const { return "xml::" + names_.at({n.ns, n.local}); }
  std::string xmlText(const QName& n) const { return "<" + n.local + ">"; }

  // ---- types -----------------------------------------------------------------------------------
  std::string valueType(const ValueType& type, bool boxed) const {
    switch (type.kind) {
      case ValueType::Kind::Text:
        return "std::u16string";
      case ValueType::Kind::Bool:
        return "bool";
      case ValueType::Kind::Nil:
        return "quendel::nil";
      case ValueType::Kind::Class:
        break;
    }
    const std::string& cls = model_.classes[type.classIndex].name;
    return boxed ? "quendel::Box<" + cls + ">" : cls;
  }
  static std::string occurring(const std::string& type, const Occurs& occurs) {
    if (occurs.one() || (occurs.max == 1 && occurs.min >= 1)) return type;
    if (occurs.max == 1) return "std::optional<" + type + ">";
    return "std::vector<" + type + ">";
  }
  std::string alternativeType(const Alternative& a) const {
    if (a.isElement) return valueType(a.type, a.boxed);
    const std::string& cls = model_.classes[a.groupClass].name;
    return a.boxed ? "quendel::Box<" + cls + ">" : cls;
  }
  std::string variantType(const Item& item) const {
    std::string out = "std::variant<";
    for (std::size_t i = 0; i < item.alternatives.size(); ++i)
      out += (i ? ", " : "") + alternativeType(item.alternatives[i]);
    return out + ">";
  }
  std::string memberType(const Item& item) const {
    switch (item.kind) {
      case Item::Kind::Element:
        if (item.heldOptional) return "std::optional<" + valueType(item.type, item.boxed) + ">";
        return occurring(valueType(item.type, item.boxed), item.occurs);
      case Item::Kind::Choice:
        return occurring(variantType(item), item.occurs);
      case Item::Kind::Group: {
        const std::string& cls = model_.classes[item.groupClass].name;
        return occurring(item.boxed ? "quendel::Box<" + cls + ">" : cls, item.occurs);
      }
      case Item::Kind::Any:
        return "std::vector<quendel::AnyElement>";
    }
    return {};
  }
  static bool isScalarBool(const Item& item) {
    return item.kind == Item::Kind::Element && item.type.kind == ValueType::Kind::Bool &&
           item.occurs.max == 1 && item.occurs.min >= 1 && !item.heldOptional;
  }

  // ---- words for messages and comments ---------------------------------------------------------
  std::string describe(const std::vector<Item>& items) const {
    std::string first = "empty";
    if (!items.empty()) {
      const Item& item = items.front();
      if (item.kind == Item::Kind::Element)
        first = xmlText(item.name);
      else if (item.kind == Item::Kind::Group)
        return describe(model_.classes[item.groupClass].items);
      else if (item.kind == Item::Kind::Choice)
        return describeAlternative(item.alternatives.front());
      else
        first = wildcardElement(item.wildcard);
    }
    return first;
  }
  static std::string wildcardElement(const Wildcard& w) {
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
  std::string describeAlternative(const Alternative& a) const {
    if (a.isElement) return xmlText(a.name);
    const std::vector<Item>& items = model_.classes[a.groupClass].items;
    if (items.size() == 1 && items.front().kind == Item::Kind::Any && items.front().occurs.one())
      return wildcardElement(items.front().wildcard);
    return "a group starting with " + describe(items);
  }
  std::string describeChoice(const Item& item) const {
    std::string out;
    for (std::size_t i = 0; i < item.alternatives.size(); ++i) {
      if (i) out += i + 1 == item.alternatives.size() ? " or " : ", ";
      out += describeAlternative(item.alternatives[i]);
    }
    return out;
  }
  static std::string bounds(const Occurs& occurs) {
    if (occurs.max == 1) return occurs.min == 0 ? "optional" : "";
    if (occurs.min == 0 && occurs.max == unboundedOccurs) return "";
    if (occurs.max == unboundedOccurs) return "at least " + std::to_string(occurs.min);
    return std::to_string(occurs.min) + " to " + std::to_string(occurs.max);
  }

  // ---- header ----------------------------------------------------------------------------------
  std::string header() {
    std::ostringstream h;
    h << "// " << base_ << ".hpp: binding classes for " << commentText(model_.schemaFile)
      << ", generated by quendel-gen " << version_ << ".\n"
      << "// Do not edit: change the schema and generate again.\n"
      << "//\n"
      << "// One class per complex type; its members are the attributes, then the elements, in "
         "schema\n"
      << "// order. Text is kept exactly as written (std::u16string), xs:boolean is bool, empty "
         "content\n"
      << "// is quendel::nil.\n"
      << "//\n"
      << "// REQUIRES: the parser is initialised (a quendel::XercesInitializerGuard is alive) "
         "while a\n"
      << "// class reads or writes. Reading throws quendel::MalformedDocumentError (a\n"
      << "// quendel::DocumentShapeError saying where) when a document does not have the schema's "
         "shape.\n"
      << "#pragma once\n\n"
      << "#include <quendel/document.hpp>\n"
      << "#include <quendel/members.hpp>\n"
      << "#include <quendel/values.hpp>\n\n"
      << "#include <xercesc/dom/DOMDocument.hpp>\n"
      << "#include <xercesc/dom/DOMElement.hpp>\n\n"
      << "#include <cstdint>\n#include <optional>\n#include <string>\n#include "
         "<string_view>\n#include <variant>\n#include <vector>\n\n"
      << "namespace " << ns_ << " {\n\n";
    if (!model_.classes.empty()) {
      for (const Class& c : model_.classes) h << "class " << c.name << ";\n";
      h << "\n";
    }
    for (const Class& c : model_.classes) classDeclaration(h, c);
    for (const Root& root : model_.roots) rootDeclarations(h, root);
    h << "}  // namespace " << ns_ << "\n";
    return h.str();
  }

  void classDeclaration(std::ostringstream& h, const Class& c) {
    h << "// " << c.comment << ".\n"
      << "class " << c.name << " {\n public:\n";
    if (c.isGroup) {
      h << "  // Whether the next member at `members` starts this group.\n"
        << "  static bool startsAt(const quendel::Members& members);\n"
        << "  // Reads the group's members at `members`, moving past them.\n"
        << "  void read(quendel::Members& members);\n"
        << "  // Appends the group's members to `parent`.\n"
        << "  void write(xercesc::DOMElement* parent) const;\n\n";
    } else {
      h << "  " << c.name << "() = default;\n"
        << "  // Reads an element of this type.\n"
        << "  explicit " << c.name << "(const xercesc::DOMElement* element);\n"
        << "  // Fills an empty element with this value.\n"
        << "  void writeToDOM(xercesc::DOMElement* element) const;\n\n";
    }
    h << "  bool operator==(const " << c.name << "& other) const;\n"
      << "  bool operator!=(const " << c.name << "& other) const { return !(*this == other); }\n";
    if (!c.attributes.empty() || c.anyAttribute) {
      h << "\n  // attributes\n";
      for (const Attribute& a : c.attributes) {
        const std::string scalar = a.isBool ? "bool" : "std::u16string";
        if (a.defaultValue) {
          const bool truth = *a.defaultValue == "true" || *a.defaultValue == "1";
          h << "  " << scalar << " " << a.member << " = "
            << (a.isBool ? (truth ? "true" : "false") : literal(*a.defaultValue)) << ";  // "
            << (a.fixed ? "fixed " : "default ") << quoted(*a.defaultValue) << " when absent\n";
        } else if (a.required) {
          h << "  " << scalar << " " << a.member << (a.isBool ? " = false" : "") << ";\n";
        } else {
          h << "  std::optional<" << scalar << "> " << a.member << ";\n";
        }
      }
      if (c.anyAttribute)
        h << "  std::vector<quendel::AnyAttribute> " << c.anyAttributeMember << ";  // "
          << wildcardWords(*c.anyAttribute, "attributes") << "\n";
    }
    if (c.content == Class::Content::Simple) {
      h << "\n  // text content\n  " << (c.simpleIsBool ? "bool " : "std::u16string ")
        << c.valueMember << (c.simpleIsBool ? " = false" : "") << ";\n";
    }
    if (!c.items.empty()) {
      h << "\n  // elements" << (c.content == Class::Content::All ? ", in any order" : "") << "\n";
      for (const Item& item : c.items) {
        h << "  " << memberType(item) << " " << item.member
          << (isScalarBool(item) ? " = false" : "") << ";";
        std::string note;
        if (item.kind == Item::Kind::Any)
          note = wildcardWords(item.wildcard, "elements");
        else if (item.kind == Item::Kind::Choice)
          note = "one of " + describeChoice(item);
        if (item.occurs.max != 1) {
          const std::string b = bounds(item.occurs);
          if (!b.empty()) note += (note.empty() ? "" : "; ") + b;
        }
        if (!note.empty()) h << "  // " << note;
        h << "\n";
      }
    }
    if (!c.orderMember.empty()) {
      h << "\n  // The order the elements above were read in, as their indexes (0 for the first);\n"
        << "  // empty when they came in schema order. writeToDOM writes them in this order, then\n"
        << "  // the others in schema order. Not compared by ==: the order of xs:all members\n"
        << "  // carries no meaning.\n"
        << "  std::vector<std::uint16_t> " << c.orderMember << ";\n";
    }
    h << "};\n\n";
  }

  static std::string wildcardWords(const Wildcard& w, const std::string& what) {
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

  void rootDeclarations(std::ostringstream& h, const Root& root) {
    const std::string v = valueType(root.type, false);
    const std::string& n = root.name;
    h << "// Documents whose element is " << xmlText(root.element) << ".\n"
      << "// Parses `bytes` (named `systemId` in messages) and reads its document element.\n"
      << v << " parse" << n << "(std::string_view bytes, const std::string& systemId,\n"
      << "    const quendel::ParseOptions& options = {});\n"
      << "// The same with `parser`, made once and reused for many documents (one thread at a time);\n"
      << "// fastest with its options dropWhitespaceBetweenElements"
      << (hasWildcards() ? "" : " (the result is the same)") << " and\n"
      << "// recordLocations = false (errors then give no line and column).\n"
      << v << " parse" << n << "(quendel::DocumentParser& parser, std::string_view bytes,\n"
      << "    const std::string& systemId);\n"
      << "// Parses the file `path` and reads its document element.\n"
      << v << " parse" << n
      << "File(const std::string& path, const quendel::ParseOptions& options = {});\n"
      << "// Reads the document element of `document`, which must be " << xmlText(root.element)
      << ".\n"
      << v << " read" << n << "(const xercesc::DOMDocument* document);\n"
      << "// A new document holding `value`.\n"
      << "quendel::DocumentPtr write" << n << "(const " << v << "& value);\n"
      << "// `value` as a document in UTF-8.\n"
      << "std::string serialise" << n << "(const " << v << "& value,\n"
      << "    const quendel::SerialiseOptions& options = {});\n"
      << "// Replaces the file `path` with `value` as a document, atomically.\n"
      << "void serialise" << n << "File(const " << v << "& value, const std::string& path,\n"
      << "    const quendel::SerialiseOptions& options = {});\n\n";
  }

  // ---- source ----------------------------------------------------------------------------------
  std::string source() {
    std::ostringstream body;
    for (const Class& c : model_.classes) classDefinition(body, c);
    for (const Root& root : model_.roots) rootDefinitions(body, root);

    std::ostringstream s;
    s << "// " << base_ << ".cpp: generated by quendel-gen " << version_ << " from "
      << commentText(model_.schemaFile) << ". Do not edit.\n"
      << "#include \"" << base_ << ".hpp\"\n\n"
      << "#include <quendel/utf8.hpp>\n\n"
      << "#include <xercesc/dom/DOMNamedNodeMap.hpp>\n#include <xercesc/util/XMLString.hpp>\n\n"
      << "#include <cstddef>\n#include <utility>\n\n"
      << "namespace " << ns_ << " {\nnamespace {\n\n";
    if (!namespaceOrder_.empty()) {
      s << "// The namespaces of the schema's names.\nnamespace uri {\n";
      for (const std::string& n : namespaceOrder_)
        s << "constexpr XMLCh " << namespaces_.at(n).substr(5) << "[] = " << literal(n) << ";\n";
      s << "}  // namespace uri\n\n";
    }
    s << "// The names of the schema's elements and attributes.\nnamespace xml {\n";
    for (const QName& n : nameOrder_)
      s << "constexpr quendel::XMLName " << names_.at({n.ns, n.local}) << "{"
        << (n.ns.empty() ? "nullptr" : namespaces_.at(n.ns)) << ", " << literal(n.local) << "};\n";
    s << "}  // namespace xml\n\n";
    if (!declared_.str().empty())
      s << "// The attributes each class declares.\nnamespace declared {\n"
        << declared_.str() << "}  // namespace declared\n\n";
    if (!choices_.str().empty())
      s << "// The element alternatives of choices.\nnamespace choices {\n"
        << choices_.str() << "}  // namespace choices\n\n";
    if (!allMembers_.str().empty())
      s << "// The elements of each class's xs:all group, by index.\nnamespace allMembers {\n"
        << allMembers_.str() << "}  // namespace allMembers\n\n";
    if (!helpers_.str().empty()) s << helpers_.str();
    if (!model_.roots.empty()) {
      s << "// The document element of `document`, which must be named `name`.\n"
        << "const xercesc::DOMElement* documentElement(const xercesc::DOMDocument* document,\n"
        << "                                           quendel::XMLName name, const char* "
           "expected) {\n"
        << "  const xercesc::DOMElement* root = document != nullptr ? "
           "document->getDocumentElement() : nullptr;\n"
        << "  if (!quendel::isElementNamed(root, name)) {\n"
        << "    throw quendel::DocumentShapeError(\n"
        << "        quendel::locationOf(root), \"/\", expected,\n"
        << "        root == nullptr ? std::string(\"no document element\")\n"
        << "                        : \"<\" + quendel::toUtf8(root->getTagName()) + \">\");\n"
        << "  }\n"
        << "  return root;\n"
        << "}\n\n";
    }
    s << "}  // namespace\n\n" << body.str() << "}  // namespace " << ns_ << "\n";
    return s.str();
  }

  // A call of the function that tells whether the namespace `nsExpr` matches `w` ("true" for any).
  std::string predicate(const Wildcard& w, const std::string& nsExpr) {
    if (w.kind == Wildcard::Kind::Any) return "true";
    const std::string body = predicateBody(w, "ns");
    auto found = predicates_.find(body);
    if (found == predicates_.end()) {
      const std::string function = "inWildcard" + std::to_string(predicates_.size() + 1);
      found = predicates_.emplace(body, function).first;
      helpers_ << "// Whether the namespace `ns` (null or empty: none) matches a wildcard of "
               << wildcardWords(w, "names") << ".\n"
               << "bool " << function << "(const XMLCh* ns) {\n  return " << body << ";\n}\n\n";
    }
    return found->second + "(" + nsExpr + ")";
  }

  std::string predicateBody(const Wildcard& w, const std::string& nsExpr) {
    switch (w.kind) {
      case Wildcard::Kind::Any:
        return "true";
      case Wildcard::Kind::Not: {
        std::string out = "(" + nsExpr + " != nullptr && *" + nsExpr + " != 0";
        for (const std::string& n : w.namespaces)
          if (!n.empty())
            out += " &&\n          !xercesc::XMLString::equals(" + nsExpr + ", " +
                   namespaces_.at(n) + ")";
        return out + ")";
      }
      case Wildcard::Kind::List: {
        std::string out = "(";
        for (std::size_t i = 0; i < w.namespaces.size(); ++i) {
          out += i ? " ||\n          " : "";
          out += w.namespaces[i].empty() ? "(" + nsExpr + " == nullptr || *" + nsExpr + " == 0)"
                                         : "xercesc::XMLString::equals(" + nsExpr + ", " +
                                               literal(w.namespaces[i]) + ")";
        }
        return out.size() == 1 ? "false" : out + ")";
      }
    }
    return "true";
  }

  // The tests that an element starts `items`: whether they may be empty.
  bool firstSet(const std::vector<Item>& items, std::vector<std::string>& tests) {
    for (const Item& item : items) {
      bool nullable = item.occurs.min == 0;
      switch (item.kind) {
        case Item::Kind::Element:
          tests.push_back("quendel::isElementNamed(next, " + name(item.name) + ")");
          break;
        case Item::Kind::Any:
          tests.push_back(predicate(item.wildcard, "next->getNamespaceURI()"));
          break;
        case Item::Kind::Group:
          nullable = firstSet(model_.classes[item.groupClass].items, tests) || nullable;
          break;
        case Item::Kind::Choice:
          for (const Alternative& a : item.alternatives) {
            if (a.isElement)
              tests.push_back("quendel::isElementNamed(next, " + name(a.name) + ")");
            else
              nullable = firstSet(model_.classes[a.groupClass].items, tests) || nullable;
          }
          break;
      }
      if (!nullable) return false;
    }
    return true;
  }

  void classDefinition(std::ostringstream& s, const Class& c) {
    const std::string target = c.isGroup ? "parent" : "element";
    if (c.isGroup) {
      std::vector<std::string> tests;
      firstSet(c.items, tests);
      s << "bool " << c.name << "::startsAt(const quendel::Members& members) {\n"
        << "  const xercesc::DOMElement* next = members.peekElement();\n"
        << "  return next != nullptr && (";
      for (std::size_t i = 0; i < tests.size(); ++i)
        s << (i ? " ||\n                              " : "") << tests[i];
      if (tests.empty()) s << "false";
      s << ");\n}\n\n";
      s << "void " << c.name << "::read(quendel::Members& members) {\n";
      readItems(s, c, c.items);
      s << "}\n\n";
    } else {
      s << c.name << "::" << c.name << "(const xercesc::DOMElement* element) {\n";
      readAttributes(s, c);
      switch (c.content) {
        case Class::Content::Empty:
          s << "  quendel::Members(element).end();\n";
          break;
        case Class::Content::Simple:
          s << "  quendel::readContent(element, " << c.valueMember << ");\n";
          break;
        case Class::Content::Sequence:
          s << "  quendel::Members members(element);\n";
          readItems(s, c, c.items);
          s << "  members.end();\n";
          break;
        case Class::Content::All:
          readAll(s, c);
          break;
      }
      s << "}\n\n";
    }

    s << "void " << c.name
      << (c.isGroup ? "::write(xercesc::DOMElement* parent) const {\n"
                    : "::writeToDOM(xercesc::DOMElement* element) const {\n");
    for (const Attribute& a : c.attributes)
      s << "  quendel::writeAttribute(element, " << name(a.name) << ", " << a.member << ");\n";
    if (c.anyAttribute)
      s << "  quendel::writeAnyAttributes(element, " << c.anyAttributeMember << ");\n";
    if (c.content == Class::Content::Simple)
      s << "  quendel::writeContent(element, " << c.valueMember << ");\n";
    if (c.orderMember.empty()) {
      for (const Item& item : c.items) writeItem(s, c, item, target);
    } else {
      const std::string n = std::to_string(c.items.size());
      s << "  const auto writeAt = [this, element](std::size_t index) {\n    switch (index) {\n";
      for (std::size_t i = 0; i < c.items.size(); ++i) {
        std::ostringstream one;
        writeItem(one, c, c.items[i], target);
        s << "      case " << i << ":\n      " << one.str() << "        break;\n";
      }
      s << "      default:\n        break;\n    }\n  };\n"
        << "  bool written[" << n << "] = {};\n"
        << "  for (const std::uint16_t index : " << c.orderMember << ") {\n"
        << "    if (index < " << n << " && !written[index]) {\n"
        << "      written[index] = true;\n"
        << "      writeAt(index);\n"
        << "    }\n"
        << "  }\n"
        << "  for (std::size_t index = 0; index < " << n << "; ++index) {\n"
        << "    if (!written[index]) writeAt(index);\n"
        << "  }\n";
    }
    s << "}\n\n";

    s << "bool " << c.name << "::operator==(const " << c.name << "& other) const {\n";
    std::vector<std::string> members;
    for (const Attribute& a : c.attributes) members.push_back(a.member);
    if (c.anyAttribute) members.push_back(c.anyAttributeMember);
    if (c.content == Class::Content::Simple) members.push_back(c.valueMember);
    for (const Item& item : c.items) members.push_back(item.member);
    if (members.empty()) {
      s << "  (void)other;\n  return true;\n";
    } else {
      for (std::size_t i = 0; i < members.size(); ++i)
        s << (i ? " &&\n         " : "  return ") << members[i] << " == other." << members[i];
      s << ";\n";
    }
    s << "}\n\n";
  }

  void readAttributes(std::ostringstream& s, const Class& c) {
    if (!c.attributes.empty()) {
      declared_ << "constexpr quendel::XMLName " << c.name << "[] = {";
      for (std::size_t i = 0; i < c.attributes.size(); ++i)
        declared_ << (i ? ", " : "") << name(c.attributes[i].name);
      declared_ << "};\n";
    }
    const std::string list = c.attributes.empty() ? "nullptr" : "declared::" + c.name;
    const std::string n = std::to_string(c.attributes.size());
    if (c.anyAttribute) {
      s << "  quendel::readAnyAttributes(element, " << list << ", " << n << ", "
        << c.anyAttributeMember << ");\n";
      if (c.anyAttribute->kind != Wildcard::Kind::Any) {
        needRefuseAttribute();
        s << "  for (const quendel::AnyAttribute& attribute : " << c.anyAttributeMember << ") {\n"
          << "    if (!" << predicate(*c.anyAttribute, "attribute.ns.c_str()")
          << ") refuseAttribute(element, attribute);\n"
          << "  }\n";
      }
    }
    // Without a wildcard, the attributes are read first, counting those found: when that is every
    // attribute of the element, none is undeclared and the full check is skipped.
    const bool counting = !c.anyAttribute;
    std::size_t required = 0;
    for (const Attribute& a : c.attributes) required += a.required ? 1 : 0;
    const bool anyOptional = required != c.attributes.size();
    if (counting && anyOptional) s << "  XMLSize_t found = " << required << ";\n";
    for (const Attribute& a : c.attributes) {
      if (a.defaultValue && !a.required) {
        const bool truth = *a.defaultValue == "true" || *a.defaultValue == "1";
        s << "  {\n"
          << "    std::optional<" << (a.isBool ? "bool" : "std::u16string") << "> present;\n"
          << "    quendel::readAttribute(element, " << name(a.name) << ", present);\n";
        if (counting) s << "    if (present) ++found;\n";
        s << "    " << a.member << " = present ? std::move(*present) : "
          << (a.isBool ? (truth ? "true" : "false")
                       : "std::u16string(" + literal(*a.defaultValue) + ")")
          << ";\n  }\n";
      } else {
        s << "  quendel::readAttribute(element, " << name(a.name) << ", " << a.member << ");\n";
        if (counting && !a.required) s << "  if (" << a.member << ") ++found;\n";
      }
    }
    if (counting) {
      s << "  if (element->getAttributes()->getLength() != "
        << (anyOptional ? std::string("found") : std::to_string(required))
        << ")\n    quendel::checkAttributes(element, " << list << ", " << n << ");\n";
    }
  }

  void needRefuseAttribute() {
    if (refuseAttributeEmitted_) return;
    refuseAttributeEmitted_ = true;
    helpers_ << "// Refuses an attribute that the class's attribute wildcard does not allow.\n"
             << "[[noreturn]] void refuseAttribute(const xercesc::DOMElement* element,\n"
             << "                                  const quendel::AnyAttribute& attribute) {\n"
             << "  try {\n"
             << "    const std::string message = \"the attribute \" + "
                "quendel::toUtf8(attribute.name) +\n"
             << "                                \" is in a namespace the schema does not allow "
                "here\";\n"
             << "    throw quendel::MalformedDocumentError(message.c_str());\n"
             << "  } catch (const quendel::MalformedDocumentError& error) {\n"
             << "    quendel::detail::rethrowWithin(error, element);\n"
             << "  }\n"
             << "}\n\n";
  }

  void readAll(std::ostringstream& s, const Class& c) {
    const std::size_t n = c.items.size();
    s << "  quendel::Members members(element);\n";
    if (n != 0) {
      s << "  bool seen[" << n << "] = {};\n";
      // The next element's name is matched once against the group's names; the member it names
      // is read from it directly and the cursor moved past it.
      allMembers_ << "constexpr quendel::XMLName " << c.name << "[] = {";
      for (std::size_t i = 0; i < n; ++i) allMembers_ << (i ? ", " : "") << name(c.items[i].name);
      allMembers_ << "};\n";
      // Locals take names that members cannot have (see nameMembers).
      s << "  std::size_t start = 0;  // the name search starts after the member last read\n"
        << "  while (const xercesc::DOMElement* next = members.peekElement()) {\n"
        << "    const std::size_t index = quendel::nameIndex(next, allMembers::" << c.name << ", "
        << n << ", start);\n"
        << "    if (index == " << n << ") break;\n"
        << "    switch (index) {\n";
      for (std::size_t i = 0; i < n; ++i) {
        const Item& item = c.items[i];
        s << "      case " << i << ":\n"
          << "        if (seen[" << i << "]) members.fail(\"at most one " << xmlText(item.name)
          << "\");\n"
          << "        quendel::readContent(next, " << item.member << ");\n"
          << "        break;\n";
      }
      s << "      default:\n        break;\n    }\n"
        << "    if (!" << c.orderMember << ".empty() || index + 1 < start) {\n"
        << "      // Out of schema order: the members read so far came in it.\n"
        << "      if (" << c.orderMember << ".empty())\n"
        << "        for (start = 0; start < " << n << "; ++start)  // reset below\n"
        << "          if (seen[start]) " << c.orderMember
        << ".push_back(static_cast<std::uint16_t>(start));\n"
        << "      " << c.orderMember << ".push_back(static_cast<std::uint16_t>(index));\n"
        << "    }\n"
        << "    seen[index] = true;\n"
        << "    start = index + 1;\n"
        << "    members.seek(next->getNextSibling());\n"
        << "  }\n";
    }
    std::vector<std::size_t> required;
    for (std::size_t i = 0; i < c.items.size(); ++i)
      if (c.items[i].occurs.min > 0) required.push_back(i);
    if (!required.empty()) {
      std::string indent = "  ";
      if (c.allOptional) {
        s << "  if (";
        for (std::size_t i = 0; i < c.items.size(); ++i)
          s << (i ? " || " : "") << "seen[" << i << "]";
        s << ") {\n";
        indent = "    ";
      }
      for (std::size_t i : required)
        s << indent << "if (!seen[" << i << "]) members.fail(\"" << xmlText(c.items[i].name)
          << "\");\n";
      if (c.allOptional) s << "  }\n";
    }
    s << "  members.end();\n";
  }

  void readItems(std::ostringstream& s, const Class& c, const std::vector<Item>& items) {
    for (const Item& item : items) {
      const Occurs& o = item.occurs;
      const bool many = o.max > 1;
      std::string boundsArgs;
      if (many && (o.min != 0 || o.max != unboundedOccurs)) {
        boundsArgs = ", " + std::to_string(o.min);
        if (o.max != unboundedOccurs) boundsArgs += ", " + std::to_string(o.max);
      }
      switch (item.kind) {
        case Item::Kind::Element:
          s << "  members.read(" << name(item.name) << ", " << item.member << boundsArgs << ");\n";
          break;
        case Item::Kind::Any:
          s << "  members.readAny(" << item.member << ", " << o.min << ", " << count(o.max) << ",\n"
            << "                  [](const xercesc::DOMElement* next) { "
            << (item.wildcard.kind == Wildcard::Kind::Any ? "(void)next; " : "") << "return "
            << predicate(item.wildcard, "next->getNamespaceURI()") << "; });\n";
          break;
        case Item::Kind::Group: {
          const Class& g = model_.classes[item.groupClass];
          const std::string what = "groups starting with " + describe(g.items);
          const std::string arrow = item.boxed ? "->" : ".";
          if (!many) {
            s << "  " << item.member << ".reset();\n"
              << "  if (" << g.name << "::startsAt(members)) " << item.member << ".emplace()"
              << arrow << "read(members);\n";
          } else {
            s << "  " << item.member << ".clear();\n"
              << "  while (" << g.name << "::startsAt(members)) {\n";
            if (o.max != unboundedOccurs)
              s << "    if (" << item.member << ".size() == " << o.max
                << ") members.fail(\"at most " << o.max << " " << what << "\");\n";
            s << "    const xercesc::DOMNode* start = members.position();\n"
              << "    " << item.member << ".emplace_back().read(members);\n"
              << "    if (members.position() == start) break;\n"
              << "  }\n";
            std::vector<std::string> tests;
            if (o.min > 0 && firstSet(g.items, tests)) {
              // Too few, which groups that may be empty make up for.
              s << "  while (" << item.member << ".size() < " << o.min << ") " << item.member
                << ".emplace_back();\n";
            } else if (o.min > 0) {
              s << "  if (" << item.member << ".size() < " << o.min << ") members.fail(\"at least "
                << o.min << " " << what << "\");\n";
            }
          }
          break;
        }
        case Item::Kind::Choice:
          if (item.simpleChoice) {
            choices_ << "constexpr quendel::XMLName " << c.name << "_" << item.member << "[] = {";
            for (std::size_t i = 0; i < item.alternatives.size(); ++i)
              choices_ << (i ? ", " : "") << name(item.alternatives[i].name);
            choices_ << "};\n";
            s << "  members.readChoice(choices::" << c.name << "_" << item.member << ", "
              << item.member << boundsArgs << ");\n";
          } else {
            readGeneralChoice(s, c, item);
          }
          break;
      }
    }
  }

  std::string readAlternative(const Alternative& a, std::size_t index, const std::string& variant) {
    const std::string emplaced = variant + ".emplace<" + std::to_string(index) + ">()";
    if (a.isElement) return "members.read(" + name(a.name) + ", " + emplaced + ")";
    return emplaced + (a.boxed ? "->" : ".") + "read(members)";
  }

  void readGeneralChoice(std::ostringstream& s, const Class& c, const Item& item) {
    const std::string chooser = c.name + "_" + item.member;
    const std::size_t none = item.alternatives.size();
    helpers_ << "// Which alternative of " << c.name << "::" << item.member
             << " starts at `members`: its index, or " << none << " for none.\n"
             << "std::size_t choose" << chooser << "(const quendel::Members& members);\n\n";
    chooserBodies_.push_back({chooser, &item});
    s << "  // one of " << describeChoice(item) << "\n";
    const Occurs& o = item.occurs;
    if (o.max == 1) {
      const bool optional = o.min == 0;
      const std::string variant = optional ? item.member + ".emplace()" : item.member;
      if (optional) s << "  " << item.member << ".reset();\n";
      s << "  switch (choose" << chooser << "(members)) {\n";
      for (std::size_t i = 0; i < none; ++i)
        s << "    case " << i << ":\n      " << readAlternative(item.alternatives[i], i, variant)
          << ";\n      break;\n";
      s << "    default:\n      ";
      if (optional) {
        s << "break";
      } else if (const std::size_t empty = emptyAlternative(item); empty != none) {
        // Nothing matches, which an alternative that may be empty allows.
        s << readAlternative(item.alternatives[empty], empty, variant) << ";\n      break";
      } else {
        s << "members.fail(\"" << describeChoice(item) << "\")";
      }
      s << ";\n  }\n";
    } else {
      const std::string what = "of " + describeChoice(item);
      s << "  " << item.member << ".clear();\n"
        << "  for (std::size_t index; (index = choose" << chooser << "(members)) != " << none
        << ";) {\n";
      if (o.max != unboundedOccurs)
        s << "    if (" << item.member << ".size() == " << o.max << ") members.fail(\"at most "
          << o.max << " " << what << "\");\n";
      s << "    const xercesc::DOMNode* start = members.position();\n"
        << "    auto& alternative = " << item.member << ".emplace_back();\n"
        << "    switch (index) {\n";
      for (std::size_t i = 0; i < none; ++i)
        s << "      case " << i << ":\n        "
          << readAlternative(item.alternatives[i], i, "alternative") << ";\n        break;\n";
      s << "      default:\n        break;\n    }\n"
        << "    if (members.position() == start) break;\n  }\n";
      if (o.min > 0) {
        if (const std::size_t empty = emptyAlternative(item); empty != none) {
          // Too few, which alternatives that may be empty make up for.
          s << "  while (" << item.member << ".size() < " << o.min << ") "
            << readAlternative(item.alternatives[empty], empty, item.member + ".emplace_back()")
            << ";\n";
        } else {
          s << "  if (" << item.member << ".size() < " << o.min << ") members.fail(\"at least "
            << o.min << " " << what << "\");\n";
        }
      }
    }
  }

  // The first alternative of `item` that may be empty (a group of optional members), or the
  // number of alternatives for none.
  std::size_t emptyAlternative(const Item& item) {
    for (std::size_t i = 0; i < item.alternatives.size(); ++i) {
      const Alternative& a = item.alternatives[i];
      std::vector<std::string> tests;
      if (!a.isElement && firstSet(model_.classes[a.groupClass].items, tests)) return i;
    }
    return item.alternatives.size();
  }

  void writeAlternatives(std::ostringstream& s, const Item& item, const std::string& variant,
                         const std::string& target, const std::string& indent) {
    s << indent << "switch (" << variant << ".index()) {\n";
    for (std::size_t i = 0; i < item.alternatives.size(); ++i) {
      const Alternative& a = item.alternatives[i];
      const std::string got = "std::get<" + std::to_string(i) + ">(" + variant + ")";
      s << indent << "  case " << i << ":\n" << indent << "    ";
      if (a.isElement)
        s << "quendel::writeMember(" << target << ", " << name(a.name) << ", " << got << ");\n";
      else
        s << got << (a.boxed ? "->" : ".") << "write(" << target << ");\n";
      s << indent << "    break;\n";
    }
    s << indent << "  default:\n" << indent << "    break;\n" << indent << "}\n";
  }

  void writeItem(std::ostringstream& s, const Class& c, const Item& item,
                 const std::string& target) {
    switch (item.kind) {
      case Item::Kind::Element:
        s << "  quendel::writeMember(" << target << ", " << name(item.name) << ", " << item.member
          << ");\n";
        break;
      case Item::Kind::Any:
        s << "  quendel::writeAny(" << target << ", " << item.member << ");\n";
        break;
      case Item::Kind::Group: {
        const std::string arrow = item.boxed ? ")->" : ".";
        if (item.occurs.max == 1)
          s << "  if (" << item.member << ") " << (item.boxed ? "(*" : "") << item.member
            << (item.boxed ? "" : "->") << (item.boxed ? arrow : "") << "write(" << target
            << ");\n";
        else
          s << "  for (const auto& group : " << item.member << ") group.write(" << target << ");\n";
        break;
      }
      case Item::Kind::Choice:
        if (item.simpleChoice) {
          s << "  quendel::writeChoice(" << target << ", choices::" << c.name << "_" << item.member
            << ", " << item.member << ");\n";
        } else if (item.occurs.max == 1 && item.occurs.min >= 1) {
          writeAlternatives(s, item, item.member, target, "  ");
        } else if (item.occurs.max == 1) {
          s << "  if (" << item.member << ") {\n";
          writeAlternatives(s, item, "(*" + item.member + ")", target, "    ");
          s << "  }\n";
        } else {
          s << "  for (const auto& alternative : " << item.member << ") {\n";
          writeAlternatives(s, item, "alternative", target, "    ");
          s << "  }\n";
        }
        break;
    }
  }

  void rootDefinitions(std::ostringstream& s, const Root& root) {
    const std::string v = valueType(root.type, false);
    const std::string& n = root.name;
    // Without wildcards every element holds child elements or text, never both, so whitespace
    // between elements is nobody's content; with them it may be an AnyElement's text.
    const std::string dropWhitespace =
        hasWildcards() ? "" : "  fast.dropWhitespaceBetweenElements = true;\n";
    s << v << " parse" << n << "(std::string_view bytes, const std::string& systemId,\n"
      << "    const quendel::ParseOptions& options) {\n"
      << (dropWhitespace.empty() ? "" : "  quendel::ParseOptions fast = options;\n" + dropWhitespace)
      << "  return quendel::parseAndRead(bytes, systemId, "
      << (dropWhitespace.empty() ? "options" : "fast") << ", read" << n << ");\n}\n\n"
      << v << " parse" << n << "(quendel::DocumentParser& parser, std::string_view bytes,\n"
      << "    const std::string& systemId) {\n"
      << "  const quendel::DocumentPtr document = parser.parse(bytes, systemId);\n"
      << "  return read" << n << "(document.get());\n}\n\n"
      << v << " parse" << n
      << "File(const std::string& path, const quendel::ParseOptions& options) {\n"
      << (dropWhitespace.empty() ? "" : "  quendel::ParseOptions fast = options;\n" + dropWhitespace)
      << "  const quendel::DocumentPtr document = quendel::parseDocumentFile(path, "
      << (dropWhitespace.empty() ? "options" : "fast") << ");\n"
      << "  return read" << n << "(document.get());\n}\n\n"
      << v << " read" << n << "(const xercesc::DOMDocument* document) {\n"
      << "  " << v << " value" << (root.type.kind == ValueType::Kind::Bool ? " = false" : "")
      << ";\n"
      << "  quendel::readContent(documentElement(document, " << name(root.element) << ", \""
      << xmlText(root.element) << "\"), value);\n"
      << "  return value;\n}\n\n"
      << "quendel::DocumentPtr write" << n << "(const " << v << "& value) {\n"
      << "  quendel::DocumentPtr document = quendel::newDocument(" << name(root.element) << ".ns, "
      << name(root.element) << ".local);\n"
      << "  quendel::writeContent(document->getDocumentElement(), value);\n"
      << "  return document;\n}\n\n"
      << "std::string serialise" << n << "(const " << v
      << "& value, const quendel::SerialiseOptions& options) {\n"
      << "  return quendel::serialiseDocument(write" << n << "(value).get(), options);\n}\n\n"
      << "void serialise" << n << "File(const " << v << "& value, const std::string& path,\n"
      << "    const quendel::SerialiseOptions& options) {\n"
      << "  quendel::writeDocumentFile(write" << n << "(value).get(), path, options);\n}\n\n";
  }

 public:
  // Choosers are defined after every class, since they call group classes' startsAt.
  std::string chooserDefinitions() {
    std::ostringstream s;
    for (const auto& [chooser, item] : chooserBodies_) {
      s << "std::size_t choose" << chooser << "(const quendel::Members& members) {\n";
      for (std::size_t i = 0; i < item->alternatives.size(); ++i) {
        const Alternative& a = item->alternatives[i];
        if (a.isElement)
          s << "  if (members.peek(" << name(a.name) << ") != nullptr) return " << i << ";\n";
        else
          s << "  if (" << model_.classes[a.groupClass].name << "::startsAt(members)) return " << i
            << ";\n";
      }
      s << "  return " << item->alternatives.size() << ";\n}\n\n";
    }
    return s.str();
  }

 private:
  const Model& model_;
  std::string ns_, base_, version_;
  std::map<std::pair<std::string, std::string>, std::string> names_;
  std::vector<QName> nameOrder_;
  std::set<std::string> usedIds_;
  std::map<std::string, std::string> namespaces_;
  std::vector<std::string> namespaceOrder_;
  std::ostringstream declared_, choices_, allMembers_, helpers_;
  bool refuseAttributeEmitted_ = false;
  std::map<std::string, std::string> predicates_;
  std::vector<std::pair<std::string, const Item*>> chooserBodies_;
};

}  // namespace

Output emitCpp(const Model& model, const std::string& cppNamespace, const std::string& base,
               const std::string& version) {
  Emitter emitter(model, cppNamespace, base, version);
  Output out = emitter.run();
  const std::string choosers = emitter.chooserDefinitions();
  if (!choosers.empty()) {
    // After the anonymous namespace's declarations: inside it, before its end.
    const std::string marker = "}  // namespace\n\n";
    const std::size_t at = out.source.find(marker);
    out.source.insert(at + marker.size(), "namespace {\n\n" + choosers + "}  // namespace\n\n");
  }
  return out;
}

}  // namespace quendel::gen
