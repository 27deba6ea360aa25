// quendel-example driven from outside, as a user runs it: the signed round trip, and a table of
// bad inputs, each with its message and exit code.
#include <quendel/signing.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kProgram = QUENDEL_EXAMPLE_PROGRAM;
const std::string kSamples = QUENDEL_EXAMPLE_SAMPLES;
// Never to be seen in any output of the program.
const std::string kKey = "k3y-that-must-never-be-printed";

// The exit code starts at -1, a value no finished program can report, until run() fills it in.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened gives an empty string without failing the test, so a missing output
// shows up in the comparison that uses it.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement, and a
// program started next sees the full content. An existing file is replaced.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Makes one shell word of any argument. Inside single quotes only the quote itself is special, so
// it closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& argument) {
  std::string result = "'";
  for (char c : argument) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Each test gets a directory of its own with a key file in it, removed afterwards.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quendel-example-XXXXXX").string();
    // mkdtemp overwrites the X characters in place, which is why the pattern is a modifiable
    // string and holds the real path afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    writeFile(dir / "secret.key", kKey);
  }
  void TearDown() override {
    // With an error code argument remove_all reports failure there instead of throwing, so a
    // failed clean-up does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // "$T/" at the start of an argument stands for the test's directory, "$S/" for the samples.
  std::string expand(const std::string& text) const {
    // Replaces the marks wherever they occur, not only at the start, so it also serves for
    // expected messages such as "cannot read $T/none.xml: ...". A bare "$T" becomes the directory
    // itself.
    std::string result = text;
    for (const auto& [mark, path] :
         {std::pair<std::string, std::string>{"$T", dir.string()}, {"$S", kSamples}}) {
      // The search goes on behind the inserted path, so a path that contains the mark itself
      // cannot make the loop run forever.
      for (std::size_t at = result.find(mark); at != std::string::npos;
           at = result.find(mark, at + path.size())) {
        result.replace(at, mark.size(), path);
      }
    }
    return result;
  }

  // Marks are expanded before quoting, so the shell never sees them as variables. The output files
  // are overwritten by the next run, hence their content is copied into the Outcome.
  Outcome run(const std::vector<std::string>& arguments) const {
    std::string command = quoted(kProgram);
    for (const std::string& argument : arguments) command += " " + quoted(expand(argument));
    // Separate files keep the two streams apart for the checks, and the empty standard input stops
    // the program from waiting on a terminal.
    command += " >" + quoted((dir / "stdout").string()) + " 2>" +
               quoted((dir / "stderr").string()) + " </dev/null";
    const int status = std::system(command.c_str());
    Outcome result;
    // system() returns a wait status, not an exit code. Death by a signal is mapped as shells do
    // it, so signal 11 gives 139 and cannot be mistaken for one of the program's own codes.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(dir / "stdout");
    result.err = readFile(dir / "stderr");
    return result;
  }

  // The 128 hexadecimal digits after "signature: " in `out`.
  static std::string signatureIn(const std::string& out) {
    // The 11 is the length of "signature: ". Without that label the result is empty; with less
    // text behind it, substr returns what there is.
    const std::size_t at = out.find("signature: ");
    return at == std::string::npos ? std::string() : out.substr(at + 11, 128);
  }

  fs::path dir;
};

// The order matters: the first run creates out.xml and the signature, the second rewrites that
// file to again.xml, and both verifications use the first signature, before and after out.xml is
// altered.
TEST_F(Program, SignedRoundTripVerifiesAndFailsAfterOneByteChanges) {
  const Outcome first = run({"--schema", "$S/catalogue.xsd", "--key-file", "$T/secret.key",
                             "--output", "$T/out.xml", "$S/catalogue.xml"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NE(first.out.find("7 items: 5 in stock, 3 on sale, 2 discontinued"), std::string::npos)
      << first.out;
  // Identifiers: the name made safe, duplicates numbered.
  EXPECT_NE(first.out.find("Der_Zauberberg "), std::string::npos) << first.out;
  // The blank at the end matters: without it this text would also be found inside
  // "Atlas_der_Alpen1 ", and the two checks would not prove two identifiers.
  EXPECT_NE(first.out.find("Atlas_der_Alpen "), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Atlas_der_Alpen1 "), std::string::npos) << first.out;
  const std::string signature = signatureIn(first.out);
  const std::string written = readFile(dir / "out.xml");
  // Computed here from the bytes on disk and the same key, so the program's report is checked
  // against the library and not just against itself.
  EXPECT_EQ(signature, quendel::signContent(written, kKey)) << "signs exactly the written bytes";

  // The written document is a catalogue again, and rewriting it changes nothing.
  const Outcome second = run({"--schema", "$S/catalogue.xsd", "--key-file", "$T/secret.key",
                              "--output", "$T/again.xml", "$T/out.xml"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(readFile(dir / "again.xml"), written);
  EXPECT_EQ(signatureIn(second.out), signature);

  const Outcome good = run({"--key-file", "$T/secret.key", "--verify", signature, "$T/out.xml"});
  EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
  EXPECT_NE(good.out.find("signature matches"), std::string::npos) << good.out;

  std::string changed = written;
  // Flipping the lowest bit always changes the byte and keeps the length. The result may or may
  // not still be well-formed XML; a mismatch with exit code 1 is expected either way, not a parse
  // error.
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
  writeFile(dir / "out.xml", changed);
  const Outcome bad = run({"--key-file", "$T/secret.key", "--verify", signature, "$T/out.xml"});
  EXPECT_EQ(bad.exitCode, 1) << bad.out << bad.err;
  EXPECT_NE(bad.out.find("signature does NOT match"), std::string::npos) << bad.out;

  // Covers the good and the failing runs alike, on both streams.
  for (const Outcome* each : {&first, &second, &good, &bad}) {
    EXPECT_EQ(each->out.find(kKey), std::string::npos);
    EXPECT_EQ(each->err.find(kKey), std::string::npos);
  }
}

// With no --output, standard output carries the summary and the document together, so both are
// looked for there. Standard error must stay empty on success.
TEST_F(Program, WithoutOutputPrintsTheDocumentAndWithoutKeySignsNothing) {
  const Outcome result = run({"$S/catalogue-empty.xml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("0 items"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("<title>Ausverkauft</title>"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("signature: none"), std::string::npos) << result.out;
  EXPECT_TRUE(result.err.empty()) << result.err;
}

// One bad input: the files it needs in the test's directory, the command line, and what must
// come out. Every message goes to standard error, starts with the program's name, and no output
// ever holds the key.
struct BadInput {
  // Becomes the test's name, so it must be unique in the table and use only letters, digits and
  // underscores.
  const char* name;
  // Written by the test just before the program runs; cases that use only the samples leave it
  // empty.
  std::vector<std::pair<std::string, std::string>> files;  // name in $T, content
  std::vector<std::string> arguments;
  // The table uses 2 for the command line, 3 for inputs that cannot be read or used, 4 for XML
  // that is malformed or invalid, 5 for a document that is no catalogue, 6 for a malformed
  // signature, 7 for output, and 1 for a signature that does not match.
  int exitCode;
  const char* message;  // found in standard error, after expanding $T and $S
};

// A catalogue with one item, whose members after the name are `members`.
std::string catalogueWithItem(const std::string& members, const std::string& name = "N") {
  return "<?xml version=\"1.0\"?>\n"
         "<catalogue edition=\"1\" issued=\"2026-01-01\" currency=\"EUR\">\n"
         "  <title>T</title>\n"
         "  <openForOrders>true</openForOrders>\n"
         "  <item sku=\"S\" price=\"1.00\">\n"
         "    <name>" +
         name + "</name>\n" + members +
         "  </item>\n"
         "</catalogue>\n";
}
// The two members an item must have after its name, in the order the binding expects. Cases for a
// missing member write their own text instead.
const std::string kFlags = "    <inStock>true</inStock>\n    <onSale>false</onSale>\n";

// The marks stay unexpanded here, since the table is built before any test has its directory.
const std::vector<BadInput>& badInputs() {
  // Some cases work as pairs. The item without inStock gives 4 when a schema is passed and 5 when
  // only the binding looks at it. "xyz" fails on its first character, while "abc" is all
  // hexadecimal and so fails on its length. SchemaIsNoSchema expects a position inside the sample
  // catalogue.xml, so edits near the top of that file can shift it.
  static const std::vector<BadInput> cases = {
      // The command line.
      {"NoDocument", {}, {"--key-file", "$T/secret.key"}, 2, "no DOCUMENT given"},
      {"UnknownOption", {}, {"--sign", "$S/catalogue.xml"}, 2, "unknown option --sign"},
      {"OptionWithoutValue", {}, {"$S/catalogue.xml", "--key-file"}, 2, "--key-file needs a value"},
      {"VerifyWithoutKey",
       {},
       {"--verify", "00", "$S/catalogue.xml"},
       2,
       "--verify needs --key-file"},

      // Files that cannot be read.
      {"MissingDocument",
       {},
       {"$T/none.xml"},
       3,
       "cannot read $T/none.xml: No such file or directory"},
      {"DocumentIsADirectory", {}, {"$T"}, 3, "cannot read $T: Is a directory"},
      {"MissingKeyFile",
       {},
       {"--key-file", "$T/none.key", "$S/catalogue.xml"},
       3,
       "cannot read key file $T/none.key: No such file or directory"},
      {"KeyFileIsADirectory",
       {},
       {"--key-file", "$T", "$S/catalogue.xml"},
       3,
       "cannot read key file $T: Is a directory"},
      {"EmptyKeyFile",
       {{"empty.key", ""}},
       {"--key-file", "$T/empty.key", "$S/catalogue.xml"},
       3,
       "key file $T/empty.key is empty"},
      {"MissingSchema",
       {},
       {"--schema", "$T/none.xsd", "$S/catalogue.xml"},
       3,
       "cannot read schema $T/none.xsd: No such file or directory"},
      {"SchemaIsNoSchema",
       {},
       {"--schema", "$S/catalogue.xml", "$S/catalogue.xml"},
       3,
       "$S/catalogue.xml:4:18: cannot use this schema: "},

      // Not XML, or not valid.
      {"NotWellFormed",
       {{"bad.xml", "<?xml version=\"1.0\"?>\n<catalogue>\n  <title>x</titel>\n"}},
       {"$T/bad.xml"},
       4,
       "$T/bad.xml:3:13: not well-formed XML: expected end of tag 'title'"},
      {"EmptyDocument",
       {{"empty.xml", ""}},
       {"$T/empty.xml"},
       4,
       "$T/empty.xml:1:1: not well-formed XML"},
      {"InvalidAgainstSchema",
       {{"invalid.xml", catalogueWithItem("    <onSale>false</onSale>\n")}},
       {"--schema", "$S/catalogue.xsd", "$T/invalid.xml"},
       4,
       "$T/invalid.xml:8:10: not valid against $S/catalogue.xsd: element 'onSale' is not allowed"},

      // Well-formed, but not a catalogue: MalformedDocumentError, naming the element.
      {"WrongRoot",
       {{"order.xml", "<order><title>x</title></order>"}},
       {"$T/order.xml"},
       5,
       "$T/order.xml: not a catalogue: expected <catalogue>, found <order>"},
      {"MissingMember",
       {{"missing.xml", catalogueWithItem("    <onSale>false</onSale>\n")}},
       {"$T/missing.xml"},
       5,
       "not a catalogue: /catalogue/item[1]: expected <inStock>, found <onSale>"},
      {"MissingLastMember",
       {{"short.xml", catalogueWithItem("    <inStock>true</inStock>\n")}},
       {"$T/short.xml"},
       5,
       "/catalogue/item[1]: expected <onSale>, found the end of the element"},
      {"LeftOverElement",
       {{"extra.xml", catalogueWithItem(kFlags + "    <price>3</price>\n")}},
       {"$T/extra.xml"},
       5,
       "not a catalogue: /catalogue/item[1]: quendel: Attempted to parse a malformed document"},
      {"ElementInsideText",
       {{"text.xml", catalogueWithItem(kFlags, "N<b/>")}},
       {"$T/text.xml"},
       5,
       "not a catalogue: /catalogue/item[1]/name: quendel: Attempted"},
      {"MarkerWithContent",
       {{"marker.xml", catalogueWithItem(kFlags + "    <discontinued>yes</discontinued>\n")}},
       {"$T/marker.xml"},
       5,
       "not a catalogue: /catalogue/item[1]/discontinued: quendel: Attempted"},
      {"StrayTextAfterTheItems",
       {{"stray.xml", catalogueWithItem(kFlags).insert(
                          catalogueWithItem(kFlags).rfind("</catalogue>"), "  stray text\n")}},
       {"$T/stray.xml"},
       5,
       "not a catalogue: /catalogue: quendel: Attempted"},

      // Signatures.
      {"SignatureNotHex",
       {},
       {"--key-file", "$T/secret.key", "--verify", "xyz", "$S/catalogue.xml"},
       6,
       "malformed signature: character 1 is not a hexadecimal digit"},
      {"SignatureTooShort",
       {},
       {"--key-file", "$T/secret.key", "--verify", "abc", "$S/catalogue.xml"},
       6,
       "malformed signature: it has 3 hexadecimal digits instead of 128"},
      {"SignatureOfOtherContent",
       {},
       {"--key-file", "$T/secret.key", "--verify", std::string(128, '0'), "$S/catalogue.xml"},
       1,
       ""},

      // Output.
      {"OutputDirectoryMissing",
       {},
       {"--output", "$T/none/out.xml", "$S/catalogue.xml"},
       7,
       "cannot write $T/none/out.xml: No such file or directory"},
  };
  return cases;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

// Takes the directory, key file and run() from Program, so every row starts with a fresh
// directory.
class BadInputs : public Program, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, GiveTheirMessageAndExitCode) {
  const BadInput& input = GetParam();
  // SetUp has already created the directory, so the files can go straight into it.
  for (const auto& [name, content] : input.files) writeFile(dir / name, content);

  const Outcome result = run(input.arguments);

  EXPECT_EQ(result.exitCode, input.exitCode) << result.err;
  // Searched for as a part of the output, so a row can give just the stable piece of a longer
  // message. The expansion is the one the arguments got, so the paths agree.
  EXPECT_NE(result.err.find(expand(input.message)), std::string::npos)
      << "expected: " << expand(input.message) << "\nstderr: " << result.err;
  // Exit code 1 is left out because a mismatch is a result, reported on standard output, and not
  // an error message.
  if (input.exitCode > 1) {
    EXPECT_EQ(result.err.rfind("quendel-example: ", 0), 0u) << result.err;
  }
  EXPECT_EQ(result.out.find(kKey), std::string::npos);
  EXPECT_EQ(result.err.find(kKey), std::string::npos);
}

// The suffix is the row's own name, so a single case can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Table, BadInputs, ::testing::ValuesIn(badInputs()),
                         [](const ::testing::TestParamInfo<BadInput>& each) {
                           return std::string(each.param.name);
                         });

// Help counts as success: it needs no document and goes to standard output, unlike the message for
// a bad command line.
TEST_F(Program, HelpListsTheOptionsAndExitCodes) {
  const Outcome result = run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* text : {"Usage: quendel-example", "--schema", "--output", "--key-file",
                           "--verify", "Exit codes:"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

}  // namespace
