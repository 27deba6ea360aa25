// What the loader and the passes put into the model before anything is printed: derivation
// (base, method, abstract, block, final), one description per simple type with its facets and C++
// spelling, the output units of imported schemas, and the analyses (first sets, emptiness).
#include "analysis.hpp"
#include "schema_loader.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace quendel::gen;

// The model of `schema` (the body of an xs:schema element), analysed with default options.
Model modelOf(const std::string& name, const std::string& schema) {
  // The directory's name depends on `name` alone, so two tests that run at the same time must not
  // pass the same one: each would overwrite and delete the other's schema.
  const fs::path dir = fs::temp_directory_path() / ("quendel_gen_model_" + name);
  fs::create_directories(dir);
  const fs::path file = dir / (name + ".xsd");
  // The stream is a temporary and closes at the end of this statement, so the text is on disk
  // before loadSchema opens the file. The wrapper declares no target namespace, which is why the
  // bodies can write base='Person' without a prefix.
  std::ofstream(file) << "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>" << schema
                      << "</xs:schema>";
  Diagnostics diagnostics;
  // The order matters: loadSchema builds the model from the file, and analyse then completes that
  // same model in place.
  Model model = loadSchema(file.string(), false, diagnostics);
  Options options;
  options.base = name;
  analyse(model, options, diagnostics);
  // If loading or analysing throws, this line is not reached. The next run still works, since
  // create_directories accepts an existing directory and the stream truncates an existing file.
  fs::remove_all(dir);
  return model;
}

// Returns a reference into model.classes, so the caller must keep the model in a variable of its
// own for as long as it uses the class.
const Class& classNamed(const Model& model, const std::string& name) {
  for (const Class& c : model.classes)
    if (c.name == name) return c;
  // A missing class ends the calling test with the class's name in the report, where a null or a
  // default object would let later checks fail for unclear reasons.
  throw std::runtime_error("no class " + name);
}

// Employee extends Person and Visitor restricts it, so one base is seen through both methods of
// derivation, and Person itself stands for a type with none.
TEST(Model, KeepsDerivation) {
  const Model model =
      modelOf("derivation",
              "<xs:complexType name='Sealed' block='extension' final='restriction'/>"
              "<xs:complexType name='Person'>"
              "<xs:sequence><xs:element name='name' type='xs:string'/></xs:sequence>"
              "</xs:complexType>"
              "<xs:complexType name='Employee'><xs:complexContent>"
              "<xs:extension base='Person'><xs:sequence>"
              "<xs:element name='desk' type='xs:string'/></xs:sequence>"
              "</xs:extension></xs:complexContent></xs:complexType>"
              "<xs:complexType name='Visitor'><xs:complexContent>"
              "<xs:restriction base='Person'><xs:sequence>"
              "<xs:element name='name' type='xs:string'/></xs:sequence>"
              "</xs:restriction></xs:complexContent></xs:complexType>");
  const Class& person = classNamed(model, "Person");
  const Class& employee = classNamed(model, "Employee");
  const Class& visitor = classNamed(model, "Visitor");
  EXPECT_EQ(person.derivation.method, Derivation::Method::None);
  // Person has neither attribute, so its flags must come out false; the test below covers the set
  // ones.
  EXPECT_FALSE(person.block.extension);
  EXPECT_FALSE(person.final.restriction);
  EXPECT_EQ(employee.derivation.method, Derivation::Method::Extension);
  EXPECT_EQ(employee.derivation.base.local, "Person");
  // ASSERT, because the next line uses baseClass as a subscript, which `none` must never be.
  ASSERT_NE(employee.derivation.baseClass, none);
  // derivation.base is the name as the schema has it, baseClass the position of that class in
  // model.classes; both have to lead to Person.
  EXPECT_EQ(model.classes[employee.derivation.baseClass].name, "Person");
  EXPECT_EQ(visitor.derivation.method, Derivation::Method::Restriction);
  EXPECT_EQ(model.classes[visitor.derivation.baseClass].name, "Person");
  // Still flattened: the extension holds its base's members first.
  ASSERT_EQ(employee.items.size(), 2u);
  EXPECT_EQ(employee.items[0].member, "name");
}

// Sealed names one method in block and the opposite one in final, so a loader that mixed up the
// two attributes, or extension and restriction, fails here.
TEST(Model, KeepsBlockAndFinal) {
  const Model model = modelOf("blocked",
                              "<xs:complexType name='Sealed' block='extension' final='restriction'>"
                              "<xs:attribute name='a' type='xs:string'/></xs:complexType>"
                              "<xs:complexType name='Closed' abstract='false' block='#all'>"
                              "<xs:attribute name='a' type='xs:string'/></xs:complexType>");
  const Class& sealed = classNamed(model, "Sealed");
  EXPECT_TRUE(sealed.block.extension);
  EXPECT_FALSE(sealed.block.restriction);
  EXPECT_TRUE(sealed.final.restriction);
  EXPECT_FALSE(sealed.final.extension);
  const Class& closed = classNamed(model, "Closed");
  // #all names no method; it has to be spread over both flags.
  EXPECT_TRUE(closed.block.extension);
  EXPECT_TRUE(closed.block.restriction);
  // abstract is written out as false here: its value counts, not its presence.
  EXPECT_FALSE(closed.abstract);
}

// The six elements of <r> use five named types, and the position of an item tells the type under
// test: 0 and 5 are Code, 1 is Colour, 2 Flag, 3 Codes and 4 CodeOrFlag.
TEST(Model, DescribesEachSimpleTypeOnceWithItsSpelling) {
  const Model model = modelOf(
      "simple",
      "<xs:simpleType name='Code'><xs:restriction base='xs:string'><xs:maxLength value='8'/>"
      "<xs:pattern value='[A-Z]+'/></xs:restriction></xs:simpleType>"
      "<xs:simpleType name='Colour'><xs:restriction base='xs:token'><xs:enumeration value='red'/>"
      "<xs:enumeration value='blue'/></xs:restriction></xs:simpleType>"
      "<xs:simpleType name='Flag'><xs:restriction base='xs:boolean'/></xs:simpleType>"
      "<xs:simpleType name='Codes'><xs:list itemType='Code'/></xs:simpleType>"
      "<xs:simpleType name='CodeOrFlag'><xs:union memberTypes='Code Flag'/></xs:simpleType>"
      "<xs:element name='r'><xs:complexType><xs:sequence>"
      "<xs:element name='a' type='Code'/><xs:element name='b' type='Colour'/>"
      "<xs:element name='c' type='Flag'/><xs:element name='d' type='Codes'/>"
      "<xs:element name='e' type='CodeOrFlag'/><xs:element name='f' type='Code'/>"
      "</xs:sequence></xs:complexType></xs:element>");
  // The unnamed type inside <r> becomes a class named after its element, with a capital letter.
  const Class& r = classNamed(model, "R");
  // ASSERT, since the checks below subscript items without a check of their own, up to position 5.
  ASSERT_EQ(r.items.size(), 6u);
  // The index of a simple type points into model.simpleTypes; at() turns one past the end into an
  // exception instead of a stray read.
  auto typeOf = [&](std::size_t i) -> const SimpleType& {
    return model.simpleTypes.at(r.items[i].type.index);
  };
  const SimpleType& code = typeOf(0);
  EXPECT_EQ(code.variety, SimpleType::Variety::Restriction);
  EXPECT_EQ(code.builtin, "string");
  // The facets are matched by name and value together, so their order in the list and further
  // facets do not matter.
  bool maxLength = false, pattern = false;
  for (const Facet& f : code.facets) {
    maxLength = maxLength || (f.name == "maxLength" && f.value == "8");
    pattern = pattern || (f.name == "pattern" && f.value == "[A-Z]+");
  }
  EXPECT_TRUE(maxLength);
  EXPECT_TRUE(pattern);
  // With the options modelOf passes, text is spelled std::u16string.
  EXPECT_EQ(code.cpp, "std::u16string");
  EXPECT_EQ(r.items[5].type.index, r.items[0].type.index);  // one description per type
  // Colour is written as an xs:restriction too, but its enumeration facets give it a variety of
  // its own, with the values in schema order.
  EXPECT_EQ(typeOf(1).variety, SimpleType::Variety::Enumeration);
  EXPECT_EQ(typeOf(1).values, (std::vector<std::string>{"red", "blue"}));
  EXPECT_EQ(typeOf(2).cpp, "bool");
  EXPECT_TRUE(typeOf(2).isBool);
  // The initialiser is held whole, with the space and the equals sign, and not as the bare value.
  EXPECT_EQ(typeOf(2).zero, " = false");
  EXPECT_EQ(typeOf(3).variety, SimpleType::Variety::List);
  // The list refers to its item type by index, and it is the index <a> already has: reaching Code
  // through a list makes no second description.
  EXPECT_EQ(typeOf(3).itemType, r.items[0].type.index);
  EXPECT_EQ(typeOf(4).variety, SimpleType::Variety::Union);
  EXPECT_EQ(typeOf(4).memberTypes.size(), 2u);
  // The members are spelled differently, text for Code and bool for Flag; the union as a whole is
  // held as text.
  EXPECT_EQ(typeOf(4).cpp, "std::u16string");
}

TEST(Model, AnalysesFirstSetsAndEmptiness) {
  const Model model =
      modelOf("first",
              "<xs:element name='r'><xs:complexType><xs:sequence>"
              "<xs:sequence minOccurs='0' maxOccurs='2'><xs:element name='a' type='xs:string' "
              "minOccurs='0'/><xs:element name='b' type='xs:string'/></xs:sequence>"
              "<xs:sequence minOccurs='0' maxOccurs='2'><xs:element name='c' type='xs:string' "
              "minOccurs='0'/><xs:any namespace='##other' minOccurs='0'/></xs:sequence>"
              "</xs:sequence></xs:complexType></xs:element>");
  // A repeated sequence gets a class of its own, named after the enclosing class and the group's
  // first element: R, then A, then Group.
  const Class& ab = classNamed(model, "RAGroup");
  // <a> is optional, so the group may start with <a> or with <b>. <b> is required, so nothing
  // behind it could belong to the set.
  ASSERT_EQ(ab.firstSet.size(), 2u);
  EXPECT_EQ(ab.firstSet[0].name.local, "a");
  EXPECT_EQ(ab.firstSet[1].name.local, "b");
  // The required <b> keeps the content from being empty. The minOccurs='0' on the sequence says
  // that the whole group may be absent, which is a different matter.
  EXPECT_FALSE(ab.mayBeEmpty);
  const Class& c = classNamed(model, "RCGroup");
  // Both particles are optional: the group may start with <c> or with what the wildcard matches,
  // and it may have nothing in it at all.
  ASSERT_EQ(c.firstSet.size(), 2u);
  EXPECT_TRUE(c.firstSet[1].isWildcard);
  EXPECT_TRUE(c.mayBeEmpty);
  // No type here is mixed, but an element that xs:any lets in may have mixed content of its own.
  EXPECT_TRUE(model.textBetweenElementsMatters);
}

}  // namespace

namespace {

// Compares local names only and takes the first match, which is enough for schemas without a
// namespace. The import test below has two roots called list and walks model.roots itself.
const Root& rootNamed(const Model& model, const std::string& local) {
  for (const Root& root : model.roots)
    if (root.element.local == local) return root;
  throw std::runtime_error("no root " + local);
}

// The streamed members of `root`, as "function writer" each.
std::vector<std::string> streamsOf(const Model& model, const std::string& root) {
  // One string per stream lets a single comparison check the number, the order and both names.
  std::vector<std::string> out;
  for (const Root::Stream& s : rootNamed(model, root).streams)
    out.push_back(s.function + " " + s.writer);
  return out;
}

}  // namespace

TEST(Model, StreamsTheRepeatedElementsNoOtherMemberMayHold) {
  const Model model =
      modelOf("streams",
              "<xs:element name='feed'><xs:complexType><xs:sequence>"
              "<xs:element name='title' type='xs:string'/>"
              "<xs:element name='entry' type='xs:string' maxOccurs='unbounded'/>"
              "<xs:element name='link' type='xs:string' minOccurs='2' maxOccurs='5'/>"
              "<xs:element name='note' type='xs:string' minOccurs='0'/>"
              "</xs:sequence></xs:complexType></xs:element>"
              // <b> is also held by the choice, <c> by the group, <d> twice; <e> alone is streamed.
              "<xs:element name='mixed'><xs:complexType><xs:sequence>"
              "<xs:element name='b' type='xs:string' maxOccurs='unbounded'/>"
              "<xs:element name='t' type='xs:string'/>"
              "<xs:choice><xs:element name='a' type='xs:string'/>"
              "<xs:element name='b' type='xs:string'/></xs:choice>"
              "<xs:element name='c' type='xs:string' maxOccurs='unbounded'/>"
              "<xs:sequence minOccurs='0'><xs:element name='x' type='xs:string'/>"
              "<xs:element name='c' type='xs:string'/></xs:sequence>"
              "<xs:element name='d' type='xs:string' maxOccurs='unbounded'/>"
              "<xs:element name='e' type='xs:string' maxOccurs='unbounded'/>"
              "<xs:element name='d' type='xs:string' minOccurs='0'/>"
              "</xs:sequence></xs:complexType></xs:element>"
              // A wildcard may hold any of them.
              "<xs:element name='open'><xs:complexType><xs:sequence>"
              "<xs:element name='f' type='xs:string' maxOccurs='unbounded'/>"
              "<xs:any processContents='lax' namespace='##other' minOccurs='0'/>"
              "</xs:sequence></xs:complexType></xs:element>"
              // Choices and xs:all are not the shape.
              "<xs:element name='pick'><xs:complexType><xs:choice>"
              "<xs:element name='g' type='xs:string' maxOccurs='unbounded'/>"
              "<xs:element name='h' type='xs:string'/></xs:choice></xs:complexType></xs:element>"
              // The names are unique among the unit's classes.
              "<xs:element name='writer' type='FeedEntryWriter'/>"
              "<xs:complexType name='FeedEntryWriter'><xs:attribute name='a'/></xs:complexType>");
  // <title> and <note> occur at most once and have no stream; <entry> (unbounded) and <link> (2 to
  // 5) have one each. The schema has a type called FeedEntryWriter, so the writer for <entry> gets
  // a 2 appended, while its function keeps the plain name.
  EXPECT_EQ(streamsOf(model, "feed"), (std::vector<std::string>{"streamFeedEntry FeedEntryWriter2",
                                                                "streamFeedLink FeedLinkWriter"}));
  // The whole list is compared, so this also shows that <b>, <c> and <d> have no stream although
  // they repeat.
  EXPECT_EQ(streamsOf(model, "mixed"), std::vector<std::string>{"streamMixedE MixedEWriter"});
  // <f> and <g> are unbounded, so these lists are not empty for want of a repeated element.
  EXPECT_TRUE(streamsOf(model, "open").empty());
  EXPECT_TRUE(streamsOf(model, "pick").empty());
}

TEST(Model, DoesNotStreamARootOfAnImportedSchemasType) {
  // The members of an imported class are named in its own unit's tables, which the importing
  // unit's source cannot see.
  const fs::path dir = fs::temp_directory_path() / "quendel_gen_model_stream_import";
  // Both files go into one directory because the schemaLocation of the import is relative to the
  // importing file. modelOf writes a single file and cannot be used.
  fs::create_directories(dir);
  std::ofstream(dir / "common.xsd")
      << "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:c'>"
         "<xs:complexType name='List'><xs:sequence>"
         "<xs:element name='e' type='xs:string' maxOccurs='unbounded'/>"
         "</xs:sequence></xs:complexType>"
         "<xs:element name='list' type='c:List' xmlns:c='urn:c'/></xs:schema>";
  std::ofstream(dir / "main.xsd")
      << "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:m'"
         " xmlns:c='urn:c'><xs:import namespace='urn:c' schemaLocation='common.xsd'/>"
         "<xs:element name='list' type='c:List'/></xs:schema>";
  Diagnostics diagnostics;
  // Only main.xsd is named; common.xsd is reached through the xs:import, and its root ends up in
  // the same model.
  Model model = loadSchema((dir / "main.xsd").string(), false, diagnostics);
  Options options;
  analyse(model, options, diagnostics);
  fs::remove_all(dir);
  ASSERT_EQ(model.roots.size(), 2u);
  for (const Root& root : model.roots) {
    // The list of common.xsd has its class in its own unit and gets one stream, for <e>. The list
    // of main.xsd uses the same class from the other unit and gets none.
    const bool own = model.classes[root.type.index].unit == root.unit;
    // The namespace is printed on failure since both roots have the same local name.
    EXPECT_EQ(root.streams.size(), own ? 1u : 0u) << root.element.ns;
  }
}

// Polymorphism in the model: an element of a type with derivations holds a family class (one per
// set of types, the element's block leaving some out), a substitution group head a choice of its
// members by name; mixed content, nillable and anyType as flags and kinds.
TEST(Model, KeepsFamiliesSubstitutionGroupsMixedNilAndAnyType) {
  const Model model =
      modelOf("polymorphic",
              "<xs:complexType name='P'><xs:sequence><xs:element name='n' type='xs:string'/>"
              "</xs:sequence></xs:complexType>"
              "<xs:complexType name='E'><xs:complexContent><xs:extension base='P'/>"
              "</xs:complexContent></xs:complexType>"
              "<xs:complexType name='R'><xs:complexContent><xs:restriction base='P'><xs:sequence>"
              "<xs:element name='n' type='xs:string'/></xs:sequence></xs:restriction>"
              "</xs:complexContent></xs:complexType>"
              "<xs:element name='head' type='xs:string' abstract='true'/>"
              "<xs:element name='m1' type='xs:string' substitutionGroup='head'/>"
              "<xs:element name='m2' type='xs:string' substitutionGroup='m1'/>"
              "<xs:element name='root'><xs:complexType mixed='true'><xs:sequence>"
              "<xs:element name='a' type='P'/><xs:element name='b' type='P' block='restriction'/>"
              "<xs:element name='c' type='P'/><xs:element ref='head' maxOccurs='2'/>"
              "<xs:element name='d' type='xs:string' nillable='true'/><xs:element name='e'/>"
              "</xs:sequence></xs:complexType></xs:element>");
  const Class& root = classNamed(model, "Root");
  // The items are a, b, c, the reference to head, d and e, in that order; the checks below
  // subscript them by position.
  ASSERT_EQ(root.items.size(), 6u);
  EXPECT_TRUE(root.mixed);
  EXPECT_EQ(root.textMember, "text");
  // <a> is declared with type P, but its type index leads to a family class and not to P's own.
  const Class& all = model.classes[root.items[0].type.index];
  const Class& blocked = model.classes[root.items[1].type.index];
  EXPECT_TRUE(all.isFamily);
  EXPECT_EQ(all.name, "POrDerived");
  ASSERT_EQ(all.items.front().alternatives.size(), 3u);
  // An element of the declared type needs no xsi:type, so the first alternative, P, has no name to
  // look for; R, the last, has its own.
  EXPECT_FALSE(all.items.front().alternatives[0].xsiType.has_value());
  EXPECT_EQ(all.items.front().alternatives[2].xsiType->local, "R");
  EXPECT_EQ(blocked.items.front().alternatives.size(), 2u);       // R is a restriction
  EXPECT_EQ(root.items[2].type.index, root.items[0].type.index);  // one class per set of types
  // The reference to the head is turned into a choice, yet the member keeps the head's name.
  const Item& head = root.items[3];
  ASSERT_EQ(head.kind, Item::Kind::Choice);
  EXPECT_TRUE(head.simpleChoice);
  EXPECT_EQ(head.member, "head");
  ASSERT_EQ(head.alternatives.size(), 2u);  // not the abstract head; m2 through m1
  EXPECT_EQ(head.alternatives[0].name.local, "m1");
  EXPECT_EQ(head.alternatives[1].name.local, "m2");
  // maxOccurs stands on the reference and so counts the choice as a whole: at most two elements,
  // m1 or m2 in either mix.
  EXPECT_EQ(head.occurs.max, 2u);
  EXPECT_TRUE(root.items[4].type.nillable);
  // <e> has no type attribute and no type inside, which in XML Schema means xs:anyType.
  EXPECT_EQ(root.items[5].type.kind, ValueType::Kind::Any);
  EXPECT_TRUE(model.textBetweenElementsMatters);
}
