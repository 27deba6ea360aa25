// Document parsing, one option at a time, each beside the same parse without it: node locations,
// the safety checks, parser reuse, a cached grammar, dropped ignorable whitespace and whitespace
// between elements dropped without a grammar. The heap a
// parsed document holds per input byte is reported as a counter of the locations pair.
#include "pairs.hpp"

#include <quendel/document.hpp>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace quendel::bench {
namespace {

using namespace xercesc;

// A catalogue of `count` items, pretty-printed.
const std::string& catalogue(std::size_t count) {
  static std::map<std::size_t, std::string> made;
  std::string& text = made[count];
  if (text.empty()) {
    text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<catalogue>\n";
    for (std::size_t i = 0; i < count; ++i) {
      const std::string n = std::to_string(i);
      text += "  <item id=\"i" + n + "\">\n    <name>Item number " + n + "</name>\n    <price>" +
              n + ".50</price>\n    <inStock>" + (i % 2 == 0 ? "true" : "false") +
              "</inStock>\n  </item>\n";
    }
    text += "</catalogue>\n";
  }
  return text;
}

const char kSchemaText[] = R"(<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="catalogue">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="item" minOccurs="0" maxOccurs="unbounded">
          <xs:complexType>
            <xs:sequence>
              <xs:element name="name" type="xs:string"/>
              <xs:element name="price" type="xs:decimal"/>
              <xs:element name="inStock" type="xs:boolean"/>
            </xs:sequence>
            <xs:attribute name="id" type="xs:ID" use="required"/>
          </xs:complexType>
        </xs:element>
      </xs:sequence>
    </xs:complexType>
  </xs:element>
</xs:schema>
)";

// The schema in a file of its own for the whole run.
const std::string& schemaPath() {
  static const std::string path = [] {
    const std::string p = "/tmp/quendel-bench-catalogue-" + std::to_string(::getpid()) + ".xsd";
    std::ofstream(p) << kSchemaText;
    std::atexit([] { std::remove(schemaPath().c_str()); });
    return p;
  }();
  return path;
}

// Never destroyed: a grammar must not outlive the parser's termination at the end of main.
const Schema& schema() {
  static const Schema* const compiled = new Schema(schemaPath());
  return *compiled;
}

ParseOptions options(bool locations, bool validating, bool dropWhitespace = false) {
  ParseOptions o;
  o.recordLocations = locations;
  o.dropWhitespaceBetweenElements = dropWhitespace;
  if (validating) o.schema = schema();
  o.maxAttributes = 256;
  return o;
}

std::size_t childCount(const DOMDocument* document) {
  return document->getDocumentElement()->getChildNodes()->getLength();
}

// Bytes allocated from the heap, the blocks malloc maps on their own included.
std::size_t heapInUse() {
  const struct mallinfo2 info = ::mallinfo2();
  return info.uordblks + info.hblkhd;
}

// quendel's parser, made once, every document parsed and released in the loop.
Body reusedParser(std::size_t count, bool locations, bool validating, bool dropWhitespace = false) {
  return [=](benchmark::State& state) {
    const std::string& text = catalogue(count);
    DocumentParser parser(options(locations, validating, dropWhitespace));
    if (!validating) {
      // The heap the parsed document holds, per byte of input.
      const std::size_t before = heapInUse();
      const DocumentPtr kept = parser.parse(text, "catalogue.xml");
      const std::size_t after = heapInUse();
      state.counters["heap_per_input_byte"] =
          static_cast<double>(after - before) / static_cast<double>(text.size());
    }
    timedLoop(state, [&] {
      const DocumentPtr document = parser.parse(text, "catalogue.xml");
      benchmark::DoNotOptimize(childCount(document.get()));
    });
  };
}

// A new quendel parser for every document.
Body oneOffParser(std::size_t count) {
  return [=](benchmark::State& state) {
    const std::string& text = catalogue(count);
    const ParseOptions o = options(false, false);
    timedLoop(state, [&] {
      const DocumentPtr document = parseDocument(text, "catalogue.xml", o);
      benchmark::DoNotOptimize(childCount(document.get()));
    });
  };
}

// Xerces-C's own parser, reused: namespaces on, nothing else set (validating: against a grammar
// pool that holds the schema, keeping ignorable whitespace, as Xerces-C does by default).
Body bareParser(std::size_t count, bool validating, bool reloadGrammar) {
  return [=](benchmark::State& state) {
    const std::string& text = catalogue(count);
    XMLGrammarPoolImpl pool;
    XercesDOMParser parser(nullptr, XMLPlatformUtils::fgMemoryManager, &pool);
    parser.setDoNamespaces(true);
    if (validating) {
      parser.setDoSchema(true);
      parser.setValidationScheme(XercesDOMParser::Val_Always);
      parser.useCachedGrammarInParse(true);
      if (!reloadGrammar) {
        parser.loadGrammar(schemaPath().c_str(), Grammar::SchemaGrammarType, true);
        pool.lockPool();
      }
    }
    timedLoop(state, [&] {
      if (reloadGrammar) {
        parser.resetCachedGrammarPool();
        parser.loadGrammar(schemaPath().c_str(), Grammar::SchemaGrammarType, true);
      }
      MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(),
                               "catalogue.xml");
      parser.parse(source);
      DOMDocument* document = parser.adoptDocument();
      benchmark::DoNotOptimize(childCount(document));
      document->release();
    });
  };
}

// The catalogue of `count` items parsed once; `mixed`: each name holds an element beside its text.
// Never destroyed: a document must not outlive the parser's termination at the end of main.
const DocumentPtr& parsedCatalogue(std::size_t count, bool mixed) {
  static auto* const made = new std::map<std::pair<std::size_t, bool>, DocumentPtr>;
  DocumentPtr& document = (*made)[{count, mixed}];
  if (!document) {
    std::string text = catalogue(count);
    if (mixed) {
      for (std::size_t at = text.find("<name>"); at != std::string::npos;
           at = text.find("<name>", at + 1)) {
        text.insert(at + 6, "<b>new</b> ");
      }
    }
    document = parseDocument(text, "catalogue.xml");
  }
  return document;
}

// quendel's serialiser, pretty-printed: the tree checked, then Xerces-C's serialiser.
Body quendelSerialiser(std::size_t count, bool mixed) {
  return [=](benchmark::State& state) {
    const DOMDocument* document = parsedCatalogue(count, mixed).get();
    timedLoop(state, [&] { benchmark::DoNotOptimize(serialiseDocument(document).size()); });
  };
}

// Appends Xerces-C's bytes to a string, as quendel's serialiser does.
class StringTarget final : public XMLFormatTarget {
 public:
  void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter* const) override {
    text.append(reinterpret_cast<const char*>(bytes), count);
  }
  std::string text;
};

// Xerces-C's serialiser alone, pretty-printed into a string.
Body bareSerialiser(std::size_t count, bool mixed) {
  return [=](benchmark::State& state) {
    const DOMDocument* document = parsedCatalogue(count, mixed).get();
    DOMImplementation* implementation = DOMImplementation::getImplementation();
    timedLoop(state, [&] {
      DOMLSSerializer* serializer = implementation->createLSSerializer();
      serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
      serializer->getDomConfig()->setParameter(XMLUni::fgDOMWRTXercesPrettyPrint, false);
      DOMLSOutput* output = implementation->createLSOutput();
      output->setEncoding(u"UTF-8");
      StringTarget target;
      output->setByteStream(&target);
      serializer->write(document, output);
      benchmark::DoNotOptimize(target.text.size());
      output->release();
      serializer->release();
    });
  };
}

}  // namespace

void registerDocumentPairs() {
  for (const std::size_t count : {std::size_t{1000}, std::size_t{20000}}) {
    const std::string size = std::to_string(count);
    const auto items = static_cast<std::int64_t>(count);
    // Locations recorded against none.
    registerPair("parse_locations", size, 1.10, items, reusedParser(count, true, false),
                 reusedParser(count, false, false));
    // The limits and refusals against Xerces-C's parser with nothing set.
    registerPair("parse_safe", size, 1.10, items, reusedParser(count, false, false),
                 bareParser(count, false, false));
    // Validation with ignorable whitespace dropped against Xerces-C keeping it.
    registerPair("parse_validating", size, 1.0, items, reusedParser(count, false, true),
                 bareParser(count, true, false));
    // Whitespace between elements dropped before its nodes are made, against kept.
    registerPair("parse_whitespace_dropped", size, 0.85, items,
                 reusedParser(count, false, false, true), reusedParser(count, false, false));
  }
  // Costs per document, not per item, at one item: one size each, since the per-item cost of the
  // bare side falls with the size by design.
  // One parser reused against a new parser per document.
  registerPair("parse_reused", "1", 1.0, 1, reusedParser(1, false, false), oneOffParser(1));
  // A grammar compiled once against one loaded for every document.
  registerPair("parse_grammar_cached", "1", 1.0, 1, reusedParser(1, false, true),
               bareParser(1, true, true));
  // Serialising, pretty-printed, against Xerces-C's serialiser alone: the tree checked first
  // (characters, depth, mixed content) and, with mixed content, a filter that keeps it exact.
  registerPair("serialise", "20000", 1.6, 20000, quendelSerialiser(20000, false),
               bareSerialiser(20000, false));
  registerPair("serialise_mixed", "20000", 1.8, 20000, quendelSerialiser(20000, true),
               bareSerialiser(20000, true));
}

}  // namespace quendel::bench
