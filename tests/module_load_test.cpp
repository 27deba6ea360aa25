// Loading and unloading the library without a guard makes no parser call. This program does not
// link the library: it loads the built shared object itself, and its own Initialize and Terminate
// (interposed, exported from the executable) would see any call made at load or unload.
#include "support/parser_calls.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

using quendel::test::parserCalls;

TEST(ModuleLifecycle, LoadAndUnloadMakeNoParserCall) {
  parserCalls().forward = false;
  void* library = dlopen(QUENDEL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  EXPECT_NE(dlsym(library, "_ZN7quendel22XercesInitializerGuardC1Ev"), nullptr)
      << "the guard's constructor is not exported";
  ASSERT_EQ(dlclose(library), 0) << dlerror();
  EXPECT_EQ(dlopen(QUENDEL_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr) << "not unloaded";
  EXPECT_EQ(parserCalls().initializeCalls, 0);
  EXPECT_EQ(parserCalls().terminateCalls, 0);
}

}  // namespace
