// The foomatic printer database (Debian foomatic-db) through classes generated from its own
// schemas: every document is read, written back, read again and compared, and the written bytes
// are left for infoset_equal.py, which compares them with the originals with a reader of its own.
//
// Compile-time settings: QUENDEL_FOOMATIC_ROOT (the folder holding xmlschema/ and db/source/),
// QUENDEL_FOOMATIC_WRITTEN (where the written documents and the manifests go) and
// QUENDEL_FOOMATIC_STRIDE (every how many-th document of each folder is taken; 1: all).
#include "driver.hpp"
#include "option.hpp"
#include "printer.hpp"

#include <quendel/document.hpp>
#include <quendel/values.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

// One document through the classes of its vocabulary: read, written back, the written bytes read
// again (validated against the schema: what the classes write is valid), and the two trees equal.
// Returns the written bytes; throws what reading or writing throws.
template <class V, V (*Parse)(std::string_view, const std::string&, const quendel::ParseOptions&),
          std::string (*Serialise)(const V&, const quendel::SerialiseOptions&)>
std::string roundTrip(std::string_view bytes, const std::string& systemId,
                      const quendel::ParseOptions& validating, bool& equal) {
  const V first = Parse(bytes, systemId, quendel::ParseOptions());
  std::string written = Serialise(first, quendel::SerialiseOptions());
  const V second = Parse(written, systemId + " (written back)", validating);
  equal = first == second;
  return written;
}

using RoundTrip = std::string (*)(std::string_view, const std::string&,
                                  const quendel::ParseOptions&, bool&);

// One document read five ways: from the whole DOM (every node kept), by the one-off parse
// function, by the reusing one with `reused`; and validated against the schema, from the whole DOM
// of a one-off parse with `validating` and by the reusing function with `reusedValidating`.
// Returns what differs, empty when the objects of each kind are equal or all of them threw.
template <class V, V (*Parse)(std::string_view, const std::string&, const quendel::ParseOptions&),
          V (*ParseWith)(quendel::DocumentParser&, std::string_view, const std::string&),
          V (*Read)(const xercesc::DOMDocument*)>
std::string readsDiffer(quendel::DocumentParser& reused, quendel::DocumentParser& reusedValidating,
                        const quendel::ParseOptions& validating, std::string_view bytes,
                        const std::string& systemId) {
  std::optional<V> read[5];
  std::string error[5];
  const char* const how[5] = {"the whole DOM", "the one-off parse", "the reused parser",
                              "the validated whole DOM", "the reused validating parser"};
  for (int i = 0; i < 5; ++i) {
    try {
      if (i == 0 || i == 3) {
        const quendel::DocumentPtr document =
            quendel::parseDocument(bytes, systemId, i == 0 ? quendel::ParseOptions() : validating);
        read[i] = Read(document.get());
      } else if (i == 1) {
        read[i] = Parse(bytes, systemId, quendel::ParseOptions());
      } else {
        read[i] = ParseWith(i == 2 ? reused : reusedValidating, bytes, systemId);
      }
    } catch (const std::exception& e) {
      error[i] = e.what();
    }
  }
  // Each read against the whole DOM of its kind: unvalidated or validated.
  for (int i : {1, 2, 4}) {
    const int base = i == 4 ? 3 : 0;
    if (read[base].has_value() != read[i].has_value()) {
      return std::string(how[base]) + (read[base] ? " reads, " : " throws, ") + how[i] +
             (read[i] ? " reads" : " throws: " + error[i]) +
             (read[base] ? std::string() : ": " + error[base]);
    }
    if (read[base] && !(*read[base] == *read[i])) {
      return std::string(how[i]) + " reads another object";
    }
  }
  return std::string();
}

using Differential = std::string (*)(quendel::DocumentParser&, quendel::DocumentParser&,
                                     const quendel::ParseOptions&, std::string_view,
                                     const std::string&);

struct Vocabulary {
  const char* folder;  // under db/source/
  const char* schema;  // under xmlschema/
  RoundTrip roundTrip;
  Differential readsDiffer;
};

std::ostream& operator<<(std::ostream& out, const Vocabulary& vocabulary) {
  return out << vocabulary.folder;
}

const Vocabulary kVocabularies[] = {
    {"printer", "printer.xsd",
     roundTrip<foomatic_printer::Printer, foomatic_printer::parsePrinter,
               foomatic_printer::serialisePrinter>,
     readsDiffer<foomatic_printer::Printer, foomatic_printer::parsePrinter,
                 foomatic_printer::parsePrinter, foomatic_printer::readPrinter>},
    {"driver", "driver.xsd",
     roundTrip<foomatic_driver::Driver, foomatic_driver::parseDriver,
               foomatic_driver::serialiseDriver>,
     readsDiffer<foomatic_driver::Driver, foomatic_driver::parseDriver,
                 foomatic_driver::parseDriver, foomatic_driver::readDriver>},
    {"opt", "option.xsd",
     roundTrip<foomatic_option::Option, foomatic_option::parseOption,
               foomatic_option::serialiseOption>,
     readsDiffer<foomatic_option::Option, foomatic_option::parseOption,
                 foomatic_option::parseOption, foomatic_option::readOption>},
};

class FoomaticDatabase : public ::testing::TestWithParam<Vocabulary> {};

// A document valid against its schema is read, written back valid, and read back equal; one the
// schema rejects is rejected by the classes too, with a message, or else read and written back
// as faithfully as a valid one. The counts and every rejection go to standard output.
TEST_P(FoomaticDatabase, EveryDocumentReadsWritesBackAndReadsBackEqual) {
  const Vocabulary& vocabulary = GetParam();
  const fs::path root = QUENDEL_FOOMATIC_ROOT;
  const fs::path source = root / "db" / "source" / vocabulary.folder;
  const fs::path written = fs::path(QUENDEL_FOOMATIC_WRITTEN) / vocabulary.folder;
  fs::remove_all(written);
  fs::create_directories(written);

  quendel::ParseOptions validating;
  validating.schema = quendel::Schema((root / "xmlschema" / vocabulary.schema).string());

  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(source)) {
    if (entry.path().extension() == ".xml") documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  ASSERT_GT(documents.size(), 100u) << "the database under " << source << " looks incomplete";

  std::ostringstream manifest;
  std::size_t taken = 0, valid = 0, invalid = 0, roundTripped = 0, rejected = 0;
  for (std::size_t i = 0; i < documents.size(); i += QUENDEL_FOOMATIC_STRIDE) {
    const fs::path& path = documents[i];
    const std::string name = path.filename().string();
    const std::string bytes = readFile(path);
    ++taken;

    std::string invalidBecause;
    try {
      quendel::parseDocument(bytes, path.string(), validating);
      ++valid;
    } catch (const quendel::ParseError& error) {
      ASSERT_EQ(error.kind(), quendel::ParseError::Kind::Invalid) << error.what();
      invalidBecause = error.what();
      ++invalid;
    }

    bool equal = false;
    std::string output;
    try {
      output = vocabulary.roundTrip(bytes, path.string(), validating, equal);
    } catch (const std::exception& error) {
      EXPECT_FALSE(invalidBecause.empty()) << name << " is valid against " << vocabulary.schema
                                           << " but does not round-trip: " << error.what();
      std::string reason = error.what();
      std::replace(reason.begin(), reason.end(), '\t', ' ');
      std::replace(reason.begin(), reason.end(), '\n', ' ');
      manifest << "rejected\t" << name << '\t' << reason << '\n';
      std::cout << "  rejected " << name << ": " << reason
                << "\n    (the schema: " << invalidBecause << ")\n";
      ++rejected;
      continue;
    }
    EXPECT_TRUE(equal) << name << " reads back different from what was written";
    writeFile(written / name, output);
    manifest << "written\t" << name << '\n';
    ++roundTripped;
  }
  writeFile(fs::path(QUENDEL_FOOMATIC_WRITTEN) / (std::string(vocabulary.folder) + ".manifest"),
            manifest.str());
  std::cout << vocabulary.folder << ": " << documents.size() << " documents, " << taken
            << " taken (every " << QUENDEL_FOOMATIC_STRIDE << "), " << valid << " valid and "
            << invalid << " invalid against " << vocabulary.schema << "; " << roundTripped
            << " read, written back and read back, " << rejected << " rejected by the classes"
            << std::endl;
  RecordProperty("documents", static_cast<int>(taken));
  RecordProperty("rejected", static_cast<int>(rejected));
}

// A parser made once, set up as the generated header advises (whitespace between elements dropped,
// no locations) and reused for every document of the folder in turn, reads each one as the
// one-off parse does and as the whole DOM does: nothing a parse leaves behind changes the next.
// The same holds for a reused parser that validates against the schema.
TEST_P(FoomaticDatabase, ReusedParserReadsEveryDocumentAsTheWholeDOMDoes) {
  const Vocabulary& vocabulary = GetParam();
  const fs::path source = fs::path(QUENDEL_FOOMATIC_ROOT) / "db" / "source" / vocabulary.folder;
  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(source)) {
    if (entry.path().extension() == ".xml") documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());

  quendel::ParseOptions fast;
  fast.dropWhitespaceBetweenElements = true;
  fast.recordLocations = false;
  quendel::DocumentParser reused(fast);
  quendel::ParseOptions validating;
  validating.schema =
      quendel::Schema((fs::path(QUENDEL_FOOMATIC_ROOT) / "xmlschema" / vocabulary.schema).string());
  quendel::ParseOptions fastValidating = fast;
  fastValidating.schema = validating.schema;
  quendel::DocumentParser reusedValidating(fastValidating);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < documents.size(); i += QUENDEL_FOOMATIC_STRIDE) {
    const std::string differs = vocabulary.readsDiffer(
        reused, reusedValidating, validating, readFile(documents[i]), documents[i].string());
    if (!differs.empty()) {
      ++differing;
      ADD_FAILURE() << documents[i].filename().string() << ": " << differs;
    }
  }
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Vocabularies, FoomaticDatabase, ::testing::ValuesIn(kVocabularies),
                         [](const auto& parameter) { return std::string(parameter.param.folder); });

}  // namespace
