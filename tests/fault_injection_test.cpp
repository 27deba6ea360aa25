// Every public operation under exhaustive allocation-failure injection
// (support/fault_injection.hpp): each allocation of a call, from the parser's memory manager, from
// operator new and from the crypto library, is failed in turn; the caller must get the expected
// exception, every block must come back, and the values the call works on must be left as the
// operation promises.
#include <quendel/attribute_reader.hpp>
#include <quendel/id_generator.hpp>
#include <quendel/readers.hpp>
#include <quendel/signing.hpp>
#include <quendel/values.hpp>
#include <quendel/writers.hpp>
#include <quendel/xerces_initializer_guard.hpp>
#include <quendel/xml_string.hpp>

#include "support/crypto_memory.hpp"
#include "support/dom.hpp"
#include "support/failing_new.hpp"
#include "support/fault_injection.hpp"

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdio>
#include <cstdlib>
#include <new>

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quendel;
using quendel::test::Dom;
using quendel::test::FailurePoints;
using quendel::test::injectEveryFailure;
using quendel::test::Operation;
using xercesc::DOMNode;

// Long enough that no std::u16string holding it fits the small-string buffer.
const std::u16string kOld = u"the value the output held before the call";
const std::u16string kNew = u"a fresh text that the call copies in";

template <typename Op, typename... Args>
FailurePoints inject(const std::string& label, const Args&... args) {
  return injectEveryFailure(label, [&] { return std::make_unique<Op>(args...); });
}

// Each operation must meet at least one allocation, or it proves nothing here.
void expectSomeFailurePoints(const FailurePoints& points) {
  EXPECT_GT(points.total(), 0) << "the operation allocates nothing";
}

// ---- XMLStr -------------------------------------------------------------------------------

// Constructors: a failed one makes no handle.
class ConstructFromText : public Operation {
 public:
  void call() override { made_.emplace(kNew); }
  void checkResult() override { EXPECT_EQ(static_cast<std::u16string>(*made_), kNew); }
  int checkStateAfterFailure() override {
    EXPECT_FALSE(made_.has_value());
    return 0;
  }

 protected:
  std::optional<XMLStr> made_;
};

class ConstructFromPointer : public ConstructFromText {
 public:
  void call() override { made_.emplace(kNew.c_str()); }
};

class CopyConstruct : public ConstructFromText {
 public:
  void call() override { made_.emplace(source_); }

 private:
  const XMLStr source_{kNew};
};

// Assignments: a failed one keeps the old string.
class AssignHandle : public Operation {
 public:
  void call() override { target_ = source_; }
  void checkResult() override { EXPECT_EQ(static_cast<std::u16string>(target_), kNew); }
  int checkStateAfterFailure() override {
    EXPECT_EQ(static_cast<std::u16string>(target_), kOld) << "the old string is lost";
    return 0;
  }

 protected:
  XMLStr target_{kOld};
  const XMLStr source_{kNew};
};

class AssignPointer : public AssignHandle {
 public:
  void call() override { target_ = kNew.c_str(); }
};

// The text may lie inside the handle's own string.
class AssignOwnTail : public AssignHandle {
 public:
  void call() override { target_ = static_cast<XMLCh*>(target_) + 4; }
  void checkResult() override { EXPECT_EQ(static_cast<std::u16string>(target_), kOld.substr(4)); }
};

class ConvertToText : public Operation {
 public:
  void call() override { out_ = static_cast<std::u16string>(handle_); }
  void checkResult() override { EXPECT_EQ(out_, kOld); }
  int checkStateAfterFailure() override {
    EXPECT_EQ(out_, kNew) << "a failed conversion changed the target";
    EXPECT_EQ(static_cast<std::u16string>(handle_), kOld);
    return 0;
  }

 private:
  const XMLStr handle_{kOld};
  std::u16string out_ = kNew;
};

TEST(XMLStrUnderFailure, ConstructorsMakeNoHandle) {
  expectSomeFailurePoints(inject<ConstructFromText>("XMLStr(u16string)"));
  expectSomeFailurePoints(inject<ConstructFromPointer>("XMLStr(const XMLCh*)"));
  expectSomeFailurePoints(inject<CopyConstruct>("XMLStr(const XMLStr&)"));
}

TEST(XMLStrUnderFailure, AssignmentsKeepTheOldString) {
  expectSomeFailurePoints(inject<AssignHandle>("XMLStr = XMLStr"));
  expectSomeFailurePoints(inject<AssignPointer>("XMLStr = const XMLCh*"));
  expectSomeFailurePoints(inject<AssignOwnTail>("XMLStr = its own tail"));
}

TEST(XMLStrUnderFailure, ConversionLeavesTheTargetAlone) {
  expectSomeFailurePoints(inject<ConvertToText>("XMLStr -> u16string"));
}

// ---- XercesInitializerGuard ---------------------------------------------------------------

// Runs in a child process of its own: the failed initialisation is for the rest of the process.
// The program's own initialisation (counting_main.cpp) is undone first, so that the guard's
// Initialize really builds the parser, with its default memory manager, on operator new.
// Exits with 0 when a failure of allocation `k` reached the caller unchanged and every later
// guard refused with its own error; otherwise with 1 and the reason on standard error.
[[noreturn]] void exitWith(const std::string& failure) {
  if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
  std::fflush(stderr);
  std::_Exit(failure.empty() ? 0 : 1);
}

[[noreturn]] void failInitializeAt(std::int64_t k) {
  xercesc::XMLPlatformUtils::Terminate();
  std::string first;
  test::StdAllocations::failAfter(k);
  try {
    XercesInitializerGuard guard;
  } catch (const xercesc::OutOfMemoryException&) {
    first = "OutOfMemoryException";
  } catch (const std::bad_alloc&) {
    first = "bad_alloc";
  } catch (const std::exception& e) {
    first = std::string("another exception: ") + e.what();
  }
  test::StdAllocations::failAfter(0);
  if (first.empty()) exitWith("Initialize made fewer than " + std::to_string(k) + " allocations");
  if (first.rfind("another", 0) == 0) exitWith("the first guard gave " + first);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      XercesInitializerGuard later;
      // Without the refusal this would run on the half-built parser, and crash.
      xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core")
          ->createDocument(nullptr, u"probe", nullptr)
          ->release();
      exitWith("a guard after the failed one reported success");
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()).find("could not be initialised earlier") == std::string::npos) {
        exitWith(std::string("a later guard gave: ") + e.what());
      }
    }
  }
  exitWith("");
}

// Allocation k of Initialize failing, for the first, a few early and some late k. From about
// the 180th allocation on Xerces-C no longer throws but ends the process through its default
// panic handler, which a guard cannot change.
TEST(GuardUnderFailure, AFailedInitializeReachesTheCallerAndLaterGuardsRefuse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const std::int64_t k : {1, 2, 3, 40, 90, 170}) {
    SCOPED_TRACE("allocation " + std::to_string(k));
    EXPECT_EXIT(failInitializeAt(k), ::testing::ExitedWithCode(0), "");
  }
}

// ---- Readers ------------------------------------------------------------------------------

// Children of the element the readers walk; text nodes are given by their data, and an empty
// optional stands for an element.
using Children = std::vector<std::optional<std::u16string>>;

struct ReaderCase {
  const char* name;
  Children children;
  int start;       // the cursor starts at this child; -1: a null cursor
  bool readsText;  // the text reader finds a run of text to copy
};

// The run of text the reader copies is long and made of several nodes, so that both the parser
// strings and the growing value allocate more than once.
const ReaderCase kReaderCases[] = {
    {"WhitespaceThenARunOfThree",
     {u"  \n\t", u"", u"first piece of the value, ", u"then a second piece,  ",
      u" and a third é漢\U0001F600", std::nullopt, u"not read"},
     0,
     true},
    {"RunEndsAtAnElement", {u"before-the-element-text", std::nullopt, u"after"}, 0, true},
    {"CursorAtAnElement", {std::nullopt, u"text after the element"}, 0, false},
    {"OnlyWhitespace", {u" ", u"\r\n", u"\v\f "}, 0, false},
    {"NullCursor", {u"ignored"}, -1, false},
};

class ReaderFixture : public Operation {
 public:
  explicit ReaderFixture(const ReaderCase& c) {
    std::vector<DOMNode*> nodes;
    for (const auto& child : c.children) {
      nodes.push_back(child ? dom_.text(*child) : static_cast<DOMNode*>(dom_.element(u"e")));
    }
    cursor_ = c.start < 0 ? nullptr : nodes.at(static_cast<std::size_t>(c.start));
    // What an independent walk expects: the whitespace-only text skipped, then the run of text.
    const DOMNode* node = cursor_;
    while (node != nullptr && node->getNodeType() == DOMNode::TEXT_NODE &&
           test::dataOf(node).find_first_not_of(u" \t\n\v\f\r") == std::u16string::npos) {
      node = node->getNextSibling();
    }
    stop_ = node;
    prefixes_.emplace_back();
    while (node != nullptr && node->getNodeType() == DOMNode::TEXT_NODE) {
      prefixes_.push_back(prefixes_.back() + test::dataOf(node));
      node = node->getNextSibling();
    }
    after_ = node;
  }

 protected:
  Dom dom_;
  const DOMNode* cursor_ = nullptr;
  const DOMNode* stop_ = nullptr;         // where the skipping stops
  const DOMNode* after_ = nullptr;        // the node after the run of text
  std::vector<std::u16string> prefixes_;  // "", then the run's text node by node
  const DOMNode* returned_ = nullptr;
};

class EatSpace : public ReaderFixture {
 public:
  using ReaderFixture::ReaderFixture;
  void call() override { returned_ = eatSpace(cursor_); }
  void checkResult() override { EXPECT_EQ(returned_, stop_); }
};

// A failure while skipping leaves the value alone; one while appending leaves the text appended
// so far: the run's first n nodes, for some n.
class ReadText : public ReaderFixture {
 public:
  ReadText(const ReaderCase& c, const std::u16string& old)
      : ReaderFixture(c), old_(old), value_(old) {}
  void call() override { returned_ = readFromDOM(value_, cursor_); }
  void checkResult() override {
    EXPECT_EQ(value_, prefixes_.back());
    EXPECT_EQ(returned_, after_);
  }
  int checkStateAfterFailure() override {
    if (value_ == old_) return 0;
    for (std::size_t n = 0; n < prefixes_.size(); ++n) {
      if (value_ == prefixes_[n]) return static_cast<int>(n) + 1;
    }
    ADD_FAILURE() << "the value is neither the old one nor a prefix of the run of text";
    return 0;
  }

 private:
  std::u16string old_;
  std::u16string value_;
};

// The boolean is assigned only after its text was read: a failure leaves it as it was.
class ReadBool : public ReaderFixture {
 public:
  ReadBool(const ReaderCase& c, bool before) : ReaderFixture(c), before_(before), value_(before) {}
  void call() override { returned_ = readFromDOM(value_, cursor_); }
  void checkResult() override { EXPECT_EQ(returned_, after_); }
  int checkStateAfterFailure() override {
    EXPECT_EQ(value_, before_);
    return 0;
  }

 private:
  bool before_;
  bool value_;
};

// Without it GoogleTest prints the case's bytes, padding included, which memcheck reports.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderUnderFailure : public ::testing::TestWithParam<ReaderCase> {
 protected:
  std::string label(const char* reader) const {
    return std::string(reader) + "/" + GetParam().name;
  }
};

TEST_P(ReaderUnderFailure, EatSpace) { inject<EatSpace>(label("eatSpace"), GetParam()); }

TEST_P(ReaderUnderFailure, TextReaderKeepsOldValueOrTextSoFar) {
  // A long old value has room for the first pieces; a short one makes every append grow it.
  const FailurePoints points =
      inject<ReadText>(label("readFromDOM(u16string) over a long value"), GetParam(), kOld);
  inject<ReadText>(label("readFromDOM(u16string) over a short value"), GetParam(),
                   std::u16string(u"old"));
  if (GetParam().readsText) expectSomeFailurePoints(points);
}

TEST_P(ReaderUnderFailure, BooleanReaderKeepsOldValue) {
  // Start from the opposite of what a "t..." text gives, and from the same.
  inject<ReadBool>(label("readFromDOM(bool) from false"), GetParam(), false);
  inject<ReadBool>(label("readFromDOM(bool) from true"), GetParam(), true);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReaderUnderFailure, ::testing::ValuesIn(kReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& param) {
                           return std::string(param.param.name);
                         });

// ---- Error and empty values ---------------------------------------------------------------

const char* const kDefaultMessage = "quendel: Attempted to parse a malformed document";
const char* const kGivenMessage =
    "a message longer than the default one, so that copying it needs a new block";

// nil with a node left: the error is built, which needs memory; without one nothing happens.
class ReadNil : public Operation {
 public:
  explicit ReadNil(bool nodeLeft) : cursor_(nodeLeft ? dom_.text(u" ") : nullptr) {}
  void call() override {
    try {
      quendel::nil value;
      returned_ = readFromDOM(value, cursor_);
      threw_ = false;
    } catch (const MalformedDocumentError& e) {
      threw_ = true;
      message_ = e.what();
    }
  }
  void checkResult() override {
    EXPECT_EQ(threw_, cursor_ != nullptr);
    if (threw_) {
      EXPECT_EQ(message_, kDefaultMessage);
    }
    EXPECT_EQ(returned_, nullptr);
  }

 private:
  Dom dom_;
  const DOMNode* cursor_;
  const DOMNode* returned_ = nullptr;
  bool threw_ = false;
  std::string message_;
};

class ConstructError : public Operation {
 public:
  void call() override { made_.emplace(kGivenMessage); }
  void checkResult() override { EXPECT_STREQ(made_->what(), kGivenMessage); }
  int checkStateAfterFailure() override {
    EXPECT_FALSE(made_.has_value());
    return 0;
  }

 protected:
  std::optional<MalformedDocumentError> made_;
};

class CopyError : public ConstructError {
 public:
  void call() override { made_.emplace(source_); }

 private:
  const MalformedDocumentError source_{kGivenMessage};
};

class AssignError : public Operation {
 public:
  void call() override { target_ = source_; }
  void checkResult() override { EXPECT_STREQ(target_.what(), kGivenMessage); }
  int checkStateAfterFailure() override {
    EXPECT_STREQ(target_.what(), kDefaultMessage) << "a failed assignment changed the message";
    return 0;
  }

 private:
  MalformedDocumentError target_;
  const MalformedDocumentError source_{kGivenMessage};
};

TEST(ValuesUnderFailure, NilWithANodeLeftStillThrowsAnError) {
  expectSomeFailurePoints(inject<ReadNil>("readFromDOM(nil) with a node left", true));
  inject<ReadNil>("readFromDOM(nil) at the end", false);
}

TEST(ValuesUnderFailure, ErrorCopiesAreWholeOrAbsent) {
  expectSomeFailurePoints(inject<ConstructError>("MalformedDocumentError(const char*)"));
  expectSomeFailurePoints(inject<CopyError>("MalformedDocumentError(const &)"));
  expectSomeFailurePoints(inject<AssignError>("MalformedDocumentError = "));
}

// ---- Attribute reader ---------------------------------------------------------------------

// The value is replaced in the last step only: a failure leaves it as it was.
class ReadAttribute : public Operation {
 public:
  ReadAttribute(const std::u16string& name, const std::u16string& expected)
      : dom_(Dom::parse("<r xmlns:p='urn:p' id='  an attribute value with room around it  '"
                        " p:ref='a prefixed attribute, found by its qualified name' empty=''/>")),
        name_(name),
        expected_(expected) {}
  void call() override { reader_(name_, value_); }
  void checkResult() override { EXPECT_EQ(value_, expected_); }
  int checkStateAfterFailure() override {
    EXPECT_EQ(value_, kOld) << "a failed read changed the value";
    return 0;
  }

 private:
  std::unique_ptr<Dom> dom_;
  DOMAttributeReader reader_{dom_->root()};
  std::u16string name_;
  std::u16string expected_;
  std::u16string value_ = kOld;
};

// A null element is refused with std::invalid_argument, whose message needs memory too.
class ReadAttributeOfNull : public Operation {
 public:
  void call() override {
    try {
      reader_(u"id", value_);
      refused_ = false;
    } catch (const std::invalid_argument&) {
      refused_ = true;
    }
  }
  void checkResult() override {
    EXPECT_TRUE(refused_);
    EXPECT_EQ(value_, kOld);
  }
  int checkStateAfterFailure() override {
    EXPECT_EQ(value_, kOld);
    return 0;
  }

 private:
  DOMAttributeReader reader_{nullptr};
  std::u16string value_ = kOld;
  bool refused_ = false;
};

TEST(AttributeReaderUnderFailure, ValueKeepsWhatItHeld) {
  expectSomeFailurePoints(
      inject<ReadAttribute>("DOMAttributeReader/present", std::u16string(u"id"),
                            std::u16string(u"  an attribute value with room around it  ")));
  expectSomeFailurePoints(
      inject<ReadAttribute>("DOMAttributeReader/prefixed", std::u16string(u"p:ref"),
                            std::u16string(u"a prefixed attribute, found by its qualified name")));
  expectSomeFailurePoints(inject<ReadAttribute>("DOMAttributeReader/absent",
                                                std::u16string(u"missing"), std::u16string()));
  expectSomeFailurePoints(inject<ReadAttribute>("DOMAttributeReader/empty",
                                                std::u16string(u"empty"), std::u16string()));
  inject<ReadAttributeOfNull>("DOMAttributeReader/null element");
}

// ---- Writers ------------------------------------------------------------------------------

// A failed write appends nothing to the node: the new text node, if it was made, stays with the
// document outside the tree.
class WriterFixture : public Operation {
 public:
  WriterFixture() : node_(dom_.element(u"e")) { dom_.text(u"existing child", node_); }
  void checkResult() override {
    ASSERT_EQ(childCount(), 2u);
    EXPECT_EQ(node_->getLastChild()->getNodeType(), DOMNode::TEXT_NODE);
    EXPECT_EQ(test::dataOf(node_->getLastChild()), expected_);
  }
  int checkStateAfterFailure() override {
    EXPECT_EQ(childCount(), 1u) << "a failed write left a child behind";
    EXPECT_EQ(test::dataOf(node_->getFirstChild()), u"existing child");
    return 0;
  }

 protected:
  std::size_t childCount() const { return node_->getChildNodes()->getLength(); }

  Dom dom_;
  DOMNode* node_;
  std::u16string expected_;
};

class WriteText : public WriterFixture {
 public:
  explicit WriteText(const std::u16string& text, const std::u16string& stored) : text_(text) {
    expected_ = stored;
  }
  void call() override { writeToDOM(node_, text_); }

 private:
  std::u16string text_;
};

class WriteBool : public WriterFixture {
 public:
  explicit WriteBool(bool value) : value_(value) { expected_ = value ? u"true" : u"false"; }
  void call() override { writeToDOM(node_, value_); }

 private:
  bool value_;
};

// A null node is refused with std::invalid_argument before anything of the DOM is touched.
class WriteToNull : public Operation {
 public:
  void call() override {
    try {
      writeToDOM(nullptr, kNew);
      refused_ = false;
    } catch (const std::invalid_argument&) {
      refused_ = true;
    }
  }
  void checkResult() override { EXPECT_TRUE(refused_); }

 private:
  bool refused_ = false;
};

TEST(WritersUnderFailure, AFailedWriteAppendsNothing) {
  expectSomeFailurePoints(inject<WriteText>("writeToDOM(u16string)", kNew, kNew));
  const std::u16string withNul(u"cut\0here", 8);
  expectSomeFailurePoints(
      inject<WriteText>("writeToDOM(u16string) with a NUL", withNul, std::u16string(u"cut")));
  // The document takes a text this long into a block of its own, so createTextNode allocates.
  const std::u16string longText(5000, u'w');
  const FailurePoints points =
      inject<WriteText>("writeToDOM(u16string) of a long text", longText, longText);
  EXPECT_GE(points.parser, 2) << "createTextNode made no allocation of its own";
  expectSomeFailurePoints(inject<WriteBool>("writeToDOM(bool) true", true));
  expectSomeFailurePoints(inject<WriteBool>("writeToDOM(bool) false", false));
  inject<WriteToNull>("writeToDOM into a null node");
}

// ---- IDGenerator ---------------------------------------------------------------------------

// Names long enough that every copy of them allocates.
const std::string kTaken = "a-name-long-enough-to-allocate";  // sanitised: kTakenSafe
const std::string kTakenSafe = "a_name_long_enough_to_allocate";
const std::string kFresh = "a-fresh-name-long-enough-to-allocate";
const std::string kProbe = "probe_name_long_enough_to_allocate";
const std::string kAuto = "__quendel_auto_id_";

// A generator that has handed out kTakenSafe, kTakenSafe + "1", the probe name and, when asked,
// the first automatic identifier (through the naming form). A failed call may leave the counter
// raised by any of the attempts it made and may have recorded its result or not; the generator
// stays usable. The counter is read back through the probe name, whose suffixed forms are all
// free, and the record through the naming form given the result.
class GeneratorFixture : public Operation {
 public:
  GeneratorFixture(std::string expected, int attempts, bool autoIdTaken)
      : expected_(std::move(expected)), attempts_(attempts) {
    generator_(kTakenSafe);
    generator_(kTakenSafe + "1");
    generator_(kProbe);
    if (autoIdTaken) generator_(kAuto + "1");
  }
  void checkResult() override {
    EXPECT_EQ(result_, expected_);
    EXPECT_EQ(counter(), attempts_);
  }
  int checkStateAfterFailure() override {
    const int raised = counter();
    const bool recorded = generator_(expected_) != expected_;
    EXPECT_GE(raised, 0) << "the counter went down";
    EXPECT_LE(raised, attempts_) << "the counter went past the attempts of the call";
    if (recorded) {
      EXPECT_EQ(raised, attempts_) << "recorded before its last attempt";
    }
    return raised * 2 + (recorded ? 1 : 0);
  }

 protected:
  // The counter as the probe name shows it, minus the value it had before the call (0).
  int counter() {
    const std::string probe = generator_(kProbe);
    return std::stoi(probe.substr(kProbe.size())) - 1;
  }

  IDGenerator generator_;
  std::string result_;
  std::string expected_;
  int attempts_;
};

class NameForm : public GeneratorFixture {
 public:
  NameForm(const std::string& name, const std::string& expected, int attempts)
      : GeneratorFixture(expected, attempts, false), name_(name) {}
  void call() override { result_ = generator_(name_); }

 private:
  std::string name_;
};

class AutomaticForm : public GeneratorFixture {
 public:
  explicit AutomaticForm(bool firstTaken)
      : GeneratorFixture(kAuto + (firstTaken ? "2" : "1"), firstTaken ? 2 : 1, firstTaken) {}
  void call() override { result_ = generator_(); }
};

TEST(IDGeneratorUnderFailure, CounterAndRecordAsPromised) {
  expectSomeFailurePoints(inject<NameForm>("IDGenerator(name) fresh", kFresh,
                                           std::string("a_fresh_name_long_enough_to_allocate"), 0));
  // kTakenSafe and kTakenSafe + "1" are taken: two attempts, the second one free.
  expectSomeFailurePoints(inject<NameForm>("IDGenerator(name) taken", kTaken, kTakenSafe + "2", 2));
  expectSomeFailurePoints(inject<AutomaticForm>("IDGenerator() fresh", false));
  expectSomeFailurePoints(inject<AutomaticForm>("IDGenerator() first number taken", true));
}

// ---- Signing ------------------------------------------------------------------------------

const std::string kContent(300, 'c');
const std::string kKey = "a key long enough that its copy needs a block of its own";

// A failure of operator new reaches the caller as std::bad_alloc, except inside the encoder,
// which reports it as its own error; the crypto library's failures come as CryptoUtilityError.
class SigningFixture : public Operation {
 public:
  void checkException(test::Source source, const std::exception_ptr& error) override {
    if (source == test::Source::standard) {
      if (const auto* e = test::exceptionAs<CryptoUtilityError>(error)) {
        ++encoderErrors;
        EXPECT_EQ(std::string(e->what()),
                  "Unable to encode in Hex. Reason=" + std::string(std::bad_alloc().what()));
        return;
      }
    }
    Operation::checkException(source, error);
  }

  static inline int encoderErrors = 0;
};

class Sign : public SigningFixture {
 public:
  void call() override { signature_ = signContent(kContent, kKey); }
  void checkResult() override { EXPECT_TRUE(verifyContent(kContent, kKey, signature_)); }

 private:
  std::string signature_;
};

// verifyContent given a matching signature, one of the wrong length, or a text that is not
// hexadecimal (which decodeHex refuses with CryptoUtilityError, also when nothing fails).
class Verify : public SigningFixture {
 public:
  enum Signature { matching, short_, notHex };
  explicit Verify(Signature kind) : kind_(kind) {
    signature_ = signContent(kContent, kKey);
    if (kind == short_) signature_.resize(kSignatureLength - 2);
    if (kind == notHex) signature_[kSignatureLength / 2] = 'g';
  }
  void call() override {
    try {
      verified_ = verifyContent(kContent, kKey, signature_);
      refused_ = false;
    } catch (const CryptoUtilityError& e) {
      // Only a refusal of the text is the expected outcome; anything else passes on.
      if (kind_ != notHex || std::string(e.what()).find("decode") == std::string::npos) throw;
      refused_ = true;
    }
  }
  void checkResult() override {
    EXPECT_EQ(refused_, kind_ == notHex);
    EXPECT_EQ(verified_, kind_ == matching);
  }

 private:
  Signature kind_;
  std::string signature_;
  bool verified_ = false;
  bool refused_ = false;
};

TEST(SigningUnderFailure, ExceptionsPassAndTheEncoderReportsItsOwn) {
  SigningFixture::encoderErrors = 0;
  const FailurePoints signing = inject<Sign>("signContent");
  EXPECT_GT(signing.standard, 0);
  EXPECT_GT(signing.crypto, 0);
  EXPECT_EQ(SigningFixture::encoderErrors, 1) << "the encoder's one allocation";

  SigningFixture::encoderErrors = 0;
  for (const auto& [kind, label] : {std::pair{Verify::matching, "verifyContent/matching"},
                                    std::pair{Verify::short_, "verifyContent/short"},
                                    std::pair{Verify::notHex, "verifyContent/not hexadecimal"}}) {
    expectSomeFailurePoints(inject<Verify>(label, kind));
  }
  EXPECT_EQ(SigningFixture::encoderErrors, 0) << "verifyContent encodes nothing";
}

// The caller's own OpenSSL errors survive every failure of the library's calls into OpenSSL.
TEST(SigningUnderFailure, TheCallersOpenSslErrorsStayQueued) {
  ERR_clear_error();
  int cryptoErrors = 0;
  for (const bool verifying : {false, true}) {
    const std::string signature = signContent(kContent, kKey);
    for (std::int64_t k = 1;; ++k) {
      SCOPED_TRACE(
          (verifying ? "verifyContent, crypto allocation " : "signContent, crypto allocation ") +
          std::to_string(k));
      ERR_raise_data(ERR_LIB_USER, 42, "queued by the caller");
      bool returned = false;
      test::CryptoAllocations::failAfter(k);
      try {
        if (verifying) {
          (void)verifyContent(kContent, kKey, signature);
        } else {
          (void)signContent(kContent, kKey);
        }
        returned = true;
      } catch (const CryptoUtilityError& e) {
        ++cryptoErrors;
        EXPECT_EQ(std::string(e.what()).find("queued by the caller"), std::string::npos)
            << "the caller's error given as the reason: " << e.what();
      }
      test::CryptoAllocations::failAfter(0);
      const char* data = nullptr;
      const unsigned long newest = ERR_peek_last_error_data(&data, nullptr);
      EXPECT_EQ(ERR_GET_LIB(newest), ERR_LIB_USER);
      EXPECT_EQ(ERR_GET_REASON(newest), 42);
      EXPECT_STREQ(data, "queued by the caller");
      EXPECT_EQ(ERR_get_error(), newest) << "errors of the library's calls are left in the queue";
      EXPECT_EQ(ERR_peek_error(), 0UL);
      ERR_clear_error();
      if (returned) break;
    }
  }
  EXPECT_GT(cryptoErrors, 0) << "no failure reached the library's OpenSSL calls";
}

// ---- Summary ------------------------------------------------------------------------------

class Summary : public ::testing::Environment {
 public:
  void TearDown() override { std::cout << "fault injection:\n" << test::injectionSummary(); }
};

[[maybe_unused]] ::testing::Environment* const summary =
    ::testing::AddGlobalTestEnvironment(new Summary);

}  // namespace
