// The shell completion and the manual page: bash completes commands and each
// command's options, and those options are exactly what the command's help
// lists; the manual page formats without a warning.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "tool_fixture.h"

namespace varez_test {
namespace {

class CompletionTest : public ToolTest {
 protected:
  // What bash's completion of varez offers for `words` at word `current`.
  std::string Complete(const std::string& words, int current) const {
    const ProcessResult result = Shell(
        std::string("source '") + VAREZ_COMPLETION_DIR + "/varez.bash' && COMP_WORDS=(" + words +
        ") && COMP_CWORD=" + std::to_string(current) + " && _varez && echo \"${COMPREPLY[@]}\"");
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }
};

const char* const kCommands[] = {"show",    "check",   "select", "deselect", "add",   "remove",
                                 "rename",  "set",     "edit",   "diff",     "merge", "import",
                                 "encrypt", "decrypt", "rekey",  "keyid"};

std::set<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::set<std::string> words;
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

// The options a command's help lists: "-o,--output FILE" gives -o and
// --output, "--user,--no-user" gives --user and --no-user.
std::set<std::string> HelpOptions(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help);
  // The section runs from "Options:" to the next empty line.
  for (std::string line; std::getline(lines, line) && line != "Options:";) {
  }
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (line.rfind("  -", 0) != 0) continue;
    std::string names = line.substr(2, line.find(' ', 2) - 2);
    std::istringstream parts(names);
    for (std::string name; std::getline(parts, name, ',');) {
      options.insert(name);
    }
  }
  return options;
}

TEST_F(CompletionTest, BashCompletesCommandsAndTheOptionsTheHelpLists) {
  if (OnWindows())
    GTEST_SKIP() << "bash completion is for POSIX shells; bash does not run on Windows";
  EXPECT_EQ(Complete("varez sh", 1), "show\n");
  EXPECT_EQ(Complete("varez --key-file k.keys re", 3), "remove rename rekey\n");
  EXPECT_EQ(Complete("varez help se", 2), "select set\n");
  EXPECT_EQ(Complete("varez key ", 2), "new list\n");
  EXPECT_EQ(Words(Complete("varez key new -", 3)),
            HelpOptions(VarezOk({"key", "new", "--help"}).out));
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    const std::set<std::string> completed =
        Words(Complete(std::string("varez ") + command + " -", 2));
    EXPECT_EQ(completed, HelpOptions(VarezOk({"help", command}).out));
  }
}

TEST_F(CompletionTest, TheManualPageFormatsCleanly) {
  if (OnWindows()) GTEST_SKIP() << "the manual page is formatted with groff, which Windows has not";
  const ProcessResult result =
      Run("groff", {"-man", "-Tutf8", "-ww", "-z", std::string(VAREZ_DOCS_DIR) + "/varez.1"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace varez_test
