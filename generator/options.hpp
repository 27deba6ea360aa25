// What a run of the C++ emitter is asked for: the passes and the emitter read these, never the
// command line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quendel::gen {

struct Options {
  // The C++ namespace of the given schema's classes (a::b nests). Empty: from its target
  // namespace, else from the schema file's stem.
  std::string cppNamespace;
  // The C++ type text is held as: std::string (UTF-8) or std::u16string.
  std::string stringType = "std::string";
  // Whether simple types are held as typed values (numbers, dates, enumerations, lists, ...;
  // their text checked on read) or every one but xs:boolean as its text exactly.
  bool typedValues = true;
  // The local names of the global elements that get document functions; empty: every one.
  std::vector<std::string> roots;
  // Output layout: the base name of the given schema's files, and whether each imported schema
  // document is a unit of its own (its header included, its classes not defined again) or its
  // classes go into the given schema's files.
  std::string base;
  bool unitPerImport = true;
  // How many source files the given schema's class bodies are spread over (at least 1), so that
  // a large schema compiles in several compiler processes of bounded memory.
  std::size_t sources = 1;
  // The generator's version, for the files' comments.
  std::string version;
};

}  // namespace quendel::gen
