// What C++/Tree keeps: reads every document of one foomatic folder with the peer's classes,
// writes each back into OUTPUT/<folder>/ and a manifest OUTPUT/<folder>.manifest in the form
// tests/realdata/infoset_equal.py reads, so that the same infoset check that quendel's classes pass
// shows where the peer's written documents differ from their originals.
//
//   quendel_peer_round_trip ROOT FOLDER OUTPUT     (FOLDER: printer, driver or opt)
#include "peer/driver/driver.hxx"
#include "peer/option/option.hxx"
#include "peer/printer/printer.hxx"

#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// dont_initialize leaves the Xerces runtime to main, which starts it once before the first read
// and ends it after the last write. dont_validate switches off the parser's schema validation, so
// a rejection comes from malformed XML or from the generated constructors.
const xml_schema::flags kFlags =
    xml_schema::flags::dont_initialize | xml_schema::flags::dont_validate;

// Read takes a path and returns something pointer-like to the document object, Write takes a
// stream and that object, so one body serves all three schemas. An xml_schema::exception only
// marks its document as rejected and the loop goes on; another exception type leaves the function
// and ends the run in main's handler. Rejections do not change the returned 0.
template <class Read, class Write>
int roundTrip(const fs::path& source, const fs::path& output, const std::string& folder,
              Read read, Write write) {
  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(source)) {
    if (entry.path().extension() == ".xml") documents.push_back(entry.path());
  }
  // directory_iterator gives no particular order; sorting makes the manifest come out the same on
  // every run.
  std::sort(documents.begin(), documents.end());
  fs::create_directories(output / folder);
  std::ofstream manifest(output / (folder + ".manifest"));
  std::size_t written = 0, rejected = 0;
  for (const fs::path& path : documents) {
    const std::string name = path.filename().string();
    try {
      auto value = read(path.string());
      // Opened only after the read has succeeded, so a document refused while reading gets no
      // output file. Binary mode keeps the serializer's bytes on platforms that translate line
      // ends.
      std::ofstream out(output / folder / name, std::ios::binary);
      write(out, *value);
      manifest << "written\t" << name << '\n';
      ++written;
    } catch (const xml_schema::exception& error) {
      std::string reason = error.what();
      // A manifest record is one line with tab-separated fields, so a message of several lines has
      // to be flattened.
      std::replace(reason.begin(), reason.end(), '\n', ' ');
      manifest << "rejected\t" << name << '\t' << reason << '\n';
      ++rejected;
    }
  }
  std::cout << folder << ": " << written << " written back by C++/Tree, " << rejected
            << " rejected\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: quendel_peer_round_trip ROOT FOLDER OUTPUT\n";
    return 2;
  }
  const fs::path source = fs::path(argv[1]) / "db" / "source" / argv[2];
  const std::string folder = argv[2];
  xercesc::XMLPlatformUtils::Initialize();
  // Stays 2 when the folder name matches no branch, the same status as a wrong argument count; an
  // exception gives 1.
  int status = 2;
  try {
    // Left empty: the writers get no prefixes or schema locations to declare.
    const xml_schema::namespace_infomap map;
    if (folder == "printer") {
      status = roundTrip(
          source, argv[3], folder, [](const std::string& p) { return peer_printer::printer_(p, kFlags); },
          [&map](std::ostream& o, const peer_printer::printer& v) {
            peer_printer::printer_(o, v, map, "UTF-8", xml_schema::flags::dont_initialize);
          });
    } else if (folder == "driver") {
      status = roundTrip(
          source, argv[3], folder, [](const std::string& p) { return peer_driver::driver_(p, kFlags); },
          [&map](std::ostream& o, const peer_driver::driver& v) {
            peer_driver::driver_(o, v, map, "UTF-8", xml_schema::flags::dont_initialize);
          });
    } else if (folder == "opt") {
      status = roundTrip(
          source, argv[3], folder, [](const std::string& p) { return peer_option::option_(p, kFlags); },
          [&map](std::ostream& o, const peer_option::option& v) {
            peer_option::option_(o, v, map, "UTF-8", xml_schema::flags::dont_initialize);
          });
    } else {
      std::cerr << "quendel_peer_round_trip: unknown folder " << folder << '\n';
    }
  } catch (const std::exception& error) {
    std::cerr << "quendel_peer_round_trip: " << error.what() << '\n';
    status = 1;
  }
  // Placed after the try block so that it runs on failure too, and only once the documents and
  // parser objects made inside are destroyed.
  xercesc::XMLPlatformUtils::Terminate();
  return status;
}
