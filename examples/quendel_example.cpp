// quendel-example: reads a catalogue document into its binding classes, prints a summary with an
// identifier for every item, writes the catalogue back as a new document and signs its bytes.
// The whole road of a binding class through quendel, from the parser guard to the signature.
#include "catalogue/binding_support.hpp"
#include "catalogue/catalogue.hpp"
#include "documents.hpp"

#include <quendel/quendel.hpp>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using catalogue::binding::toUTF8;

constexpr const char* kProgram = "quendel-example";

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
document and, given a key, signs the bytes of that document.

Options:
  --schema FILE    validate DOCUMENT against the XML Schema in FILE first
  --output FILE    write the new document to FILE (default: print it after the summary)
  --key-file FILE  sign with the key in FILE: all of its bytes, as they are
  --verify SIG     only check that SIG is the signature of DOCUMENT's bytes under the key of
                   --key-file, and exit 0 when it is, 1 when it is not
  --timing         print how long each step took, on standard error
  --help           print this help and exit

Exit codes:
  0  done (with --verify: the signature matches)
  1  with --verify: the signature does not match
  2  wrong command line
  3  a file cannot be read or used: the document, the schema or the key file
  4  the document is not well-formed XML, or not valid against the schema
  5  the document is well-formed but not a catalogue (wrong shape)
  6  the signature text is malformed (it must be 128 hexadecimal digits)
  7  the new document cannot be written
  8  any other failure
)";

struct Options {
  std::string document;
  std::string schema;
  std::string output;
  std::string keyFile;
  std::optional<std::string> verify;
  bool timing = false;
  bool help = false;
};

// A failure that ends the run with `code` after `message` went to standard error.
struct Failure {
  Exit code;
  std::string message;
};

Options parseCommandLine(int argc, char** argv) {
  Options options;
  const auto valueOf = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw Failure{kUsage, std::string(argv[i]) + " needs a value"};
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--schema") {
      options.schema = valueOf(i);
    } else if (argument == "--output") {
      options.output = valueOf(i);
    } else if (argument == "--key-file") {
      options.keyFile = valueOf(i);
    } else if (argument == "--verify") {
      options.verify = valueOf(i);
    } else if (argument == "--timing") {
      options.timing = true;
    } else if (argument.size() > 1 && argument[0] == '-') {
      throw Failure{kUsage, "unknown option " + argument};
    } else if (options.document.empty()) {
      options.document = argument;
    } else {
      throw Failure{kUsage, "more than one DOCUMENT given"};
    }
  }
  if (options.help) return options;
  if (options.document.empty()) throw Failure{kUsage, "no DOCUMENT given"};
  if (options.verify) {
    if (options.keyFile.empty()) throw Failure{kUsage, "--verify needs --key-file"};
    if (!options.output.empty() || !options.schema.empty()) {
      throw Failure{kUsage, "--verify reads DOCUMENT's bytes only: drop --output and --schema"};
    }
  }
  return options;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Every byte of the file at `path`. `what` names the file in messages ("key file ").
std::string readFile(const std::string& path, const std::string& what) {
  const File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw Failure{kUnreadable, "cannot read " + what + path + ": " + std::strerror(errno)};
  std::string bytes;
  char buffer[65536];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    bytes.append(buffer, count);
  }
  if (std::ferror(file.get()) != 0) {
    throw Failure{kUnreadable, "cannot read " + what + path + ": " + std::strerror(errno)};
  }
  return bytes;
}

std::string readKey(const std::string& path) {
  std::string key = readFile(path, "key file ");
  if (key.empty()) throw Failure{kUnreadable, "key file " + path + " is empty"};
  return key;
}

void writeFile(const std::string& path, const std::string& bytes) {
  File file(std::fopen(path.c_str(), "wb"));
  const auto fail = [&] {
    throw Failure{kUnwritable, "cannot write " + path + ": " + std::strerror(errno)};
  };
  if (!file) fail();
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) fail();
  // Closing flushes, and so can fail too (a full disk).
  if (std::fclose(file.release()) != 0) fail();
}

// A signature is 128 hexadecimal digits; say precisely what is wrong with any other text.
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
  if (signature.size() != 128) {
    throw Failure{kBadSignature, "malformed signature: it has " + std::to_string(signature.size()) +
                                     " hexadecimal digits instead of 128"};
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

std::string describeParseError(const example::ParseError& error, const Options& options) {
  std::ostringstream message;
  message << error.source;
  if (error.line != 0) message << ":" << error.line << ":" << error.column;
  switch (error.kind) {
    case example::ParseError::Kind::NotWellFormed:
      message << ": not well-formed XML: ";
      break;
    case example::ParseError::Kind::Invalid:
      message << ": not valid against " << options.schema << ": ";
      break;
    case example::ParseError::Kind::SchemaUnusable:
      message << ": cannot use this schema: ";
      break;
  }
  message << error.what();
  return message.str();
}

void printSummary(const catalogue::Catalogue& value, const std::vector<std::string>& ids,
                  const Options& options) {
  const auto count = [&](bool catalogue::Item::*flag) {
    return std::count_if(value.item.begin(), value.item.end(),
                         [&](const catalogue::Item& item) { return item.*flag; });
  };
  const auto discontinued =
      std::count_if(value.item.begin(), value.item.end(),
                    [](const catalogue::Item& item) { return item.discontinued.has_value(); });

  std::cout << options.document << ": catalogue \"" << toUTF8(value.title) << "\"\n"
            << "  edition " << toUTF8(value.edition) << ", issued " << toUTF8(value.issued)
            << ", prices in " << toUTF8(value.currency) << ", "
            << (value.openForOrders ? "open for orders" : "closed for orders") << "\n"
            << "  " << value.item.size() << " items: " << count(&catalogue::Item::inStock)
            << " in stock, " << count(&catalogue::Item::onSale) << " on sale, " << discontinued
            << " discontinued\n";
  if (value.item.empty()) return;

  std::size_t idWidth = std::string("identifier").size();
  std::size_t skuWidth = std::string("sku").size();
  for (std::size_t i = 0; i < value.item.size(); ++i) {
    idWidth = std::max(idWidth, ids[i].size());
    skuWidth = std::max(skuWidth, toUTF8(value.item[i].sku).size());
  }
  std::cout << "\n  " << std::left << std::setw(static_cast<int>(idWidth)) << "identifier"
            << "  " << std::setw(static_cast<int>(skuWidth)) << "sku" << std::right << std::setw(9)
            << "price"
            << "  stock  sale  name\n";
  for (std::size_t i = 0; i < value.item.size(); ++i) {
    const catalogue::Item& item = value.item[i];
    std::cout << "  " << std::left << std::setw(static_cast<int>(idWidth)) << ids[i] << "  "
              << std::setw(static_cast<int>(skuWidth)) << toUTF8(item.sku) << std::right
              << std::setw(9) << toUTF8(item.price) << "  " << (item.inStock ? "yes  " : "no   ")
              << "  " << (item.onSale ? "yes " : "no  ") << "  " << toUTF8(item.name);
    for (std::size_t a = 0; a < item.author.size(); ++a) {
      std::cout << (a == 0 ? " (" : ", ") << toUTF8(item.author[a]);
    }
    if (!item.author.empty()) std::cout << ")";
    if (item.discontinued) std::cout << " [discontinued]";
    std::cout << "\n";
  }
}

Exit verify(const Options& options) {
  const std::string key = readKey(options.keyFile);
  const std::string bytes = readFile(options.document, "");
  checkSignatureText(*options.verify);
  if (quendel::verifyContent(bytes, key, *options.verify)) {
    std::cout << "signature matches " << options.document << "\n";
    return kDone;
  }
  std::cout << "signature does NOT match " << options.document << "\n";
  return kMismatch;
}

Exit rewrite(const Options& options) {
  StepTimer timer(options.timing);
  // The key is read first, so that a bad key file stops the run before any work is done.
  const std::optional<std::string> key =
      options.keyFile.empty() ? std::nullopt : std::optional<std::string>(readKey(options.keyFile));
  // Checked here for the system's reason, which the parser's message for a missing file lacks.
  if (!options.schema.empty()) readFile(options.schema, "schema ");
  const std::string input = readFile(options.document, "");
  timer.step("read");

  example::DocumentParser parser(options.schema);
  const example::DocumentPtr document = parser.parse(input, options.document);
  timer.step("parse");

  catalogue::Catalogue value;
  try {
    value = catalogue::readCatalogue(document.get());
  } catch (const quendel::MalformedDocumentError& error) {
    throw Failure{kWrongShape, options.document + ": not a catalogue: " + error.what()};
  }
  timer.step("bind");

  quendel::IDGenerator identifiers;
  std::vector<std::string> ids;
  ids.reserve(value.item.size());
  for (const catalogue::Item& item : value.item) ids.push_back(identifiers(toUTF8(item.name)));
  timer.step("identify");

  const example::DocumentPtr written = example::newDocument(u"catalogue");
  catalogue::writeCatalogue(written.get(), value);
  timer.step("write");
  const std::string bytes = example::serialise(written.get());
  timer.step("serialise");

  const std::optional<std::string> signature =
      key ? std::optional<std::string>(quendel::signContent(bytes, *key)) : std::nullopt;
  timer.step("sign");

  printSummary(value, ids, options);
  std::cout << "\n";
  if (options.output.empty()) {
    std::cout << "The new document, " << bytes.size() << " bytes:\n" << bytes << "\n";
  } else {
    writeFile(options.output, bytes);
    std::cout << "written: " << options.output << " (" << bytes.size() << " bytes, UTF-8)\n";
  }
  if (signature) {
    std::cout << "signature: " << *signature << "\n";
  } else {
    std::cout << "signature: none (no --key-file given)\n";
  }
  std::cout.flush();
  if (!std::cout) throw Failure{kUnwritable, "cannot write to standard output"};
  timer.step("output");
  return kDone;
}

// The run itself. Every Xerces-C object of the run is made and destroyed in here, while the
// caller's guard keeps the parser initialised.
Exit run(const Options& options) {
  try {
    return options.verify ? verify(options) : rewrite(options);
  } catch (const example::ParseError& error) {
    const Exit code =
        error.kind == example::ParseError::Kind::SchemaUnusable ? kUnreadable : kNotXML;
    throw Failure{code, describeParseError(error, options)};
  } catch (const quendel::CryptoUtilityError& error) {
    throw Failure{options.verify ? kBadSignature : kFailure,
                  std::string("signing failed: ") + error.what()};
  } catch (const xercesc::XMLException& error) {
    throw Failure{kFailure, "parser error: " + toUTF8(quendel::XMLStr(error.getMessage()))};
  } catch (const xercesc::DOMException& error) {
    throw Failure{kFailure, "DOM error: " + toUTF8(quendel::XMLStr(error.getMessage()))};
  } catch (const xercesc::OutOfMemoryException&) {
    throw Failure{kFailure, "the parser ran out of memory"};
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const Options options = parseCommandLine(argc, argv);
    if (options.help) {
      std::cout << kHelp;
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
