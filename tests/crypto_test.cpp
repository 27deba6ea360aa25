// The crypto service of the platform layer and the hex encoder (internal; linked from the static
// twin of the library).
#include <quendel/signing.hpp>

#include "platform/crypto.hpp"
#include "signing/hex_encoder.hpp"
#include "support/failing_new.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using quendel::CryptoUtilityError;
using quendel::detail::encodeHex;
using quendel::platform::CryptoBackend;
using quendel::platform::CryptoFacade;
using quendel::platform::decodeHex;
using quendel::platform::SHA512Hasher;
using quendel::test::StdAllocations;

using Bytes = std::vector<unsigned char>;

// Checks the hex codec and the incremental SHA-512 hasher, then how signing behaves when
// allocations fail and when its blocks are freed. Test text enters the hashers through bytesOf and
// digests leave through hexOf, so expected values are written as lower-case hex. The hasher tests
// split one known message in different ways, or move it between hashers, and expect the same
// digest. The last two tests arm static hooks of StdAllocations and must disarm them before their
// expectations run.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

std::string hexOf(const Bytes& bytes) { return encodeHex(bytes.cbegin(), bytes.cend()); }

// The backend is passed as a temporary, so no owner stays behind in the test and the facade has to
// keep it alive itself.
CryptoFacade newFacade() { return CryptoFacade(std::make_shared<CryptoBackend>()); }

TEST(DecodeHex, DecodesPairsOfDigitsOfEitherCase) {
  struct Case {
    std::string text;
    Bytes bytes;
  };
  // Empty text is valid and gives no bytes; the last case mixes both letter cases within one text.
  const Case cases[] = {
      {"", {}},
      {"00", {0x00}},
      {"ff", {0xFF}},
      {"FF", {0xFF}},
      {"0123456789abcdef", {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
      {"ABCDEFabcdef", {0xAB, 0xCD, 0xEF, 0xAB, 0xCD, 0xEF}},
      {"a0A0", {0xA0, 0xA0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decodeHex(c.text), c.bytes);
  }
}

TEST(DecodeHex, RejectsOtherTextSayingWhatAndWhere) {
  struct Case {
    std::string text;
    const char* says;
  };
  // Positions count bytes from zero. "00\n" has an odd length too, yet the message must name the
  // newline at position 2, so a bad character is reported even when the count is also wrong. The
  // last case passes its length explicitly because the string would otherwise end at the embedded
  // zero.
  const Case cases[] = {
      {"0", "odd number of digits (1)"},
      {"abc", "odd number of digits (3)"},
      {"0g", "'g' (0x67) at position 1"},
      {" 00", "' ' (0x20) at position 0"},
      {"00\n", "(0x0a) at position 2"},
      {"0x00", "'x' (0x78) at position 1"},
      {"+1", "'+' (0x2b) at position 0"},
      {"ab\xC3\xA9", "(0xc3) at position 2"},
      {std::string("0\0", 2), "(0x00) at position 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      decodeHex(c.text);
      // ADD_FAILURE is not fatal, so one accepted text does not hide the results of the remaining
      // cases.
      ADD_FAILURE() << "no exception";
    } catch (const CryptoUtilityError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

TEST(DecodeHex, NamesEveryRejectedByteByItsOwnCode) {
  for (int value = 0; value < 256; ++value) {
    // Where char is signed, values from 128 up turn negative here. The expected code is built from
    // the int instead, so 200 must still be reported as 0xc8 and not as a sign-extended number.
    const char byte = static_cast<char>(value);
    if (std::isxdigit(value) != 0) continue;
    char code[32];
    std::snprintf(code, sizeof code, "(0x%02x) at position 2", static_cast<unsigned>(value));
    try {
      decodeHex(std::string("00") + byte);  // "00\r" from a file with CRLF lines: "(0x0d)"
      ADD_FAILURE() << "no exception for byte " << value;
    } catch (const CryptoUtilityError& e) {
      EXPECT_NE(std::string(e.what()).find(code), std::string::npos) << e.what();
    }
  }
}

// 896-bit message of FIPS 180-2 Appendix C.2 and its SHA-512 digest.
const std::string kTwoBlockMessage =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmno"
    "ijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu";
const char kTwoBlockDigest[] =
    "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018"
    "501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e96e55b874be909";

// With 112 bytes of message, SHA-512 padding needs one marker byte and a 16-byte length, 129 in
// total, so finishing has to process a second 128-byte block.
TEST(SHA512Hasher, FeedsAppendInCallOrder) {
  // Piece sizes that add up to the 112-byte message, across the 128-byte block boundary and with
  // empty feeds between.
  const std::vector<std::vector<std::size_t>> splits = {{112},    {0, 112, 0}, {1, 111},
                                                        {111, 1}, {56, 0, 56}, {1, 2, 3, 4, 5, 97}};
  // One facade serves all the splits; a hasher that inherited input from an earlier one would give
  // a different digest.
  const CryptoFacade facade = newFacade();
  for (const auto& sizes : splits) {
    SCOPED_TRACE(::testing::PrintToString(sizes));
    SHA512Hasher hasher = facade.newSHA512Hasher();
    std::size_t at = 0;
    for (const std::size_t size : sizes) {
      // For the split {0, 112, 0} the last call has at equal to 112, the message's size. substr
      // accepts that position and returns an empty string; one past it would throw.
      hasher.feed(bytesOf(kTwoBlockMessage.substr(at, size)));
      at += size;
    }
    EXPECT_EQ(hexOf(hasher.finish()), kTwoBlockDigest);
  }
}

TEST(SHA512Hasher, MoveCarriesTheInputAndLeavesAnEmptyHasher) {
  static_assert(!std::is_copy_constructible_v<SHA512Hasher>);
  static_assert(!std::is_copy_assignable_v<SHA512Hasher>);
  static_assert(std::is_nothrow_move_constructible_v<SHA512Hasher>);
  static_assert(std::is_nothrow_move_assignable_v<SHA512Hasher>);

  const CryptoFacade facade = newFacade();
  SHA512Hasher first = facade.newSHA512Hasher();
  // The message travels in three parts of 50, 30 and 32 bytes, with a move after the first and the
  // second.
  first.feed(bytesOf(kTwoBlockMessage.substr(0, 50)));
  SHA512Hasher second(std::move(first));
  second.feed(bytesOf(kTwoBlockMessage.substr(50, 30)));
  SHA512Hasher third = facade.newSHA512Hasher();
  third.feed(bytesOf("dropped by the assignment"));
  // The assignment must replace what third had already been fed; if that input survived, the
  // digest below would not match.
  third = std::move(second);
  third.feed(bytesOf(kTwoBlockMessage.substr(80)));
  EXPECT_EQ(hexOf(third.finish()), kTwoBlockDigest);

  // Using moved-from hashers is intended here: first was emptied by move construction and second
  // by move assignment, and both must answer with an exception.
  EXPECT_THROW(first.feed(bytesOf("x")), CryptoUtilityError);
  EXPECT_THROW(second.finish(), CryptoUtilityError);
  EXPECT_THROW(third.feed(bytesOf("x")), CryptoUtilityError);  // finished
  EXPECT_THROW(third.finish(), CryptoUtilityError);
}

TEST(CryptoFacade, HoldsItsOwnShareAndItsHashersStandAlone) {
  auto backend = std::make_shared<CryptoBackend>();
  auto facade = std::make_unique<CryptoFacade>(backend);
  // One share belongs to this test and one to the facade; after the reset below the facade's share
  // has to keep the backend alive.
  EXPECT_EQ(backend.use_count(), 2);
  backend.reset();
  SHA512Hasher interleaved = facade->newSHA512Hasher();
  SHA512Hasher hasher = facade->newSHA512Hasher();
  // Both hashers outlive the facade that made them. The feed to interleaved falls between "ab" and
  // "c", so state shared between the two would spoil the digest of "abc".
  facade.reset();
  hasher.feed(bytesOf("ab"));
  interleaved.feed(bytesOf("something else"));
  hasher.feed(bytesOf("c"));
  // FIPS 180-2 Appendix C.1.
  EXPECT_EQ(hexOf(hasher.finish()),
            "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
            "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");

  EXPECT_THROW(CryptoFacade(nullptr), CryptoUtilityError);
}

TEST(EncodeHex, WritesEachByteAsTwoLowerCaseDigits) {
  Bytes all(256);
  std::string expected;
  for (unsigned value = 0; value < 256; ++value) {
    all[value] = static_cast<unsigned char>(value);
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", value);
    expected += pair;
  }
  EXPECT_EQ(encodeHex(all.cbegin(), all.cend()), expected);
  // Bytes 10 and 11 check that a sub-range starts and stops where its iterators say; the next line
  // does the same for an empty range.
  EXPECT_EQ(encodeHex(all.cbegin() + 10, all.cbegin() + 12), "0a0b");
  EXPECT_EQ(encodeHex(all.cbegin() + 7, all.cbegin() + 7), "");
  EXPECT_EQ(decodeHex(expected), all);
}

// Fails each allocation of a call in turn: every failure reaches the caller as std::bad_alloc,
// except in the encoder, which reports it as its own error, and no failure leaves a block behind.
TEST(Signing, AllocationFailuresReleaseEverythingTaken) {
  const std::string content(200, 'c');
  const std::string key(40, 'k');
  const std::string signature = quendel::signContent(content, key);
  // Built before a failure is armed, so that the handler below can compare the message without
  // allocating.
  const std::string encoderError =
      "Unable to encode in Hex. Reason=" + std::string(std::bad_alloc().what());
  enum class Outcome { kReturned, kBadAlloc, kEncoderError, kOther };
  for (const bool verifying : {false, true}) {
    bool encoderFailed = false;
    // n picks the allocation to fail. Once n lies beyond the call's last allocation the call
    // returns normally, which ends the loop.
    for (long n = 1; n < 100; ++n) {
      SCOPED_TRACE((verifying ? "verifyContent, allocation " : "signContent, allocation ") +
                   std::to_string(n));
      Outcome outcome = Outcome::kOther;
      // Taken after the trace message exists, so the blocks of that message count on both sides of
      // the comparison.
      const std::int64_t before = StdAllocations::live();
      StdAllocations::failAfter(n);
      try {
        if (verifying) {
          (void)quendel::verifyContent(content, key, signature);
        } else {
          (void)quendel::signContent(content, key);
        }
        outcome = Outcome::kReturned;
      } catch (const CryptoUtilityError& e) {
        if (e.what() == encoderError) outcome = Outcome::kEncoderError;
      } catch (const std::bad_alloc&) {
        outcome = Outcome::kBadAlloc;
      }
      // Disarmed first, because the assertions below may allocate for their own messages.
      StdAllocations::failAfter(0);
      ASSERT_EQ(StdAllocations::live(), before);
      ASSERT_NE(outcome, Outcome::kOther);
      ASSERT_FALSE(verifying && outcome == Outcome::kEncoderError);
      encoderFailed = encoderFailed || outcome == Outcome::kEncoderError;
      if (outcome == Outcome::kReturned) break;
    }
    // Signing must have met the encoder's error at least once, which shows that its path was
    // really reached; verifying must not have met it.
    EXPECT_EQ(encoderFailed, !verifying);
  }
}

TEST(Signing, KeyCopyIsWipedBeforeItIsFreed) {
  const std::string content = "the content, which is no secret";
  const std::string key = "0123456789 the caller's key, long enough to be unique";
  StdAllocations::watchFreedBlocksFor(key);
  const std::string signature = quendel::signContent(content, key);
  const bool verified = quendel::verifyContent(content, key, signature);
  // Read while the local key is still alive, so the block released at the end of the test, which
  // does hold the key, cannot affect the answer.
  const bool keyFreed = StdAllocations::freedBlockHeldWatched();
  StdAllocations::watchFreedBlocksFor({});
  EXPECT_TRUE(verified);
  EXPECT_FALSE(keyFreed) << "a freed block still held the key";
}

}  // namespace
