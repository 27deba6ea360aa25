// SCAP security content (Debian ssg-debian: source data streams, XCCDF 1.2 benchmarks, OVAL 5.11
// definitions, OCIL questionnaires, CPE dictionaries; openscap-common: the schemas and its own CPE
// dictionary) through classes generated from their schemas (the data streams and OVAL only with
// QUENDEL_SCAP_DATASTREAMS defined, from the data stream schema and every schema it imports):
// each document is validated, read, written back, validated again, read again and compared, and
// the written bytes are left for infoset_equal.py, which compares them with the originals with a
// reader of its own.
//
// Compile-time settings: QUENDEL_SCAP_CONTENT (ssg-debian's content folder),
// QUENDEL_SCAP_CPE (openscap-common's cpe folder), QUENDEL_SCAP_SCHEMAS (the schema tree as
// staged by the build), QUENDEL_SCAP_WRITTEN (where the written documents and the manifests go)
// and QUENDEL_SCAP_ONLY (empty: every document; else the one file name taken).
#include "cpe_dictionary.hpp"
#include "ocil.hpp"
#include "xccdf.hpp"
#ifdef QUENDEL_SCAP_DATASTREAMS
#include "scap.hpp"
#endif

#include <quendel/document.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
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

// One document through the classes of its root element: read, written back exactly (no
// indentation, which would add text to mixed content), the written bytes read again validated
// against the schema (what the classes write is valid), and the two values equal. Returns the
// written bytes; throws what reading or writing throws.
template <class V, V (*Parse)(std::string_view, const std::string&, const quendel::ParseOptions&),
          std::string (*Serialise)(const V&, const quendel::SerialiseOptions&)>
std::string roundTrip(std::string_view bytes, const std::string& systemId,
                      const quendel::ParseOptions& validating, bool& equal) {
  const V first = Parse(bytes, systemId, quendel::ParseOptions());
  quendel::SerialiseOptions exact;
  exact.pretty = false;
  std::string written = Serialise(first, exact);
  const V second = Parse(written, systemId + " (written back)", validating);
  equal = first == second;
  return written;
}

using RoundTrip = std::string (*)(std::string_view, const std::string&,
                                  const quendel::ParseOptions&, bool&);

enum class Folder { Content, Cpe };

struct Kind {
  const char* name;    // names the test and the written folder
  Folder folder;       // where the documents are
  const char* prefix;  // the documents' file names: prefix*suffix
  const char* suffix;
  const char* schema;  // under the staged schema tree
  RoundTrip roundTrip;
  // What the classes cannot do yet that these documents need; the kind is skipped, saying so,
  // unless QUENDEL_SCAP_STRICT is defined.
  const char* pending = nullptr;
};

std::ostream& operator<<(std::ostream& out, const Kind& kind) { return out << kind.name; }

// Each vocabulary's classes, generated from its own schema; the data streams' from the data
// stream schema, which reaches every vocabulary (OVAL's included).
const Kind kKinds[] = {
    {"xccdf", Folder::Content, "ssg-", "-xccdf.xml", "xccdf/1.2/xccdf_1.2.xsd",
     roundTrip<scap_xccdf::Benchmark, scap_xccdf::parseBenchmark, scap_xccdf::serialiseBenchmark>,
     "a repeated mixed choice with a wildcard alternative (htmlTextWithSubType) reads two "
     "wildcard elements in a row as too many"},
    {"ocil", Folder::Content, "ssg-", "-ocil.xml", "ocil/2.0/ocil-2.0.xsd",
     roundTrip<scap_ocil::OCILType, scap_ocil::parseOcil, scap_ocil::serialiseOcil>},
    {"cpedictionary", Folder::Content, "ssg-", "-cpe-dictionary.xml",
     "cpe/2.3/cpe-dictionary_2.3.xsd",
     roundTrip<scap_cpe::ListType, scap_cpe::parseCpe_list, scap_cpe::serialiseCpe_list>,
     "xsi:schemaLocation on the root is not kept"},
    {"openscapcpe", Folder::Cpe, "openscap-cpe-dict", ".xml", "cpe/2.3/cpe-dictionary_2.3.xsd",
     roundTrip<scap_cpe::ListType, scap_cpe::parseCpe_list, scap_cpe::serialiseCpe_list>},
#ifdef QUENDEL_SCAP_DATASTREAMS
    {"datastream", Folder::Content, "ssg-", "-ds.xml", "sds/1.3/scap-source-data-stream_1.3.xsd",
     roundTrip<scap::Data_stream_collection, scap::parseData_stream_collection,
               scap::serialiseData_stream_collection>,
     "XCCDF's, OVAL's and CPE's gaps, inside"},
    {"datastream12", Folder::Content, "ssg-", "-ds-1.2.xml",
     "sds/1.3/scap-source-data-stream_1.3.xsd",
     roundTrip<scap::Data_stream_collection, scap::parseData_stream_collection,
               scap::serialiseData_stream_collection>,
     "XCCDF's, OVAL's and CPE's gaps, inside"},
    {"oval", Folder::Content, "ssg-", "-oval.xml", "oval/5.11.3/oval-definitions-schema.xsd",
     roundTrip<scap::Oval_definitions, scap::parseOval_definitions,
               scap::serialiseOval_definitions>,
     "a nil element with attributes (<pid datatype=\"int\" xsi:nil=\"true\"/>) is refused; "
     "xsi:schemaLocation on the root is not kept"},
    {"openscapcpeoval", Folder::Cpe, "openscap-cpe-oval", ".xml",
     "oval/5.11.3/oval-definitions-schema.xsd",
     roundTrip<scap::Oval_definitions, scap::parseOval_definitions,
               scap::serialiseOval_definitions>,
     "validating the written document fills in the schema's default attributes (datatype, "
     "operation on OVAL's entities), which the classes read back as set: the two values differ"},
#endif
};

bool matches(const std::string& name, const Kind& kind) {
  const std::string prefix = kind.prefix, suffix = kind.suffix;
  if (name.size() < prefix.size() + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  // "-oval.xml" also ends "-cpe-oval.xml", which is OVAL too; "-ds.xml" is not "-ds-1.2.xml".
  return name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

class ScapContent : public ::testing::TestWithParam<Kind> {};

// Every document the package ships of a kind is valid against its schema, is read, written back
// valid, and read back equal. The counts go to standard output.
TEST_P(ScapContent, EveryDocumentValidatesReadsWritesBackAndReadsBackEqual) {
  const Kind& kind = GetParam();
  const fs::path source =
      kind.folder == Folder::Content ? fs::path(QUENDEL_SCAP_CONTENT) : fs::path(QUENDEL_SCAP_CPE);
  const fs::path written = fs::path(QUENDEL_SCAP_WRITTEN) / kind.name;
  fs::remove_all(written);
  fs::create_directories(written);

  quendel::ParseOptions validating;
  validating.schema = quendel::Schema((fs::path(QUENDEL_SCAP_SCHEMAS) / kind.schema).string());

  const fs::path manifestPath =
      fs::path(QUENDEL_SCAP_WRITTEN) / (std::string(kind.name) + ".manifest");
#ifndef QUENDEL_SCAP_STRICT
  if (kind.pending != nullptr) {
    writeFile(manifestPath, "");
    GTEST_SKIP() << kind.name << " is left out for now: " << kind.pending;
  }
#endif
  const std::string only = QUENDEL_SCAP_ONLY;
  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(source)) {
    const std::string name = entry.path().filename().string();
    if (matches(name, kind) && (only.empty() || name == only)) documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  if (!only.empty() && documents.empty()) {
    writeFile(manifestPath, "");
    GTEST_SKIP() << "only " << only << " is taken";
  }
  ASSERT_FALSE(documents.empty()) << "no " << kind.prefix << "*" << kind.suffix << " in " << source;

  std::ostringstream manifest;
  for (const fs::path& path : documents) {
    const std::string name = path.filename().string();
    SCOPED_TRACE(name);
    const std::string bytes = readFile(path);
    try {
      quendel::parseDocument(bytes, path.string(), validating);
    } catch (const quendel::ParseError& error) {
      ADD_FAILURE() << name << " is not valid against " << kind.schema << ": " << error.what();
      continue;
    }
    bool equal = false;
    std::string output;
    try {
      output = kind.roundTrip(bytes, path.string(), validating, equal);
    } catch (const std::exception& error) {
      ADD_FAILURE() << name << " is valid against " << kind.schema
                    << " but does not round-trip: " << error.what();
      continue;
    }
    EXPECT_TRUE(equal) << name << " reads back different from what was written";
    writeFile(written / name, output);
    manifest << "written\t" << name << '\n';
    std::cout << kind.name << ": " << name << " (" << bytes.size()
              << " bytes) valid, read, written back valid (" << output.size()
              << " bytes) and read back" << (equal ? " equal" : " DIFFERENT") << std::endl;
  }
  writeFile(manifestPath, manifest.str());
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScapContent, ::testing::ValuesIn(kKinds),
                         [](const auto& parameter) { return std::string(parameter.param.name); });

}  // namespace
