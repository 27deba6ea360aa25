/*
 * Checks the error thrown for a malformed document and the nil reader that throws it. The error
 * tests cover the message chosen at construction and its survival through throwing, copying and
 * assignment. The nil tests show that a null cursor is accepted and gives null back, while each
 * kind of node tried here is refused.
 */
#include <quendel/values.hpp>

#include "support/dom.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

using quendel::MalformedDocumentError;
using quendel::nil;
using quendel::readFromDOM;
using quendel::test::Dom;
using xercesc::DOMNode;

constexpr const char* kDefault = "quendel: Attempted to parse a malformed document";

TEST(MalformedDocumentError, ReportsItsMessageThroughStdException) {
  struct Case {
    const char* name;
    std::unique_ptr<MalformedDocumentError> error;
    const char* expected;
  };
  Case cases[] = {
      {"Default", std::make_unique<MalformedDocumentError>(), kDefault},
      {"Given", std::make_unique<MalformedDocumentError>("bad root"), "bad root"},
      {"Empty", std::make_unique<MalformedDocumentError>(""), ""},
      {"NullMeansDefault", std::make_unique<MalformedDocumentError>(nullptr), kDefault},
  };
  for (Case& c : cases) {
    try {
      // Throwing the dereferenced pointer copies the error, so what() is read from a copy and not
      // from the object in the table.
      throw *c.error;
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.expected) << c.name;
    }
  }
}

TEST(MalformedDocumentError, ThrownInsideTheLibraryIsCaughtByType) {
  Dom dom;
  nil value;
  try {
    readFromDOM(value, dom.text(u"left over"));
    ADD_FAILURE() << "nothing was thrown";
  } catch (const MalformedDocumentError& e) {
    EXPECT_STREQ(e.what(), kDefault);
  }
}

TEST(MalformedDocumentError, CopiesOwnTheirMessage) {
  auto original = std::make_unique<MalformedDocumentError>("bad root");
  const MalformedDocumentError copy(*original);
  MalformedDocumentError assigned;
  assigned = *original;
  // With the source destroyed first, a copy that had merely kept its pointer would now read freed
  // memory.
  original.reset();
  EXPECT_STREQ(copy.what(), "bad root");
  EXPECT_STREQ(assigned.what(), "bad root");

  const char* before = assigned.what();
  MalformedDocumentError& self = assigned;
  assigned = self;
  EXPECT_STREQ(assigned.what(), "bad root");
  // On two char pointers EXPECT_EQ compares addresses, so this fails if the message has moved,
  // even when the text is equal.
  EXPECT_EQ(assigned.what(), before) << "self-assignment must leave the message untouched";
}

TEST(NilReader, NullCursorIsTheEnd) {
  nil value;
  EXPECT_EQ(readFromDOM(value, nullptr), nullptr);
}

TEST(NilReader, AnyRemainingNodeIsMalformed) {
  struct Case {
    const char* name;
    DOMNode* (*make)(Dom&);
  };
  // Even whitespace and empty text must throw: nil skips nothing, unlike the text reader, which
  // passes over whitespace-only nodes.
  const Case cases[] = {
      {"WhitespaceOnlyText", [](Dom& d) { return d.text(u" \n\t"); }},
      {"EmptyText", [](Dom& d) { return d.text(u""); }},
      {"Comment", [](Dom& d) { return d.comment(u"c"); }},
      {"ProcessingInstruction", [](Dom& d) { return d.pi(u"p"); }},
      {"CData", [](Dom& d) { return d.cdata(u""); }},
      {"Element", [](Dom& d) -> DOMNode* { return d.element(u"e"); }},
  };
  for (const Case& c : cases) {
    Dom dom;
    nil value;
    EXPECT_THROW(readFromDOM(value, c.make(dom)), MalformedDocumentError) << c.name;
  }
}

}  // namespace
