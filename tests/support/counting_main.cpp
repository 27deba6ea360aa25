// Test main that initialises the parser once with a CountingMemoryManager before any test runs,
// so that tests can see every allocation the library makes through the parser.
#include "support/counting_memory_manager.hpp"

#include <gtest/gtest.h>
#include <xercesc/util/PlatformUtils.hpp>

namespace quendel::test {

CountingMemoryManager& parserMemory() {
  static CountingMemoryManager manager;
  return manager;
}

}  // namespace quendel::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                        &quendel::test::parserMemory());
  const int result = RUN_ALL_TESTS();
  xercesc::XMLPlatformUtils::Terminate();
  return result;
}
