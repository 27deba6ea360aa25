// The one authority over generated C++ names. Every name the emitted code declares (classes,
// members, document functions, the source's tables and helper functions, the xml:: and uri::
// constants) is made here from the schema's names by the naming rule, checked against one list of
// reserved names and made unique in its scope. The emitter prints names, never makes them.
#pragma once

#include "model.hpp"

#include <set>
#include <string>
#include <vector>

namespace quendel::gen {

// The C++ identifier for an XML name: characters other than ASCII letters, digits and '_' become
// '_' (one per character, UTF-8 included), a leading digit gets a '_' before it; `upperFirst`
// upper-cases the first letter; a reserved name (isReserved) gets a '_' after it.
std::string identifier(const std::string& xmlName, bool upperFirst);

// Whether `name` may not be declared by generated code: a keyword or alternative token (C++20's
// included), a macro of a header the generated code includes (under -std=c++17 and gnu++17, with
// GCC and Clang), a namespace the generated code names (std, quendel, xercesc), a name with a
// double underscore or a leading underscore and capital (the implementation's).
bool isReserved(const std::string& name);

// Every reserved word of the lists isReserved consults, sorted.
std::vector<std::string> reservedWords();

// The names that generated bodies use for their locals, parameters and methods, which a member
// may not take.
const std::set<std::string>& generatedLocals();

// The C++ namespace for a schema: the last segment of its target namespace URI that is not a
// version number ("urn:example:catalogue", "http://example.com/catalogue/1.0" and
// ".../catalogue/v2" give catalogue), lower-cased and made an identifier; without one, the schema
// file's stem made an identifier. One that would begin with '_' (a leading digit) gets "ns"
// before it: at global scope such names are the implementation's.
std::string namespaceFor(const std::string& uri, const std::string& stem);

// Whether `ns` (a::b nests) may hold generated classes: identifiers that need no change by the
// naming rule, none of them a namespace the generated code names (std, quendel, xercesc), the
// first not beginning with '_'.
bool isUsableNamespace(const std::string& ns);

// Names that are unique in one scope: a name is taken as it is, or with 2, 3, ... after it.
class NameScope {
 public:
  NameScope() = default;
  explicit NameScope(std::set<std::string> taken) : taken_(std::move(taken)) {}
  std::string claim(const std::string& base);
  bool taken(const std::string& name) const { return taken_.count(name) != 0; }

 private:
  std::set<std::string> taken_;
};

// The local name of the element that starts `items` ("empty", "any" for none or a wildcard): what
// a group or choice is named after.
std::string firstElementName(const Model& model, const std::vector<Item>& items);

// Names the classes, members and document functions of `model` (in the order the loader made
// them, so that the same schema always gives the same names).
void nameDeclarations(Model& model);

// Names what each unit's source declares: its uri:: and xml:: constants, the tables of choices,
// the choosers and the wildcard predicates, in the order the source uses them. REQUIRES: the
// analysis pass has run (first sets decide which predicates exist).
void nameTables(Model& model);

}  // namespace quendel::gen
