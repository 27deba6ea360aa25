// The one table of C++ spellings: what each XML Schema built-in type is held as, and the codec
// that reads and writes it. A restriction is held as its base type, read by a codec of the source
// that checks its facets; an enumeration of text is an enum class; a list is a std::vector of its
// item type and a union a std::variant of its member types. With --values text, every simple type
// but xs:boolean is its text.
#include "analysis.hpp"
#include "names.hpp"

#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace quendel::gen {
namespace {

struct Spelling {
  const char* builtin;  // the xs: local name
  const char* cpp;      // null: the string type of the options
  const char* zero;     // the member's initialiser when none is written
  bool isBool;
  const char* codec;  // null: read as text or by the boolean rule
};

// The types held as text (the string types, and the rest that have no value type: the lists of
// names, NOTATION, anySimpleType) are not in the table.
constexpr Spelling spellings[] = {
    {"boolean", "bool", " = false", true, nullptr},
    {"byte", "std::int8_t", " = 0", false, "quendel::codec::Byte"},
    {"short", "std::int16_t", " = 0", false, "quendel::codec::Short"},
    {"int", "std::int32_t", " = 0", false, "quendel::codec::Int"},
    {"long", "std::int64_t", " = 0", false, "quendel::codec::Long"},
    {"unsignedByte", "std::uint8_t", " = 0", false, "quendel::codec::UnsignedByte"},
    {"unsignedShort", "std::uint16_t", " = 0", false, "quendel::codec::UnsignedShort"},
    {"unsignedInt", "std::uint32_t", " = 0", false, "quendel::codec::UnsignedInt"},
    {"unsignedLong", "std::uint64_t", " = 0", false, "quendel::codec::UnsignedLong"},
    {"integer", "quendel::Integer", "", false, "quendel::codec::Integer"},
    {"nonNegativeInteger", "quendel::Integer", "", false, "quendel::codec::NonNegativeInteger"},
    {"positiveInteger", "quendel::Integer", "", false, "quendel::codec::PositiveInteger"},
    {"nonPositiveInteger", "quendel::Integer", "", false, "quendel::codec::NonPositiveInteger"},
    {"negativeInteger", "quendel::Integer", "", false, "quendel::codec::NegativeInteger"},
    {"decimal", "quendel::Decimal", "", false, "quendel::codec::Decimal"},
    {"float", "float", " = 0", false, "quendel::codec::Float"},
    {"double", "double", " = 0", false, "quendel::codec::Double"},
    {"date", "quendel::Date", "", false, "quendel::codec::Date"},
    {"time", "quendel::Time", "", false, "quendel::codec::Time"},
    {"dateTime", "quendel::DateTime", "", false, "quendel::codec::DateTime"},
    {"gYear", "quendel::GYear", "", false, "quendel::codec::GYear"},
    {"gYearMonth", "quendel::GYearMonth", "", false, "quendel::codec::GYearMonth"},
    {"gMonth", "quendel::GMonth", "", false, "quendel::codec::GMonth"},
    {"gMonthDay", "quendel::GMonthDay", "", false, "quendel::codec::GMonthDay"},
    {"gDay", "quendel::GDay", "", false, "quendel::codec::GDay"},
    {"duration", "quendel::Duration", "", false, "quendel::codec::Duration"},
    {"base64Binary", "quendel::Bytes", "", false, "quendel::codec::Base64Binary"},
    {"hexBinary", "quendel::Bytes", "", false, "quendel::codec::HexBinary"},
    {"QName", "quendel::QName", "", false, "quendel::codec::QName"},
};

const Spelling* spellingOf(const std::string& builtin) {
  for (const Spelling& s : spellings)
    if (builtin == s.builtin) return &s;
  return nullptr;
}

// Facets that change what a value may be (whiteSpace only says how its text is read).
bool constrains(const SimpleType& type) {
  for (const Facet& f : type.facets)
    if (f.name != "whiteSpace") return true;
  return false;
}

class Speller {
 public:
  Speller(Model& model, const Options& options)
      : model_(model), options_(options), done_(model.simpleTypes.size(), false) {}

  void run() {
    // Enumerations are named in the unit that uses them first, after its classes.
    assignUnits();
    for (std::size_t i = 0; i < model_.simpleTypes.size(); ++i) spell(i);
    // A choice of single elements is read by Members::readChoice only when none of them is a
    // typed value.
    for (Class& c : model_.classes)
      for (Item& item : c.items)
        if (item.kind == Item::Kind::Choice && item.simpleChoice)
          for (const Alternative& a : item.alternatives)
            if (a.isElement && a.type.kind == ValueType::Kind::Simple &&
                !model_.simpleTypes[a.type.index].codec.empty())
              item.simpleChoice = false;
  }

 private:
  // The codec of a type whose values a list or union holds; empty when it has none.
  std::string memberCodec(const SimpleType& t) const {
    if (!t.codec.empty()) return t.codec;
    if (t.isBool) return "quendel::codec::Boolean";
    if (t.cpp == "std::string") return "quendel::codec::String";
    return {};
  }

  void spell(std::size_t index) {
    if (done_[index]) return;
    done_[index] = true;
    SimpleType& type = model_.simpleTypes[index];
    type.cpp = options_.stringType;
    type.zero.clear();
    type.isBool = false;
    const bool atomic =
        type.variety != SimpleType::Variety::List && type.variety != SimpleType::Variety::Union;
    const Spelling* spelling = atomic ? spellingOf(type.builtin) : nullptr;
    if (spelling != nullptr && spelling->isBool) {
      type.cpp = spelling->cpp;
      type.zero = spelling->zero;
      type.isBool = true;
      return;
    }
    if (!options_.typedValues) return;
    switch (type.variety) {
      case SimpleType::Variety::Builtin:
        if (spelling != nullptr) {
          type.cpp = spelling->cpp;
          type.zero = spelling->zero;
          type.codec = type.builtinCodec = spelling->codec;
        }
        return;
      case SimpleType::Variety::Restriction:
      case SimpleType::Variety::Enumeration: {
        std::string base;
        if (type.base != none) {
          spell(type.base);
          const SimpleType& b = model_.simpleTypes[type.base];
          if (b.variety == SimpleType::Variety::List || b.variety == SimpleType::Variety::Union)
            return;  // a restricted list or union stays text
          type.cpp = b.cpp;
          type.zero = b.zero;
          type.builtinCodec = b.builtinCodec;
          base = memberCodec(b);
          if (!b.enumName.empty()) {  // a restriction of an enumeration keeps its enum
            type.enumName = b.enumName;
            type.enumerators = b.enumerators;
            type.codec = b.codec;
            return;
          }
        } else if (spelling != nullptr) {
          type.cpp = spelling->cpp;
          type.zero = spelling->zero;
          type.builtinCodec = spelling->codec;
          base = spelling->codec;
        }
        if (base.empty()) return;  // text held as std::u16string: kept as written
        const bool text = base == "quendel::codec::String";
        if (type.variety == SimpleType::Variety::Enumeration && text) {
          nameEnumeration(type);
          type.cpp = type.enumName;
          type.zero.clear();
          type.codec = "quendel::codec::Enumeration<" + type.enumName + ">";
          return;
        }
        if (!constrains(type)) {
          if (!text) type.codec = base;
          return;
        }
        type.baseCodec = base;
        type.ownCodec = codecs_.claim(
            identifier(type.name.local.empty() ? "Anonymous" : type.name.local, true));
        type.codec = "codecs::" + type.ownCodec;
        return;
      }
      case SimpleType::Variety::List: {
        if (type.itemType == none) return;
        spell(type.itemType);
        const std::string item = memberCodec(model_.simpleTypes[type.itemType]);
        if (item.empty()) return;
        type.cpp = "std::vector<" + model_.simpleTypes[type.itemType].cpp + ">";
        type.codec = "quendel::codec::List<" + item + ">";
        return;
      }
      case SimpleType::Variety::Union: {
        std::string cpp = "std::variant<";
        std::string members;
        for (std::size_t i = 0; i < type.memberTypes.size(); ++i) {
          spell(type.memberTypes[i]);
          const SimpleType& m = model_.simpleTypes[type.memberTypes[i]];
          const std::string codec = memberCodec(m);
          if (codec.empty()) return;
          cpp += (i ? ", " : "") + m.cpp;
          members += ", " + codec;
        }
        if (type.memberTypes.empty()) return;
        type.cpp = cpp + ">";
        type.baseCodec = members;
        type.ownCodec = codecs_.claim(
            identifier(type.name.local.empty() ? "AnonymousUnion" : type.name.local, true));
        type.codec = "codecs::" + type.ownCodec;
        return;
      }
    }
  }

  void nameEnumeration(SimpleType& type) {
    const std::size_t unit = type.unit == none ? 0 : type.unit;
    type.unit = unit;
    auto found = enumScopes_.find(unit);
    if (found == enumScopes_.end()) {
      std::set<std::string> taken{"codecs", "xml", "uri", "choices", "declared", "allMembers"};
      // Nor a member's name: a member would hide the type in its class.
      for (const Class& c : model_.classes) {
        if (c.unit != unit) continue;
        taken.insert(c.name);
        for (const Attribute& a : c.attributes) taken.insert(a.member);
        for (const Item& item : c.items) taken.insert(item.member);
        taken.insert(c.valueMember);
      }
      found = enumScopes_.emplace(unit, NameScope(taken)).first;
    }
    type.enumName = found->second.claim(
        identifier(type.name.local.empty() ? "Enumeration" : type.name.local, true));
    NameScope enumerators;
    type.enumerators.clear();
    for (const std::string& value : type.values)
      type.enumerators.push_back(
          enumerators.claim(value.empty() ? "empty" : identifier(value, false)));
  }

  // The unit of each simple type: a named one's by its namespace, else the first unit using it.
  void assignUnits() {
    std::function<void(std::size_t, std::size_t)> use = [&](std::size_t t, std::size_t unit) {
      SimpleType& type = model_.simpleTypes[t];
      if (type.unit != none) return;
      type.unit = unit;
      if (!type.name.local.empty())
        for (std::size_t u = 0; u < model_.units.size(); ++u)
          if (model_.units[u].targetNamespace == type.name.ns) {
            type.unit = u;
            break;
          }
      if (type.base != none) use(type.base, unit);
      if (type.itemType != none) use(type.itemType, unit);
      for (std::size_t m : type.memberTypes) use(m, unit);
    };
    for (std::size_t u = 0; u < model_.units.size(); ++u) {
      for (const Class& c : model_.classes) {
        if (c.unit != u) continue;
        for (const Attribute& a : c.attributes) use(a.type, u);
        if (c.content == Class::Content::Simple) use(c.simpleType, u);
        for (const Item& item : c.items) {
          if (item.kind == Item::Kind::Element && item.type.kind == ValueType::Kind::Simple)
            use(item.type.index, u);
          for (const Alternative& a : item.alternatives)
            if (a.isElement && a.type.kind == ValueType::Kind::Simple) use(a.type.index, u);
        }
      }
      for (const Root& r : model_.roots)
        if (r.unit == u && r.type.kind == ValueType::Kind::Simple) use(r.type.index, u);
    }
  }

  Model& model_;
  const Options& options_;
  std::vector<bool> done_;
  NameScope codecs_;
  std::map<std::size_t, NameScope> enumScopes_;
};

}  // namespace

void spellSimpleTypes(Model& model, const Options& options) { Speller(model, options).run(); }

}  // namespace quendel::gen
