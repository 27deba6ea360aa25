// The command line of quendel-gen: it refuses what it does not map, and says what and where (each
// refused construct, an invalid or unreadable schema and each usage error gives its exit status and
// a message naming the construct and its place in the schema); and it derives the C++ namespace
// and file names as documented.
#include <gtest/gtest.h>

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
    {"mixed",
     "<xs:element name='a'><xs:complexType mixed='true'><xs:sequence>"
     "<xs:element name='b' type='xs:string'/></xs:sequence></xs:complexType></xs:element>\n",
     5, "mixed.xsd:2:"},
    {"mixed_words", "<xs:complexType name='T' mixed='1'/>\n", 5, "unsupported: mixed content"},
    {"substitution",
     "<xs:element name='head' type='xs:string'/>\n"
     "<xs:element name='member' type='xs:string' substitutionGroup='head'/>\n",
     5, "substitution.xsd:3:"},
    {"abstract_type", "<xs:complexType name='Shape' abstract='true'/>\n", 5,
     "unsupported: abstract complexTypes"},
    {"abstract_element", "<xs:element name='e' type='xs:string' abstract='true'/>\n", 5,
     "unsupported: abstract elements"},
    {"nillable", "<xs:element name='e' type='xs:string' nillable='true'/>\n", 5, "nillable.xsd:2:"},
    {"any_type",
     "<xs:complexType name='T'><xs:sequence><xs:element name='free'/></xs:sequence>"
     "</xs:complexType>\n",
     5, "complexType 'T' > element 'free': unsupported: xs:anyType"},
    {"xsi_type",
     "<xs:element name='person' type='Person'/>\n"
     "<xs:complexType name='Person'><xs:attribute name='id' type='xs:ID'/></xs:complexType>\n"
     "<xs:complexType name='Employee'><xs:complexContent><xs:extension base='Person'>"
     "<xs:attribute name='boss' type='xs:IDREF'/></xs:extension></xs:complexContent>"
     "</xs:complexType>\n",
     5,
     "xsi_type.xsd:2:42: element 'person': unsupported: xsi:type polymorphism (complexType "
     "'Employee' derives from 'Person'"},
    // Schemas that are not valid XML Schema: the parser's message with its location.
    {"undefined_type", "<xs:element name='e' type='Missing'/>\n", 4, "undefined_type.xsd:2:"},
    {"not_well_formed", "<xs:element name='e' type='xs:string'>\n", 4, "not_well_formed.xsd:"},
    {"network_include", "<xs:include schemaLocation='http://schemas.invalid/x.xsd'/>\n", 4,
     "refusing to fetch http://schemas.invalid/x.xsd"},
};

INSTANTIATE_TEST_SUITE_P(Constructs, RefusedSchema, ::testing::ValuesIn(schemaCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Every refusal of a run is listed, each where it stands, before the run ends.
TEST(RefusedSchemaFile, ListsEveryUnsupportedConstruct) {
  const fs::path dir = workDir("three_constructs");
  write(dir, "three.xsd",
        std::string(head) +
            "<xs:complexType name='T' mixed='true'><xs:sequence>"
            "<xs:element name='b' type='xs:string'/></xs:sequence></xs:complexType>\n"
            "<xs:element name='n' type='xs:string' nillable='true'/>\n"
            "<xs:element name='a' type='xs:string' abstract='true'/>\n" +
            tail);
  const Outcome run = generate(dir, "three.xsd");
  EXPECT_EQ(run.status, 5) << run.errors;
  for (const char* expected : {"three.xsd:2:", "complexType 'T': unsupported: mixed content",
                               "three.xsd:3:", "element 'n': unsupported: nillable elements",
                               "three.xsd:4:", "element 'a': unsupported: abstract elements"})
    EXPECT_NE(run.errors.find(expected), std::string::npos) << expected << "\n" << run.errors;
  EXPECT_FALSE(fs::exists(dir / "three.hpp"));
}

// A schema cannot make the list grow without end: 100 are listed, then how many more there were.
TEST(RefusedSchemaFile, ListsAHundredThenCountsTheRest) {
  const fs::path dir = workDir("many_constructs");
  std::string body;
  for (int i = 0; i < 120; ++i)
    body += "<xs:element name='e" + std::to_string(i) + "' type='xs:string' nillable='true'/>\n";
  write(dir, "many.xsd", std::string(head) + body + tail);
  const Outcome run = generate(dir, "many.xsd");
  EXPECT_EQ(run.status, 5) << run.errors;
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 101) << run.errors;
  EXPECT_NE(run.errors.find("element 'e99': unsupported: nillable"), std::string::npos);
  EXPECT_EQ(run.errors.find("element 'e100'"), std::string::npos);
  EXPECT_NE(run.errors.find("quendel-gen: and 20 more not shown\n"), std::string::npos);
}

TEST(RefusedSchemaFile, RedefineIsRefusedWhereItStands) {
  const fs::path dir = workDir("redefine");
  write(dir, "base.xsd", std::string(head) + "<xs:complexType name='T'/>\n" + tail);
  write(dir, "redefine.xsd",
        std::string(head) +
            "<xs:redefine schemaLocation='base.xsd'><xs:complexType name='T'>"
            "<xs:complexContent><xs:extension base='T'/></xs:complexContent>"
            "</xs:complexType></xs:redefine>\n" +
            tail);
  const Outcome run = generate(dir, "redefine.xsd");
  EXPECT_EQ(run.status, 5) << run.errors;
  EXPECT_NE(run.errors.find("redefine.xsd:2:"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("unsupported: xs:redefine"), std::string::npos) << run.errors;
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
// elements holds no class.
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
  EXPECT_NE(header.str().find("  std::optional<R> r;"), std::string::npos) << header.str();
  EXPECT_NE(header.str().find("std::optional<quendel::Box<R>> r;"), std::string::npos)
      << header.str();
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
