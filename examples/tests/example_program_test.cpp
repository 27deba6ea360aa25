// quendel-example driven from outside, as a user runs it: the signed round trip, and a table of
// bad inputs, each with its message and exit code.
#include <quendel/signing.hpp>
#include <quendel/utf8.hpp>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Both macros come from the build and must convert to std::string; there is no fallback. Nothing
// here changes the working directory, so a relative path would be resolved against the directory
// the tests are started in.
const std::string kProgram = QUENDEL_EXAMPLE_PROGRAM;
const std::string kSamples = QUENDEL_EXAMPLE_SAMPLES;
// Never to be seen in any output of the program.
const std::string kKey = "k3y-that-must-never-be-printed";

// What one run left behind. exitCode stays -1 until run() sets it, and out stays empty when
// standard output was sent somewhere other than the default file.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Reads in binary so that bytes compare exactly. A file that cannot be opened gives an empty
// string, just as an empty file does, so the tests look at the exit code before they compare
// contents.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Truncates and rewrites an existing file in place, so it keeps its inode and every hard link to
// it sees the new bytes. The temporary stream closes at the end of the statement, so the content
// is complete before a program is started on it.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Makes one shell word of any argument by putting it in single quotes, where the shell leaves
// newlines, escapes and dollar signs alone. An empty argument becomes '' and so still reaches the
// program, which the cases with empty option values depend on.
std::string quoted(const std::string& argument) {
  std::string result = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // opens them again: it's becomes 'it'\''s'.
  for (char c : argument) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return result + "'";
}

// Each test gets a directory of its own with a key file in it, removed afterwards.
class Program : public ::testing::Test {
 protected:
  // mkdtemp fills in the X characters in place, hence the writable buffer. dir is set only after
  // that worked; on failure the assertion ends the set-up, the test body is skipped, and TearDown
  // finds an empty path with nothing to remove.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quendel-example-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    // This file is part of every file count the tests make in the directory.
    writeFile(dir / "secret.key", kKey);
  }
  void TearDown() override {
    // With an error code the removal does not throw, so a leftover cannot turn into a failure of
    // the test. Symbolic links are removed themselves and not followed, which keeps /dev/null and
    // the samples out of reach.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }

  // "$T/" at the start of an argument stands for the test's directory, "$S/" for the samples.
  std::string expand(const std::string& text) const {
    // The marks are replaced wherever they occur, not just at the start: the expected message
    // about the missing include holds $T in its middle, and the shell prefix for the pipes holds
    // several marks.
    std::string result = text;
    for (const auto& [mark, path] :
         {std::pair<std::string, std::string>{"$T", dir.string()}, {"$S", kSamples}}) {
      // The search goes on behind the inserted path, so a path that itself contains the mark
      // cannot make the loop endless.
      for (std::size_t at = result.find(mark); at != std::string::npos;
           at = result.find(mark, at + path.size())) {
        result.replace(at, mark.size(), path);
      }
    }
    return result;
  }

  // `shell` is put in front of the command as it is (after expanding $T and $S); `out` is where
  // standard output goes, the file "stdout" in the test's directory by default.
  Outcome run(const std::vector<std::string>& arguments, const std::string& shell = {},
              const std::string& out = {}) const {
    // The prefix stays unquoted because it is shell syntax, such as a ulimit command or background
    // jobs. It has to bring its own separator at the end, since the program's name follows
    // directly.
    std::string command = expand(shell) + quoted(kProgram);
    // Expansion comes before quoting, so that a quote mark in the directory's path is escaped as
    // well.
    for (const std::string& argument : arguments) command += " " + quoted(expand(argument));
    // Both streams land in files in the test's directory, so the tests that count files include
    // them. Each run truncates them again. Standard input is /dev/null, so a program that reads it
    // gets the end of input at once instead of waiting for a terminal.
    command += " >" + quoted(out.empty() ? (dir / "stdout").string() : out) + " 2>" +
               quoted((dir / "stderr").string()) + " </dev/null";
    const int status = std::system(command.c_str());
    Outcome result;
    // The status is that of the shell. If the shell itself was ended by a signal, 128 plus its
    // number is used, which is also what a shell returns for a child killed that way: signal 11
    // gives 139 on both paths. A crash therefore cannot pass for one of the program's own codes, 0
    // to 7.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // With another target the file "stdout" was not written by this run and may hold the output of
    // an earlier one, so it is not read.
    if (out.empty()) result.out = readFile(dir / "stdout");
    result.err = readFile(dir / "stderr");
    return result;
  }

  // The 128 hexadecimal digits after "signature: " in `out`.
  static std::string signatureIn(const std::string& out) {
    // Takes the first occurrence; 11 is the length of the label with its space. Without the label
    // the result is empty, and output shorter than expected gives fewer than 128 characters
    // instead of an error.
    const std::size_t at = out.find("signature: ");
    return at == std::string::npos ? std::string() : out.substr(at + 11, 128);
  }

  fs::path dir;
};

// Chains four runs: write and sign, rewrite the result, verify it, and verify it after a change.
// Each builds on out.xml and the signature of the first, so an early failure stops the test
// through ASSERT.
TEST_F(Program, SignedRoundTripVerifiesAndFailsAfterOneByteChanges) {
  const Outcome first = run({"--schema", "$S/catalogue.xsd", "--key-file", "$T/secret.key",
                             "--output", "$T/out.xml", "$S/catalogue.xml"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The three numbers add up to 10, not 7: an item can count under more than one heading.
  EXPECT_NE(first.out.find("7 items: 5 in stock, 3 on sale, 2 discontinued"), std::string::npos)
      << first.out;
  // Identifiers: the name made safe, duplicates numbered.
  EXPECT_NE(first.out.find("Der_Zauberberg "), std::string::npos) << first.out;
  // The space after the name matters. Without it this search would also succeed on
  // Atlas_der_Alpen1, and a missing first entry would go unnoticed.
  EXPECT_NE(first.out.find("Atlas_der_Alpen "), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Atlas_der_Alpen1 "), std::string::npos) << first.out;
  const std::string signature = signatureIn(first.out);
  const std::string written = readFile(dir / "out.xml");
  // The expected value is computed here from the bytes read back from disk, so a signature over
  // anything but the finished file, such as a version with other line ends, would differ.
  EXPECT_EQ(signature, quendel::signContent(written, kKey)) << "signs exactly the written bytes";

  // The written document is a catalogue again, and rewriting it changes nothing.
  const Outcome second = run({"--schema", "$S/catalogue.xsd", "--key-file", "$T/secret.key",
                              "--output", "$T/again.xml", "$T/out.xml"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  // Reading the program's own output and writing it again must be a fixed point. Any drift in
  // formatting or order would give other bytes and so another signature for the same catalogue.
  EXPECT_EQ(readFile(dir / "again.xml"), written);
  EXPECT_EQ(signatureIn(second.out), signature);

  const Outcome good = run({"--key-file", "$T/secret.key", "--verify", signature, "$T/out.xml"});
  EXPECT_EQ(good.exitCode, 0) << good.out << good.err;
  EXPECT_NE(good.out.find("signature matches"), std::string::npos) << good.out;

  std::string changed = written;
  // Flips the lowest bit of the middle byte. That changes the byte whatever its value and keeps
  // the file's length, so the size alone cannot give the change away. Whatever it does to the XML,
  // the run has to end with 1 for a signature that does not match, not with a parse error.
  changed[changed.size() / 2] = static_cast<char>(changed[changed.size() / 2] ^ 0x01);
  writeFile(dir / "out.xml", changed);
  const Outcome bad = run({"--key-file", "$T/secret.key", "--verify", signature, "$T/out.xml"});
  EXPECT_EQ(bad.exitCode, 1) << bad.out << bad.err;
  EXPECT_NE(bad.out.find("signature does NOT match"), std::string::npos) << bad.out;

  // Both streams of all four runs are searched, as the key was read in each of them.
  for (const Outcome* each : {&first, &second, &good, &bad}) {
    EXPECT_EQ(each->out.find(kKey), std::string::npos);
    EXPECT_EQ(each->err.find(kKey), std::string::npos);
  }
}

// Without --output the document shares standard output with the summary, so both are looked for in
// the same text. A missing key is no error: the signature line is still printed, with "none" in
// place of the digits.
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
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters and digits.
  const char* name;
  // Written byte for byte; unlike the arguments and the message, neither name nor content goes
  // through expand().
  std::vector<std::pair<std::string, std::string>> files;  // name in $T, content
  std::vector<std::string> arguments;
  // Above 1 the message must also start with the program's name; 0 and 1 are results rather than
  // errors.
  int exitCode;
  // An empty string is found in any output, so a case with "" checks the exit code but not the
  // text.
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
const std::string kFlags = "    <inStock>true</inStock>\n    <onSale>false</onSale>\n";

// The exit code tells which stage gave up: 2 the command line, 3 a key, schema or document that
// cannot be read or used, 4 input that is not well-formed, not valid or beyond a limit, 5 XML that
// is not a catalogue, 6 a malformed signature, 7 the output. 1 means that the signature does not
// match. A new case has to fit this scheme.
const std::vector<BadInput>& badInputs() {
  // Static, so the table is built once and the returned reference stays valid.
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
      // An empty value would turn validation, signing or writing off without a word.
      {"EmptySchemaName",
       {},
       {"--schema", "", "$S/catalogue.xml"},
       2,
       "--schema needs a file name"},
      {"EmptyKeyFileName",
       {},
       {"--key-file", "", "$S/catalogue.xml"},
       2,
       "--key-file needs a file name"},
      {"EmptyOutputName",
       {},
       {"--output", "", "$S/catalogue.xml"},
       2,
       "--output needs a file name"},
      {"EmptyDocumentName", {}, {""}, 2, "DOCUMENT needs a file name"},
      {"OptionGivenTwice",
       {},
       {"--schema", "$S/catalogue.xsd", "--schema", "$S/catalogue.xsd", "$S/catalogue.xml"},
       2,
       "--schema given twice"},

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
      {"KeyFileBeyondTheLimit",
       {},
       {"--key-file", "/dev/zero", "$S/catalogue.xml"},
       3,
       "key file /dev/zero: refused: it has more than the limit of 1048576 bytes"},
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
      {"SchemaNameNotUTF8",
       {{"\xff.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'/>"}},
       {"--schema", "$T/\xff.xsd", "$S/catalogue.xml"},
       3,
       "cannot use schema $T/\xff.xsd: its name is not valid UTF-8"},
      {"SchemaIsNoSchema",
       {},
       {"--schema", "$S/catalogue.xml", "$S/catalogue.xml"},
       3,
       "$S/catalogue.xml:4:18: cannot use this schema: "},
      {"SchemaIncludesAMissingFile",
       {{"wrapper.xsd",
         "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
         "<xs:include schemaLocation='catalogue.xsd'/></xs:schema>"}},
       {"--schema", "$T/wrapper.xsd", "$S/catalogue.xml"},
       3,
       "$T/wrapper.xsd: cannot use this schema: unable to open primary document entity "
       "'$T/catalogue.xsd'"},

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
       "$T/order.xml:1:8: not a catalogue: /: expected <catalogue>, found <order>"},
      {"MissingMember",
       {{"missing.xml", catalogueWithItem("    <onSale>false</onSale>\n")}},
       {"$T/missing.xml"},
       5,
       "$T/missing.xml:7:13: not a catalogue: /catalogue/item: expected <inStock>, found <onSale>"},
      {"MissingLastMember",
       {{"short.xml", catalogueWithItem("    <inStock>true</inStock>\n")}},
       {"$T/short.xml"},
       5,
       "$T/short.xml:5:30: not a catalogue: /catalogue/item: expected <onSale>, found the end of "
       "the content"},
      {"LeftOverElement",
       {{"extra.xml", catalogueWithItem(kFlags + "    <price>3</price>\n")}},
       {"$T/extra.xml"},
       5,
       "$T/extra.xml:9:12: not a catalogue: /catalogue/item: expected the end of <item>, found "
       "<price>"},
      {"ElementInsideText",
       {{"text.xml", catalogueWithItem(kFlags, "N<b/>")}},
       {"$T/text.xml"},
       5,
       "$T/text.xml:6:16: not a catalogue: /catalogue/item/name: expected text, found <b>"},
      {"MarkerWithContent",
       {{"marker.xml", catalogueWithItem(kFlags + "    <discontinued>yes</discontinued>\n")}},
       {"$T/marker.xml"},
       5,
       "$T/marker.xml:9:19: not a catalogue: /catalogue/item/discontinued: expected no content, "
       "found the text \"yes\""},
      {"StrayTextAfterTheItems",
       {{"stray.xml", catalogueWithItem(kFlags).insert(
                          catalogueWithItem(kFlags).rfind("</catalogue>"), "  stray text\n")}},
       {"$T/stray.xml"},
       5,
       "$T/stray.xml:9:10: not a catalogue: /catalogue: expected the end of <catalogue>, found the "
       "text \"\\n  stray text\\n\""},
      {"UndeclaredAttribute",
       {{"attribute.xml",
         "<catalogue edition='1' issued='2026-01-01' currency='EUR' colour='red'>"
         "<title>x</title><openForOrders>true</openForOrders></catalogue>"}},
       {"$T/attribute.xml"},
       5,
       "$T/attribute.xml:1:72: not a catalogue: /catalogue: expected only the attributes edition, "
       "issued, currency, found the attribute colour"},
      // Where there are several items, the path says which.
      {"WrongMemberOfTheSecondItem",
       {{"second.xml",
         [] {
           std::string document = catalogueWithItem(kFlags);
           // Cuts the whole item out with its indentation and line end: 8 is the seven characters
           // of </item> plus the newline. The copy can then be put in as complete lines.
           const std::string item = document.substr(
               document.find("  <item"), document.find("</item>") + 8 - document.find("  <item"));
           std::string second = item;
           // 13 is the length of <inStock>true, so the only change is an element added behind the
           // text.
           second.replace(second.find("<inStock>true"), 13, "<inStock>true<x/>");
           document.insert(document.find("</catalogue>"), second);
           return document;
         }()}},
       {"$T/second.xml"},
       5,
       "$T/second.xml:12:22: not a catalogue: /catalogue/item[2]/inStock: expected a boolean, "
       "found <x>"},
      // Processing instructions and comments inside the catalogue are dropped, so a document
      // valid against the schema reads.
      {"ProcessingInstructionsAndComments",
       {{"pi.xml",
         [] {
           std::string document = catalogueWithItem(kFlags);
           // One instruction and a comment go directly into the catalogue, the other instruction
           // into the item between name and inStock, so both levels of reading have to skip them.
           // Each position is searched for afresh, so the first insertion does not upset the
           // second.
           document.insert(document.find("  <title>"), "  <?keep this?>\n  <!-- a comment -->\n");
           document.insert(document.find("    <inStock>"), "    <?and this?>\n");
           return document;
         }()}},
       {"--schema", "$S/catalogue.xsd", "$T/pi.xml"},
       0,
       ""},

      // Hostile input stops at the parser's limits.
      {"NestedTooDeep",
       {{"deep.xml", "<catalogue>" +
                         [] {
                           // 300 elements inside the catalogue are well past the limit of 256.
                           // None is closed, so the expected message can only come from a parser
                           // that stops on the way down; one that read to the end would complain
                           // about the missing end tags instead.
                           std::string nested;
                           for (int i = 0; i < 300; ++i) nested += "<a>";
                           return nested;
                         }()}},
       {"$T/deep.xml"},
       4,
       "refused: the elements nest deeper than the limit of 256"},
      {"EntityDeclaration",
       {{"entity.xml", "<!DOCTYPE catalogue [<!ENTITY a 'x'>]>\n<catalogue>&a;</catalogue>"}},
       {"$T/entity.xml"},
       4,
       "refused: the entity declaration \"a\" is refused"},

      // Signatures.
      {"SignatureNotHex",
       {},
       {"--key-file", "$T/secret.key", "--verify", "xyz", "$S/catalogue.xml"},
       6,
       "malformed signature: character 1 is not a hexadecimal digit"},
      {"SignatureCheckedBeforeAnyInputIsRead",
       {},
       {"--key-file", "$T/none.key", "--verify", "xyz", "/dev/zero"},
       6,
       "malformed signature: character 1 is not a hexadecimal digit"},
      {"SignatureTooShort",
       {},
       {"--key-file", "$T/secret.key", "--verify", "abc", "$S/catalogue.xml"},
       6,
       "malformed signature: it has 3 hexadecimal digits instead of 128"},
      {"VerifiedDocumentBeyondTheLimit",
       {},
       {"--key-file", "$T/secret.key", "--verify", std::string(128, '0'), "/dev/zero"},
       4,
       "/dev/zero: refused: it has more than the limit of 268435456 bytes"},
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
      // XML 1.1 carries U+0001, the new XML 1.0 document cannot: nothing is written.
      {"CharacterXML10CannotCarry",
       {{"v11.xml",
         "<?xml version=\"1.1\"?>\n<catalogue edition=\"1\" issued=\"2026-01-01\" "
         "currency=\"EUR\"><title>a&#x1;b</title><openForOrders>true</openForOrders></catalogue>"}},
       {"--output", "$T/out.xml", "$T/v11.xml"},
       7,
       "cannot write the new document: /catalogue/title: the text holds U+0001 at position 1, "
       "which XML 1.0 cannot carry"},
      // Not replaced by a regular file, and not mixed into the summary.
      {"OutputIsStandardOutput",
       {},
       {"--output", "/dev/stdout", "$S/catalogue.xml"},
       7,
       "refusing to write /dev/stdout: it is standard output"},
      {"OutputIsADevice",
       {},
       {"--output", "/dev/zero", "$S/catalogue.xml"},
       7,
       "refusing to write /dev/zero: it is not a regular file"},
      // File names are escaped as the document's text is: none can forge a line.
      {"MissingDocumentWithAForgedLine",
       {},
       {"$T/none\nquendel-example: done\x1b[2J.xml"},
       3,
       "cannot read $T/none\\nquendel-example: done\\x1b[2J.xml: No such file or directory"},
      {"NotWellFormedInAFileWithATab",
       {{"bad\t.xml", "<catalogue>"}},
       {"$T/bad\t.xml"},
       4,
       "$T/bad\\t.xml:1:12: not well-formed XML"},
      {"OutputDirectoryMissingWithAnEscape",
       {},
       {"--output", "$T/none\x1b/out.xml", "$S/catalogue.xml"},
       7,
       "cannot write $T/none\\x1b/out.xml: No such file or directory"},
      {"OutputIsADirectory",
       {},
       {"--output", "$T", "$S/catalogue.xml"},
       7,
       "refusing to write $T: it is not a regular file"},
  };
  return cases;
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

// Program already derives from ::testing::Test, so just the parameter interface is added.
// TestWithParam would bring in a second Test base.
class BadInputs : public Program, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, GiveTheirMessageAndExitCode) {
  const BadInput& input = GetParam();
  // The files are created before the command line is expanded and run. The names may hold odd
  // bytes, such as a tab or 0xFF, and so need a file system that accepts them.
  for (const auto& [name, content] : input.files) writeFile(dir / name, content);

  const Outcome result = run(input.arguments);

  EXPECT_EQ(result.exitCode, input.exitCode) << result.err;
  // The message goes through the same expansion as the arguments, so paths in it match what the
  // program was given. It is searched for as a part, which lets a case leave out wording that it
  // does not pin down.
  EXPECT_NE(result.err.find(expand(input.message)), std::string::npos)
      << "expected: " << expand(input.message) << "\nstderr: " << result.err;
  // Exit code 1 is left out because a signature that does not match is a result, reported on
  // standard output, and 0 is success.
  if (input.exitCode > 1) {
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    EXPECT_EQ(result.err.rfind("quendel-example: ", 0), 0u) << result.err;
  }
  EXPECT_EQ(result.out.find(kKey), std::string::npos);
  EXPECT_EQ(result.err.find(kKey), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInputs, ::testing::ValuesIn(badInputs()),
                         [](const ::testing::TestParamInfo<BadInput>& each) {
                           // Gives names such as
                           // Table/BadInputs.GiveTheirMessageAndExitCode/NoDocument, so a single
                           // case can be picked with a filter and inserting a row does not rename
                           // the others.
                           return std::string(each.param.name);
                         });

// The files of the test's directory, by name, with their bytes.
std::map<std::string, std::string> filesIn(const fs::path& dir) {
  // A map, because a directory is listed in no fixed order and the snapshots are compared as a
  // whole. Links are read through to their target's bytes. Every entry is opened, so this is not
  // for a directory that holds a FIFO, where opening would wait for a writer.
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    files[entry.path().filename().string()] = readFile(entry.path());
  }
  return files;
}

TEST_F(Program, RefusesAnOutputThatIsAnInputUnderAnyName) {
  // The inputs are copies, so a program that does overwrite one damages the test's directory and
  // not the samples.
  fs::copy_file(kSamples + "/catalogue.xml", dir / "doc.xml");
  fs::copy_file(kSamples + "/catalogue.xsd", dir / "schema.xsd");
  // The hard link is a second name of the same inode, and no comparison or resolving of paths can
  // reveal that. The symbolic links below and the "/./" spelling cover the other ways to name one
  // file twice.
  fs::create_hard_link(dir / "doc.xml", dir / "doc-link.xml");
  fs::create_symlink(dir / "secret.key", dir / "key-link");
  // A relative target is resolved from the directory of the link, so this points to the schema.xsd
  // beside it.
  fs::create_symlink("schema.xsd", dir / "schema-link.xsd");
  const struct {
    const char* output;
    const char* message;
  } cases[] = {
      {"$T/doc.xml",
       "refusing to write $T/doc.xml: it is the same file as the document $T/doc.xml"},
      {"$T/doc-link.xml", "it is the same file as the document $T/doc.xml"},
      {"$T/./doc.xml", "it is the same file as the document"},
      {"$T/schema-link.xsd", "it is the same file as the schema $T/schema.xsd"},
      {"$T/key-link", "it is the same file as the key file $T/secret.key"},
      {"$T/secret.key", "it is the same file as the key file $T/secret.key"},
  };
  // Taken once, after the links are made and before the first run, so each case is measured
  // against the untouched inputs and damage done by an earlier case shows as well.
  const auto before = filesIn(dir);
  for (const auto& each : cases) {
    const Outcome result = run({"--schema", "$T/schema.xsd", "--key-file", "$T/secret.key",
                                "--output", each.output, "$T/doc.xml"});
    EXPECT_EQ(result.exitCode, 7) << each.output << ": " << result.err;
    EXPECT_NE(result.err.find(expand(each.message)), std::string::npos)
        << "expected: " << expand(each.message) << "\nstderr: " << result.err;
    // The refusal has to come before any part of the summary is printed.
    EXPECT_TRUE(result.out.empty()) << result.out;
    auto after = filesIn(dir);
    // These two are made by run() itself and are not in the first snapshot. Erasing a name that is
    // absent does nothing, so both sides can be treated alike.
    after.erase("stdout");
    after.erase("stderr");
    auto expected = before;
    expected.erase("stdout");
    expected.erase("stderr");
    EXPECT_EQ(after, expected) << each.output << ": an input changed or a file was left";
  }
}

TEST_F(Program, ReplacesTheOutputSoThatAReaderOfTheOldFileKeepsIt) {
  writeFile(dir / "out.xml", "old");
  // Stands for a reader that opened the old file: a second name of the same inode.
  fs::create_hard_link(dir / "out.xml", dir / "reader.xml");
  const Outcome result = run({"--output", "$T/out.xml", "$S/catalogue.xml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Holds only if the new document is a new file put in place under the old name. Writing into the
  // existing file would change the shared inode, and reader.xml would show the new text too.
  EXPECT_EQ(readFile(dir / "reader.xml"), "old");
  EXPECT_EQ(readFile(dir / "out.xml").rfind("<?xml", 0), 0u);
  // The five are secret.key, out.xml, reader.xml, stdout and stderr.
  EXPECT_EQ(filesIn(dir).size(), 5u) << "no temporary file left behind";
}

TEST_F(Program, AFailedWriteLeavesTheOldOutputIntact) {
  // Files may grow to 512 bytes only; the new document is larger. Standard output goes to
  // /dev/null, which the limit does not touch. With SIGXFSZ ignored, and with its default action
  // (which would end the program with the temporary file left) alike.
  for (const char* shell : {"trap '' XFSZ; ulimit -f 1; ", "ulimit -f 1; "}) {
    SCOPED_TRACE(shell);
    // Restored for each pass, so the second does not depend on how the first ended.
    writeFile(dir / "out.xml", "old");
    // The limit is set in the shell and inherited by the program. It holds for the file "stderr"
    // too, where the short message stays below it.
    const Outcome result = run({"--output", "$T/out.xml", "$S/catalogue.xml"}, shell, "/dev/null");
    // A program ended by the signal would show up as 128 plus its number, 153 for SIGXFSZ as 25 on
    // Linux. The 7 shows that it survived to report the failed write and to clean up.
    EXPECT_EQ(result.exitCode, 7) << result.err;
    EXPECT_NE(result.err.find(expand("cannot write $T/out.xml: File too large")), std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(dir / "out.xml"), "old");
    EXPECT_EQ(filesIn(dir).size(), 3u) << "no temporary file left behind";
  }
}

TEST_F(Program, WritesAnOutputOfTheLongestNameAndDiscardsOneToTheNullDevice) {
  // One below the usual limit of 255 bytes for a file name. A temporary name formed by adding a
  // longer suffix to this one would be refused by the file system.
  const std::string name(254, 'o');
  const Outcome result = run({"--output", "$T/" + name, "$S/catalogue.xml"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(dir / name).rfind("<?xml", 0), 0u);
  // The four are secret.key, the output, stdout and stderr.
  EXPECT_EQ(filesIn(dir).size(), 4u) << "no temporary file left behind";
  // The null device takes the bytes, whatever the name, and stays the device.
  fs::create_symlink("/dev/null", dir / "null-link");
  for (const char* output : {"/dev/null", "$T/null-link"}) {
    // Standard output is the null device as well here, so output and standard output are the same
    // file. Unlike /dev/stdout in the table, that must not be refused, since nothing can get mixed
    // up in it.
    const Outcome discarded = run({"--output", output, "$S/catalogue.xml"}, "", "/dev/null");
    EXPECT_EQ(discarded.exitCode, 0) << output << ": " << discarded.err;
    EXPECT_TRUE(discarded.err.empty()) << discarded.err;
  }
  // Run once more with standard output captured, as the runs above threw their summary away.
  const Outcome shown = run({"--output", "/dev/null", "$S/catalogue.xml"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("written: /dev/null ("), std::string::npos) << shown.out;
  // Replacing the output by renaming a file over it would, with enough rights, leave a regular
  // file in place of the device.
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(Program, AFullStandardOutputFailsBeforeTheOutputIsReplaced) {
  writeFile(dir / "out.xml", "old");
  // On Linux each write to /dev/full fails for lack of space. The summary therefore has to be
  // written out and checked before the new document takes the old one's place; in the other order
  // the run would report a failure with out.xml already replaced.
  const Outcome result = run({"--output", "$T/out.xml", "$S/catalogue.xml"}, "", "/dev/full");
  EXPECT_EQ(result.exitCode, 7) << result.err;
  EXPECT_NE(result.err.find("cannot write to standard output"), std::string::npos) << result.err;
  EXPECT_EQ(readFile(dir / "out.xml"), "old");
}

TEST_F(Program, ReadsEveryInputOnceSoPipesWork) {
  for (const char* name : {"doc.fifo", "schema.fifo", "key.fifo"}) {
    ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0) << name;
  }
  // Each writer writes all at once and closes at once (as `printf ... >fifo` does), so that a
  // reader who opens a pipe, closes it and opens it again finds nothing. The writers give up
  // after a while, so that nothing is left when the program never opens a pipe; the program is
  // stopped when it waits for a second writer that never comes.
  std::string writers;
  // Each writer runs in the background and waits in opening its pipe until the program opens the
  // other end, so the order in which the program reads its inputs does not matter. $(cat ...)
  // drops line ends at the end of a file; that leaves the key as it is, since it has none, and the
  // document's result is compared after rewriting.
  for (const auto& [from, to] : {std::pair<const char*, const char*>{"$S/catalogue.xml", "doc"},
                                 {"$S/catalogue.xsd", "schema"},
                                 {"$T/secret.key", "key"}}) {
    writers +=
        std::string("timeout 30 sh -c 'printf %s \"$(cat ") + from + ")\" >$T/" + to + ".fifo' & ";
  }
  // This one has no command of its own: it stands directly before the program's name. When the
  // time runs out, timeout returns 124, so a program that hangs fails the exit code check below.
  writers += "timeout 30 ";
  const Outcome piped = run({"--schema", "$T/schema.fifo", "--key-file", "$T/key.fifo", "--output",
                             "$T/out.xml", "$T/doc.fifo"},
                            writers);
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  const Outcome plain = run({"--schema", "$S/catalogue.xsd", "--key-file", "$T/secret.key",
                             "--output", "$T/plain.xml", "$S/catalogue.xml"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // The plain files are the yardstick: equal documents and equal signatures show that the document
  // and the key came through the pipes whole.
  EXPECT_EQ(readFile(dir / "out.xml"), readFile(dir / "plain.xml"));
  EXPECT_EQ(signatureIn(piped.out), signatureIn(plain.out));
}

// The lines of `text`, without their line ends.
std::vector<std::string> linesOf(const std::string& text) {
  // A last line without a line end counts as a line, and a line end at the very end adds no empty
  // one, so back() is the last line that has text. A carriage return stays in its line.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(Program, DocumentTextCannotForgeASummaryLineAndTheSignatureComesLast) {
  // Has the exact shape of a real signature line, so one unescaped line break before it would be
  // enough to deceive a reader of the output.
  const std::string forged = "signature: " + std::string(128, 'f');
  // Line ends, a tab, NEL (U+0085) and LINE SEPARATOR (U+2028) in the title, a backslash and a
  // line end in an item's name and author.
  std::string document = catalogueWithItem("    <author>A&#10;" + forged + "</author>\n" + kFlags,
                                           "N\\&#13;" + forged);
  const std::string title = "<title>T</title>";
  // The carriage returns are character references because a parser turns a raw one into a line
  // feed; only the reference brings it into the text.
  document.replace(document.find(title), title.size(),
                   "<title>Real&#13;&#10;" + forged + "&#10;\t\xC2\x85\xE2\x80\xA8.</title>");
  writeFile(dir / "forged.xml", document);

  // Once with the document in a file, and once with it in the middle of standard output, where the
  // signature still has to come last.
  for (const bool toFile : {true, false}) {
    std::vector<std::string> arguments = {"--key-file", "$T/secret.key", "$T/forged.xml"};
    if (toFile) arguments.insert(arguments.begin(), {"--output", "$T/out.xml"});
    const Outcome result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = linesOf(result.out);
    ASSERT_FALSE(lines.empty());
    // On standard output the document begins at the XML declaration and ends before the last
    // signature label. Searching from the end matters, as the document's own text holds that label
    // too. The line end before the label is not part of the signed bytes.
    const std::string written =
        toFile ? readFile(dir / "out.xml")
               : result.out.substr(result.out.find("<?xml"),
                                   result.out.rfind("\nsignature: ") - result.out.find("<?xml"));
    EXPECT_EQ(lines.back(), "signature: " + quendel::signContent(written, kKey));
    // The breaks have to appear as visible escapes, with a real line end only after the closing
    // quote, so the whole title stays on one line.
    EXPECT_NE(result.out.find("catalogue \"Real\\r\\n" + forged + "\\n\\t\\u0085\\u2028.\"\n"),
              std::string::npos)
        << result.out;
    // The backslash in the name is doubled, so a name that holds a backslash and an r cannot be
    // confused with an escaped carriage return.
    EXPECT_NE(result.out.find("  N\\\\\\r" + forged + " (A\\n" + forged + ")\n"), std::string::npos)
        << result.out;
    // Counted only in this mode: otherwise the document is part of the output, and its own text
    // may begin a line with the same words.
    if (toFile) {
      const auto signatureLines =
          std::count_if(lines.begin(), lines.end(),
                        [](const std::string& line) { return line.rfind("signature: ", 0) == 0; });
      EXPECT_EQ(signatureLines, 1) << result.out;
    }
  }
}

TEST_F(Program, QuotedDocumentTextIsCutOnACharacterBoundary) {
  // Whatever the length a message cuts quoted text to, one of the two falls inside a character
  // when the cut counts bytes.
  for (const std::string& lead : {std::string(), std::string("a")}) {
    std::string text = lead;
    for (int i = 0; i < 300; ++i) text += "\xC3\xA9";  // é
    std::string document = catalogueWithItem(kFlags);
    // The text lands behind the line end of </item>, which is why the quoted text starts with an
    // escaped line end.
    document.insert(document.rfind("</catalogue>"), text);
    writeFile(dir / "long.xml", document);
    const Outcome result = run({"$T/long.xml"});
    EXPECT_EQ(result.exitCode, 5) << result.err;
    EXPECT_NE(result.err.find("found the text \"\\n" + lead + "\xC3\xA9\xC3\xA9"),
              std::string::npos)
        << result.err;
    // The text alone is at least 600 bytes long, so a message that quoted all of it could not be
    // shorter.
    EXPECT_LT(result.err.size(), text.size()) << "the text is shortened";
    // Decoding and encoding again has to give back the same bytes, which half a character at the
    // cut would not survive.
    EXPECT_EQ(quendel::toUtf8(quendel::fromUtf8(result.err)), result.err)
        << "not valid UTF-8: " << result.err;
  }
}

TEST_F(Program, HelpListsTheOptionsAndExitCodes) {
  // Help needs no document: the run succeeds and the text goes to standard output, not to standard
  // error.
  const Outcome result = run({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  for (const char* text : {"Usage: quendel-example", "--schema", "--output", "--key-file",
                           "--verify", "Exit codes:"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text;
  }
}

}  // namespace
