// The default main of the test programs (quendel_add_test): GoogleTest's, nothing more. A program
// that defines its own main (support/counting_main.cpp) keeps it: this one is taken from the
// support library only when no other is there.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
