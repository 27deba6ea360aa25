// SCAP content (Debian ssg-debian) through classes generated from the SCAP source data stream
// schema of openscap-common and everything it imports (XCCDF 1.2, OVAL 5.11.3 with its platform
// schemas, CPE, OCIL, XML Signature, ...): every data stream, XCCDF, OVAL, CPE dictionary and OCIL
// document the package ships that Xerces-C validates against that schema is read, written back,
// validated again and compared with the original as an infoset (element names, namespaces,
// attributes with the schema's defaults, text and order; whitespace-only text between elements
// left out on both sides), then read back equal. A document that does not validate is named with
// the validator's reason and left out.
//
// Compile-time setting: QUENDEL_SCAP_ROOT, the folder fetch-scap made.
#include "scap.hpp"

#include <quendel/binding_types.hpp>
#include <quendel/document.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path root = QUENDEL_SCAP_ROOT;
const fs::path content = root / "usr/share/xml/scap/ssg/content";
const fs::path schema = root / "usr/share/openscap/schemas/sds/1.3/scap-source-data-stream_1.3.xsd";

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using RoundTrip = std::function<std::string(const std::string&, const std::string&, bool&)>;

template <class V>
RoundTrip through(V (*parse)(std::string_view, const std::string&, const quendel::ParseOptions&),
                  std::string (*serialise)(const V&, const quendel::SerialiseOptions&)) {
  return [=](const std::string& bytes, const std::string& name, bool& equal) {
    const V first = parse(bytes, name, quendel::ParseOptions());
    const std::string written = serialise(first, quendel::SerialiseOptions());
    equal = first == parse(written, name + " (written back)", quendel::ParseOptions());
    return written;
  };
}

struct Kind {
  const char* name;
  const char* suffix;  // of the file names ssg-*<suffix>
  RoundTrip roundTrip;
};

const Kind kinds[] = {
    {"data_streams", "-ds",
     through(source::parseData_stream_collection, source::serialiseData_stream_collection)},
    {"data_streams_1_2", "-ds-1.2",
     through(source::parseData_stream_collection, source::serialiseData_stream_collection)},
    {"xccdf", "-xccdf", through(source::parseBenchmark, source::serialiseBenchmark)},
    {"oval", "-oval", through(source::parseOval_definitions, source::serialiseOval_definitions)},
    {"cpe_dictionary", "-cpe-dictionary",
     through(source::parseCpe_list, source::serialiseCpe_list)},
    {"ocil", "-ocil", through(source::parseOcil, source::serialiseOcil)},
};

class ScapContent : public ::testing::TestWithParam<Kind> {};

TEST_P(ScapContent, ValidDocumentsRoundTripWithTheSameInfosetAndStayValid) {
  const Kind& kind = GetParam();
  quendel::ParseOptions validating;
  validating.schema = quendel::Schema(schema.string());
  validating.dropWhitespaceBetweenElements = true;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(content)) {
    const std::string name = entry.path().filename().string();
    const std::string tail = std::string(kind.suffix) + ".xml";
    if (name.rfind("ssg-", 0) == 0 && name.size() > tail.size() &&
        name.compare(name.size() - tail.size(), tail.size(), tail) == 0 &&
        !(std::string(kind.suffix) == "-oval" && name.find("-cpe-oval") != std::string::npos))
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no ssg-*" << kind.suffix << ".xml in " << content;
  std::size_t valid = 0;
  for (const fs::path& file : files) {
    const std::string bytes = readFile(file);
    const std::string name = file.filename().string();
    quendel::DocumentPtr original;
    try {
      original = quendel::parseDocument(bytes, name, validating);
    } catch (const quendel::ParseError& error) {
      std::cout << name << ": not valid against the schema, left out: " << error.what() << "\n";
      continue;
    }
    ++valid;
    bool equal = false;
    std::string written;
    ASSERT_NO_THROW(written = kind.roundTrip(bytes, name, equal)) << name;
    EXPECT_TRUE(equal) << name;
    quendel::DocumentPtr again;
    ASSERT_NO_THROW(again = quendel::parseDocument(written, name + " (written back)", validating))
        << name;
    EXPECT_TRUE(quendel::AnyElement(original->getDocumentElement()) ==
                quendel::AnyElement(again->getDocumentElement()))
        << name << ": the written document's infoset differs";
    std::cout << name << ": " << bytes.size() << " bytes read, " << written.size()
              << " written, valid, the same infoset\n";
  }
  EXPECT_GT(valid, 0u) << "no " << kind.name << " document validated";
}

INSTANTIATE_TEST_SUITE_P(Ssg, ScapContent, ::testing::ValuesIn(kinds),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
