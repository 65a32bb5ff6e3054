// The pages show what the tool really prints. The examples below are run as
// README.md and docs/tool.md give them, on the example file, and must print
// exactly the lines the page shows beneath them; the key identifiers the
// pages show are those of their names; every command of the help has its
// row in docs/tool.md and its entry in the manual page; README.md's host is
// examples/host/select.cpp.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using DocsTest = ToolTest;

// A page of the repository, by its path from the top (README.md, docs/...).
std::string Page(const std::string& path) {
  return ReadBytes(std::string(VAREZ_DOCS_DIR) + "/../" + path);
}

// The lines a page shows beneath "    $ COMMAND" in an indented block, up to
// the next command or the end of the block. False when the page does not
// show the command.
bool ShownBeneath(const std::string& page, const std::string& command, std::string* shown) {
  std::istringstream lines(page);
  bool found = false;
  for (std::string line; std::getline(lines, line);) {
    if (!found) {
      found = line == "    $ " + command;
      continue;
    }
    if (line.rfind("    ", 0) != 0 || line.rfind("    $ ", 0) == 0) break;
    *shown += line.substr(4) + "\n";
  }
  return found;
}

struct Example {
  const char* page;
  // Run one after another on fresh copies of the example.
  std::vector<std::string> commands;
};

TEST_F(DocsTest, TheExamplesPrintWhatThePagesShow) {
  if (OnWindows()) GTEST_SKIP() << "the pages show the tool on Linux, run from a shell";
  const Example examples[] = {
      {"README.md", {"varez show examples/board.map"}},
      {"docs/tool.md", {"varez shw board.map"}},
      {"docs/tool.md", {"varez show examples/board.map"}},
      {"docs/tool.md", {"varez check examples/board.map"}},
      {"docs/tool.md", {"varez select board.map CAP_100N CAP_100N_B --cell SMD0603"}},
      {"docs/tool.md",
       {"varez set board.map CAP_100N --cell SMD0603 --part CAP_100N_A --vendor K13",
        "varez deselect board.map DIODE_1"}},
  };
  ASSERT_TRUE(std::filesystem::create_directory(FsPath(PathOf("examples"))));
  CopyExample("examples/board.map");
  for (const Example& example : examples) {
    CopyExample();
    const std::string page = Page(example.page);
    for (const std::string& command : example.commands) {
      SCOPED_TRACE(std::string(example.page) + ": " + command);
      std::string shown;
      ASSERT_TRUE(ShownBeneath(page, command, &shown)) << "the page no longer shows this example";
      const ProcessResult result = Shell("\"$VAREZ\"" + command.substr(5));
      EXPECT_EQ(result.out + result.err, shown);
    }
  }
}

TEST_F(DocsTest, TheKeyIdentifiersShownAreThoseOfTheirNames) {
  // "key NAME (id HEX)" in reports, "NAME  HEX" in key list, and the worked
  // identifier of the container's page.
  const std::pair<const char*, std::regex> shown[] = {
      {"docs/tool.md", std::regex("key ([^ ]+) \\(id ([0-9a-f]{64})\\)")},
      {"docs/tool.md", std::regex("\n    ([^ $]+)  ([0-9a-f]{64})")},
      {"docs/encrypted-container.md", std::regex("For the name `([^`]+)`[^`]*`([0-9a-f]{64})`")},
  };
  int checked = 0;
  for (const auto& [path, pattern] : shown) {
    const std::string page = Page(path);
    for (std::sregex_iterator it(page.begin(), page.end(), pattern), end; it != end; ++it) {
      SCOPED_TRACE(std::string(path) + ": " + (*it)[0].str());
      EXPECT_EQ(VarezOk({"keyid", (*it)[1].str()}).out, (*it)[2].str() + "\n");
      ++checked;
    }
  }
  // The encrypt, decrypt, rekey, key new and key list examples, and "abc".
  EXPECT_GE(checked, 6);
}

TEST_F(DocsTest, TheKeyIdentifiersTheHelpShowsAreThoseOfTheirNames) {
  // "key NAME (id HEX...)": the examples show the identifier's beginning.
  std::vector<std::vector<std::string>> helps = {
      {"--help"}, {"key", "new", "--help"}, {"key", "list", "--help"}};
  std::istringstream top(VarezOk({"--help"}).out);
  for (std::string line; std::getline(top, line) && line != "Commands:";) {
  }
  for (std::string line; std::getline(top, line) && !line.empty();) {
    helps.push_back({"help", line.substr(2, line.find(' ', 2) - 2)});
  }
  const std::regex shown("key ([^ ]+) \\(id ([0-9a-f]+)\\.\\.\\.\\)");
  int checked = 0;
  for (const std::vector<std::string>& args : helps) {
    const std::string help = VarezOk(args).out;
    std::string command;
    for (const std::string& arg : args) command += " " + arg;
    for (std::sregex_iterator it(help.begin(), help.end(), shown), end; it != end; ++it) {
      SCOPED_TRACE("varez" + command + ": " + (*it)[0].str());
      EXPECT_EQ(VarezOk({"keyid", (*it)[1].str()}).out.rfind((*it)[2].str(), 0), 0u);
      ++checked;
    }
  }
  // The encrypt and key new examples.
  EXPECT_GE(checked, 2);
}

TEST_F(DocsTest, EveryCommandOfTheHelpIsOnThePages) {
  // The commands as `varez --help` lists them: "  NAME   summary" lines
  // from "Commands:" to the next empty line.
  std::vector<std::string> commands;
  std::istringstream help(VarezOk({"--help"}).out);
  for (std::string line; std::getline(help, line) && line != "Commands:";) {
  }
  for (std::string line; std::getline(help, line) && !line.empty();) {
    commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  ASSERT_GE(commands.size(), 15u);
  const std::string tool = Page("docs/tool.md");
  const std::string manual = Page("docs/varez.1");
  const std::size_t begin = manual.find(".SH COMMANDS");
  const std::size_t end = manual.find(".SH OPTIONS");
  ASSERT_TRUE(begin != std::string::npos && end != std::string::npos && begin < end);
  const std::string manual_commands = manual.substr(begin, end - begin);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    // A row of the table of commands, and an entry of the manual page.
    EXPECT_TRUE(std::regex_search(tool, std::regex("\n\\| `" + command + "[ `]")));
    EXPECT_TRUE(
        std::regex_search(manual_commands, std::regex("\n\\.BR [^\n]*\\b" + command + "\\b")));
  }
}

TEST_F(DocsTest, TheReadmeShowsTheSelectHostInFull) {
  const std::string readme = Page("README.md");
  const std::size_t begin = readme.find("```cpp\n");
  ASSERT_NE(begin, std::string::npos);
  const std::size_t end = readme.find("```\n", begin + 7);
  ASSERT_NE(end, std::string::npos);
  const std::string source = ReadBytes(std::string(VAREZ_EXAMPLES_DIR) + "/host/select.cpp");
  // The source's opening comment is not shown: the README says it in words.
  const std::size_t code = source.find("#include");
  ASSERT_NE(code, std::string::npos);
  EXPECT_EQ(readme.substr(begin + 7, end - begin - 7), source.substr(code));
}

}  // namespace
}  // namespace varez_test
