// quendel-gen: generates binding classes from an XML Schema. See README.md beside this file.
#include "model.hpp"

#include <quendel/document.hpp>
#include <quendel/utf8.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/util/XMLException.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace gen = quendel::gen;

const char* const usage =
    "usage: quendel-gen [--namespace NS] [--output-dir DIR] [--name BASE] [--depfile FILE]\n"
    "                   SCHEMA.xsd\n"
    "\n"
    "Writes BASE.hpp and BASE.cpp, binding classes for the XML Schema SCHEMA.xsd that read and\n"
    "write documents through the quendel library.\n"
    "\n"
    "  --namespace NS    C++ namespace of the classes (a::b nests); default: from the target\n"
    "                    namespace, else the schema file's stem\n"
    "  --output-dir DIR  where the files go (created when missing); default: the current "
    "directory\n"
    "  --name BASE       base name of the files; default: the schema file's stem\n"
    "  --depfile FILE    also write FILE, a make-style list of the schema files read (for build\n"
    "                    tools: the outputs depend on every schema included or imported)\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 written; 2 usage error; 3 schema unreadable; 4 schema not a valid XML Schema;\n"
    "5 schema uses a construct the generator does not map; 6 output cannot be written;\n"
    "1 unexpected failure.\n";

bool isIdentifier(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return gen::identifier(name, false) == name;
}

bool isNamespace(const std::string& ns) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = ns.find("::", start);
    if (!isIdentifier(ns.substr(start, end == std::string::npos ? std::string::npos : end - start)))
      return false;
    if (end == std::string::npos) return true;
    start = end + 2;
  }
}

// The last usable segment of a namespace URI, e.g. "urn:example:catalogue" or
// "http://example.com/catalogue/1.0" -> catalogue (segments that are version numbers skipped).
std::string namespaceFromUri(const std::string& uri) {
  std::vector<std::string> segments;
  std::string current;
  for (char c : uri) {
    if (c == '/' || c == ':' || c == '#' || c == '?') {
      if (!current.empty()) segments.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) segments.push_back(current);
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    const std::string& s = *it;
    if (s.find_first_not_of("0123456789.vV") == std::string::npos) continue;
    // Lower-cased, then made an identifier by the naming rule (per character, UTF-8 included).
    std::string id;
    for (char c : s) id += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return gen::identifier(id, false);
  }
  return {};
}

// A path as a make rule writes it: spaces, '#' and '$' escaped.
std::string escapeForMake(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

int run(int argc, char** argv) {
  std::string ns, outputDir = ".", name, schema, depfile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    auto option = [&](const char* flag, std::string& target) {
      const std::string f = flag;
      if (arg == f) {
        if (i + 1 >= argc) throw gen::GeneratorError(gen::exitUsage, f + " needs a value");
        target = argv[++i];
        return true;
      }
      if (arg.rfind(f + "=", 0) == 0) {
        target = arg.substr(f.size() + 1);
        return true;
      }
      return false;
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << usage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "quendel-gen " << QUENDEL_GEN_VERSION << "\n";
      return 0;
    }
    if (option("--namespace", ns) || option("--output-dir", outputDir) || option("--name", name) ||
        option("--depfile", depfile))
      continue;
    if (arg.size() > 1 && arg[0] == '-')
      throw gen::GeneratorError(gen::exitUsage, "unknown option " + arg);
    if (!schema.empty())
      throw gen::GeneratorError(gen::exitUsage,
                                "one schema at a time (" + schema + ", " + arg + ")");
    schema = arg;
  }
  if (schema.empty()) throw gen::GeneratorError(gen::exitUsage, "no schema given");
  if (!ns.empty() && !isNamespace(ns))
    throw gen::GeneratorError(gen::exitUsage, "--namespace " + ns + " is not a C++ namespace name");
  std::error_code error;
  if (std::filesystem::is_directory(schema, error) || !std::ifstream(schema))
    throw gen::GeneratorError(gen::exitUnreadable, schema + ": cannot read the schema file");
  const std::string stem = std::filesystem::path(schema).stem().string();
  if (name.empty()) name = stem;
  // The name also goes into the source's #include "NAME.hpp": no quote, backslash or control
  // character.
  const bool includable = std::none_of(name.begin(), name.end(), [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.' || !includable)
    throw gen::GeneratorError(gen::exitUsage, "--name " + name + " is not a file base name");

  quendel::XercesInitializerGuard guard;
  gen::Model model = gen::loadSchema(schema);
  if (ns.empty()) ns = namespaceFromUri(model.targetNamespace);
  if (ns.empty()) ns = gen::identifier(stem, false);
  const gen::Output output = gen::emitCpp(model, ns, name, QUENDEL_GEN_VERSION);

  try {
    const std::filesystem::path dir(outputDir);
    std::filesystem::create_directories(dir);
    // Each file is replaced atomically: a failed run leaves the old one whole.
    quendel::replaceFile((dir / (name + ".hpp")).string(), output.header);
    quendel::replaceFile((dir / (name + ".cpp")).string(), output.source);
    if (!depfile.empty()) {
      std::string rule = escapeForMake((dir / (name + ".hpp")).string()) + " " +
                         escapeForMake((dir / (name + ".cpp")).string()) + ":";
      for (const std::string& document : model.documents)
        rule += " \\\n  " + escapeForMake(document);
      quendel::replaceFile(depfile, rule + "\n");
    }
  } catch (const std::exception& e) {
    throw gen::GeneratorError(gen::exitCannotWrite, e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const gen::GeneratorError& e) {
    std::cerr << "quendel-gen: " << e.what() << "\n";
    if (e.code() == gen::exitUsage) std::cerr << "Try 'quendel-gen --help'.\n";
    return e.code();
  } catch (const xercesc::XMLException& e) {
    // The parser has ended with run()'s guard: the message is converted without it.
    const XMLCh* message = e.getMessage();
    std::cerr << "quendel-gen: the XML parser failed: "
              << quendel::toUtf8(message != nullptr ? std::u16string(message) : std::u16string())
              << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "quendel-gen: " << e.what() << "\n";
    return 1;
  }
}
