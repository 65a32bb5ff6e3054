// The main of every test program: GoogleTest's, unless the program was
// started as the child of a test (child_process.h).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"

int main(int argc, char** argv) {
  int status = 0;
  if (varez_test::RunChildIfAsked(argc, argv, &status)) return status;
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
