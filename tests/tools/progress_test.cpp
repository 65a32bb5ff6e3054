// Progress on standard error: shown on a terminal (a pseudo-terminal made
// by script(1)), never when standard error is a file or a pipe, never with
// --quiet; and the results are the same either way.
#include <gtest/gtest.h>

#include <string>

#include "tool_fixture.h"

namespace varez_test {
namespace {

class ProgressTest : public ToolTest {
 protected:
  // JSON of `count` factory parts, one library part each.
  std::string BigJson(int count) {
    std::string json = "{\"version\": 3, \"factory_parts\": [";
    for (int i = 0; i < count; ++i) {
      json += std::string(i == 0 ? "" : ",") + "{\"name\": \"F" + std::to_string(i) +
              "\", \"library_parts\": [{\"name\": \"L\", \"selected\": true}]}";
    }
    return WriteFile("big.json", json + "]}");
  }
};

TEST_F(ProgressTest, ShownOnATerminalOnly) {
  if (OnWindows())
    GTEST_SKIP() << "the terminal is made by script(1) under bash; Windows has neither";
  BigJson(2000);
  // The delay before progress shows is set to nothing, so that a small file
  // shows it too.
  const char* command = "VAREZ_PROGRESS_DELAY=0 \"$VAREZ\" import big.json -o out.map";
  const ProcessResult terminal = Shell(std::string("script -qec '") + command + "' typescript.txt");
  EXPECT_EQ(terminal.status, 0) << terminal.err;
  EXPECT_NE(terminal.out.find("varez: importing big.json: "), std::string::npos) << terminal.out;
  EXPECT_NE(terminal.out.find(" factory parts"), std::string::npos) << terminal.out;
  // The line is cleared before the report.
  EXPECT_NE(terminal.out.find("\r\x1b[Kwrote out.map (2000 factory parts"), std::string::npos)
      << terminal.out;

  const std::string written = ReadFile("out.map");
  const ProcessResult quiet =
      Shell(std::string("rm out.map && script -qec '") + command + " --quiet' typescript.txt");
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out.find("varez: importing"), std::string::npos) << quiet.out;

  const ProcessResult file = Shell(std::string("rm out.map && ") + command);
  EXPECT_EQ(file.status, 0) << file.err;
  EXPECT_EQ(file.err, "");
  EXPECT_EQ(ReadFile("out.map"), written);
}

}  // namespace
}  // namespace varez_test
