// The passes that annotate the model before emission (see analysis.hpp).
#include "analysis.hpp"

#include "cpp_text.hpp"
#include "names.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace quendel::gen {
namespace {

// `text` without leading and trailing XML whitespace.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Calls `each(index, boxed)` for every class `item` holds: an element's class, a group's class,
// and the class or group of each alternative; `boxed` is the flag of the member or alternative
// that holds it.
template <typename ItemT, typename Each>
void forEachHeldClass(ItemT& item, Each each) {
  if (item.kind == Item::Kind::Element && item.type.kind == ValueType::Kind::Class)
    each(item.type.index, item.boxed);
  if (item.kind == Item::Kind::Group) each(item.groupClass, item.boxed);
  for (auto& a : item.alternatives) {
    if (!a.isElement)
      each(a.groupClass, a.boxed);
    else if (a.type.kind == ValueType::Kind::Class)
      each(a.type.index, a.boxed);
  }
}

// Attribute defaults as C++: the initialiser of the member and the value assigned when the
// attribute is absent.
void spellDefaults(Model& model, const Options& options) {
  for (Class& c : model.classes) {
    for (Attribute& a : c.attributes) {
      if (!a.defaultValue) continue;
      const SimpleType& type = model.simpleTypes[a.type];
      const std::string literal = textLiteral(*a.defaultValue, options.stringType);
      if (type.isBool) {
        const std::string word = trimmed(*a.defaultValue);
        a.defaultInitialiser = word == "true" || word == "1" ? "true" : "false";
      } else if (!type.enumName.empty()) {
        const std::string word = trimmed(*a.defaultValue);
        a.defaultInitialiser = type.enumName + "::" + type.enumerators.front();
        for (std::size_t i = 0; i < type.values.size(); ++i)
          if (type.values[i] == *a.defaultValue || type.values[i] == word)
            a.defaultInitialiser = type.enumName + "::" + type.enumerators[i];
      } else if (!type.codec.empty()) {
        // A restriction's default is read by its built-in type's codec: the schema's checks
        // passed it, and a pattern would need the parser where a class is only constructed.
        const std::string& codec =
            !type.ownCodec.empty() && !type.builtinCodec.empty() ? type.builtinCodec : type.codec;
        a.defaultInitialiser = codec + "::parse(" + narrowLiteral(*a.defaultValue) + ", nullptr)";
      } else {
        a.defaultInitialiser = literal;
      }
      a.defaultExpression = a.defaultInitialiser;
    }
  }
}

// How often an element occurs when a group holding it `inner` times occurs `outer` times, when
// that is a range: every count from the least to the most is possible when the group or the
// element occurs once, or when the element may occur as few as no times or once (k groups then
// give k * inner.min to k * inner.max, which meets what k + 1 give); none otherwise (a group of
// exactly two, twice, gives two or four, never three).
std::optional<Occurs> combined(const Occurs& outer, const Occurs& inner) {
  if (inner.one()) return outer;
  if (outer.one()) return inner;
  if (inner.min > 1) return std::nullopt;
  auto times = [](std::size_t a, std::size_t b) {
    if (a == 0 || b == 0) return std::size_t{0};
    if (a == unboundedOccurs || b == unboundedOccurs || a > unboundedOccurs / b)
      return unboundedOccurs;
    return a * b;
  };
  return Occurs{times(outer.min, inner.min), times(outer.max, inner.max)};
}

// Classes as a C++ programmer would write them, before they are named: a choice of one
// alternative is that alternative; a group of one element (held once) is that element; the
// alternatives of a choice that share a C++ type get types of their own (a class with the value
// for a simple type or nil, a class derived from the class for a class), so that each has a type
// of its own in the variant.
void simplify(Model& model, const Options& options) {
  for (Class& c : model.classes) {
    for (Item& item : c.items) {
      if (item.kind == Item::Kind::Choice && item.alternatives.size() == 1) {
        const Alternative a = item.alternatives.front();
        item.alternatives.clear();
        if (a.isElement) {
          item.kind = Item::Kind::Element;
          item.name = a.name;
          item.type = a.type;
        } else {
          item.kind = Item::Kind::Group;
          item.groupClass = a.groupClass;
        }
      }
      if (item.kind == Item::Kind::Group) {
        const Class& g = model.classes[item.groupClass];
        if (g.items.size() == 1 && g.items.front().kind == Item::Kind::Element &&
            g.attributes.empty()) {
          const Item inner = g.items.front();
          if (const std::optional<Occurs> both = combined(item.occurs, inner.occurs)) {
            item.kind = Item::Kind::Element;
            item.name = inner.name;
            item.type = inner.type;
            item.occurs = *both;
          }
        }
      }
    }
  }
  // What each simple type will be spelled as, to tell alternatives of one C++ type.
  Model spelled = model;
  spellSimpleTypes(spelled, options);
  auto key = [&](const Alternative& a) -> std::string {
    switch (a.type.kind) {
      case ValueType::Kind::Simple:
        return "simple " + spelled.simpleTypes[a.type.index].cpp;
      case ValueType::Kind::Nil:
        return "nil";
      case ValueType::Kind::Any:
        return "any";
      case ValueType::Kind::Class:
        break;
    }
    return "class " + std::to_string(a.type.index);
  };
  const std::size_t count = model.classes.size();
  for (std::size_t ci = 0; ci < count; ++ci) {
    for (std::size_t ii = 0; ii < model.classes[ci].items.size(); ++ii) {
      Item& item = model.classes[ci].items[ii];
      if (item.kind != Item::Kind::Choice) continue;
      std::map<std::string, std::size_t> uses;
      for (const Alternative& a : item.alternatives)
        if (a.isElement) ++uses[key(a)];
      std::vector<Class> wrappers;
      for (Alternative& a : item.alternatives) {
        if (!a.isElement || uses[key(a)] < 2) continue;
        Class w;
        w.nameHint = a.name.local;
        w.unit = model.classes[ci].unit;
        w.comment = "alternative <" + a.name.local + "> of a choice of " +
                    (model.classes[ci].typeName.local.empty() ? model.classes[ci].nameHint
                                                              : model.classes[ci].typeName.local);
        if (a.type.kind == ValueType::Kind::Class) {
          w.wraps = a.type.index;
          w.content = model.classes[a.type.index].content;
        } else if (a.type.kind == ValueType::Kind::Simple) {
          w.content = Class::Content::Simple;
          w.simpleType = a.type.index;
        }
        a.type = {ValueType::Kind::Class, model.classes.size() + wrappers.size()};
        wrappers.push_back(std::move(w));
      }
      for (Class& w : wrappers) model.classes.push_back(std::move(w));
    }
  }
}

// Members that hold a class of their own strongly connected set by value are boxed.
void box(Model& model) {
  const std::size_t n = model.classes.size();
  std::vector<std::vector<std::size_t>> edges(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (const Item& item : model.classes[i].items) {
      if (item.occurs.max != 1) continue;
      forEachHeldClass(item, [&](std::size_t held, bool) { edges[i].push_back(held); });
    }
    if (model.classes[i].wraps != none) edges[i].push_back(model.classes[i].wraps);
  }
  // Reachability is enough at schema sizes: i and j share a cycle when each reaches the other.
  std::vector<std::vector<bool>> reach(n, std::vector<bool>(n, false));
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<std::size_t> stack(edges[i].begin(), edges[i].end());
    while (!stack.empty()) {
      std::size_t j = stack.back();
      stack.pop_back();
      if (reach[i][j]) continue;
      reach[i][j] = true;
      stack.insert(stack.end(), edges[j].begin(), edges[j].end());
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    for (Item& item : model.classes[i].items) {
      if (item.occurs.max != 1) continue;
      forEachHeldClass(item, [&](std::size_t held, bool& boxed) { boxed = reach[held][i]; });
    }
  }
}

// The tests that an element starts `items`, appended to `tests`: whether they may be empty.
bool firstSet(const Model& model, const std::vector<Item>& items, std::vector<FirstTest>& tests) {
  for (const Item& item : items) {
    bool nullable = item.occurs.min == 0;
    switch (item.kind) {
      case Item::Kind::Element:
        tests.push_back({false, item.name, {}});
        break;
      case Item::Kind::Any:
        tests.push_back({true, {}, item.wildcard});
        break;
      case Item::Kind::Group:
        nullable = firstSet(model, model.classes[item.groupClass].items, tests) || nullable;
        break;
      case Item::Kind::Choice:
        for (const Alternative& a : item.alternatives) {
          if (a.isElement)
            tests.push_back({false, a.name, {}});
          else
            nullable = firstSet(model, model.classes[a.groupClass].items, tests) || nullable;
        }
        break;
    }
    if (!nullable) return false;
  }
  return true;
}

void firstSets(Model& model) {
  for (Class& c : model.classes) {
    std::vector<FirstTest> tests;
    c.mayBeEmpty = firstSet(model, c.items, tests);
    c.firstSet = std::move(tests);
  }
  for (Class& c : model.classes) {
    for (Item& item : c.items) {
      item.emptyAlternative = none;
      for (std::size_t i = 0; i < item.alternatives.size(); ++i) {
        const Alternative& a = item.alternatives[i];
        if (!a.isElement && model.classes[a.groupClass].mayBeEmpty) {
          item.emptyAlternative = i;
          break;
        }
      }
    }
  }
}

// Which alternative each required choice holds when default-built. A class's default value is
// finite when every required member's is: a simple value, a class whose default is finite, a
// choice with an alternative whose default is finite. Found from the classes without required
// classes upwards, each choice taking the first alternative finite at the step its class became
// finite, so that no default leads back to itself. A class never found finite (a schema whose
// cycle has no way out) keeps the first alternatives.
void defaultAlternatives(Model& model) {
  const std::size_t n = model.classes.size();
  std::vector<bool> finite(n, false);
  auto valueFinite = [&](const ValueType& type) {
    return type.kind != ValueType::Kind::Class || finite[type.index];
  };
  auto alternativeFinite = [&](const Alternative& a) {
    return a.isElement ? valueFinite(a.type) : finite[a.groupClass];
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (finite[i]) continue;
      Class& c = model.classes[i];
      std::vector<std::size_t> chosen(c.items.size(), 0);
      bool ok = true;
      for (std::size_t k = 0; k < c.items.size() && ok; ++k) {
        const Item& item = c.items[k];
        if (item.occurs.min == 0 || item.occurs.max != 1 || item.heldOptional) continue;
        if (item.kind == Item::Kind::Element) {
          ok = valueFinite(item.type);
        } else if (item.kind == Item::Kind::Group) {
          ok = finite[item.groupClass];
        } else if (item.kind == Item::Kind::Choice) {
          ok = false;
          for (std::size_t a = 0; a < item.alternatives.size() && !ok; ++a)
            if (alternativeFinite(item.alternatives[a])) {
              chosen[k] = a;
              ok = true;
            }
        }
      }
      if (!ok) continue;
      for (std::size_t k = 0; k < c.items.size(); ++k) c.items[k].defaultAlternative = chosen[k];
      finite[i] = true;
      changed = true;
    }
  }
  // Where an earlier alternative is finite and cannot lead back to its class at all, it is taken
  // instead: a default holds the first alternative wherever that is safe.
  std::vector<std::vector<std::size_t>> needs(n);
  for (std::size_t i = 0; i < n; ++i)
    for (const Item& item : model.classes[i].items)
      if (item.occurs.min != 0 && item.occurs.max == 1 && !item.heldOptional)
        forEachHeldClass(item, [&](std::size_t held, bool) { needs[i].push_back(held); });
  auto reaches = [&](std::size_t from, std::size_t to) {
    std::vector<bool> seen(n, false);
    std::vector<std::size_t> stack{from};
    while (!stack.empty()) {
      const std::size_t j = stack.back();
      stack.pop_back();
      if (j == to) return true;
      if (seen[j]) continue;
      seen[j] = true;
      stack.insert(stack.end(), needs[j].begin(), needs[j].end());
    }
    return false;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (!finite[i]) continue;
    for (Item& item : model.classes[i].items) {
      if (item.kind != Item::Kind::Choice || item.occurs.min == 0 || item.occurs.max != 1) continue;
      for (std::size_t a = 0; a < item.defaultAlternative; ++a) {
        const Alternative& alt = item.alternatives[a];
        const std::size_t held = !alt.isElement                            ? alt.groupClass
                                 : alt.type.kind == ValueType::Kind::Class ? alt.type.index
                                                                           : none;
        if (held == none || (finite[held] && !reaches(held, i))) {
          item.defaultAlternative = a;
          break;
        }
      }
    }
  }
}

// Without wildcards, xs:anyType and mixed content every element holds child elements or text,
// never both, so whitespace between elements is nobody's content; with them it may be an
// AnyElement's text or mixed text.
void textSignificance(Model& model) {
  model.textBetweenElementsMatters = false;
  auto any = [](const ValueType& type) { return type.kind == ValueType::Kind::Any; };
  for (const Class& c : model.classes) {
    if (c.mixed) model.textBetweenElementsMatters = true;
    for (const Item& item : c.items) {
      if (item.kind == Item::Kind::Any || any(item.type)) model.textBetweenElementsMatters = true;
      for (const Alternative& a : item.alternatives)
        if (a.isElement && any(a.type)) model.textBetweenElementsMatters = true;
    }
  }
  for (const Root& root : model.roots)
    if (any(root.type)) model.textBetweenElementsMatters = true;
}

// Classes are defined after the classes they hold by value, and, where that leaves a choice,
// after those their repeated members hold. A repeated member is a std::vector, which may be
// declared over an incomplete type: where a cycle runs through one (and then through an optional
// member, a std::optional that needs its type complete), only single members order the classes.
void order(Model& model) {
  const std::size_t n = model.classes.size();
  std::vector<std::size_t> sorted;
  std::vector<std::size_t> position(n);
  auto sortBy = [&](bool repeatedToo) {
    std::vector<int> state(n, 0);
    sorted.clear();
    std::function<void(std::size_t)> visit = [&](std::size_t i) {
      if (state[i] != 0) return;
      state[i] = 1;
      if (model.classes[i].wraps != none) visit(model.classes[i].wraps);
      for (const Item& item : model.classes[i].items) {
        if (item.occurs.max != 1 && !repeatedToo) continue;
        forEachHeldClass(item, [&](std::size_t held, bool boxed) {
          if (!boxed) visit(held);
        });
      }
      state[i] = 2;
      sorted.push_back(i);
    };
    for (std::size_t i = 0; i < n; ++i) visit(i);
    for (std::size_t i = 0; i < n; ++i) position[sorted[i]] = i;
  };
  auto complete = [&] {
    for (std::size_t i = 0; i < n; ++i)
      for (const Item& item : model.classes[i].items) {
        if (item.occurs.max != 1) continue;
        bool ok = true;
        forEachHeldClass(item, [&](std::size_t held, bool boxed) {
          if (!boxed && position[held] > position[i]) ok = false;
        });
        if (!ok) return false;
      }
    return true;
  };
  sortBy(true);
  if (!complete()) sortBy(false);
  std::vector<Class> classes;
  for (std::size_t i : sorted) classes.push_back(std::move(model.classes[i]));
  auto remap = [&](std::size_t& index) {
    if (index != none) index = position[index];
  };
  for (Class& c : classes) {
    for (Item& item : c.items)
      forEachHeldClass(item, [&](std::size_t& held, bool) { remap(held); });
    remap(c.owner);
    remap(c.derivation.baseClass);
    remap(c.wraps);
  }
  for (Root& root : model.roots)
    if (root.type.kind == ValueType::Kind::Class) remap(root.type.index);
  model.classes = std::move(classes);
}

// A root whose class is a sequence is read and written one element at a time by each repeated
// element member of it: the common shape of documents larger than memory (a header, a long run
// of entries, a trailer).
// Only a member whose elements no other member of the class may hold is streamed: the stream
// hands out every child of the root with that name.
bool mayHold(const Model& model, const std::vector<Item>& items, const QName& name) {
  for (const Item& item : items) {
    switch (item.kind) {
      case Item::Kind::Element:
        if (item.name == name) return true;
        break;
      case Item::Kind::Any:
        return true;
      case Item::Kind::Group:
        if (mayHold(model, model.classes[item.groupClass].items, name)) return true;
        break;
      case Item::Kind::Choice:
        for (const Alternative& a : item.alternatives)
          if (a.isElement ? a.name == name
                          : mayHold(model, model.classes[a.groupClass].items, name))
            return true;
        break;
    }
  }
  return false;
}

void streams(Model& model) {
  for (Root& root : model.roots) {
    root.streams.clear();
    if (root.type.kind != ValueType::Kind::Class) continue;
    const Class& c = model.classes[root.type.index];
    // The members around the streamed one are read and written with the tables of the unit
    // that defines the class: a root of another unit's type is not streamed.
    // Mixed text between the streamed members, and a nil document element, are not streamed.
    if (c.isGroup || c.content != Class::Content::Sequence || c.unit != root.unit || c.mixed ||
        root.type.nillable)
      continue;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const Item& item = c.items[i];
      if (item.kind != Item::Kind::Element || item.occurs.max <= 1 || item.type.nillable ||
          item.type.kind == ValueType::Kind::Any)
        continue;
      std::vector<Item> others = c.items;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
      if (!mayHold(model, others, item.name)) root.streams.push_back({i, {}, {}});
    }
  }
}

// The file base name and C++ namespace of each unit, and the units each one's classes refer to.
void layoutUnits(Model& model, const Options& options, Diagnostics& diagnostics) {
  for (std::size_t u = 0; u < model.units.size(); ++u) {
    Unit& unit = model.units[u];
    const std::string stem = std::filesystem::path(unit.file).stem().string();
    unit.base = u == 0 && !options.base.empty() ? options.base : stem;
    unit.cppNamespace = u == 0 && !options.cppNamespace.empty()
                            ? options.cppNamespace
                            : namespaceFor(unit.targetNamespace, stem);
  }
  std::vector<std::set<std::size_t>> imports(model.units.size());
  auto refer = [&](std::size_t from, std::size_t cls) {
    const std::size_t to = model.classes[cls].unit;
    if (to != from) imports[from].insert(to);
  };
  for (const Class& c : model.classes) {
    for (const Item& item : c.items)
      forEachHeldClass(item, [&](std::size_t held, bool) { refer(c.unit, held); });
    if (c.wraps != none) refer(c.unit, c.wraps);
  }
  for (const Root& root : model.roots)
    if (root.type.kind == ValueType::Kind::Class) refer(root.unit, root.type.index);
  // A header cannot include one that includes it: units that refer to each other are refused.
  for (std::size_t u = 0; u < model.units.size(); ++u) {
    std::vector<std::size_t> stack(imports[u].begin(), imports[u].end());
    std::set<std::size_t> seen;
    while (!stack.empty()) {
      const std::size_t v = stack.back();
      stack.pop_back();
      if (v == u) {
        diagnostics.add(Failure::Unsupported, model.units[u].path, 0, 0,
                        "unsupported: schema documents whose types refer to each other across "
                        "target namespaces (generate them together with --inline-imports)");
        break;
      }
      if (seen.insert(v).second) stack.insert(stack.end(), imports[v].begin(), imports[v].end());
    }
    model.units[u].imports.assign(imports[u].begin(), imports[u].end());
  }
  diagnostics.check();
}

}  // namespace

void analyse(Model& model, const Options& options, Diagnostics& diagnostics) {
  simplify(model, options);
  layoutUnits(model, options, diagnostics);
  streams(model);
  nameDeclarations(model);
  spellSimpleTypes(model, options);
  spellDefaults(model, options);
  box(model);
  firstSets(model);
  defaultAlternatives(model);
  textSignificance(model);
  order(model);
  nameTables(model);
}

}  // namespace quendel::gen
