// Content signing through the shared library, as binding code calls it.
#include <quendel/signing.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <locale>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using quendel::CryptoUtilityError;
using quendel::kSignatureLength;
using quendel::signContent;
using quendel::verifyContent;

struct KnownAnswer {
  const char* name;
  std::string message;
  const char* digest;
};

// SHA-512 known answers. The empty message: NIST CAVP SHA512ShortMsg.rsp, Len = 0. "abc", the
// 896-bit two-block message and one million "a": FIPS 180-2 Appendix C.1, C.2 and C.3, the
// examples NIST publishes for SHA-512 of FIPS 180-4.
const std::vector<KnownAnswer>& knownAnswers() {
  // Built on the first call and shared from then on, so the million-byte message is made once and
  // references into the list stay valid. The order counts: the locale test takes entry 1 as "abc".
  static const std::vector<KnownAnswer> answers = {
      {"empty", "",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce"
       "47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a81a538327af927da3e"},
      {"abc", "abc",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
       "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"896-bit two-block message",
       "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
       "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
       "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909"},
      {"one million a", std::string(1000000, 'a'),
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973eb"
       "de0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  return answers;
}

// `length` bytes running through all 256 values, starting at `seed`.
std::string bytes(std::size_t length, unsigned seed = 0) {
  std::string text(length, '\0');
  // The step 31 is odd and so shares no factor with 256: any 256 bytes in a row hold every value
  // once. With seed 1 the text begins 1, 32, 63 and has a zero byte at index 33, since 1 + 33 * 31
  // = 1024.
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>((seed + i * 31u) & 0xFFu);
  return text;
}

// What the signature text form fixes: a SHA-512 digest has 64 bytes, two digits each.
static_assert(kSignatureLength == 128);

bool isSignatureForm(const std::string& text) {
  return text.size() == kSignatureLength && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

TEST(SignContent, IsTheSha512OfContentThenKeyWhereverTheyAreSplit) {
  for (const KnownAnswer& answer : knownAnswers()) {
    // For "abc" the splits are 0, 1, 1, 2 and 3; the min keeps 1 and n - 1 in range when n is 0.
    // Every split must give the same digest, as the key's bytes follow the content's directly,
    // with no separator or length between them.
    const std::size_t n = answer.message.size();
    // Split 0 is the message as key with an empty content, split n the message as content with
    // an empty key.
    for (const std::size_t split :
         {std::size_t{0}, std::min<std::size_t>(1, n), n / 2, n - std::min<std::size_t>(1, n), n}) {
      SCOPED_TRACE(std::string(answer.name) + ", content of " + std::to_string(split) + " bytes");
      const std::string content = answer.message.substr(0, split);
      const std::string key = answer.message.substr(split);
      EXPECT_EQ(signContent(content, key), answer.digest);
      EXPECT_TRUE(verifyContent(content, key, answer.digest));
    }
  }
}

TEST(SignContent, IsAlways128LowerCaseHexDigits) {
  // What counts for the padding is the sum of both lengths: 100 + 12 crosses into a second block
  // just as 0 + 112 does, since 112 bytes, one marker byte and the 16-byte length make 129.
  struct Lengths {
    std::size_t content;
    std::size_t key;
  };
  // SHA-512 pads to 128-byte blocks: 111 bytes still fit one block with the length, 112 do not.
  const Lengths cases[] = {{0, 0},    {1, 0},   {0, 1},   {64, 32},   {111, 0},     {0, 112},
                           {100, 12}, {127, 0}, {0, 128}, {128, 128}, {3 << 20, 16}};
  for (const Lengths& c : cases) {
    SCOPED_TRACE(std::to_string(c.content) + " + " + std::to_string(c.key) + " bytes");
    const std::string content = bytes(c.content, 1);
    const std::string key = bytes(c.key, 2);
    const std::string signature = signContent(content, key);
    EXPECT_TRUE(isSignatureForm(signature)) << signature;
    EXPECT_EQ(signContent(content, key), signature);
  }
}

TEST(SignContent, EmbeddedNulIsPartOfTheContent) {
  // The length 7 is needed: built from the pointer alone, the string would end at the zero byte,
  // as `cut` does.
  const std::string content("abc\0def", 7);
  const std::string cut(content.c_str());
  ASSERT_EQ(cut, "abc");
  EXPECT_NE(signContent(content, "key"), signContent(cut, "key"));
  EXPECT_FALSE(verifyContent(cut, "key", signContent(content, "key")));
}

// A hexadecimal digit other than the one at `position`.
std::string withDigitChanged(std::string signature, std::size_t position) {
  // '0' becomes '1' and any other digit becomes '0', so the result differs from the input yet
  // still decodes. `position` must lie within the signature, which is taken by value, so the
  // caller's string keeps its digits.
  signature[position] = signature[position] == '0' ? '1' : '0';
  return signature;
}

TEST(VerifyContent, AcceptsExactlyTheDigestsBytes) {
  const std::string content = "<order id=\"42\">paid</order>";
  const std::string key = "a key of the caller's";
  const std::string good = signContent(content, key);
  std::string upper = good;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  struct Case {
    const char* name;
    std::string content;
    std::string key;
    std::string signature;
    bool expected;
  };
  // The wrong lengths here are even, so they still decode to whole bytes and the answer is false.
  // An odd count such as 127 is an error instead, as the next test shows.
  const Case cases[] = {
      {"matching", content, key, good, true},
      {"upper-case digits", content, key, upper, true},
      {"content byte changed", "<order id=\"43\">paid</order>", key, good, false},
      {"key byte changed", content, "a key of the caller'S", good, false},
      {"first digit changed", content, key, withDigitChanged(good, 0), false},
      {"last digit changed", content, key, withDigitChanged(good, kSignatureLength - 1), false},
      {"two digits short", content, key, good.substr(0, kSignatureLength - 2), false},
      {"two digits long", content, key, good + "00", false},
      {"empty", content, key, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verifyContent(c.content, c.key, c.signature), c.expected);
  }
}

TEST(VerifyContent, UndecodableSignatureThrowsTheDecodersError) {
  const std::string good = signContent("content", "key");
  std::string nonHex = good;
  nonHex[5] = 'g';
  // Three ways to fail decoding: an odd count of 127 digits, a 'g' at index 5, and a "0x" prefix,
  // which leaves an even 130 characters but whose 'x' is no digit.
  for (const std::string& signature : {good.substr(0, 127), nonHex, "0x" + good}) {
    SCOPED_TRACE(signature);
    try {
      verifyContent("content", "key", signature);
      ADD_FAILURE() << "no exception";
    } catch (const CryptoUtilityError& e) {
      EXPECT_NE(std::string(e.what()).find("position"), std::string::npos) << e.what();
    }
  }
}

// Groups every digit of a number, as no real locale does, so that any grouping shows.
class GroupEveryDigit : public std::numpunct<char> {
 protected:
  char do_thousands_sep() const override { return '\''; }
  // numpunct reads each char of this string as a group size, not as a digit: "\1" is a group of
  // one, and the last size repeats for the rest of the number.
  std::string do_grouping() const override { return "\1"; }
};

class UnderGroupingLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // The new locale owns the facet and deletes it when the last copy goes. Streams take up the
    // global locale when they are constructed, so it has to be in place before the test body makes
    // one.
    previous_ = std::locale::global(std::locale(std::locale::classic(), new GroupEveryDigit));
  }
  // The global locale belongs to the whole process; left in place, it would group numbers in the
  // tests that run afterwards.
  void TearDown() override { std::locale::global(previous_); }

 private:
  std::locale previous_;
};

TEST_F(UnderGroupingLocale, SignatureTextIsUnchanged) {
  std::ostringstream stream;
  stream << std::hex << 255u;
  ASSERT_EQ(stream.str(), "f'f") << "the locale does not group; the test shows nothing";
  const KnownAnswer& abc = knownAnswers()[1];
  EXPECT_EQ(signContent(abc.message, ""), abc.digest);
  EXPECT_TRUE(verifyContent(abc.message, "", abc.digest));
}

TEST(Signing, ThreadsAtOnceGiveTheResultsOfOneThread) {
  struct Input {
    std::string content;
    std::string key;
    std::string signature;
  };
  // Filled before the first thread starts and only read afterwards, so the threads need no lock.
  // The signatures made here on one thread are the reference.
  std::vector<Input> inputs;
  const std::size_t lengths[] = {0, 1, 64, 111, 112, 1000, 70000};
  for (const std::size_t length : lengths) {
    inputs.push_back({bytes(length, 3), bytes(length % 40, 4), ""});
    inputs.back().signature = signContent(inputs.back().content, inputs.back().key);
  }
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&inputs, &mismatches] {
      for (int round = 0; round < 20; ++round) {
        for (const Input& input : inputs) {
          // The third check uses a longer key and must fail, so a verifyContent that accepted
          // everything would be counted as well.
          if (signContent(input.content, input.key) != input.signature ||
              !verifyContent(input.content, input.key, input.signature) ||
              verifyContent(input.content, input.key + "x", input.signature)) {
            ++mismatches;
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
