// quendel-example: reads a catalogue document into its binding classes, prints a summary with an
// identifier for every item, writes the catalogue back as a new document and signs its bytes.
// The whole road of a binding class through quendel, from the parser guard to the signature.
#include "catalogue.hpp"

#include <quendel/quendel.hpp>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using quendel::toUtf8;

constexpr const char* kProgram = "quendel-example";

// A signature is this many hexadecimal digits (a 512-bit MAC).
constexpr std::size_t kSignatureDigits = 128;

// The exit codes, as --help and the README list them.
enum Exit : int {
  kDone = 0,
  kMismatch = 1,
  kUsage = 2,
  kUnreadable = 3,
  kNotXML = 4,
  kWrongShape = 5,
  kBadSignature = 6,
  kUnwritable = 7,
  kFailure = 8,
};

constexpr const char* kHelp = R"(Usage: quendel-example [OPTIONS] DOCUMENT

Reads the catalogue in DOCUMENT (see examples/catalogue/catalogue.xsd) into its binding classes,
prints a summary with an identifier for every item, writes the catalogue back as a new UTF-8
document and, given a key, signs the bytes of that document. Every input is read once, so a pipe
works. Text from the document is printed with control characters escaped (\n, \t, \x1b, ...),
and the last line printed is always "signature: ...".

Options:
  --schema FILE    validate DOCUMENT against the XML Schema in FILE first
  --output FILE    write the new document to FILE (default: print it after the summary). FILE is
                   replaced as a whole once the summary is printed; it may not be an input, standard
                   output, or anything but a regular file or /dev/null (which discards it)
  --key-file FILE  sign with the key in FILE: all of its bytes, as they are (at most 1 MiB)
  --verify SIG     only check that SIG is the signature of DOCUMENT's bytes under the key of
                   --key-file, and exit 0 when it is, 1 when it is not
  --timing         print how long each step took, on standard error
  --help           print this help and exit

Exit codes:
  0  done (with --verify: the signature matches)
  1  with --verify: the signature does not match
  2  wrong command line (an empty file name or an option given twice included)
  3  a file cannot be read or used: the document, the schema or the key file
  4  the document is not well-formed XML, or not valid against the schema
  5  the document is well-formed but not a catalogue (wrong shape)
  6  the signature text is malformed (it must be 128 hexadecimal digits)
  7  the new document cannot be written (standard output included), or --output is refused;
     the old output file is then left as it was
  8  any other failure
)";

// What the command line asked for; an option not given is empty (nullopt).
struct Options {
  std::optional<std::string> document;
  std::optional<std::string> schema;
  std::optional<std::string> output;
  std::optional<std::string> keyFile;
  std::optional<std::string> verify;
  bool timing = false;
  bool help = false;
};

// A failure that ends the run with `code` after `message` went to standard error.
struct Failure {
  Exit code;
  std::string message;
};

bool isSet(const std::optional<std::string>& value) { return value.has_value(); }

// `text` (UTF-8) made safe to print on one line: a backslash, the C0 and C1 control characters,
// DEL and the Unicode line and paragraph separators are written as escapes (\\, \n, \r, \t,
// \x1b, \u0085, \u2028), so that no text can start a line of its own.
std::string printable(const std::string& text) {
  std::string result;
  result.reserve(text.size());
  static const char digits[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const auto next = [&](std::size_t k) {
      return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0;
    };
    if (byte == '\\') {
      result += "\\\\";
    } else if (byte == '\n') {
      result += "\\n";
    } else if (byte == '\r') {
      result += "\\r";
    } else if (byte == '\t') {
      result += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      result += {'\\', 'x', digits[byte >> 4], digits[byte & 0xF]};
    } else if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {  // U+0080 to U+009F
      result += {'\\', 'u', '0', '0', digits[next(1) >> 4], digits[next(1) & 0xF]};
      i += 1;
    } else if (byte == 0xE2 && next(1) == 0x80 && (next(2) == 0xA8 || next(2) == 0xA9)) {
      result += next(2) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      result += static_cast<char>(byte);
    }
  }
  return result;
}

// A file name as messages give it: escaped like the document's text, so that a name cannot forge
// a line of its own or send escape sequences to the terminal.
std::string named(const std::string& path) { return printable(path); }

Options parseCommandLine(int argc, char** argv) {
  Options options;
  // The value of the option at argv[i]. A file name may not be empty (an unset shell variable
  // would turn the option off without a word), and no option may be given twice.
  const auto valueOf = [&](int& i, auto& value, bool isFileName) {
    const std::string option = argv[i];
    if (i + 1 >= argc) throw Failure{kUsage, option + " needs a value"};
    if (isSet(value)) throw Failure{kUsage, option + " given twice"};
    const std::string text = argv[++i];
    if (isFileName && text.empty()) {
      throw Failure{kUsage, option + " needs a file name, not an empty value"};
    }
    value = text;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--schema") {
      valueOf(i, options.schema, true);
    } else if (argument == "--output") {
      valueOf(i, options.output, true);
    } else if (argument == "--key-file") {
      valueOf(i, options.keyFile, true);
    } else if (argument == "--verify") {
      valueOf(i, options.verify, false);
    } else if (argument == "--timing") {
      options.timing = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      throw Failure{kUsage, "unknown option " + argument};
    } else if (!options.document) {
      if (argument.empty()) throw Failure{kUsage, "DOCUMENT needs a file name, not an empty value"};
      options.document = argument;
    } else {
      throw Failure{kUsage, "more than one DOCUMENT given"};
    }
  }
  if (options.help) return options;
  if (!options.document) throw Failure{kUsage, "no DOCUMENT given"};
  if (options.verify) {
    if (!options.keyFile) throw Failure{kUsage, "--verify needs --key-file"};
    if (options.output || options.schema) {
      throw Failure{kUsage, "--verify reads DOCUMENT's bytes only: drop --output and --schema"};
    }
  }
  return options;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// An input of the run, and the file it is (device and inode), so that the output can be told
// apart from every input whatever name it is given.
struct Input {
  const char* what;  // "document", "schema", "key file"
  std::string path;
  std::optional<std::pair<dev_t, ino_t>> identity;
};

std::optional<std::pair<dev_t, ino_t>> identityOf(const struct stat& status) {
  return std::make_pair(status.st_dev, status.st_ino);
}

// Every byte of the file at `path`, read once (a pipe works), at most `limit` of them. `what` names
// the file in messages ("key file "); the file's identity goes to `input`.
std::string readFile(const std::string& path, const std::string& what, Input& input,
                     std::size_t limit = std::numeric_limits<std::size_t>::max()) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    throw Failure{kUnreadable, "cannot read " + what + named(path) + ": " + std::strerror(errno)};
  }
  struct stat status {};
  if (fstat(fileno(file.get()), &status) == 0) input.identity = identityOf(status);
  std::string bytes;
  char buffer[65536];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    if (count > limit - bytes.size()) {
      throw Failure{what.empty() ? kNotXML : kUnreadable,
                    what + named(path) + ": refused: it has more than the limit of " +
                        std::to_string(limit) + " bytes"};
    }
    bytes.append(buffer, count);
  }
  if (std::ferror(file.get()) != 0) {
    throw Failure{kUnreadable, "cannot read " + what + named(path) + ": " + std::strerror(errno)};
  }
  return bytes;
}

// A key is a secret of some bytes; a bound keeps a device such as /dev/zero from filling memory.
constexpr std::size_t kMaxKeyBytes = std::size_t{1} << 20;

std::string readKey(Input& input) {
  std::string key = readFile(input.path, "key file ", input, kMaxKeyBytes);
  if (key.empty()) throw Failure{kUnreadable, "key file " + named(input.path) + " is empty"};
  return key;
}

// Whether `status` is that of the null device, under whatever name.
bool isNullDevice(const struct stat& status) {
  struct stat null {};
  return S_ISCHR(status.st_mode) && stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         status.st_rdev == null.st_rdev;
}

// What is done with the new document at --output: a file replaced as a whole, or bytes written
// to the null device, which discards them (replacing it would remove the device).
enum class OutputKind { replaced, discarded };

// Refuses an output that would destroy an input or land on a stream the program writes itself:
// the same file as an input, standard output or standard error (whatever their names), or
// anything but a regular file (a device, a pipe, a directory), which replacing would not write
// to but remove. A path that does not exist yet is fine, and so is the null device.
OutputKind checkOutput(const std::string& path, const std::vector<Input>& inputs) {
  struct stat status {};
  // A new file; other failures come when writing.
  if (stat(path.c_str(), &status) != 0) return OutputKind::replaced;
  if (isNullDevice(status)) return OutputKind::discarded;
  const auto identity = identityOf(status);
  const std::string refusing = "refusing to write " + named(path) + ": ";
  for (const auto& [descriptor, name] :
       {std::pair<int, const char*>{
            STDOUT_FILENO,
            "it is standard output (leave out --output to print the new document there)"},
        {STDERR_FILENO, "it is standard error"}}) {
    struct stat stream {};
    if (fstat(descriptor, &stream) == 0 && identityOf(stream) == identity) {
      throw Failure{kUnwritable, refusing + name};
    }
  }
  if (!S_ISREG(status.st_mode)) {
    throw Failure{kUnwritable, refusing + "it is not a regular file"};
  }
  for (const Input& input : inputs) {
    if (input.identity == identity) {
      throw Failure{kUnwritable, refusing + "it is the same file as the " + input.what + " " +
                                     named(input.path)};
    }
  }
  return OutputKind::replaced;
}

// Writes all of `bytes` to the null device at `path`, or throws std::system_error.
void writeToNullDevice(const std::string& path, const std::string& bytes) {
  const File file(std::fopen(path.c_str(), "wb"));
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      std::fflush(file.get()) != 0) {
    throw std::system_error(errno, std::generic_category(), path);
  }
}

// Whether `text` is well-formed UTF-8.
bool isUtf8(const std::string& text) { return toUtf8(quendel::fromUtf8(text)) == text; }

// A signature is kSignatureDigits hexadecimal digits; say precisely what is wrong with any other
// text.
void checkSignatureText(const std::string& signature) {
  const auto bad = std::find_if(signature.begin(), signature.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) == 0;
  });
  if (bad != signature.end()) {
    std::ostringstream message;
    message << "malformed signature: character " << (bad - signature.begin() + 1)
            << " is not a hexadecimal digit";
    throw Failure{kBadSignature, message.str()};
  }
  if (signature.size() != kSignatureDigits) {
    throw Failure{kBadSignature, "malformed signature: it has " + std::to_string(signature.size()) +
                                     " hexadecimal digits instead of " +
                                     std::to_string(kSignatureDigits)};
  }
}

// Prints, on standard error, how long each step of a run took.
class StepTimer {
 public:
  explicit StepTimer(bool enabled) : enabled_(enabled) {}
  void step(const char* name) {
    const auto now = std::chrono::steady_clock::now();
    if (enabled_) {
      const std::chrono::duration<double, std::milli> took = now - last_;
      std::cerr << kProgram << ": " << std::left << std::setw(10) << name << std::right
                << std::fixed << std::setprecision(2) << std::setw(10) << took.count() << " ms\n";
    }
    last_ = now;
  }

 private:
  bool enabled_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// "file:line:column" of a parse error (without the position when the parser gave none), and its
// message without them, both escaped for printing: a message may quote a name from the document.
std::string positionOf(const quendel::ParseError& error) {
  if (error.line() == 0) return std::string();
  return ":" + std::to_string(error.line()) + ":" + std::to_string(error.column());
}
std::string placeOf(const quendel::ParseError& error) {
  return named(error.systemId()) + positionOf(error);
}
std::string messageOf(const quendel::ParseError& error) {
  const std::string text = error.what();
  const std::string prefix = error.systemId() + positionOf(error) + ": ";
  return printable(text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text);
}

// The failure that a parse error of the document or the schema ends the run with.
Failure parseFailure(const quendel::ParseError& error, const Options& options) {
  using Kind = quendel::ParseError::Kind;
  switch (error.kind()) {
    case Kind::Unreadable:
      return {kUnreadable, std::string("cannot read ") +
                               (error.systemId() == options.schema ? "schema " : "") +
                               named(error.systemId()) + ": " + messageOf(error)};
    case Kind::SchemaUnusable:
      return {kUnreadable, placeOf(error) + ": cannot use this schema: " + messageOf(error)};
    case Kind::NotWellFormed:
      return {kNotXML, placeOf(error) + ": not well-formed XML: " + messageOf(error)};
    case Kind::Invalid:
      return {kNotXML, placeOf(error) + ": not valid against " +
                           named(options.schema.value_or("")) + ": " + messageOf(error)};
    case Kind::LimitExceeded:
      break;
  }
  return {kNotXML, placeOf(error) + ": refused: " + messageOf(error)};
}

// The document's text as printed in the summary.
std::string shown(const std::u16string& text) { return printable(toUtf8(text)); }

void printSummary(std::ostream& out, const catalogue::Catalogue& value,
                  const std::vector<std::string>& ids, const Options& options) {
  const auto count = [&](bool catalogue::Item::*flag) {
    return std::count_if(value.item.begin(), value.item.end(),
                         [&](const catalogue::Item& item) { return item.*flag; });
  };
  const auto discontinued =
      std::count_if(value.item.begin(), value.item.end(),
                    [](const catalogue::Item& item) { return item.discontinued.has_value(); });

  out << printable(*options.document) << ": catalogue \"" << shown(value.title) << "\"\n"
      << "  edition " << shown(value.edition) << ", issued " << shown(value.issued)
      << ", prices in " << shown(value.currency) << ", "
      << (value.openForOrders ? "open for orders" : "closed for orders") << "\n"
      << "  " << value.item.size() << " items: " << count(&catalogue::Item::inStock)
      << " in stock, " << count(&catalogue::Item::onSale) << " on sale, " << discontinued
      << " discontinued\n";
  if (value.item.empty()) return;

  std::vector<std::string> skus;
  skus.reserve(value.item.size());
  std::size_t idWidth = std::string("identifier").size();
  std::size_t skuWidth = std::string("sku").size();
  for (std::size_t i = 0; i < value.item.size(); ++i) {
    skus.push_back(shown(value.item[i].sku));
    idWidth = std::max(idWidth, ids[i].size());
    skuWidth = std::max(skuWidth, skus[i].size());
  }
  out << "\n  " << std::left << std::setw(static_cast<int>(idWidth)) << "identifier"
      << "  " << std::setw(static_cast<int>(skuWidth)) << "sku" << std::right << std::setw(9)
      << "price"
      << "  stock  sale  name\n";
  for (std::size_t i = 0; i < value.item.size(); ++i) {
    const catalogue::Item& item = value.item[i];
    out << "  " << std::left << std::setw(static_cast<int>(idWidth)) << ids[i] << "  "
        << std::setw(static_cast<int>(skuWidth)) << skus[i] << std::right << std::setw(9)
        << shown(item.price) << "  " << (item.inStock ? "yes  " : "no   ") << "  "
        << (item.onSale ? "yes " : "no  ") << "  " << shown(item.name);
    for (std::size_t a = 0; a < item.author.size(); ++a) {
      out << (a == 0 ? " (" : ", ") << shown(item.author[a]);
    }
    if (!item.author.empty()) out << ")";
    if (item.discontinued) out << " [discontinued]";
    out << "\n";
  }
}

// The schema `input` names. quendel::Schema reads the file once (a pipe works) and resolves the
// schemas it includes or imports beside it. The file's identity goes to `input` first; a name
// that cannot be looked up or is a directory is refused here with the system's reason. Throws
// Failure, or ParseError naming the schema as the user gave it.
quendel::Schema loadSchema(Input& input) {
  if (!isUtf8(input.path)) {
    throw Failure{kUnreadable,
                  "cannot use schema " + named(input.path) + ": its name is not valid UTF-8"};
  }
  struct stat status {};
  if (stat(input.path.c_str(), &status) != 0) {
    throw Failure{kUnreadable,
                  "cannot read schema " + named(input.path) + ": " + std::strerror(errno)};
  }
  if (S_ISDIR(status.st_mode)) {
    throw Failure{kUnreadable,
                  "cannot read schema " + named(input.path) + ": " + std::strerror(EISDIR)};
  }
  input.identity = identityOf(status);
  return quendel::Schema(input.path);
}

// Writes `text` to standard output, all of it, or throws.
void printAll(const std::string& text) {
  std::cout << text;
  std::cout.flush();
  if (!std::cout) throw Failure{kUnwritable, "cannot write to standard output"};
}

Exit verify(const Options& options) {
  Input keyFile{"key file", *options.keyFile, {}};
  Input document{"document", *options.document, {}};
  checkSignatureText(*options.verify);  // needs no input: before any is read
  const std::string key = readKey(keyFile);
  const std::string bytes = readFile(document.path, "", document, quendel::ParseOptions().maxBytes);
  if (quendel::verifyContent(bytes, key, *options.verify)) {
    printAll("signature matches " + printable(document.path) + "\n");
    return kDone;
  }
  printAll("signature does NOT match " + printable(document.path) + "\n");
  return kMismatch;
}

Exit rewrite(const Options& options) {
  StepTimer timer(options.timing);
  std::vector<Input> inputs;
  // The key is read first, so that a bad key file stops the run before any work is done.
  std::optional<std::string> key;
  if (options.keyFile) key = readKey(inputs.emplace_back(Input{"key file", *options.keyFile, {}}));
  quendel::ParseOptions parsing;
  if (options.schema) {
    parsing.schema = loadSchema(inputs.emplace_back(Input{"schema", *options.schema, {}}));
  }
  Input& document = inputs.emplace_back(Input{"document", *options.document, {}});
  const std::string input = readFile(document.path, "", document, parsing.maxBytes);
  const OutputKind outputKind =
      options.output ? checkOutput(*options.output, inputs) : OutputKind::replaced;
  timer.step("read");

  const quendel::DocumentPtr parsed = quendel::DocumentParser(parsing).parse(input, document.path);
  timer.step("parse");

  catalogue::Catalogue value;
  try {
    value = catalogue::readCatalogue(parsed.get());
  } catch (const quendel::DocumentShapeError& error) {
    const quendel::Location& at = error.location();
    std::string place = named(at.systemId.empty() ? document.path : at.systemId);
    if (at.line != 0) place += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
    throw Failure{kWrongShape, place + ": not a catalogue: " + error.path() + ": expected " +
                                   error.expected() + ", found " + error.found()};
  } catch (const quendel::MalformedDocumentError& error) {
    throw Failure{kWrongShape, named(document.path) + ": not a catalogue: " + error.what()};
  }
  timer.step("bind");

  quendel::IDGenerator identifiers;
  std::vector<std::string> ids;
  ids.reserve(value.item.size());
  for (const catalogue::Item& item : value.item) ids.push_back(identifiers(toUtf8(item.name)));
  timer.step("identify");

  const quendel::DocumentPtr written = catalogue::writeCatalogue(value);
  timer.step("write");
  std::string bytes;
  try {
    bytes = quendel::serialiseDocument(written.get());
  } catch (const quendel::SerialiseError& error) {
    throw Failure{kUnwritable, "cannot write the new document: " + std::string(error.what())};
  }
  timer.step("serialise");

  const std::optional<std::string> signature =
      key ? std::optional<std::string>(quendel::signContent(bytes, *key)) : std::nullopt;
  timer.step("sign");

  // Standard output is written in full before the output file is replaced, so that a failure to
  // print (a full disk) leaves the old file. The signature comes last, after all document text,
  // on a line of its own: its place is what tells it from text of the document.
  std::ostringstream out;
  printSummary(out, value, ids, options);
  out << "\n";
  if (options.output) {
    out << "written: " << printable(*options.output) << " (" << bytes.size() << " bytes, UTF-8)\n";
  } else {
    out << "The new document, " << bytes.size() << " bytes:\n" << bytes << "\n";
  }
  out << "signature: " << signature.value_or("none (no --key-file given)") << "\n";
  printAll(out.str());
  if (options.output) {
    try {
      if (outputKind == OutputKind::discarded) {
        writeToNullDevice(*options.output, bytes);
      } else {
        quendel::replaceFile(*options.output, bytes);
      }
    } catch (const std::system_error& error) {
      // Standard output already announced the file: say that it did not come to be.
      throw Failure{kUnwritable, "cannot write " + named(*options.output) + ": " +
                                     error.code().message() + "; nothing was written to it"};
    }
  }
  timer.step("output");
  return kDone;
}

// The run itself. Every Xerces-C object of the run is made and destroyed in here, while the
// caller's guard keeps the parser initialised.
Exit run(const Options& options) {
  try {
    return options.verify ? verify(options) : rewrite(options);
  } catch (const quendel::ParseError& error) {
    throw parseFailure(error, options);
  } catch (const quendel::CryptoUtilityError& error) {
    throw Failure{options.verify ? kBadSignature : kFailure,
                  std::string("signing failed: ") + error.what()};
  } catch (const xercesc::XMLException& error) {
    throw Failure{kFailure, "parser error: " + toUtf8(quendel::XMLStr(error.getMessage()))};
  } catch (const xercesc::DOMException& error) {
    throw Failure{kFailure, "DOM error: " + toUtf8(quendel::XMLStr(error.getMessage()))};
  } catch (const xercesc::OutOfMemoryException&) {
    throw Failure{kFailure, "the parser ran out of memory"};
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parseCommandLine(argc, argv);
    if (options.help) {
      printAll(kHelp);
      return kDone;
    }
    const quendel::XercesInitializerGuard guard;
    return run(options);
  } catch (const Failure& failure) {
    std::cerr << kProgram << ": " << failure.message << "\n";
    if (failure.code == kUsage) std::cerr << "Try '" << kProgram << " --help'.\n";
    return failure.code;
  } catch (const std::exception& error) {
    std::cerr << kProgram << ": " << error.what() << "\n";
  } catch (const xercesc::XMLException&) {
    // Only the guard's own Initialize can get here; the parser is not usable for messages.
    std::cerr << kProgram << ": the XML parser cannot be initialised\n";
  } catch (...) {
    std::cerr << kProgram << ": unexpected failure\n";
  }
  return kFailure;
}
