// The one table of C++ spellings: what each XML Schema built-in type is held as. A simple type
// derived from a built-in one (a restriction, an enumeration) is held as its built-in type; lists
// and unions as text.
#include "analysis.hpp"

#include <cstring>

namespace quendel::gen {
namespace {

struct Spelling {
  const char* builtin;  // the xs: local name
  const char* cpp;      // null: the string type of the options
  const char* zero;     // the member's initialiser when none is written
  bool isBool;
};

constexpr Spelling spellings[] = {
    {"boolean", "bool", " = false", true},
};

const Spelling* spellingOf(const std::string& builtin) {
  for (const Spelling& s : spellings)
    if (builtin == s.builtin) return &s;
  return nullptr;
}

}  // namespace

void spellSimpleTypes(Model& model, const Options& options) {
  for (SimpleType& type : model.simpleTypes) {
    const bool atomic =
        type.variety != SimpleType::Variety::List && type.variety != SimpleType::Variety::Union;
    const Spelling* spelling = atomic ? spellingOf(type.builtin) : nullptr;
    type.cpp = spelling != nullptr && spelling->cpp != nullptr ? spelling->cpp : options.stringType;
    type.zero = spelling != nullptr ? spelling->zero : "";
    type.isBool = spelling != nullptr && spelling->isBool;
  }
}

}  // namespace quendel::gen
