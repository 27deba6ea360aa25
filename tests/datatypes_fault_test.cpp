// The typed simple values under exhaustive allocation-failure injection
// (support/fault_injection.hpp): every allocation of a call, from operator new and from the
// parser's memory manager, is failed in turn; the caller must get the allocation's exception (never
// a ValueError or a crash in its place), and every block must come back, on the paths that read a
// value, refuse one, write one, compile and match a pattern, and resolve and write a QName.
#include <quendel/datatypes.hpp>
#include <quendel/date_time.hpp>
#include <quendel/document.hpp>
#include <quendel/facets.hpp>
#include <quendel/qname.hpp>

#include "support/failing_new.hpp"
#include "support/fault_injection.hpp"

#include <gtest/gtest.h>
#include <xercesc/dom/DOM.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quendel;
using quendel::test::FailurePoints;
using quendel::test::injectEveryFailure;
using quendel::test::Operation;

template <typename Op, typename... Args>
FailurePoints inject(const std::string& label, const Args&... args) {
  return injectEveryFailure(label, [&] { return std::make_unique<Op>(args...); });
}

void expectSomeFailurePoints(const FailurePoints& points) {
  EXPECT_GT(points.total(), 0) << "the operation allocates nothing";
}

// Texts long enough that none fits a string's small buffer.
const std::string kBigInteger = "-123456789012345678901234567890123456789";
const std::string kDecimal = "000123456789012345678901234567890.12345678900000";

// Reads and writes values of every family; a failed allocation must surface as itself.
class ReadAndWrite : public Operation {
 public:
  void call() override {
    written_.clear();
    written_.push_back(format(parseInteger(kBigInteger)));
    written_.push_back(format(parseDecimal(kDecimal)));
    written_.push_back(formatCanonical(parseDecimal(kDecimal)));
    written_.push_back(format(parseDouble("  1.7976931348623157e308  ")));
    written_.push_back(
        format(parseDateTime("2024-02-29T13:20:00.123456789012345678901234567890+05:30")));
    written_.push_back(format(parseDuration("-P1Y2M3DT4H5M6.789012345678901234567890S")));
    written_.push_back(
        formatBase64Binary(parseBase64Binary("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=")));
    written_.push_back(formatHexBinary(parseHexBinary("000102030405060708090A0B0C0D0E0F10")));
    written_.push_back(formatList(parseList(" 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ", parseInt),
                                  [](std::int32_t v) { return format(v); }));
    written_.push_back(
        format(dateTimeFromTimePoint(toTimePoint(parseDateTime("2001-02-03T04:05:06.789Z")))));
  }
  void checkResult() override {
    ASSERT_EQ(written_.size(), 10U);
    EXPECT_EQ(written_[0], kBigInteger);
    EXPECT_EQ(written_[1], "123456789012345678901234567890.12345678900000");
    EXPECT_EQ(written_[2], "123456789012345678901234567890.123456789");
  }

 private:
  std::vector<std::string> written_;
};

// Refusals: the ValueError is built with allocations of its own, and a failed one must give the
// allocation's exception instead.
class Refuse : public Operation {
 public:
  void call() override {
    refused_ = 0;
    const auto expectRefused = [this](auto parse, const std::string& text) {
      try {
        (void)parse(text);
      } catch (const ValueError&) {
        ++refused_;
      }
    };
    expectRefused(parseUnsignedByte, "a text that is certainly no unsigned byte at all");
    expectRefused(parseInteger, kBigInteger + "x");
    expectRefused(parseDecimal, kDecimal + ".5");
    expectRefused(parseDateTime, "2023-02-29T00:00:00.000000000000000000000000Z");
    expectRefused(parseBase64Binary, "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo");
    try {
      (void)Integer::fromDigits(false, "300").to<std::int8_t>();
    } catch (const ValueError&) {
      ++refused_;
    }
  }
  void checkResult() override { EXPECT_EQ(refused_, 6); }

 private:
  int refused_ = 0;
};

// Facet checks that fail build their messages from the values.
class FailFacets : public Operation {
 public:
  void call() override {
    failed_ = 0;
    const auto expectFailure = [this](auto check) {
      try {
        check();
      } catch (const ValueError&) {
        ++failed_;
      }
    };
    expectFailure([] { checkMaxInclusive(parseDecimal(kDecimal), parseDecimal("1.5")); });
    expectFailure([] { checkTotalDigits(parseDecimal(kDecimal), 5); });
    expectFailure([] { checkMaxLength(kDecimal, countCharacters(kDecimal), 5); });
    const Decimal allowed[] = {parseDecimal("1.25"), parseDecimal("2.5")};
    expectFailure([&] { checkEnumeration(parseDecimal(kDecimal), allowed); });
  }
  void checkResult() override { EXPECT_EQ(failed_, 4); }

 private:
  int failed_ = 0;
};

class CompileAndMatch : public Operation {
 public:
  void call() override {
    const Pattern pattern("(\\p{Lu}[a-z]+|[0-9]{2,4}-[^\\s]*)+");
    matched_ = pattern.matches("Alpha1234-xyzBeta");
    try {
      pattern.check("no match here, long enough to need a block");
    } catch (const ValueError&) {
      refused_ = true;
    }
  }
  void checkResult() override {
    EXPECT_TRUE(matched_);
    EXPECT_TRUE(refused_);
  }

 private:
  bool matched_ = false;
  bool refused_ = false;
};

class ResolveAndWriteQNames : public Operation {
 public:
  ResolveAndWriteQNames()
      : document_(parseDocument(R"(<r xmlns:p="urn:quendel:a-namespace-uri-of-some-length"/>)",
                                "qnames.xml")) {}
  void call() override {
    xercesc::DOMElement* root = document_->getDocumentElement();
    resolved_ = resolveQName("p:a-local-name-of-some-length", root);
    written_ = formatQName({"urn:quendel:another-namespace-uri-of-some-length", "x"}, root);
  }
  void checkResult() override {
    EXPECT_EQ(resolved_.ns, "urn:quendel:a-namespace-uri-of-some-length");
    EXPECT_EQ(written_, "ns1:x");
  }

 private:
  DocumentPtr document_;
  QName resolved_;
  std::string written_;
};

TEST(DatatypesUnderFailure, ReadingAndWritingThrowTheAllocationsExceptionAndLeakNothing) {
  expectSomeFailurePoints(inject<ReadAndWrite>("parse and format of every family"));
  expectSomeFailurePoints(inject<Refuse>("refusals with a ValueError"));
  expectSomeFailurePoints(inject<FailFacets>("failed facet checks"));
}

TEST(DatatypesUnderFailure, PatternsAndQNamesThrowTheAllocationsExceptionAndLeakNothing) {
  expectSomeFailurePoints(inject<CompileAndMatch>("Pattern: compile, match, check"));
  expectSomeFailurePoints(inject<ResolveAndWriteQNames>("resolveQName and formatQName"));
}

// Matching changes nothing in the compiled expression, so that threads may share it: the first
// match of each character class allocates no more than any later one (Xerces-C builds a class's
// lookup map lazily, on its first use, unless the Pattern built them all beforehand).
TEST(PatternSharing, MatchingBuildsNothingInTheExpression) {
  const Pattern pattern("[a-f]+-[^x-z]*\\d\\p{Lu}(\\i\\c*|[0-9A-F]{2})");
  const std::string text = "abc-klm7Qx:y";
  const auto allocationsOfAMatch = [&] {
    const std::int64_t before = test::StdAllocations::calls();
    EXPECT_TRUE(pattern.matches(text));
    return test::StdAllocations::calls() - before;
  };
  const std::int64_t first = allocationsOfAMatch();
  EXPECT_EQ(first, allocationsOfAMatch());
}

class Summary : public ::testing::Environment {
 public:
  void TearDown() override { std::cout << "fault injection:\n" << test::injectionSummary(); }
};

[[maybe_unused]] ::testing::Environment* const summary =
    ::testing::AddGlobalTestEnvironment(new Summary);

}  // namespace
