// Keeps the parser initialised for the whole test program, as a host process would.
#include <quendel/xerces_initializer_guard.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace {

class ParserEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { guard_ = std::make_unique<quendel::XercesInitializerGuard>(); }
  void TearDown() override { guard_.reset(); }

 private:
  std::unique_ptr<quendel::XercesInitializerGuard> guard_;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ParserEnvironment);

}  // namespace
