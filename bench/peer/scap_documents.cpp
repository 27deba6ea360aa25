// The SCAP content of ssg-debian (source data streams of about 6 MB, XCCDF 1.2 benchmarks of
// 3.6 MB, OVAL definitions, OCIL questionnaires, CPE dictionaries) through quendel's generated
// classes beside CodeSynthesis XSD's C++/Tree classes generated from the same schemas
// (openscap-common's; the options in scap.cmake), both in one process. Run through bench/peer/scap.
//
// Pairs ("<operation>/quendel/<document>" against "<operation>/bare/<document>", the bare side
// being C++/Tree), one document per iteration:
//   scap_<kind>_parse_vs_xsd   bytes to objects, not validating: generated parseN with a
//                              DocumentParser reused for every document (no node locations; the
//                              whitespace between elements kept, XCCDF's text is mixed) against
//                              C++/Tree's parsing function from an InputSource over the same bytes
//                              with xml_schema::flags::dont_validate
//   scap_<kind>_write_vs_xsd   the objects (read once beforehand) to bytes, not indented:
//                              generated serialiseN against C++/Tree's serialisation to a
//                              std::ostream, given the prefixes and the xsi:schemaLocation the
//                              original document declares on its root (without the prefixes it
//                              declares namespaces element by element)
// for every ssg-*-<kind>.xml the package ships. The data streams' pairs need quendel's classes of
// the data stream schema (QUENDEL_PEER_SCAP_DATASTREAMS), and so do the OVAL definitions' (which
// are among them); without them C++/Tree's side is measured alone, as
// "scap_<kind>_parse/xsd/<document>" and "scap_<kind>_write/xsd/<document>".
// A side that cannot read a document reports the error for its benchmark (and the pair is left
// out of the table) instead of ending the run.
//
//   quendel_peer_scap [Google Benchmark options]
//   quendel_peer_scap --memory
//       the peak and retained heap of each side's read and write of every document (operator new,
//       counting_new.hpp), in bytes and per input byte
//   quendel_peer_scap --round-trip SIDE KIND IN OUT
//       SIDE quendel or xsd reads IN and writes it back to OUT (for infoset_equal.py: how much
//       each side keeps)
#include "counting_new.hpp"
#include "pairs.hpp"

#include "cpe_dictionary.hpp"
#include "ocil.hpp"
#include "xccdf.hpp"
#ifdef QUENDEL_PEER_SCAP_DATASTREAMS
#include "scap.hpp"
#endif

#include "cpe-dictionary_2.3.hxx"
#include "ocil-2.0.hxx"
#include "oval-definitions-schema.hxx"
#include "scap-source-data-stream_1.3.hxx"
#include "xccdf_1.2.hxx"

#include <quendel/document.hpp>
#include <quendel/utf8.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace quendel::peer {
namespace {

namespace fs = std::filesystem;
using namespace xercesc;
using quendel::bench::Body;
using quendel::bench::registerPair;
using quendel::bench::timedLoop;

const std::string kContent = QUENDEL_PEER_SCAP_CONTENT;
const char* const kXsi = "http://www.w3.org/2001/XMLSchema-instance";

const xml_schema::flags kXsdRead =
    xml_schema::flags::dont_initialize | xml_schema::flags::dont_validate;
const xml_schema::flags kXsdWrite =
    xml_schema::flags::dont_initialize | xml_schema::flags::dont_pretty_print;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Written to a file beside `path` and renamed over it, so that a failed write leaves no partial
// file under the name.
void writeFile(const fs::path& path, const std::string& bytes) {
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) {
      fs::remove(partial);
      throw std::runtime_error("cannot write " + path.string());
    }
  }
  fs::rename(partial, path);
}

// A document of the package: its short name (ssg-debian11-xccdf.xml: "debian11"), its bytes, and
// the prefixes its root declares (for C++/Tree's writer).
struct Document {
  std::string name;
  std::string file;
  std::string bytes;
  xml_schema::namespace_infomap prefixes;
};

xml_schema::namespace_infomap rootPrefixes(const std::string& bytes, const std::string& file) {
  quendel::ParseOptions options;
  options.recordLocations = false;
  const quendel::DocumentPtr document = quendel::parseDocument(bytes, file, options);
  const DOMElement* root = document->getDocumentElement();
  const DOMNamedNodeMap* attributes = root->getAttributes();
  xml_schema::namespace_infomap map;
  for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
    const DOMNode* attribute = attributes->item(i);
    const std::string name = quendel::toUtf8(attribute->getNodeName());
    const std::string value = quendel::toUtf8(attribute->getNodeValue());
    // C++/Tree declares xsi itself where it writes xsi:type.
    if (value == kXsi) continue;
    if (name == "xmlns") {
      map[""].name = value;
    } else if (name.compare(0, 6, "xmlns:") == 0) {
      map[name.substr(6)].name = value;
    }
  }
  // The root's xsi:schemaLocation, which C++/Tree writes from the map's schema fields: each
  // location on the prefix of its namespace, or on a prefix of its own.
  const XMLCh* locations =
      root->getAttributeNS(u"http://www.w3.org/2001/XMLSchema-instance", u"schemaLocation");
  std::istringstream pairs(quendel::toUtf8(locations));
  std::string space, location;
  int extra = 0;
  while (pairs >> space >> location) {
    auto entry =
        std::find_if(map.begin(), map.end(), [&](const auto& e) { return e.second.name == space; });
    if (entry == map.end()) {
      entry = map.emplace("schema" + std::to_string(++extra), xml_schema::namespace_info()).first;
      entry->second.name = space;
    }
    entry->second.schema = location;
  }
  return map;
}

// The documents ssg-*<suffix> of the package, in file name order, read once and kept for the run.
// REQUIRES: the parser is initialised.
const std::vector<Document>& documents(const std::string& suffix) {
  static std::map<std::string, std::vector<Document>> kept;
  auto found = kept.find(suffix);
  if (found != kept.end()) return found->second;
  std::vector<Document>& list = kept[suffix];
  std::vector<fs::path> paths;
  for (const auto& entry : fs::directory_iterator(kContent)) {
    const std::string file = entry.path().filename().string();
    if (file.size() > 4 + suffix.size() && file.compare(0, 4, "ssg-") == 0 &&
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
      paths.push_back(entry.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    const std::string file = path.filename().string();
    Document d;
    d.name = file.substr(4, file.size() - 4 - suffix.size());
    d.file = file;
    d.bytes = readFile(path);
    d.prefixes = rootPrefixes(d.bytes, file);
    list.push_back(std::move(d));
  }
  return list;
}

// Kept until main releases it, before the parser is terminated.
std::unique_ptr<quendel::DocumentParser>& parserSlot() {
  static std::unique_ptr<quendel::DocumentParser> parser;
  return parser;
}

// One DocumentParser for the run, reused for every document.
quendel::DocumentParser& documentParser() {
  auto& parser = parserSlot();
  if (!parser) {
    quendel::ParseOptions options;
    options.recordLocations = false;
    parser = std::make_unique<quendel::DocumentParser>(options);
  }
  return *parser;
}

quendel::SerialiseOptions exactOptions() {
  quendel::SerialiseOptions exact;
  exact.pretty = false;
  return exact;
}

// Both sides' calls for one kind of document. Q is quendel's root class, X C++/Tree's.
template <class Q, class X>
struct Kind {
  std::string name;    // scap_<name>_...
  std::string suffix;  // the documents' file names end so
  std::function<Q(quendel::DocumentParser&, std::string_view, const std::string&)> parse;
  std::function<std::string(const Q&, const quendel::SerialiseOptions&)> serialise;
  std::function<std::unique_ptr<X>(InputSource&, xml_schema::flags)> xsdParse;
  std::function<void(std::ostream&, const X&, const xml_schema::namespace_infomap&,
                     xml_schema::flags)>
      xsdSerialise;
};

template <class Q, class X>
std::unique_ptr<X> xsdRead(const Kind<Q, X>& kind, const Document& d) {
  MemBufInputSource source(reinterpret_cast<const XMLByte*>(d.bytes.data()), d.bytes.size(),
                           d.file.c_str());
  return kind.xsdParse(source, kXsdRead);
}

template <class Q, class X>
std::string xsdWrite(const Kind<Q, X>& kind, const X& value, const Document& d) {
  std::ostringstream out;
  kind.xsdSerialise(out, value, d.prefixes, kXsdWrite);
  return out.str();
}

template <class Q, class X>
Q quendelRead(const Kind<Q, X>& kind, const Document& d) {
  return kind.parse(documentParser(), d.bytes, d.file);
}

template <class Q, class X>
std::string quendelWrite(const Kind<Q, X>& kind, const Q& value) {
  return kind.serialise(value, exactOptions());
}

// Runs `body` and turns an exception (a side that cannot read the document) into the benchmark's
// error.
Body guarded(std::function<void(benchmark::State&)> body) {
  return [body](benchmark::State& state) {
    try {
      body(state);
    } catch (const std::exception& error) {
      state.SkipWithError(error.what());
    }
  };
}

template <class Q, class X>
Body quendelParseBody(const Kind<Q, X>& kind, const std::string& suffix, std::size_t index) {
  return guarded([kind, suffix, index](benchmark::State& state) {
    const Document& d = documents(suffix).at(index);
    benchmark::DoNotOptimize(quendelRead(kind, d));  // the error, if any, before the timing
    timedLoop(state, [&] { benchmark::DoNotOptimize(quendelRead(kind, d)); });
  });
}

template <class Q, class X>
Body xsdParseBody(const Kind<Q, X>& kind, const std::string& suffix, std::size_t index) {
  return guarded([kind, suffix, index](benchmark::State& state) {
    const Document& d = documents(suffix).at(index);
    benchmark::DoNotOptimize(xsdRead(kind, d));
    timedLoop(state, [&] { benchmark::DoNotOptimize(xsdRead(kind, d)); });
  });
}

template <class Q, class X>
Body quendelWriteBody(const Kind<Q, X>& kind, const std::string& suffix, std::size_t index) {
  return guarded([kind, suffix, index](benchmark::State& state) {
    const Document& d = documents(suffix).at(index);
    const Q value = quendelRead(kind, d);
    timedLoop(state, [&] { benchmark::DoNotOptimize(quendelWrite(kind, value)); });
  });
}

template <class Q, class X>
Body xsdWriteBody(const Kind<Q, X>& kind, const std::string& suffix, std::size_t index) {
  return guarded([kind, suffix, index](benchmark::State& state) {
    const Document& d = documents(suffix).at(index);
    const std::unique_ptr<X> value = xsdRead(kind, d);
    timedLoop(state, [&] { benchmark::DoNotOptimize(xsdWrite(kind, *value, d)); });
  });
}

template <class Q, class X>
void registerKind(const Kind<Q, X>& kind) {
  const std::vector<Document>& list = documents(kind.suffix);
  for (std::size_t i = 0; i < list.size(); ++i) {
    registerPair("scap_" + kind.name + "_parse_vs_xsd", list[i].name, 0, 1,
                 quendelParseBody(kind, kind.suffix, i), xsdParseBody(kind, kind.suffix, i));
    registerPair("scap_" + kind.name + "_write_vs_xsd", list[i].name, 0, 1,
                 quendelWriteBody(kind, kind.suffix, i), xsdWriteBody(kind, kind.suffix, i));
  }
}

// C++/Tree's side alone (the data streams while quendel's classes of their schema are not built).
template <class Q, class X>
void registerXsdOnly(const Kind<Q, X>& kind) {
  const char* roundsSetting = std::getenv("QUENDEL_BENCH_ROUNDS");
  const int rounds = roundsSetting != nullptr ? std::max(1, std::atoi(roundsSetting)) : 1;
  const std::vector<Document>& list = documents(kind.suffix);
  for (int round = 0; round < rounds; ++round) {
    const std::string suffix = rounds > 1 ? "/round:" + std::to_string(round) : "";
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::string parse = "scap_" + kind.name + "_parse/xsd/" + list[i].name + suffix;
      const std::string write = "scap_" + kind.name + "_write/xsd/" + list[i].name + suffix;
      benchmark::RegisterBenchmark(parse.c_str(), xsdParseBody(kind, kind.suffix, i));
      benchmark::RegisterBenchmark(write.c_str(), xsdWriteBody(kind, kind.suffix, i));
    }
  }
}

// ---- the kinds --------------------------------------------------------------------------------

// A placeholder for quendel's side of a kind it has no classes for.
struct Absent {};

using XccdfKind = Kind<scap_xccdf::Benchmark, peer_scap::xccdf::Benchmark>;
using OcilKind = Kind<scap_ocil::OCILType, peer_scap::ocil::OCILType>;
using CpeKind = Kind<scap_cpe::ListType, peer_scap::cpe_dict::ListType>;
#ifdef QUENDEL_PEER_SCAP_DATASTREAMS
using DataStreamKind = Kind<scap::Data_stream_collection, peer_scap::ds::data_stream_collection>;
using OvalKind = Kind<scap::Oval_definitions, peer_scap::oval_def::oval_definitions>;
#else
using DataStreamKind = Kind<Absent, peer_scap::ds::data_stream_collection>;
using OvalKind = Kind<Absent, peer_scap::oval_def::oval_definitions>;
#endif

XccdfKind xccdfKind() {
  return {"xccdf",
          "-xccdf.xml",
          [](quendel::DocumentParser& p, std::string_view b, const std::string& id) {
            return scap_xccdf::parseBenchmark(p, b, id);
          },
          [](const scap_xccdf::Benchmark& v, const quendel::SerialiseOptions& o) {
            return scap_xccdf::serialiseBenchmark(v, o);
          },
          [](InputSource& s, xml_schema::flags f) { return peer_scap::xccdf::Benchmark_(s, f); },
          [](std::ostream& o, const peer_scap::xccdf::Benchmark& v,
             const xml_schema::namespace_infomap& m,
             xml_schema::flags f) { peer_scap::xccdf::Benchmark_(o, v, m, "UTF-8", f); }};
}

OcilKind ocilKind() {
  return {"ocil",
          "-ocil.xml",
          [](quendel::DocumentParser& p, std::string_view b, const std::string& id) {
            return scap_ocil::parseOcil(p, b, id);
          },
          [](const scap_ocil::OCILType& v, const quendel::SerialiseOptions& o) {
            return scap_ocil::serialiseOcil(v, o);
          },
          [](InputSource& s, xml_schema::flags f) { return peer_scap::ocil::ocil(s, f); },
          [](std::ostream& o, const peer_scap::ocil::OCILType& v,
             const xml_schema::namespace_infomap& m,
             xml_schema::flags f) { peer_scap::ocil::ocil(o, v, m, "UTF-8", f); }};
}

CpeKind cpeKind() {
  return {"cpe_dictionary",
          "-cpe-dictionary.xml",
          [](quendel::DocumentParser& p, std::string_view b, const std::string& id) {
            return scap_cpe::parseCpe_list(p, b, id);
          },
          [](const scap_cpe::ListType& v, const quendel::SerialiseOptions& o) {
            return scap_cpe::serialiseCpe_list(v, o);
          },
          [](InputSource& s, xml_schema::flags f) { return peer_scap::cpe_dict::cpe_list(s, f); },
          [](std::ostream& o, const peer_scap::cpe_dict::ListType& v,
             const xml_schema::namespace_infomap& m,
             xml_schema::flags f) { peer_scap::cpe_dict::cpe_list(o, v, m, "UTF-8", f); }};
}

// "-ds.xml" (SCAP 1.3) or "-ds-1.2.xml".
DataStreamKind dataStreamKind(const std::string& name, const std::string& suffix) {
  DataStreamKind kind;
  kind.name = name;
  kind.suffix = suffix;
#ifdef QUENDEL_PEER_SCAP_DATASTREAMS
  kind.parse = [](quendel::DocumentParser& p, std::string_view b, const std::string& id) {
    return scap::parseData_stream_collection(p, b, id);
  };
  kind.serialise = [](const scap::Data_stream_collection& v, const quendel::SerialiseOptions& o) {
    return scap::serialiseData_stream_collection(v, o);
  };
#endif
  kind.xsdParse = [](InputSource& s, xml_schema::flags f) {
    return peer_scap::ds::data_stream_collection_(s, f);
  };
  kind.xsdSerialise = [](std::ostream& o, const peer_scap::ds::data_stream_collection& v,
                         const xml_schema::namespace_infomap& m, xml_schema::flags f) {
    peer_scap::ds::data_stream_collection_(o, v, m, "UTF-8", f);
  };
  return kind;
}

// "-oval.xml": the OVAL definitions alone, those the CPE platforms are checked by too
// ("-cpe-oval.xml"), whose classes come from the data stream schema.
OvalKind ovalKind() {
  OvalKind kind;
  kind.name = "oval";
  kind.suffix = "-oval.xml";
#ifdef QUENDEL_PEER_SCAP_DATASTREAMS
  kind.parse = [](quendel::DocumentParser& p, std::string_view b, const std::string& id) {
    return scap::parseOval_definitions(p, b, id);
  };
  kind.serialise = [](const scap::Oval_definitions& v, const quendel::SerialiseOptions& o) {
    return scap::serialiseOval_definitions(v, o);
  };
#endif
  kind.xsdParse = [](InputSource& s, xml_schema::flags f) {
    return peer_scap::oval_def::oval_definitions_(s, f);
  };
  kind.xsdSerialise = [](std::ostream& o, const peer_scap::oval_def::oval_definitions& v,
                         const xml_schema::namespace_infomap& m, xml_schema::flags f) {
    peer_scap::oval_def::oval_definitions_(o, v, m, "UTF-8", f);
  };
  return kind;
}

const bool kOurDataStreams =
#ifdef QUENDEL_PEER_SCAP_DATASTREAMS
    true;
#else
    false;
#endif

void registerAll() {
  registerKind(xccdfKind());
  registerKind(ocilKind());
  registerKind(cpeKind());
  for (const auto& kind :
       {dataStreamKind("datastream", "-ds.xml"), dataStreamKind("datastream12", "-ds-1.2.xml")}) {
#ifdef QUENDEL_PEER_SCAP_DATASTREAMS
    registerKind(kind);
#else
    registerXsdOnly(kind);
#endif
  }
#ifdef QUENDEL_PEER_SCAP_DATASTREAMS
  registerKind(ovalKind());
#else
  registerXsdOnly(ovalKind());
#endif
}

// ---- peak memory ------------------------------------------------------------------------------

void printRow(const std::string& input, const char* side, std::size_t bytes, std::size_t peak,
              std::size_t retained) {
  std::printf("| %-31s | %-14s | %12zu | %8.2f | %12zu | %8.2f |\n", input.c_str(), side, peak,
              static_cast<double>(peak) / static_cast<double>(bytes), retained,
              static_cast<double>(retained) / static_cast<double>(bytes));
}

void printFailure(const std::string& input, const char* side, const std::exception& error) {
  std::printf("| %-31s | %-14s | fails: %s |\n", input.c_str(), side, error.what());
}

// The peak of `call` and the bytes its result still holds when the counting stops.
template <class Call>
void measure(const std::string& input, const char* side, std::size_t bytes, Call call) {
  try {
    startCounting();
    [[maybe_unused]] const auto result = call();
    std::size_t retained = 0;
    const std::size_t peak = stopCounting(retained);
    printRow(input, side, bytes, peak, retained);
  } catch (const std::exception& error) {
    std::size_t ignored = 0;
    stopCounting(ignored);
    printFailure(input, side, error);
  }
}

// Reading: the objects are the result. Writing: the objects are made before the counting, the
// written bytes are the result.
template <class Q, class X>
void measureKind(const Kind<Q, X>& kind, bool ours) {
  for (const Document& d : documents(kind.suffix)) {
    const std::size_t n = d.bytes.size();
    if constexpr (std::is_same_v<Q, Absent>) {
      (void)ours;
    } else if (ours) {
      measure(d.file, "quendel read", n, [&] { return quendelRead(kind, d); });
      try {
        const Q value = quendelRead(kind, d);
        measure(d.file, "quendel write", n, [&] { return quendelWrite(kind, value); });
      } catch (const std::exception& error) {
        printFailure(d.file, "quendel write", error);
      }
    }
    measure(d.file, "C++/Tree read", n, [&] { return xsdRead(kind, d); });
    try {
      const std::unique_ptr<X> value = xsdRead(kind, d);
      measure(d.file, "C++/Tree write", n, [&] { return xsdWrite(kind, *value, d); });
    } catch (const std::exception& error) {
      printFailure(d.file, "C++/Tree write", error);
    }
  }
}

void printMemory() {
  std::printf(
      "peak: the most bytes held at once through operator new during the call (the DOM and the\n"
      "objects; for a write the new DOM and the written bytes); retained: what the result holds\n"
      "(the objects, or the written bytes); both also per input byte. quendel reads with the\n"
      "benchmarks' DocumentParser, made before.\n\n");
  std::printf("| %-31s | %-14s | %12s | %8s | %12s | %8s |\n", "document", "side", "peak bytes",
              "per byte", "retained", "per byte");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(33, '-').c_str(), std::string(16, '-').c_str(),
              std::string(14, '-').c_str(), std::string(10, '-').c_str(),
              std::string(14, '-').c_str(), std::string(10, '-').c_str());
  documentParser();
  measureKind(xccdfKind(), true);
  measureKind(ocilKind(), true);
  measureKind(cpeKind(), true);
  measureKind(dataStreamKind("datastream", "-ds.xml"), kOurDataStreams);
  measureKind(dataStreamKind("datastream12", "-ds-1.2.xml"), kOurDataStreams);
  measureKind(ovalKind(), kOurDataStreams);
}

// ---- round trip -------------------------------------------------------------------------------

template <class Q, class X>
int roundTrip(const Kind<Q, X>& kind, bool ours, const fs::path& in, const fs::path& out) {
  Document d;
  d.file = in.filename().string();
  d.bytes = readFile(in);
  d.prefixes = rootPrefixes(d.bytes, d.file);
  if (ours) {
    if constexpr (std::is_same_v<Q, Absent>) {
      throw std::runtime_error(
          "quendel's classes of the data stream schema are not built "
          "(QUENDEL_SCAP_BENCH_DATASTREAMS)");
    } else {
      writeFile(out, quendelWrite(kind, quendelRead(kind, d)));
    }
  } else {
    writeFile(out, xsdWrite(kind, *xsdRead(kind, d), d));
  }
  return 0;
}

int roundTrip(const std::string& side, const std::string& kind, const fs::path& in,
              const fs::path& out) {
  const bool ours = side == "quendel";
  if (!ours && side != "xsd") throw std::runtime_error("no side " + side);
  if (kind == "xccdf") return roundTrip(xccdfKind(), ours, in, out);
  if (kind == "ocil") return roundTrip(ocilKind(), ours, in, out);
  if (kind == "cpe_dictionary") return roundTrip(cpeKind(), ours, in, out);
  if (kind == "datastream" || kind == "datastream12") {
    return roundTrip(dataStreamKind(kind, ""), ours, in, out);
  }
  if (kind == "oval") return roundTrip(ovalKind(), ours, in, out);
  throw std::runtime_error("no kind " + kind);
}

}  // namespace
}  // namespace quendel::peer

int main(int argc, char** argv) {
  xercesc::XMLPlatformUtils::Initialize();
  int status = 0;
  try {
    if (argc == 2 && std::strcmp(argv[1], "--memory") == 0) {
      quendel::peer::printMemory();
    } else if (argc >= 2 && std::strcmp(argv[1], "--round-trip") == 0) {
      if (argc != 6) {
        std::fprintf(stderr, "usage: quendel_peer_scap --round-trip SIDE KIND IN OUT\n");
        status = 2;
      } else {
        status = quendel::peer::roundTrip(argv[2], argv[3], argv[4], argv[5]);
      }
    } else {
      benchmark::Initialize(&argc, argv);
      if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        status = 1;
      } else {
        quendel::peer::registerAll();
        quendel::bench::registerBenchmarks();
        benchmark::RunSpecifiedBenchmarks();
      }
      benchmark::Shutdown();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quendel_peer_scap: %s\n", error.what());
    status = 1;
  }
  quendel::peer::parserSlot().reset();
  xercesc::XMLPlatformUtils::Terminate();
  return status;
}
