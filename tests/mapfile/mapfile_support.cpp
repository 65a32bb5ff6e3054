/*
 * Writes a one-line key file and makes it the process's key configuration until the object is
 * destroyed.
 */
#include "mapfile_support.h"

#include <gtest/gtest.h>

#include "varez/keys.h"

namespace mapfile_test {

TestKey::TestKey(const TempDir& dir) {
  const std::string path = dir.File("test.keys");
  WriteBytes(path, std::string("mapfile-test ") + Hex() + "\n");
  std::string error;
  EXPECT_TRUE(varez::UseKeyFile(path.c_str(), &error)) << error;
}

TestKey::~TestKey() { varez::ClearKeys(); }

}  // namespace mapfile_test
