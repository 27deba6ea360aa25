// quendel-gen: generates binding classes from an XML Schema. See README.md beside this file.
#include "model.hpp"

#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/util/XMLException.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace gen = quendel::gen;

const char* const usage =
    "usage: quendel-gen [--namespace NS] [--output-dir DIR] [--name BASE] SCHEMA.xsd\n"
    "\n"
    "Writes BASE.hpp and BASE.cpp, binding classes for the XML Schema SCHEMA.xsd that read and\n"
    "write documents through the quendel library.\n"
    "\n"
    "  --namespace NS    C++ namespace of the classes (a::b nests); default: from the target\n"
    "                    namespace, else the schema file's stem\n"
    "  --output-dir DIR  where the files go (created when missing); default: the current directory\n"
    "  --name BASE       base name of the files; default: the schema file's stem\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 written; 2 usage error; 3 schema unreadable; 4 schema not a valid XML Schema;\n"
    "5 schema uses a construct the generator does not map; 6 output cannot be written.\n";

bool isIdentifier(const std::string& name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return gen::identifier(name, false) == name;
}

bool isNamespace(const std::string& ns) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = ns.find("::", start);
    if (!isIdentifier(ns.substr(start, end == std::string::npos ? std::string::npos : end - start))) return false;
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
    std::string id;
    for (char c : s) {
      if (c >= 'A' && c <= 'Z') id += static_cast<char>(c - 'A' + 'a');
      else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) id += c;
      else id += '_';
    }
    return gen::identifier(id, false);
  }
  return {};
}

// Replaces `path` with `bytes`: written to a temporary file in the same directory, flushed and
// renamed over it, so that a failed run leaves the old file.
void replaceFile(const std::filesystem::path& path, const std::string& bytes) {
  std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot create a file beside " + path.string());
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = errno;
      ::close(fd);
      ::unlink(temporary.c_str());
      throw std::system_error(error, std::generic_category(), "cannot write " + path.string());
    }
    written += static_cast<std::size_t>(n);
  }
  ::fchmod(fd, 0644);
  if (::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw std::system_error(error, std::generic_category(), "cannot write " + path.string());
  }
}

int run(int argc, char** argv) {
  std::string ns, outputDir = ".", name, schema;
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
    if (option("--namespace", ns) || option("--output-dir", outputDir) || option("--name", name)) continue;
    if (arg.size() > 1 && arg[0] == '-') throw gen::GeneratorError(gen::exitUsage, "unknown option " + arg);
    if (!schema.empty()) throw gen::GeneratorError(gen::exitUsage, "one schema at a time (" + schema + ", " + arg + ")");
    schema = arg;
  }
  if (schema.empty()) throw gen::GeneratorError(gen::exitUsage, "no schema given");
  if (!ns.empty() && !isNamespace(ns))
    throw gen::GeneratorError(gen::exitUsage, "--namespace " + ns + " is not a C++ namespace name");
  const std::string stem = std::filesystem::path(schema).stem().string();
  if (name.empty()) name = stem;
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.')
    throw gen::GeneratorError(gen::exitUsage, "--name " + name + " is not a file base name");

  quendel::XercesInitializerGuard guard;
  gen::Model model = gen::loadSchema(schema);
  if (ns.empty()) ns = namespaceFromUri(model.targetNamespace);
  if (ns.empty()) ns = gen::identifier(stem, false);
  const gen::Output output = gen::emitCpp(model, ns, name, QUENDEL_GEN_VERSION);

  try {
    const std::filesystem::path dir(outputDir);
    std::filesystem::create_directories(dir);
    replaceFile(dir / (name + ".hpp"), output.header);
    replaceFile(dir / (name + ".cpp"), output.source);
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
    std::cerr << "quendel-gen: the XML parser failed\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "quendel-gen: " << e.what() << "\n";
    return 1;
  }
}
