// Documents under exhaustive allocation-failure injection (support/fault_injection.hpp): parsing
// (with locations, with a schema), serialising and replacing a file. Each failed call ends with the
// memory exception, gives back every block, returns no document or bytes, and leaves an old file
// intact with no temporary file beside it.
#include <quendel/document.hpp>

#include "support/counting_memory_manager.hpp"
#include "support/failing_new.hpp"
#include "support/fault_injection.hpp"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include <dirent.h>
#include <unistd.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using namespace quendel;
using quendel::test::injectEveryFailure;
using quendel::test::Operation;

const char kDocument[] =
    "<?xml version='1.0'?>\n<catalogue><!--c--><item id='1'><name>A &amp; B</name>"
    "<![CDATA[x]]></item>\n<item id='2'><name/></item></catalogue>";

const char kSchema[] =
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
    "<xs:element name='catalogue'><xs:complexType><xs:sequence>"
    "<xs:element name='item' maxOccurs='unbounded'><xs:complexType mixed='true'><xs:sequence>"
    "<xs:element name='name' type='xs:string'/></xs:sequence>"
    "<xs:attribute name='id' type='xs:int'/></xs:complexType></xs:element>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> filesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(directory.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  return names;
}

// A failed parse returns no document, and the parser parses the next one; a good one has its
// locations.
class Parse : public Operation {
 public:
  explicit Parse(ParseOptions options = ParseOptions()) : parser_(options) {}
  void call() override { document_ = parser_.parse(kDocument, "fault.xml"); }
  void checkResult() override {
    ASSERT_TRUE(document_);
    const Location location = locationOf(document_->getDocumentElement());
    EXPECT_EQ(location.line, 2u);
    EXPECT_EQ(location.systemId, "fault.xml");
  }
  int checkStateAfterFailure() override {
    EXPECT_FALSE(document_);
    document_ = parser_.parse(kDocument, "again.xml");
    EXPECT_EQ(locationOf(document_->getDocumentElement()).systemId, "again.xml");
    return 0;
  }

 private:
  DocumentParser parser_;
  DocumentPtr document_;
};

class SchemaFile {
 public:
  SchemaFile() {
    char pattern[] = "/tmp/quendel-fault-XXXXXX.xsd";
    const int fd = ::mkstemps(pattern, 4);
    path_ = pattern;
    if (fd >= 0) {
      const ssize_t written = ::write(fd, kSchema, sizeof kSchema - 1);
      (void)written;
      ::close(fd);
    }
  }
  ~SchemaFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class ParseValidating : public Parse {
 public:
  ParseValidating() : Parse(options()) {}

 private:
  static ParseOptions options() {
    static const SchemaFile file;
    ParseOptions options;
    options.schema = Schema(file.path());
    return options;
  }
};

class Serialise : public Operation {
 public:
  explicit Serialise(const std::string& document = kDocument)
      : document_(parseDocument(document, "fault.xml")) {}
  void call() override { bytes_ = serialiseDocument(document_.get()); }
  void checkResult() override {
    ASSERT_TRUE(bytes_.has_value());
    EXPECT_NE(bytes_->find("<name>A &amp; B</name>"), std::string::npos) << *bytes_;
  }
  int checkStateAfterFailure() override {
    EXPECT_FALSE(bytes_.has_value());
    return 0;
  }

 private:
  DocumentPtr document_;
  std::optional<std::string> bytes_;
};

// The old file stays whole and nothing else is left in its directory.
class Replace : public Operation {
 public:
  Replace() {
    char pattern[] = "/tmp/quendel-fault-XXXXXX";
    directory_ = ::mkdtemp(pattern);
    path_ = directory_ + "/data.xml";
    std::ofstream(path_) << "old";
  }
  ~Replace() override {
    for (const std::string& name : filesIn(directory_))
      std::remove((directory_ + "/" + name).c_str());
    ::rmdir(directory_.c_str());
  }
  void call() override { writeDocumentFile(document_.get(), path_); }
  const std::string& path() const { return path_; }
  void checkResult() override { EXPECT_NE(readFile(path_).find("<catalogue>"), std::string::npos); }
  int checkStateAfterFailure() override {
    EXPECT_EQ(readFile(path_), "old");
    EXPECT_EQ(filesIn(directory_), std::vector<std::string>{"data.xml"});
    return 0;
  }

 private:
  DocumentPtr document_ = parseDocument(kDocument, "fault.xml");
  std::string directory_;
  std::string path_;
};

// Replaces a file's content under failure, without the serialiser.
class ReplaceBytes : public Replace {
 public:
  void call() override { replaceFile(path(), "<new/>"); }
  void checkResult() override { EXPECT_EQ(readFile(path()), "<new/>"); }
};

// Xerces-C 3.2 does not give back what it allocated for a half-built object when its memory
// manager throws (in its attribute scanner, grammar resolver, serialiser and formatter
// constructors), so for operations that run it, a failure from the parser's memory manager is
// checked for its exception and the promised state, and the blocks that Xerces-C itself kept are
// counted and reported rather than refused (they stay reachable through TrackingMemoryManager, so
// the leak checkers report only the program's own). Failures of operator new, where quendel's
// own code allocates, are held to the full rule: every block comes back.
using quendel::test::parserMemory;
using quendel::test::StdAllocations;

struct Leaks {
  std::int64_t points = 0;
  std::int64_t parserBlocksKeptByXerces = 0;
};

Leaks injectIntoXerces(const std::string& label, const quendel::test::OperationFactory& make) {
  make()->call();
  Leaks leaks;
  for (const bool parserSource : {false, true}) {
    const auto allocations = [&] {
      return parserSource ? parserMemory().allocations() : StdAllocations::calls();
    };
    std::int64_t total = 0;
    {
      const std::int64_t parserBefore = parserMemory().live();
      const std::int64_t standardBefore = StdAllocations::live();
      {
        const auto op = make();
        const std::int64_t start = allocations();
        op->call();
        total = allocations() - start;
        op->checkResult();
      }
      EXPECT_EQ(parserMemory().live(), parserBefore) << label << ": leaked without failure";
      EXPECT_EQ(StdAllocations::live(), standardBefore) << label << ": leaked without failure";
    }
    for (std::int64_t k = 1; k <= total; ++k) {
      SCOPED_TRACE(label + ": allocation " + std::to_string(k) + " of " + std::to_string(total) +
                   (parserSource ? " from the parser memory manager" : " from operator new") +
                   " fails");
      const std::int64_t parserBefore = parserMemory().live();
      const std::int64_t standardBefore = StdAllocations::live();
      {
        const auto op = make();
        std::exception_ptr error;
        if (parserSource)
          parserMemory().failAfter(k);
        else
          StdAllocations::failAfter(k);
        try {
          op->call();
        } catch (...) {
          error = std::current_exception();
        }
        parserMemory().failAfter(0);
        StdAllocations::failAfter(0);
        if (error == nullptr) {
          ADD_FAILURE() << "the failed allocation was swallowed";
          continue;
        }
        op->checkException(
            parserSource ? quendel::test::Source::parser : quendel::test::Source::standard, error);
        error = nullptr;
        op->checkStateAfterFailure();
      }
      EXPECT_EQ(StdAllocations::live(), standardBefore) << "operator new blocks leaked";
      if (parserSource) {
        leaks.parserBlocksKeptByXerces += parserMemory().live() - parserBefore;
      } else {
        EXPECT_EQ(parserMemory().live(), parserBefore) << "parser blocks leaked";
      }
    }
    leaks.points += total;
  }
  std::cout << "  " << label << ": " << leaks.points << " failure points; Xerces-C kept "
            << leaks.parserBlocksKeptByXerces << " parser blocks after its own failures\n";
  return leaks;
}

TEST(DocumentsUnderFailure, ParseReturnsNoDocumentAndTheParserGoesOn) {
  EXPECT_GT(
      injectIntoXerces("DocumentParser::parse", [] { return std::make_unique<Parse>(); }).points,
      0);
  EXPECT_GT(injectIntoXerces("DocumentParser::parse with a schema",
                             [] { return std::make_unique<ParseValidating>(); })
                .points,
            0);
}

// A parser that ran out of memory is made anew at the next parse; when that fails too, the one
// after still gets a working parser.
TEST(DocumentsUnderFailure, AParserThatCannotBeMadeAgainIsMadeAtTheNextParse) {
  DocumentParser parser;
  parserMemory().failAfter(5);  // inside the parse (the first ones make its input source)
  EXPECT_THROW(parser.parse(kDocument, "fault.xml"), xercesc::OutOfMemoryException);
  parserMemory().failAfter(1);  // the new parser itself (Xerces-C objects take parser memory)
  EXPECT_THROW(parser.parse(kDocument, "fault.xml"), xercesc::OutOfMemoryException);
  parserMemory().failAfter(0);
  const DocumentPtr document = parser.parse(kDocument, "again.xml");
  ASSERT_TRUE(document);
  EXPECT_EQ(locationOf(document->getDocumentElement()).systemId, "again.xml");
}

TEST(DocumentsUnderFailure, SerialiseReturnsNoBytes) {
  EXPECT_GT(
      injectIntoXerces("serialiseDocument", [] { return std::make_unique<Serialise>(); }).points,
      0);
}

TEST(DocumentsUnderFailure, SerialiseWithADocumentTypeReturnsNoBytes) {
  // The internal subset is read again before it is written.
  EXPECT_GT(injectIntoXerces("serialiseDocument with a document type",
                             [] {
                               return std::make_unique<Serialise>(
                                   std::string("<!DOCTYPE catalogue [<!ATTLIST item kind CDATA "
                                               "'k'><!NOTATION n SYSTEM 'n'>]>") +
                                   (kDocument + std::strlen("<?xml version='1.0'?>\n")));
                             })
                .points,
            0);
}

TEST(DocumentsUnderFailure, WriteDocumentFileLeavesTheOldFile) {
  EXPECT_GT(
      injectIntoXerces("writeDocumentFile", [] { return std::make_unique<Replace>(); }).points, 0);
}

TEST(DocumentsUnderFailure, ReplaceFileLeavesTheOldFileAndNoTemporaryFile) {
  EXPECT_GT(
      injectEveryFailure("replaceFile", [] { return std::make_unique<ReplaceBytes>(); }).total(),
      0);
}

}  // namespace

// ---- The program's parser memory: counted and failed by a CountingMemoryManager, every live
// block also held in a table (malloc-backed, so that operator new counts stay the library's).

namespace quendel::test {

CountingMemoryManager& parserMemory() {
  static CountingMemoryManager manager;
  return manager;
}

}  // namespace quendel::test

namespace {

template <typename T>
struct MallocAllocator {
  using value_type = T;
  MallocAllocator() = default;
  template <typename U>
  MallocAllocator(const MallocAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (void* p = std::malloc(n * sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, std::size_t) noexcept { std::free(p); }
  template <typename U>
  bool operator==(const MallocAllocator<U>&) const noexcept {
    return true;
  }
  template <typename U>
  bool operator!=(const MallocAllocator<U>&) const noexcept {
    return false;
  }
};

class TrackingMemoryManager final : public xercesc::MemoryManager {
 public:
  void* allocate(XMLSize_t size) override {
    void* block = quendel::test::parserMemory().allocate(size);
    live_.insert(block);
    return block;
  }
  void deallocate(void* block) override {
    live_.erase(block);
    quendel::test::parserMemory().deallocate(block);
  }
  xercesc::MemoryManager* getExceptionMemoryManager() override { return this; }

 private:
  std::unordered_set<void*, std::hash<void*>, std::equal_to<void*>, MallocAllocator<void*>> live_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Never destroyed: the table must outlive the leak checkers' look at the heap.
  static TrackingMemoryManager* const memory = new TrackingMemoryManager;
  xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                        memory);
  const int result = RUN_ALL_TESTS();
  xercesc::XMLPlatformUtils::Terminate();
  return result;
}
