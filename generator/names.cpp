// The naming rule: XML names to C++ identifiers (see README.md, "Names").
#include "model.hpp"

#include <algorithm>
#include <array>

namespace quendel::gen {
namespace {

// C++ keywords (C++20 ones too, so that generated code stays valid there), alternative tokens,
// and the object-like macros of the standard library and of GNU compilers that a member or class
// name would be replaced by.
constexpr std::array<const char*, 98> keywords = {"EOF",
                                                  "NULL",
                                                  "errno",
                                                  "linux",
                                                  "stderr",
                                                  "stdin",
                                                  "stdout",
                                                  "unix",
                                                  "alignas",
                                                  "alignof",
                                                  "and",
                                                  "and_eq",
                                                  "asm",
                                                  "auto",
                                                  "bitand",
                                                  "bitor",
                                                  "bool",
                                                  "break",
                                                  "case",
                                                  "catch",
                                                  "char",
                                                  "char16_t",
                                                  "char32_t",
                                                  "char8_t",
                                                  "class",
                                                  "co_await",
                                                  "co_return",
                                                  "co_yield",
                                                  "compl",
                                                  "concept",
                                                  "const",
                                                  "const_cast",
                                                  "consteval",
                                                  "constexpr",
                                                  "constinit",
                                                  "continue",
                                                  "decltype",
                                                  "default",
                                                  "delete",
                                                  "do",
                                                  "double",
                                                  "dynamic_cast",
                                                  "else",
                                                  "enum",
                                                  "explicit",
                                                  "export",
                                                  "extern",
                                                  "false",
                                                  "float",
                                                  "for",
                                                  "friend",
                                                  "goto",
                                                  "if",
                                                  "inline",
                                                  "int",
                                                  "long",
                                                  "mutable",
                                                  "namespace",
                                                  "new",
                                                  "noexcept",
                                                  "not",
                                                  "not_eq",
                                                  "nullptr",
                                                  "operator",
                                                  "or",
                                                  "or_eq",
                                                  "private",
                                                  "protected",
                                                  "public",
                                                  "register",
                                                  "reinterpret_cast",
                                                  "requires",
                                                  "return",
                                                  "short",
                                                  "signed",
                                                  "sizeof",
                                                  "static",
                                                  "static_assert",
                                                  "static_cast",
                                                  "struct",
                                                  "switch",
                                                  "template",
                                                  "this",
                                                  "thread_local",
                                                  "throw",
                                                  "true",
                                                  "try",
                                                  "typedef",
                                                  "typeid",
                                                  "typename",
                                                  "union",
                                                  "unsigned",
                                                  "using",
                                                  "virtual",
                                                  "void",
                                                  "volatile",
                                                  "wchar_t",
                                                  "while"};

bool isKeyword(const std::string& name) {
  auto is = [&](const char* keyword) { return name == keyword; };
  return std::any_of(keywords.begin(), keywords.end(), is);
}

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::string identifier(const std::string& xmlName, bool upperFirst) {
  std::string name;
  for (std::size_t i = 0; i < xmlName.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(xmlName[i]);
    if (c >= 0x80) {
      // One '_' for a whole UTF-8 sequence.
      while (i + 1 < xmlName.size() && (static_cast<unsigned char>(xmlName[i + 1]) & 0xC0) == 0x80)
        ++i;
      name += '_';
    } else {
      name += isIdentifierChar(static_cast<char>(c)) ? static_cast<char>(c) : '_';
    }
  }
  if (name.empty()) name = "_";
  if (name[0] >= '0' && name[0] <= '9') name.insert(name.begin(), '_');
  if (upperFirst && name[0] >= 'a' && name[0] <= 'z')
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
  if (isKeyword(name)) name += '_';
  return name;
}

}  // namespace quendel::gen
