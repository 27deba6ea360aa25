// SCAP source data streams (Debian ssg-debian, about 6 MB each), one process per side and
// operation, so that the peak memory of each is its own (getrusage's maxrss at the end of the
// run). The sides are quendel's classes generated from the data stream schema and every schema it
// imports (one unit, --inline-imports) and CodeSynthesis XSD's C++/Tree classes of the same
// schemas (polymorphic, ordered mixed content, wildcards kept: see CMakeLists.txt). Run through
// bench/peer/scap, which prints the table.
//
//   quendel_peer_scap SIDE OPERATION FILE [REPETITIONS]
//       SIDE is quendel or xsd; OPERATION one of
//         parse   bytes to objects, not validating (quendel: a reused DocumentParser without node
//                 locations; C++/Tree: its parsing function with dont_validate)
//         write   the objects (read once beforehand) to bytes, not indented
//       prints "OPERATION SIDE BYTES median_seconds=S peak_rss_kib=K"
//   quendel_peer_scap SIDE roundtrip FILE OUT
//       reads FILE and writes it back to OUT (for infoset_equal.py: how much each side keeps)
#include "scap.hpp"

#include "scap-source-data-stream_1.3.hxx"

#include <quendel/document.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/framework/MemBufInputSource.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const xml_schema::flags kXsdRead =
    xml_schema::flags::dont_initialize | xml_schema::flags::dont_validate;
const xml_schema::flags kXsdWrite =
    xml_schema::flags::dont_initialize | xml_schema::flags::dont_pretty_print;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

long peakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

template <class Call>
double medianSeconds(int repetitions, Call call) {
  std::vector<double> seconds;
  for (int i = 0; i < repetitions; ++i) {
    const auto start = std::chrono::steady_clock::now();
    call();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

quendel::ParseOptions readOptions() {
  quendel::ParseOptions options;
  options.recordLocations = false;
  return options;
}

scap::Data_stream_collection quendelRead(quendel::DocumentParser& parser,
                                         const std::string& bytes) {
  return scap::parseData_stream_collection(parser, bytes, "data-stream.xml");
}

std::string quendelWrite(const scap::Data_stream_collection& value) {
  quendel::SerialiseOptions exact;
  exact.pretty = false;
  return scap::serialiseData_stream_collection(value, exact);
}

std::unique_ptr<peer_scap::ds::data_stream_collection> xsdRead(const std::string& bytes) {
  xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                    "data-stream.xml");
  return peer_scap::ds::data_stream_collection_(source, kXsdRead);
}

std::string xsdWrite(const peer_scap::ds::data_stream_collection& value) {
  xml_schema::namespace_infomap map;
  map["ds"].name = "http://scap.nist.gov/schema/scap/source/1.2";
  std::ostringstream out;
  peer_scap::ds::data_stream_collection_(out, value, map, "UTF-8", kXsdWrite);
  return out.str();
}

int run(const std::string& side, const std::string& operation, const std::string& path,
        const std::string& last) {
  const bool ours = side == "quendel";
  if (!ours && side != "xsd") throw std::runtime_error("no side " + side);
  const std::string bytes = readFile(path);
  if (operation == "roundtrip") {
    if (ours) {
      quendel::DocumentParser parser(readOptions());
      writeFile(last, quendelWrite(quendelRead(parser, bytes)));
    } else {
      writeFile(last, xsdWrite(*xsdRead(bytes)));
    }
    return 0;
  }
  const int repetitions = last.empty() ? 5 : std::max(1, std::atoi(last.c_str()));
  double seconds = 0;
  std::size_t sink = 0;
  if (operation == "parse") {
    if (ours) {
      quendel::DocumentParser parser(readOptions());
      seconds = medianSeconds(repetitions, [&] { sink += quendelRead(parser, bytes).id.size(); });
    } else {
      seconds = medianSeconds(repetitions, [&] { sink += xsdRead(bytes)->id().size(); });
    }
  } else if (operation == "write") {
    if (ours) {
      quendel::DocumentParser parser(readOptions());
      const scap::Data_stream_collection value = quendelRead(parser, bytes);
      seconds = medianSeconds(repetitions, [&] { sink += quendelWrite(value).size(); });
    } else {
      const auto value = xsdRead(bytes);
      seconds = medianSeconds(repetitions, [&] { sink += xsdWrite(*value).size(); });
    }
  } else {
    throw std::runtime_error("no operation " + operation);
  }
  if (sink == 0) std::abort();
  std::printf("%s %s %zu median_seconds=%.6f peak_rss_kib=%ld\n", operation.c_str(), side.c_str(),
              bytes.size(), seconds, peakRssKib());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fprintf(stderr, "usage: quendel_peer_scap SIDE OPERATION FILE [REPETITIONS|OUT]\n");
    return 2;
  }
  quendel::XercesInitializerGuard guard;
  try {
    return run(argv[1], argv[2], argv[3], argc == 5 ? argv[4] : "");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quendel_peer_scap: %s\n", error.what());
    return 1;
  }
}
