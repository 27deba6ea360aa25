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

// An expression without the escapes of shared character classes (\\s, \\i, \\c, \\d, \\w, \\p and
// their complements) holds no table of the parser's: compiled in one initialisation, it matches
// in a later one (generated codecs keep such patterns compiled; AddressSanitizer would see a
// freed table used).
TEST(PatternLifetime, AnExpressionOfItsOwnClassesMatchesInALaterInitialisation) {
  std::unique_ptr<quendel::Pattern> pattern;
  {
    const quendel::XercesInitializerGuard guard;
    pattern = std::make_unique<quendel::Pattern>("opt/[a-zA-Z0-9]([a-zA-Z0-9_\\.-])*|[^x-z]{2}");
    EXPECT_TRUE(pattern->matches("opt/a.b-c"));
  }
  {
    const quendel::XercesInitializerGuard guard;
    const quendel::Pattern other("\\p{Lu}\\i\\c*\\d\\s?\\w");  // the tables made again
    EXPECT_TRUE(other.matches("A_b1x"));
    EXPECT_TRUE(pattern->matches("opt/a.b-c"));
    EXPECT_TRUE(pattern->matches("ab"));
    EXPECT_FALSE(pattern->matches("opt/"));
    EXPECT_FALSE(pattern->matches("az"));
  }
  pattern.reset();
}

}  // namespace
