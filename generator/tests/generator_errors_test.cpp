// The command line of quendel-gen: it refuses what it does not map, and says what and where (each
// refused construct, an invalid or unreadable schema and each usage error gives its exit status and
// a message naming the construct and its place in the schema); and it derives the C++ namespace
// and file names as documented.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const head = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n";
const char* const tail = "</xs:schema>\n";

struct Outcome {
  int status;
  std::string errors;
};

// A work directory of its own for each case, so that cases may run at once.
fs::path workDir(const std::string& name) {
  const fs::path dir = fs::path(QUENDEL_GEN_WORK_DIR) / name;
  fs::remove_all(dir);  // nothing left from an earlier run
  fs::create_directories(dir);
  return dir;
}

// Runs quendel-gen with `arguments` (paths made here, never from outside) in `dir`.
// `before` is a shell command run first in the same shell (a limit to set).
Outcome generate(const fs::path& dir, const std::string& arguments,
                 const std::string& before = "") {
  const std::string errorsFile = (dir / "stderr.txt").string();
  const std::string command = std::string("cd '") + dir.string() + "' && " + before + "'" +
                              QUENDEL_GEN + "' " + arguments + " >/dev/null 2>'" + errorsFile + "'";
  const int raw = std::system(command.c_str());
  std::ifstream in(errorsFile);
  std::stringstream text;
  text << in.rdbuf();
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
}

void write(const fs::path& dir, const std::string& name, const std::string& content) {
  std::ofstream(dir / name) << content;
}

struct SchemaCase {
  const char* name;
  const char* body;  // between <xs:schema> and </xs:schema>
  int status;
  const char* message;  // a fragment of the message
};

class RefusedSchema : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(RefusedSchema, StopsWithStatusAndMessageNamingConstructAndPlace) {
  const SchemaCase& c = GetParam();
  const fs::path dir = workDir(c.name);
  const std::string file = std::string(c.name) + ".xsd";
  write(dir, file, std::string(head) + c.body + tail);
  const Outcome run = generate(dir, "--output-dir out " + file);
  EXPECT_EQ(run.status, c.status) << run.errors;
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  EXPECT_FALSE(fs::exists(dir / "out" / (std::string(c.name) + ".hpp")));
}

const SchemaCase schemaCases[] = {
    // Refused constructs: file:line:column where the schema text shows them.
    {"abstract_nothing_stands_for",
     "<xs:element name='h' type='xs:string' abstract='true'/>\n"
     "<xs:complexType name='T'><xs:sequence><xs:element ref='h'/></xs:sequence>"
     "</xs:complexType>\n",
     5,
     "complexType 'T' > element 'h': unsupported: an abstract element or type that nothing may "
     "stand for"},
    {"abstract_type_nothing_derives",
     "<xs:complexType name='A' abstract='true'/>\n"
     "<xs:element name='e'><xs:complexType><xs:sequence><xs:element name='x' type='A'/>"
     "</xs:sequence></xs:complexType></xs:element>\n",
     5, "element 'e' > element 'x': unsupported: an abstract element or type"},
    {"polymorphic_in_all",
     "<xs:element name='g' type='xs:string'/>\n"
     "<xs:element name='m' type='xs:string' substitutionGroup='g'/>\n"
     "<xs:complexType name='U'><xs:all><xs:element ref='g'/></xs:all></xs:complexType>\n",
     5, "polymorphic_in_all.xsd:4:"},
    // Schemas that are not valid XML Schema: the parser's message with its location.
    {"undefined_type", "<xs:element name='e' type='Missing'/>\n", 4, "undefined_type.xsd:2:"},
    {"not_well_formed", "<xs:element name='e' type='xs:string'>\n", 4, "not_well_formed.xsd:"},
    {"network_include", "<xs:include schemaLocation='http://schemas.invalid/x.xsd'/>\n", 4,
     "refusing to fetch http://schemas.invalid/x.xsd"},
    // A file URL naming another host is not a local file.
    {"remote_file_url", "<xs:include schemaLocation='file://localhost.invalid/x.xsd'/>\n", 4,
     "remote_file_url.xsd:2:62: refusing to fetch file://localhost.invalid/x.xsd"},
    {"missing_include", "<xs:include schemaLocation='absent.xsd'/>\n", 4,
     "missing_include.xsd:2:42: cannot read the schema "},
};

INSTANTIATE_TEST_SUITE_P(Constructs, RefusedSchema, ::testing::ValuesIn(schemaCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Every refusal of a run is listed, each where it stands, before the run ends.
TEST(RefusedSchemaFile, ListsEveryUnsupportedConstruct) {
  const fs::path dir = workDir("three_constructs");
  write(dir, "three.xsd",
        std::string(head) +
            "<xs:element name='h' type='xs:string' abstract='true'/>\n"
            "<xs:complexType name='T'><xs:sequence><xs:element ref='h'/></xs:sequence>"
            "</xs:complexType>\n"
            "<xs:complexType name='U'><xs:all><xs:element ref='g'/></xs:all></xs:complexType>\n"
            "<xs:element name='g' type='xs:string'/>\n"
            "<xs:element name='m' type='xs:string' substitutionGroup='g'/>\n"
            "<xs:complexType name='A' abstract='true'/>\n"
            "<xs:complexType name='V'><xs:sequence><xs:element name='x' type='A'/>"
            "</xs:sequence></xs:complexType>\n" +
            tail);
  const Outcome run = generate(dir, "three.xsd");
  EXPECT_EQ(run.status, 5) << run.errors;
  for (const char* expected :
       {"three.xsd:3:", "complexType 'T' > element 'h': unsupported: an abstract element",
        "three.xsd:4:", "complexType 'U': unsupported: xs:all with a member that heads",
        "three.xsd:8:", "complexType 'V' > element 'x': unsupported: an abstract element"})
    EXPECT_NE(run.errors.find(expected), std::string::npos) << expected << "\n" << run.errors;
  EXPECT_FALSE(fs::exists(dir / "three.hpp"));
}

// A schema cannot make the list grow without end: 100 are listed, then how many more there were.
TEST(RefusedSchemaFile, ListsAHundredThenCountsTheRest) {
  const fs::path dir = workDir("many_constructs");
  std::string body = "<xs:element name='h' type='xs:string' abstract='true'/>\n";
  for (int i = 0; i < 120; ++i)
    body += "<xs:complexType name='e" + std::to_string(i) +
            "'><xs:sequence><xs:element ref='h'/></xs:sequence></xs:complexType>\n";
  write(dir, "many.xsd", std::string(head) + body + tail);
  const Outcome run = generate(dir, "many.xsd");
  EXPECT_EQ(run.status, 5) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 101) << run.errors;
  EXPECT_NE(run.errors.find("complexType 'e99' > element 'h': unsupported: an abstract"),
            std::string::npos);
  EXPECT_EQ(run.errors.find("complexType 'e100'"), std::string::npos);
  EXPECT_NE(run.errors.find("quendel-gen: and 20 more not shown\n"), std::string::npos);
}

// xs:redefine is resolved as Xerces-C resolves it: the redefined type has the members its
// redefinition adds, and the redefined document is a dependency.
TEST(GeneratedSchemaFile, RedefineGivesTheRedefinedTypes) {
  const fs::path dir = workDir("redefine");
  write(dir, "base.xsd",
        std::string(head) +
            "<xs:complexType name='T'><xs:sequence><xs:element name='a' type='xs:string'/>"
            "</xs:sequence></xs:complexType>\n" +
            tail);
  write(dir, "redefine.xsd",
        std::string(head) +
            "<xs:redefine schemaLocation='base.xsd'><xs:complexType name='T'>"
            "<xs:complexContent><xs:extension base='T'><xs:sequence>"
            "<xs:element name='b' type='xs:string'/></xs:sequence></xs:extension>"
            "</xs:complexContent></xs:complexType></xs:redefine>\n"
            "<xs:element name='e' type='T'/>\n" +
            tail);
  const Outcome run = generate(dir, "--depfile redefine.d redefine.xsd");
  ASSERT_EQ(run.status, 0) << run.errors;
  std::ifstream in(dir / "redefine.hpp");
  std::stringstream header;
  header << in.rdbuf();
  EXPECT_NE(
      header.str().find(
          "  std::string a;  // <a> of xs:string, 1\n  std::string b;  // <b> of xs:string, 1\n"),
      std::string::npos)
      << header.str();
  std::ifstream deps(dir / "redefine.d");
  std::stringstream depfile;
  depfile << deps.rdbuf();
  EXPECT_NE(depfile.str().find("base.xsd"), std::string::npos) << depfile.str();
}

// A schema document is read as a document is: nothing from outside it but the schema documents
// it names, which must be regular files, and entity expansion bounded. Every run has a watchdog:
// without these refusals it would read a FIFO or expand entities for ever.
struct HostileCase {
  const char* name;
  const char* schema;    // the whole of NAME.xsd
  const char* included;  // the whole of part.xsd; null: none
  const char* message;   // a fragment of the message
};

class HostileSchema : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileSchema, IsRefusedWithoutReadingWhatItNames) {
  const HostileCase& c = GetParam();
  const fs::path dir = workDir(std::string("hostile_") + c.name);
  const std::string file = std::string(c.name) + ".xsd";
  write(dir, file, c.schema);
  if (c.included != nullptr) write(dir, "part.xsd", c.included);
  write(dir, "local.txt", "text from a local file");
  const fs::path fifo = dir / "fifo";
  if (!fs::exists(fifo)) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  }
  const Outcome run = generate(dir, "--output-dir out " + file, "timeout 60 ");
  EXPECT_EQ(run.status, 4) << run.errors;
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  EXPECT_FALSE(fs::exists(dir / "out" / (std::string(c.name) + ".hpp")));
}

#define QUENDEL_XS "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
#define QUENDEL_LAUGHS                                                     \
  "<!DOCTYPE xs:schema [<!ENTITY l0 'ha'>"                                 \
  "<!ENTITY l1 '&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;'>"                \
  "<!ENTITY l2 '&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;'>"                \
  "<!ENTITY l3 '&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;'>"                \
  "<!ENTITY l4 '&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;'>"                \
  "<!ENTITY l5 '&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;'>"                \
  "<!ENTITY l6 '&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;'>"                \
  "<!ENTITY l7 '&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;'>"                \
  "<!ENTITY l8 '&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;'>"                \
  "<!ENTITY l9 '&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;'>]>\n" QUENDEL_XS \
  "<xs:element name='a' type='xs:string' default='&l9;'/></xs:schema>\n"

const HostileCase hostileCases[] = {
    {"external_entity",
     "<!DOCTYPE xs:schema [<!ENTITY e SYSTEM 'local.txt'>]>\n" QUENDEL_XS
     "<xs:annotation><xs:documentation>&e;</xs:documentation></xs:annotation>"
     "<xs:element name='a' type='xs:string'/></xs:schema>\n",
     nullptr, "external_entity.xsd:1:52: the external entity \"e\""},
    {"parameter_entity_fifo",
     "<!DOCTYPE xs:schema [<!ENTITY % p SYSTEM 'fifo'> %p;]>\n" QUENDEL_XS
     "<xs:element name='a' type='xs:string'/></xs:schema>\n",
     nullptr, "the external entity \"p\""},
    {"include_fifo", QUENDEL_XS "\n<xs:include schemaLocation='fifo'/></xs:schema>\n", nullptr,
     "include_fifo.xsd:2:36: cannot read the schema "},
    {"import_fifo",
     QUENDEL_XS "\n<xs:import namespace='urn:x' schemaLocation='fifo'/></xs:schema>\n", nullptr,
     "/fifo: it is not a regular file"},
    {"entity_expansion", QUENDEL_LAUGHS, nullptr, "entity references expanded"},
    // Each document that a schema includes is held to the same.
    {"included_expansion", QUENDEL_XS "<xs:include schemaLocation='part.xsd'/></xs:schema>\n",
     QUENDEL_LAUGHS, "part.xsd:"},
    {"included_external_entity", QUENDEL_XS "<xs:include schemaLocation='part.xsd'/></xs:schema>\n",
     "<!DOCTYPE xs:schema [<!ENTITY e SYSTEM 'local.txt'>]>\n" QUENDEL_XS
     "<xs:annotation><xs:documentation>&e;</xs:documentation></xs:annotation></xs:schema>\n",
     "part.xsd:1:52: the external entity \"e\""},
};

#undef QUENDEL_LAUGHS
#undef QUENDEL_XS

INSTANTIATE_TEST_SUITE_P(Documents, HostileSchema, ::testing::ValuesIn(hostileCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The DTD a schema's document type names (XMLSchema.dtd, in W3C schemas) is never read: here a
// FIFO that no one writes, under a watchdog.
TEST(SchemaFile, NamingAnExternalDtdDoesNotReadIt) {
  const fs::path dir = workDir("external_dtd");
  fs::remove_all(dir / "out");
  write(dir, "dtd.xsd",
        "<!DOCTYPE xs:schema PUBLIC '-//W3C//DTD XMLSCHEMA 200102//EN' 'fifo'\n"
        " [<!ENTITY t 'xs:string'>]>\n" +
            std::string(head) + "<xs:element name='e' type='&t;'/>\n" + tail);
  const fs::path fifo = dir / "fifo";
  if (!fs::exists(fifo)) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  }
  const Outcome run = generate(dir, "--output-dir out dtd.xsd", "timeout 60 ");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(fs::exists(dir / "out" / "dtd.hpp"));
}

// The schema named on the command line is read once, so a FIFO (or a shell's <(...)) works, and
// an internal entity declared in it is expanded.
TEST(SchemaFile, IsReadOnceFromAFifoWithItsInternalEntities) {
  const fs::path dir = workDir("schema_fifo");
  fs::remove_all(dir / "out");
  write(dir, "good.xsd",
        "<!DOCTYPE xs:schema [<!ENTITY t 'xs:string'>]>\n" + std::string(head) +
            "<xs:element name='e' type='&t;'/>\n" + tail);
  const fs::path fifo = dir / "fifo";
  if (!fs::exists(fifo)) {
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  }
  // Writer and generator both under a watchdog: neither may be left waiting on the FIFO.
  const Outcome run = generate(dir, "--output-dir out --name good fifo",
                               "(timeout 60 sh -c 'cat good.xsd > fifo' &) && timeout 60 ");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(fs::exists(dir / "out" / "good.hpp"));
}

struct CommandCase {
  const char* name;
  const char* arguments;
  int status;
  const char* message;
};

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, GivesStatusAndMessage) {
  const CommandCase& c = GetParam();
  const fs::path dir = workDir(std::string("command_") + c.name);
  write(dir, "good.xsd", std::string(head) + "<xs:element name='e' type='xs:string'/>\n" + tail);
  write(dir, "a_file", "not a directory");
  const Outcome run = generate(dir, c.arguments);
  EXPECT_EQ(run.status, c.status) << run.errors;
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
}

const CommandCase commandCases[] = {
    {"no_schema", "", 2, "no schema given"},
    {"unknown_option", "--frobnicate good.xsd", 2, "unknown option --frobnicate"},
    {"option_without_value", "good.xsd --namespace", 2, "--namespace needs a value"},
    {"two_schemas", "good.xsd good.xsd", 2, "one schema at a time"},
    {"bad_namespace", "--namespace 'a::2b' good.xsd", 2, "is not a C++ namespace name"},
    {"keyword_namespace", "--namespace class good.xsd", 2, "is not a C++ namespace name"},
    {"std_namespace", "--namespace std good.xsd", 2, "is not a C++ namespace name"},
    {"nested_std_namespace", "--namespace a::std good.xsd", 2, "is not a C++ namespace name"},
    {"macro_namespace", "--namespace EOF good.xsd", 2, "is not a C++ namespace name"},
    {"underscore_namespace", "--namespace _a good.xsd", 2, "is not a C++ namespace name"},
    {"unknown_root", "--root missing good.xsd", 2, "--root missing: no such global element"},
    {"no_sources", "--sources 0 good.xsd", 2, "--sources 0: a number from 1 to 64"},
    {"too_many_sources", "--sources 65 good.xsd", 2, "--sources 65: a number from 1 to 64"},
    {"sources_not_a_number", "--sources 3x good.xsd", 2, "--sources 3x: a number from 1 to 64"},
    {"bad_name", "--name ../x good.xsd", 2, "is not a file base name"},
    {"name_not_includable", "--name 'a\"b' good.xsd", 2, "is not a file base name"},
    {"missing_schema", "missing.xsd", 3,
     "missing.xsd: cannot read the schema file: No such file or directory"},
    {"directory_as_schema", ". ", 3, "cannot read the schema file"},
    {"output_under_a_file", "--output-dir a_file/out good.xsd", 6, "a_file"},
};

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLine, ::testing::ValuesIn(commandCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct NamingCase {
  const char* name;
  const char* targetNamespace;  // null: none
  const char* arguments;        // before the schema
  const char* file;             // the schema file
  const char* header;           // the header written
  const char* opening;          // the namespace it opens
};

class OutputNames : public ::testing::TestWithParam<NamingCase> {};

TEST_P(OutputNames, FollowTheOptionsOrTheTargetNamespaceOrTheStem) {
  const NamingCase& c = GetParam();
  const fs::path dir = workDir(std::string("naming_") + c.name);
  const std::string tns = c.targetNamespace == nullptr
                              ? std::string()
                              : std::string(" targetNamespace='") + c.targetNamespace + "'";
  write(dir, c.file,
        "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'" + tns +
            "><xs:element name='e' type='xs:string'/></xs:schema>\n");
  const Outcome run = generate(dir, std::string(c.arguments) + " " + c.file);
  ASSERT_EQ(run.status, 0) << run.errors;
  std::ifstream in(dir / c.header);
  std::stringstream header;
  header << in.rdbuf();
  EXPECT_NE(header.str().find(std::string("\nnamespace ") + c.opening + " {\n"), std::string::npos)
      << header.str();
}

const NamingCase namingCases[] = {
    {"urn", "urn:example:books", "", "b.xsd", "b.hpp", "books"},
    {"url_with_version", "http://example.com/Cat-Alog/1.0/", "", "c.xsd", "c.hpp", "cat_alog"},
    // One '_' per character that cannot stand in a name, as the naming rule has it.
    {"non_ascii_segment", "urn:example:Caf\xC3\xA9", "", "d.xsd", "d.hpp", "caf_"},
    {"no_target_namespace", nullptr, "", "my-schema.xsd", "my-schema.hpp", "my_schema"},
    {"keyword_stem", nullptr, "", "class.xsd", "class.hpp", "class_"},
    {"digit_stem", nullptr, "", "2go.xsd", "2go.hpp", "ns_2go"},
    {"version_segment", "http://example.com/catalogue/v2", "", "v.xsd", "v.hpp", "catalogue"},
    // A namespace generated code names would hide the real one.
    {"std_segment", "urn:example:std", "", "s.xsd", "s.hpp", "std_"},
    {"quendel_segment", "urn:example:quendel", "", "q.xsd", "q.hpp", "quendel_"},
    {"xercesc_segment", "urn:example:xercesc", "", "x.xsd", "x.hpp", "xercesc_"},
    {"options", "urn:x", "--namespace a::b --name bindings --output-dir gen", "s.xsd",
     "gen/bindings.hpp", "a::b"},
};

INSTANTIATE_TEST_SUITE_P(Derived, OutputNames, ::testing::ValuesIn(namingCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A member is boxed only when its class can hold the member's owner again: a choice of text
// elements holds no class. An optional member of class type is held out of line either way.
TEST(Boxing, OnlyMembersOnACycleAreBoxed) {
  const fs::path dir = workDir("boxing");
  write(dir, "held.xsd",
        std::string(head) +
            "<xs:element name='a' type='A'/>\n"
            "<xs:complexType name='A'><xs:sequence>"
            "<xs:element name='b' type='B'/><xs:element name='r' type='R' minOccurs='0'/>"
            "</xs:sequence></xs:complexType>\n"
            "<xs:complexType name='B'><xs:choice>"
            "<xs:element name='x' type='xs:string'/><xs:element name='y' type='xs:string'/>"
            "</xs:choice></xs:complexType>\n"
            "<xs:complexType name='R'><xs:sequence>"
            "<xs:element name='r' type='R' minOccurs='0'/></xs:sequence></xs:complexType>\n" +
            tail);
  const Outcome run = generate(dir, "held.xsd");
  ASSERT_EQ(run.status, 0) << run.errors;
  std::ifstream in(dir / "held.hpp");
  std::stringstream header;
  header << in.rdbuf();
  EXPECT_NE(header.str().find("  B b;"), std::string::npos) << header.str();
  EXPECT_NE(header.str().find("  quendel::OptionalBox<R> r;"), std::string::npos) << header.str();
  EXPECT_EQ(header.str().find("quendel::Box<"), std::string::npos) << header.str();
}

TEST(Depfile, ListsTheOutputsAndEverySchemaIncludedOrImported) {
  const fs::path dir = workDir("depfile");
  fs::create_directories(dir / "parts" / "more");
  write(dir, "main.xsd",
        std::string(head) + "<xs:include schemaLocation='parts/a b.xsd'/>\n" +
            "<xs:element name='e' type='T'/>\n" + tail);
  write(dir, "parts/a b.xsd",
        std::string(head) + "<xs:include schemaLocation='more/c.xsd'/>\n" + tail);
  write(dir, "parts/more/c.xsd",
        std::string(head) + "<xs:simpleType name='T'>" +
            "<xs:restriction base='xs:string'/></xs:simpleType>\n" + tail);
  const Outcome run = generate(dir, "--depfile out/main.d --output-dir out main.xsd");
  ASSERT_EQ(run.status, 0) << run.errors;
  std::ifstream in(dir / "out" / "main.d");
  std::stringstream rule;
  rule << in.rdbuf();
  const std::string base = fs::absolute(dir).lexically_normal().string();
  EXPECT_EQ(rule.str(), "out/main.hpp out/main.cpp: \\\n  " + base + "/main.xsd \\\n  " + base +
                            "/parts/a\\ b.xsd \\\n  " + base + "/parts/more/c.xsd\n");
}

// The names in `dir`, sorted: what a run left there.
std::string listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + " ";
  return out;
}

// The header and source are replaced both or neither: a source that cannot be replaced leaves the
// old header, and nothing staged stays behind.
TEST(OutputFiles, AreReplacedBothOrNeither) {
  const fs::path dir = workDir("pair");
  fs::remove_all(dir / "out");  // what an earlier run left
  write(dir, "good.xsd", std::string(head) + "<xs:element name='e' type='xs:string'/>\n" + tail);
  fs::create_directories(dir / "out" / "good.cpp");  // a directory: the source cannot go there
  write(dir / "out", "good.hpp", "old");
  const Outcome run = generate(dir, "--output-dir out good.xsd");
  EXPECT_EQ(run.status, 6) << run.errors;
  std::ifstream in(dir / "out" / "good.hpp");
  std::stringstream header;
  header << in.rdbuf();
  EXPECT_EQ(header.str(), "old");
  EXPECT_EQ(listing(dir / "out"), "good.cpp good.hpp ");
}

// Spread over three sources, the four files are replaced all or none: a last source that cannot
// be replaced leaves the old header and first source.
TEST(OutputFiles, SpreadOverSourcesAreReplacedAllOrNone) {
  const fs::path dir = workDir("parts");
  fs::remove_all(dir / "out");
  write(dir, "good.xsd", std::string(head) + "<xs:element name='e' type='xs:string'/>\n" + tail);
  fs::create_directories(dir / "out" / "good-3.cpp");
  write(dir / "out", "good.hpp", "old");
  write(dir / "out", "good.cpp", "old");
  const Outcome run = generate(dir, "--sources 3 --output-dir out good.xsd");
  EXPECT_EQ(run.status, 6) << run.errors;
  for (const char* name : {"good.hpp", "good.cpp"}) {
    std::ifstream in(dir / "out" / name);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "old") << name;
  }
  EXPECT_EQ(listing(dir / "out"), "good-3.cpp good.cpp good.hpp ");
  fs::remove(dir / "out" / "good-3.cpp");
  const Outcome second = generate(dir, "--sources 3 --output-dir out good.xsd");
  EXPECT_EQ(second.status, 0) << second.errors;
  EXPECT_EQ(listing(dir / "out"), "good-2.cpp good-3.cpp good.cpp good.hpp ");
}

// A write past the file size limit fails with the write's exit status instead of the signal
// ending the run, and leaves no temporary file.
TEST(OutputFiles, BeyondTheFileSizeLimitFailWithTheDocumentedStatus) {
  const fs::path dir = workDir("ulimit");
  fs::remove_all(dir / "out");  // what an earlier run left
  write(dir, "good.xsd", std::string(head) + "<xs:element name='e' type='xs:string'/>\n" + tail);
  fs::create_directories(dir / "out");
  const Outcome run = generate(dir, "--output-dir out good.xsd", "ulimit -f 2 && ");
  EXPECT_EQ(run.status, 6) << run.errors;
  EXPECT_NE(run.errors.find("File too large"), std::string::npos) << run.errors;
  EXPECT_EQ(listing(dir / "out"), "");
}

// A base name near the file system's limit (250 bytes, 254 with ".hpp"): the files staged beside
// the targets have names of bounded length.
TEST(OutputFiles, TakeABaseNameNearTheNameLimit) {
  const fs::path dir = workDir("long_name");
  fs::remove_all(dir / "out");
  write(dir, "good.xsd", std::string(head) + "<xs:element name='e' type='xs:string'/>\n" + tail);
  const std::string base(250, 'n');
  const Outcome run = generate(dir, "--output-dir out --name " + base + " good.xsd");
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_EQ(listing(dir / "out"), base + ".cpp " + base + ".hpp ");
}

TEST(CommandLineHelp, HelpAndVersionSucceed) {
  const fs::path dir = workDir("help");
  EXPECT_EQ(generate(dir, "--help").status, 0);
  EXPECT_EQ(generate(dir, "--version").status, 0);
}

}  // namespace
