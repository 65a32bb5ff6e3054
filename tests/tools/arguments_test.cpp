// The command line itself: usage errors exit with status 2 and say what is
// wrong, and every command has its --help.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using ArgumentsTest = ToolTest;

TEST_F(ArgumentsTest, UsageErrorsExitWithTwoAndTouchNothing) {
  const std::string map = CopyExample();
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate", map},
      {"show"},
      {"show", map, "extra"},
      {"show", map, "--bogus"},
      {"check"},
      {"select", map, "DIODE_1"},
      {"select", map, "DIODE_1", "DIODE_1_STD", "--cell"},
      {"import", map},
      {"encrypt", map, "-o"},
      {"decrypt"},
      {"rekey"},
      {"keyid"},
      {"keyid", ""},
      {"--key-file"},
      {"set", map, "CAP_100N", "--cell", "SMD0603", "--part", "CAP_100N_A", "--no-user=x"},
      {"show", map, "--quiet=x"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const std::string& arg : args) line += " [" + arg + "]";
    SCOPED_TRACE(line);
    const ProcessResult result = Varez(args);
    EXPECT_EQ(result.status, 2);
    EXPECT_FALSE(result.err.empty());
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile("board.map"), ExampleText());
    EXPECT_EQ(Files(), std::set<std::string>{"board.map"});
  }
}

TEST_F(ArgumentsTest, EveryCommandHasHelp) {
  for (const char* command :
       {"show", "check", "select", "import", "encrypt", "decrypt", "rekey", "keyid"}) {
    SCOPED_TRACE(command);
    const ProcessResult result = Varez({command, "--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find(command), std::string::npos) << result.out;
    // keyid needs no key: its help lists only what it takes.
    EXPECT_EQ(result.out.find("--key-file") != std::string::npos, std::string(command) != "keyid")
        << result.out;
  }
  // Every option is named as a user types it ("--no-user", not CLI11's
  // "--no-user{false}").
  for (const char* command : {"import", "set", "add", "edit", "select", "key"}) {
    const ProcessResult result = Varez({"help", command});
    EXPECT_EQ(result.out.find('{'), std::string::npos) << result.out;
  }
  const ProcessResult top = Varez({"--help"});
  EXPECT_EQ(top.status, 0);
  for (const char* command :
       {"show", "check", "select", "import", "encrypt", "decrypt", "rekey", "keyid"}) {
    EXPECT_NE(top.out.find(command), std::string::npos) << top.out;
  }
}

}  // namespace
}  // namespace varez_test
