// A Pattern across the parser's lifetime: it is compiled and used while a guard lives, and may
// be destroyed after the last guard has terminated the parser (as a static one would be).
// The program keeps the parser initialised only where a test does.
#include <quendel/facets.hpp>
#include <quendel/xerces_initializer_guard.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

TEST(PatternLifetime, NeedsTheParserToCompile) {
  EXPECT_THROW(quendel::Pattern("[0-9]+"), std::logic_error);
}

TEST(PatternLifetime, OutlivesTheParserSafely) {
  std::unique_ptr<quendel::Pattern> pattern;
  {
    const quendel::XercesInitializerGuard guard;
    pattern = std::make_unique<quendel::Pattern>("\\p{L}+[0-9]{2}");
    EXPECT_TRUE(pattern->matches("ab12"));
    EXPECT_FALSE(pattern->matches("ab1"));
  }
  // The parser is terminated; destroying the compiled expression touches none of its memory.
  pattern.reset();
}

}  // namespace
