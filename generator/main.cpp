// quendel-gen: generates binding classes from an XML Schema. See README.md beside this file.
// The command line, the exit statuses and the writing of files are this file's alone.
#include "analysis.hpp"
#include "cpp_emitter.hpp"
#include "diagnostics.hpp"
#include "names.hpp"
#include "options.hpp"
#include "schema_loader.hpp"

#include <quendel/document.hpp>
#include <quendel/utf8.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/util/XMLException.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace gen = quendel::gen;
using gen::Failure;
using gen::GeneratorError;

// The exit statuses listed at the end must agree with exitStatus, and the defaults with those that
// run applies.
const char* const usage =
    "usage: quendel-gen [--namespace NS] [--output-dir DIR] [--name BASE] [--depfile FILE]\n"
    "                   [--root ELEMENT]... [--inline-imports] [--strings utf8|utf16]\n"
    "                   [--values typed|text] [--sources N] SCHEMA.xsd\n"
    "\n"
    "Writes BASE.hpp and BASE.cpp, binding classes for the XML Schema SCHEMA.xsd that read and\n"
    "write documents through the quendel library. The classes of a schema it imports (another\n"
    "target namespace) are not defined again: BASE.hpp includes the files that quendel-gen\n"
    "writes for that schema (its stem .hpp), generated with the default options.\n"
    "\n"
    "  --namespace NS    C++ namespace of the classes (a::b nests); default: from the target\n"
    "                    namespace, else the schema file's stem\n"
    "  --output-dir DIR  where the files go (created when missing); default: the current "
    "directory\n"
    "  --name BASE       base name of the files; default: the schema file's stem\n"
    "  --depfile FILE    also write FILE, a make-style list of the schema files read (for build\n"
    "                    tools: the outputs depend on every schema included or imported)\n"
    "  --root ELEMENT    document functions for the global element ELEMENT only (repeatable);\n"
    "                    default: every global element\n"
    "  --inline-imports  the classes of imported schemas go into these files too\n"
    "  --strings ENC     text members as std::string in UTF-8 (utf8, the default) or as\n"
    "                    std::u16string (utf16)\n"
    "  --values MODE     simple types as typed values, their text checked on read (typed, the\n"
    "                    default), or every one but xs:boolean as its exact text (text)\n"
    "  --sources N       spread the class bodies over N sources, BASE.cpp and BASE-2.cpp to\n"
    "                    BASE-N.cpp (1 to 64; default 1), to compile a large schema in parallel\n"
    "                    processes of less memory\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 written; 2 usage error; 3 schema unreadable; 4 schema not a valid XML Schema;\n"
    "5 schema uses a construct the generator does not map; 6 output cannot be written;\n"
    "1 unexpected failure.\n";

// The switch has no default, so a compiler can warn when a new Failure is added without a status.
// The final 1 is the status main also returns for unexpected failures.
int exitStatus(Failure failure) {
  switch (failure) {
    case Failure::Usage:
      return 2;
    case Failure::Unreadable:
      return 3;
    case Failure::Invalid:
      return 4;
    case Failure::Unsupported:
      return 5;
    case Failure::CannotWrite:
      return 6;
  }
  return 1;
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

// Replaces the files `dir`/NAME (NAME, text) all or none: each is written whole beside its
// target first (replaceFile, so a failed write leaves nothing), then they are renamed into place
// one by one; when a rename fails, the files already renamed are put back as they were. Throws
// std::system_error or std::filesystem::filesystem_error naming the file that failed.
void replaceAll(const std::filesystem::path& dir, const std::string& base,
                const std::vector<std::pair<std::string, std::string>>& files) {
  namespace fs = std::filesystem;
  // Staged names of bounded length, one set per process, so that runs into one directory at once
  // do not meet.
  const std::string stem = "." + base.substr(0, 64) + "." + std::to_string(::getpid());
  // `staged` holds the new text until it is renamed onto `target`, and `old` is a second name for
  // the previous file. The two flags record how far each file got, which is all that undo has to
  // go by.
  struct Staged {
    fs::path target, staged, old;
    bool hadOld = false;
    bool placed = false;
  };
  std::vector<Staged> staged;
  // With the base po, process 123 and the first file, the names are `.po.123.0.new` and
  // `.po.123.0.old`. They lie in the target's own directory, because neither a rename nor a hard
  // link can cross file systems.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string n = std::to_string(i);
    staged.push_back(
        {dir / files[i].first, dir / (stem + "." + n + ".new"), dir / (stem + "." + n + ".old")});
  }
  // Takes back whatever was done, last file first. It uses the calls that report through an error
  // code, so that a failure while undoing does not replace the exception being handled.
  auto undo = [&] {
    std::error_code ignored;
    for (auto f = staged.rbegin(); f != staged.rend(); ++f) {
      // A file already placed gets its predecessor back, or is removed if there was none before; a
      // target not yet reached was never touched.
      if (f->placed) {
        if (f->hadOld)
          fs::rename(f->old, f->target, ignored);
        else
          fs::remove(f->target, ignored);
      }
      // After a successful rename these names are already gone, and removing a missing file is no
      // error, so every stage can share this cleanup.
      fs::remove(f->staged, ignored);
      if (f->hadOld) fs::remove(f->old, ignored);
    }
  };
  try {
    // All the text is on disk before any target changes, so a full disk shows up here, while undo
    // has only staged files to remove.
    for (std::size_t i = 0; i < files.size(); ++i)
      quendel::replaceFile(staged[i].staged.string(), files[i].second);
    // A hard link keeps the old contents without moving them, so the target stays in place until
    // the new file replaces it. All links are made before the first rename, so each rename can be
    // taken back.
    for (Staged& f : staged) {
      std::error_code missing;
      // The overload with an error code makes a missing target simply false, as in a first run,
      // instead of an exception.
      if (fs::is_regular_file(f.target, missing)) {
        fs::create_hard_link(f.target, f.old);
        // Set only after the link exists: undo would otherwise rename or remove a file that was
        // never made.
        f.hadOld = true;
      }
    }
    for (Staged& f : staged) {
      fs::rename(f.staged, f.target);
      f.placed = true;
    }
  } catch (...) {
    undo();
    throw;
  }
  // The new files are all in place by now, so failing to remove an old copy is not treated as a
  // failure of the run.
  std::error_code ignored;
  for (const Staged& f : staged)
    if (f.hadOld) fs::remove(f.old, ignored);
}

// Being noreturn lets callers use it as a statement in the middle of a check, with the compiler
// knowing that control does not go on.
[[noreturn]] void usageError(const std::string& message) {
  throw GeneratorError(Failure::Usage, message);
}

// Runs the stages in turn: arguments, checks on the schema path and base name, loading, choice of
// roots, analysis, emission, writing. It returns 0 or throws; main turns exceptions into messages
// and statuses. Nothing is written to the output directory before emission is done.
int run(int argc, char** argv) {
  gen::Options options;
  options.version = QUENDEL_GEN_VERSION;
  std::string outputDir = ".", schema, depfile;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Matches one option that takes a value, as `--name po` or `--name=po`. It captures the loop's
    // `i` by reference and moves it past a separate value, so the loop does not see that value as
    // an argument.
    auto option = [&](const char* flag, std::string& target) {
      const std::string f = flag;
      if (arg == f) {
        // Only a missing argument is refused here; the next one is taken as the value even if it
        // starts with a dash.
        if (i + 1 >= argc) usageError(f + " needs a value");
        target = argv[++i];
        return true;
      }
      if (arg.rfind(f + "=", 0) == 0) {
        // For `--name=po` the flag has 6 characters, so the value starts at 7. `--name=` gives an
        // empty value.
        target = arg.substr(f.size() + 1);
        return true;
      }
      return false;
    };
    // Arguments are handled from left to right, so this ends the run at once, without a look at
    // what follows; a usage error further left is reported first.
    if (arg == "--help" || arg == "-h") {
      std::cout << usage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "quendel-gen " << QUENDEL_GEN_VERSION << "\n";
      return 0;
    }
    // For the tests that check the reserved list against the headers: one word a line.
    if (arg == "--reserved-words") {
      for (const std::string& word : gen::reservedWords()) std::cout << word << "\n";
      return 0;
    }
    if (arg == "--inline-imports") {
      options.unitPerImport = false;
      continue;
    }
    std::string word;
    if (option("--strings", word)) {
      if (word != "utf8" && word != "utf16") usageError("--strings " + word + ": utf8 or utf16");
      options.stringType = word == "utf8" ? "std::string" : "std::u16string";
      continue;
    }
    if (option("--values", word)) {
      if (word != "typed" && word != "text") usageError("--values " + word + ": typed or text");
      options.typedValues = word == "typed";
      continue;
    }
    std::string root;
    if (option("--sources", word)) {
      // 1 to 64: more parts than compiler processes gain nothing, and each costs the header.
      const bool digits =
          !word.empty() && word.size() <= 2 &&
          std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
      // At most two digits reach stoi, so it can neither throw nor overflow. Anything else becomes
      // 0, which the range check refuses along with 0 itself; 08 is accepted as 8.
      const int n = digits ? std::stoi(word) : 0;
      if (n < 1 || n > 64) usageError("--sources " + word + ": a number from 1 to 64");
      options.sources = static_cast<std::size_t>(n);
      continue;
    }
    if (option("--root", root)) {
      options.roots.push_back(root);
      continue;
    }
    // The first option that matches stores its value and ends the chain. When one of these is
    // repeated, the last value counts.
    if (option("--namespace", options.cppNamespace) || option("--output-dir", outputDir) ||
        option("--name", options.base) || option("--depfile", depfile))
      continue;
    // Comes after all known options, so whatever still starts with a dash is unknown. A lone `-`
    // is not an option here but is taken as the schema's name.
    if (arg.size() > 1 && arg[0] == '-') usageError("unknown option " + arg);
    if (!schema.empty()) usageError("one schema at a time (" + schema + ", " + arg + ")");
    schema = arg;
  }
  if (schema.empty()) usageError("no schema given");
  // Only a namespace given by the user is checked here; an empty one is left to be derived from
  // the schema, as the usage text says.
  if (!options.cppNamespace.empty() && !gen::isUsableNamespace(options.cppNamespace))
    usageError("--namespace " + options.cppNamespace +
               " is not a C++ namespace name (identifiers separated by ::, none a keyword, a "
               "macro or std, quendel, xercesc)");
  {
    // Checked without opening it: opening a FIFO would take what its writer sends, and the
    // loader reads the file once (which also refuses what passes here and cannot be read).
    std::error_code error;
    // Cleared first so that a stale error from an earlier call cannot turn up as the reason.
    errno = 0;
    const bool readable = ::access(schema.c_str(), R_OK) == 0;
    // Saved at once, because the directory test below may make system calls that change errno.
    const int reason = errno;
    // Tested before readability, because a directory with read permission would pass access().
    if (std::filesystem::is_directory(schema, error))
      throw GeneratorError(Failure::Unreadable,
                           schema + ": cannot read the schema file: it is a directory");
    if (!readable)
      throw GeneratorError(Failure::Unreadable,
                           schema + ": cannot read the schema file" +
                               (reason != 0 ? std::string(": ") + std::strerror(reason) : ""));
  }
  // Only the last extension is dropped: `dir/po.v2.xsd` gives `po.v2`.
  const std::string stem = std::filesystem::path(schema).stem().string();
  if (options.base.empty()) options.base = stem;
  // The name also goes into the source's #include "NAME.hpp": no quote, backslash or control
  // character.
  const std::string& name = options.base;
  // Without the cast, where char is signed, the bytes of UTF-8 letters would be negative, count as
  // less than 0x20 and be refused.
  const bool includable = std::none_of(name.begin(), name.end(), [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  // Applies to the stem taken from the schema as well: a file named just `.xsd` has the stem
  // `.xsd` and needs --name. A slash would lead out of the output directory.
  if (name.empty() || name.find('/') != std::string::npos || name[0] == '.' || !includable)
    usageError("--name " + name + " is not a file base name");

  // Keeps the parser initialised for the rest of run. It is declared before the model, so the
  // model is destroyed first, and it also ends when an exception leaves run.
  quendel::XercesInitializerGuard guard;
  gen::Diagnostics diagnostics;
  gen::Model model = gen::loadSchema(schema, !options.unitPerImport, diagnostics);
  if (!options.roots.empty()) {
    // Only global elements of unit 0 can be asked for. Unknown names are collected rather than
    // thrown one at a time, so that a run reports all of them.
    for (const std::string& root : options.roots) {
      const bool known =
          std::any_of(model.roots.begin(), model.roots.end(),
                      [&](const gen::Root& r) { return r.unit == 0 && r.element.local == root; });
      if (!known)
        diagnostics.add(Failure::Usage, {}, 0, 0, "--root " + root + ": no such global element");
    }
    // Must come before the filter: past this point every requested root is known to exist. It also
    // throws for diagnostics that loading left behind.
    diagnostics.check();
    // Keeps the roots that were asked for. This runs only when there was at least one --root,
    // since an empty list would erase them all.
    model.roots.erase(std::remove_if(model.roots.begin(), model.roots.end(),
                                     [&](const gen::Root& r) {
                                       return std::find(options.roots.begin(), options.roots.end(),
                                                        r.element.local) == options.roots.end();
                                     }),
                      model.roots.end());
  }
  gen::analyse(model, options, diagnostics);
  const gen::Output output = gen::emitCpp(model, options, 0);

  // From here on any exception is a failure to write, whatever its type, and so ends with status 6
  // instead of the general 1.
  try {
    const std::filesystem::path dir(outputDir);
    std::filesystem::create_directories(dir);
    // A failed run leaves the old files whole.
    std::vector<std::pair<std::string, std::string>> files = {{name + ".hpp", output.header},
                                                              {name + ".cpp", output.source}};
    // BASE.cpp counts as the first source, so the extra ones start at 2: moreSources[0] becomes
    // BASE-2.cpp.
    for (std::size_t i = 0; i < output.moreSources.size(); ++i)
      files.emplace_back(name + "-" + std::to_string(i + 2) + ".cpp", output.moreSources[i]);
    replaceAll(dir, name, files);
    // Written after the outputs are in place and not part of their all-or-none replacement: if
    // this fails, the new outputs stay. Every output is a target of the one rule, and every schema
    // document read, of any unit, is a prerequisite.
    if (!depfile.empty()) {
      std::string rule;
      for (const auto& file : files)
        rule += (rule.empty() ? "" : " ") + escapeForMake((dir / file.first).string());
      rule += ":";
      for (const gen::Unit& unit : model.units)
        for (const std::string& document : unit.documents)
          rule += " \\\n  " + escapeForMake(document);
      quendel::replaceFile(depfile, rule + "\n");
    }
  } catch (const std::exception& e) {
    throw GeneratorError(Failure::CannotWrite, e.what());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past `ulimit -f` fails with EFBIG (and the temporary file is removed) instead of
  // the signal ending the process halfway.
  std::signal(SIGXFSZ, SIG_IGN);
  // The order of the handlers matters: GeneratorError is itself a std::exception and must be
  // caught before it. The parser's XMLException is not one, so it needs its own handler.
  try {
    return run(argc, argv);
  } catch (const GeneratorError& e) {
    // Prints the diagnostics one by one rather than what(), so that each line carries the
    // program's name.
    for (const gen::Diagnostic& d : e.diagnostics())
      std::cerr << "quendel-gen: " << d.text() << "\n";
    if (e.failure() == Failure::Usage) std::cerr << "Try 'quendel-gen --help'.\n";
    // The first diagnostic alone decides the status, even if later ones are of another kind.
    return exitStatus(e.failure());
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
