// Large documents, one process per side and operation, so that the peak memory of each is its own
// (getrusage's maxrss at the end of the run). The documents are catalogues in the shape of
// examples/catalogue/make_large_catalogue.cmake (a root holding a long run of <item>), made to a
// size; the sides are quendel's generated classes and CodeSynthesis XSD's C++/Tree classes of the
// same schema. Run through bench/peer/large, which makes the documents and prints the table.
//
//   quendel_peer_large make FILE BYTES
//       writes a catalogue of about BYTES bytes to FILE
//   quendel_peer_large SIDE OPERATION FILE [REPETITIONS]
//       SIDE is quendel or xsd; OPERATION one of
//         parse        bytes to objects, not validating (quendel: a reused DocumentParser dropping
//                      whitespace between elements, no locations; C++/Tree: its parsing function
//                      with dont_validate)
//         parse-valid  the same, validating (quendel: the schema loaded once; C++/Tree: a reused
//                      validating DOMLSParser with the schema in a grammar pool, then its parsing
//                      function from the DOMDocument)
//         bind         objects from the same DOM, parsed once beforehand by quendel::parseDocument
//         write        the objects (bound once beforehand) to a new DOM document
//         stream       quendel only: the file read by the generated streamCatalogueItem
//                      (ElementStream), each <item> bound and dropped; the file is not read into
//                      memory
//         stream-valid the same, validating
//         stream-copy  the same, each item written back by the generated CatalogueItemWriter
//                      (ElementWriter) to FILE.copy (removed after); the count printed is the
//                      items written
//       prints "OPERATION SIDE BYTES median_seconds=S peak_rss_kib=K heap_per_byte=H", where H is
//       the bytes the objects hold (counted through operator new) per input byte, 0 where the
//       operation makes no objects that stay
//   quendel_peer_large foomatic ROOT
//       the objects' heap per input byte and the binding time over every document of the foomatic
//       printer database under ROOT (printer, driver, option), both sides, from the same DOMs
#include "counting_new.hpp"
#include "inputs.hpp"

#include "catalogue.hpp"
#include "driver.hpp"
#include "option.hpp"
#include "printer.hpp"

#include "peer/catalogue/catalogue.hxx"
#include "peer/driver/driver.hxx"
#include "peer/option/option.hxx"
#include "peer/printer/printer.hxx"

#include <quendel/document.hpp>
#include <quendel/members.hpp>
#include <quendel/utf8.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/Wrapper4InputSource.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quendel::peer {
namespace {

using namespace xercesc;

const std::string kCatalogueSchema = QUENDEL_PEER_CATALOGUE_XSD;
const xml_schema::flags kXsdNoValidation =
    xml_schema::flags::dont_initialize | xml_schema::flags::dont_validate;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long peakRssKib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// C++/Tree at its best for many documents: one validating DOMLSParser set up as its parsing
// functions set theirs, the schema loaded once into a grammar pool.
class XsdPooledParser {
 public:
  explicit XsdPooledParser(const std::string& schema)
      : pool_(std::make_unique<XMLGrammarPoolImpl>(XMLPlatformUtils::fgMemoryManager)) {
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    parser_ = implementation->createLSParser(DOMImplementationLS::MODE_SYNCHRONOUS, nullptr,
                                             XMLPlatformUtils::fgMemoryManager, pool_.get());
    DOMConfiguration* c = parser_->getDomConfig();
    c->setParameter(XMLUni::fgDOMComments, false);
    c->setParameter(XMLUni::fgDOMDatatypeNormalization, true);
    c->setParameter(XMLUni::fgDOMEntities, false);
    c->setParameter(XMLUni::fgDOMNamespaces, true);
    c->setParameter(XMLUni::fgDOMElementContentWhitespace, false);
    c->setParameter(XMLUni::fgDOMValidate, true);
    c->setParameter(XMLUni::fgXercesSchema, true);
    c->setParameter(XMLUni::fgXercesSchemaFullChecking, false);
    c->setParameter(XMLUni::fgXercesUseCachedGrammarInParse, true);
    c->setParameter(XMLUni::fgXercesLoadSchema, false);
    c->setParameter(XMLUni::fgXercesUserAdoptsDOMDocument, true);
    const std::u16string path = quendel::fromUtf8(schema);
    if (parser_->loadGrammar(path.c_str(), Grammar::SchemaGrammarType, true) == nullptr) {
      throw std::runtime_error("cannot load " + schema);
    }
    pool_->lockPool();
  }
  ~XsdPooledParser() { parser_->release(); }
  XsdPooledParser(const XsdPooledParser&) = delete;
  XsdPooledParser& operator=(const XsdPooledParser&) = delete;

  quendel::DocumentPtr parse(const std::string& bytes, const char* name) {
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), name);
    Wrapper4InputSource input(&source, false);
    return quendel::DocumentPtr(parser_->parse(&input));
  }

 private:
  std::unique_ptr<XMLGrammarPoolImpl> pool_;
  DOMLSParser* parser_ = nullptr;
};

// The median of `repetitions` timed calls of `call`.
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

// The bytes the result of `make` holds, counted through operator new.
template <class Make>
std::size_t heldBytes(Make make) {
  std::size_t retained = 0;
  startCounting();
  auto result = make();
  stopCounting(retained);
  return retained;
}

void report(const std::string& operation, const std::string& side, std::size_t bytes,
            double seconds, double heapPerByte) {
  std::printf("%s %s %zu median_seconds=%.6f peak_rss_kib=%ld heap_per_byte=%.3f\n",
              operation.c_str(), side.c_str(), bytes, seconds, peakRssKib(), heapPerByte);
}

int makeCatalogue(const std::string& path, std::size_t bytes) {
  const double perItem = static_cast<double>(catalogueText(1000).size()) / 1000.0;
  const auto items = static_cast<std::size_t>(static_cast<double>(bytes) / perItem);
  std::ofstream out(path, std::ios::binary);
  const std::string text = catalogueText(std::max<std::size_t>(items, 1));
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
  std::printf("%s: %zu items, %zu bytes\n", path.c_str(), items, text.size());
  return 0;
}

int runCatalogue(const std::string& side, const std::string& operation, const std::string& path,
                 int repetitions) {
  const bool quendelSide = side == "quendel";
  if (!quendelSide && side != "xsd") throw std::runtime_error("no side " + side);
  if (operation == "stream-copy") {
    // Read child by child and written back child by child through the generated functions: the
    // root's attributes and the members before the items are in `head` by the first item, when
    // the writer starts; the members after them are set before it finishes.
    if (!quendelSide) throw std::runtime_error("C++/Tree has no streaming read here");
    quendel::ParseOptions options;
    options.maxBytes = std::size_t{1} << 40;
    const std::string copy = path + ".copy";
    std::uint64_t written = 0;
    const double seconds = medianSeconds(repetitions, [&] {
      catalogue::Catalogue head;
      std::optional<catalogue::CatalogueItemWriter> writer;
      catalogue::streamCatalogueItem(
          path, head,
          [&](catalogue::Item&& item) {
            if (!writer) writer.emplace(copy, head);
            writer->write(item);
          },
          options);
      if (!writer) writer.emplace(copy, head);
      writer->head() = std::move(head);
      writer->finish();
      written = writer->count();
    });
    if (std::getenv("QUENDEL_KEEP_COPY") == nullptr) std::remove(copy.c_str());
    report(operation, side, static_cast<std::size_t>(written), seconds, 0);
    return written == 0 ? 1 : 0;
  }
  if (operation == "stream" || operation == "stream-valid") {
    if (!quendelSide) throw std::runtime_error("C++/Tree has no streaming read here");
    quendel::ParseOptions options;
    options.maxBytes = std::size_t{1} << 40;
    if (operation == "stream-valid") options.schema = quendel::Schema(kCatalogueSchema);
    std::size_t items = 0;
    const double seconds = medianSeconds(repetitions, [&] {
      catalogue::streamCatalogueItem(
          path, [&](catalogue::Item&& item) { items += item.inStock ? 1 : 0; }, options);
    });
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    const auto bytes = static_cast<std::size_t>(std::ftell(file));
    std::fclose(file);
    report(operation, side, bytes, seconds, 0);
    return items == 0 ? 1 : 0;
  }

  const std::string text = readFile(path);
  const char* name = "catalogue.xml";
  quendel::ParseOptions options;
  options.maxBytes = std::size_t{1} << 40;
  options.dropWhitespaceBetweenElements = true;
  options.recordLocations = false;
  double seconds = 0;
  double heap = 0;
  if (operation == "parse" || operation == "parse-valid") {
    const bool valid = operation == "parse-valid";
    if (quendelSide) {
      if (valid) options.schema = quendel::Schema(kCatalogueSchema);
      quendel::DocumentParser parser(options);
      seconds = medianSeconds(repetitions, [&] {
        const catalogue::Catalogue value = catalogue::parseCatalogue(parser, text, name);
        if (value.item.empty()) std::abort();
      });
    } else if (valid) {
      XsdPooledParser parser(kCatalogueSchema);
      seconds = medianSeconds(repetitions, [&] {
        const quendel::DocumentPtr document = parser.parse(text, name);
        if (peer_catalogue::catalogue(*document, kXsdNoValidation)->item().empty()) std::abort();
      });
    } else {
      seconds = medianSeconds(repetitions, [&] {
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), name);
        if (peer_catalogue::catalogue(source, kXsdNoValidation)->item().empty()) std::abort();
      });
    }
  } else if (operation == "bind" || operation == "write") {
    quendel::ParseOptions plain;
    plain.maxBytes = options.maxBytes;
    const quendel::DocumentPtr document = quendel::parseDocument(text, name, plain);
    if (operation == "bind") {
      if (quendelSide) {
        heap = static_cast<double>(
            heldBytes([&] { return catalogue::readCatalogue(document.get()); }));
        seconds = medianSeconds(repetitions, [&] {
          if (catalogue::readCatalogue(document.get()).item.empty()) std::abort();
        });
      } else {
        heap = static_cast<double>(
            heldBytes([&] { return peer_catalogue::catalogue(*document, kXsdNoValidation); }));
        seconds = medianSeconds(repetitions, [&] {
          if (peer_catalogue::catalogue(*document, kXsdNoValidation)->item().empty()) std::abort();
        });
      }
      heap /= static_cast<double>(text.size());
    } else if (quendelSide) {
      const catalogue::Catalogue value = catalogue::readCatalogue(document.get());
      seconds = medianSeconds(repetitions, [&] {
        const quendel::DocumentPtr written = catalogue::writeCatalogue(value);
        if (written == nullptr) std::abort();
      });
    } else {
      const auto value = peer_catalogue::catalogue(*document, kXsdNoValidation);
      seconds = medianSeconds(repetitions, [&] {
        const quendel::DocumentPtr written(
            peer_catalogue::catalogue(*value, xml_schema::namespace_infomap(),
                                      xml_schema::flags::dont_initialize)
                .release());
        if (written == nullptr) std::abort();
      });
    }
  } else {
    throw std::runtime_error("no operation " + operation);
  }
  report(operation, side, text.size(), seconds, heap);
  return 0;
}

// Binding every document of one vocabulary from DOMs parsed beforehand: the objects' heap per
// input byte and the time, both sides.
template <class Read, class XsdRead>
void foomaticVocabulary(const std::string& root, const std::string& vocabulary,
                        const std::string& folder, Read read, XsdRead xsdRead) {
  const std::string schema = root + "/xmlschema/" + vocabulary + ".xsd";
  const std::vector<Document>& documents = foomaticDocuments(root, folder, schema);
  std::vector<quendel::DocumentPtr> doms;
  std::size_t bytes = 0;
  for (const Document& d : documents) {
    doms.push_back(quendel::parseDocument(d.bytes, d.name));
    bytes += d.bytes.size();
  }
  const std::size_t held = heldBytes([&] {
    std::vector<decltype(read(doms.front().get()))> all;
    for (const auto& d : doms) all.push_back(read(d.get()));
    return all;
  });
  const std::size_t xsdHeld = heldBytes([&] {
    std::vector<decltype(xsdRead(*doms.front()))> all;
    for (const auto& d : doms) all.push_back(xsdRead(*d));
    return all;
  });
  const double seconds = medianSeconds(5, [&] {
    for (const auto& d : doms) read(d.get());
  });
  const double xsdSeconds = medianSeconds(5, [&] {
    for (const auto& d : doms) xsdRead(*d);
  });
  std::printf(
      "foomatic %s: %zu documents, %zu bytes; heap per input byte quendel %.3f, C++/Tree %.3f; "
      "binding every document quendel %.4f s, C++/Tree %.4f s (ratio %.2f)\n",
      vocabulary.c_str(), documents.size(), bytes,
      static_cast<double>(held) / static_cast<double>(bytes),
      static_cast<double>(xsdHeld) / static_cast<double>(bytes), seconds, xsdSeconds,
      seconds / xsdSeconds);
}

int runFoomatic(const std::string& root) {
  foomaticVocabulary(
      root, "printer", "printer",
      [](const DOMDocument* d) { return foomatic_printer::readPrinter(d); },
      [](const DOMDocument& d) { return peer_printer::printer_(d, kXsdNoValidation); });
  foomaticVocabulary(
      root, "driver", "driver", [](const DOMDocument* d) { return foomatic_driver::readDriver(d); },
      [](const DOMDocument& d) { return peer_driver::driver_(d, kXsdNoValidation); });
  foomaticVocabulary(
      root, "option", "opt", [](const DOMDocument* d) { return foomatic_option::readOption(d); },
      [](const DOMDocument& d) { return peer_option::option_(d, kXsdNoValidation); });
  releaseInputs();
  return 0;
}

int usage() {
  std::fprintf(stderr,
               "usage: quendel_peer_large make FILE BYTES\n"
               "       quendel_peer_large quendel|xsd "
               "parse|parse-valid|bind|write|stream|stream-valid|stream-copy FILE "
               "[REPETITIONS]\n"
               "       quendel_peer_large foomatic ROOT\n");
  return 2;
}

}  // namespace
}  // namespace quendel::peer

int main(int argc, char** argv) try {
  using namespace quendel::peer;
  if (argc < 3) return usage();
  const std::string first = argv[1];
  if (first == "make") {
    if (argc != 4) return usage();
    return makeCatalogue(argv[2], std::stoul(argv[3]));
  }
  const quendel::XercesInitializerGuard guard;
  if (first == "foomatic") return runFoomatic(argv[2]);
  if (argc < 4) return usage();
  const int repetitions = argc > 4 ? std::stoi(argv[4]) : 3;
  return runCatalogue(first, argv[2], argv[3], repetitions);
} catch (const std::exception& error) {
  std::fprintf(stderr, "quendel_peer_large: %s\n", error.what());
  return 1;
}
