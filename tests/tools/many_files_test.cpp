// Commands that take several files: each is done on its own, one failure
// does not stop the others, the status is 1 when any failed, and a summary
// line says how many.
#include <gtest/gtest.h>

#include <string>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using ManyFilesTest = ToolTest;

TEST_F(ManyFilesTest, OneFailureDoesNotStopTheOthers) {
  const std::string keys = AlphaKeys();
  const std::string a = CopyExample("a.map");
  const std::string b = CopyExample("b.map");
  const std::string missing = PathOf("missing.map");

  const ProcessResult check = Varez({"check", a, missing, b}, keys);
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find(a + ": read without errors"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find(b + ": read without errors"), std::string::npos) << check.out;
  EXPECT_NE(check.err.find("varez: " + missing + ": no such file\n"), std::string::npos)
      << check.err;
  EXPECT_NE(check.err.find("varez: 1 of 3 files failed\n"), std::string::npos) << check.err;

  VarezOk({"encrypt", b}, keys);
  const ProcessResult encrypt = Varez({"encrypt", a, b}, keys);
  EXPECT_EQ(encrypt.status, 1);
  EXPECT_TRUE(LooksEncrypted(ReadFile("a.map")));
  EXPECT_NE(encrypt.err.find(b + ": is already encrypted"), std::string::npos) << encrypt.err;
  EXPECT_NE(encrypt.err.find("varez: 1 of 2 files failed\n"), std::string::npos) << encrypt.err;

  const ProcessResult decrypt = VarezOk({"decrypt", a, b}, keys);
  EXPECT_EQ(decrypt.err, "");
  EXPECT_EQ(ReadFile("a.map"), ExampleText());
  EXPECT_EQ(ReadFile("b.map"), ExampleText());

  // -o names one output: it takes one input.
  EXPECT_EQ(Varez({"encrypt", a, b, "-o", PathOf("x.map")}, keys).status, 2);
}

}  // namespace
}  // namespace varez_test
