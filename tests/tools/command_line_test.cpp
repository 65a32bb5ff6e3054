// The command line as a user meets it: unknown commands and options name the
// nearest known one, help and the version are there, every error line begins
// with "varez: ", and the exit status says what happened.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using CommandLineTest = ToolTest;

// Every line of a failed run's standard error begins with "varez: ".
void ExpectPrefixedLines(const std::string& err) {
  EXPECT_FALSE(err.empty());
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind("varez: ", 0), 0u) << err;
  }
}

struct Mistyped {
  std::vector<std::string> args;
  const char* message;
};

TEST_F(CommandLineTest, AnUnknownCommandOrOptionNamesTheNearestOne) {
  const Mistyped cases[] = {
      {{"shw", "x"}, "varez: unknown command 'shw'; did you mean 'show'?\n"},
      {{"Show", "x"}, "varez: unknown command 'Show'; did you mean 'show'?\n"},
      {{"chek", "x"}, "varez: unknown command 'chek'; did you mean 'check'?\n"},
      {{"bogus"}, "varez: unknown command 'bogus'\n"},
      {{"help", "shw"}, "varez: unknown command 'shw'; did you mean 'show'?\n"},
      {{"-V"}, "varez: unknown option '-V'; did you mean '--version'?\n"},
      {{"--verison"}, "varez: unknown option '--verison'; did you mean '--version'?\n"},
      // The commands of a command are named the same way.
      {{"key", "frob"},
       "varez: unknown key command 'frob'\nvarez: the key commands are: new, list\n"},
      {{"key", "nwe"}, "varez: unknown key command 'nwe'; did you mean 'new'?\n"},
      {{"key", "--key-file", "k", "lsit"},
       "varez: unknown key command 'lsit'; did you mean 'list'?\n"},
      {{"help", "key", "nwe"}, "varez: help: 'key' has no command 'nwe'; see 'varez help key'\n"},
      // What was typed is shown, never sent to the terminal as it is.
      {{"sh\x1b]0;x\x07"}, "varez: unknown command 'sh\\x1B]0;x\\x07'"},
      {{"--\x1b[2J"}, "varez: unknown option '--\\x1B[2J'"},
  };
  for (const Mistyped& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ProcessResult result = Varez(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    ExpectPrefixedLines(result.err);
    if (c.message[7] == 'u' && c.message[15] == 'c') {
      EXPECT_NE(result.err.find("the commands are: show, check, select"), std::string::npos)
          << result.err;
    }
  }
}

TEST_F(CommandLineTest, UsageErrorsArePrefixedAndNameTheCommand) {
  const std::string map = CopyExample();
  const Mistyped cases[] = {
      {{}, "varez: no command given"},
      {{"show"}, "varez: show: FILE is required"},
      {{"show", map, "--bogus"}, "varez: show: unknown option '--bogus'"},
      {{"key", "--bogus"}, "varez: key: unknown option '--bogus'\n"},
      // A command of a command is named whole, and its help pointed to.
      {{"key", "new"}, "varez: key new: NAME is required\nvarez: see 'varez help key new'\n"},
      {{"key", "list", "extra"}, "varez: key list: unexpected argument 'extra'\n"},
      {{"show", map, "extra"}, "varez: show: unexpected argument 'extra'\n"},
      // Extra arguments in the order given, each whole.
      {{"select", map, "A", "B", "C", "D"}, "varez: select: unexpected arguments 'C' 'D'\n"},
      {{"select", map, "A", "B", "C x"}, "varez: select: unexpected argument 'C x'\n"},
      {{"select", map, "A", "B", "C", "--bogus"}, "varez: select: unknown option '--bogus'\n"},
      {{"--key-file"}, "varez: --key-file needs a PATH"},
      // An empty key file path is a mistake, not "no key file".
      {{"--key-file", "", "show", map}, "varez: --key-file: an empty path names no key file"},
      {{"show", map, "--key-file", ""}, "varez: show: --key-file: an empty path"},
      {{"--key-file=", "show", map}, "varez: --key-file: an empty path"},
      {{"show", map, "--key-file="}, "varez: show: --key-file: an empty path"},
      {{"key", "new", "--key-file=", "x"}, "varez: key new: --key-file: an empty path"},
      // A mistake before the command is the first told, also when the
      // command has one of its own or help is asked for after it.
      {{"--bogus", "show"}, "varez: unknown option '--bogus'\nvarez: see 'varez --help'\n"},
      {{"bogus", "--help"}, "varez: unknown command 'bogus'\n"},
      {{"--key-file", "", "--bogus"}, "varez: --key-file: an empty path names no key file\n"},
  };
  for (const Mistyped& c : cases) {
    SCOPED_TRACE(c.message);
    const ProcessResult result = Varez(c.args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    ExpectPrefixedLines(result.err);
    EXPECT_EQ(result.out, "");
  }
}

TEST_F(CommandLineTest, HelpAndVersion) {
  const ProcessResult version = VarezOk({"--version"});
  EXPECT_EQ(version.out.rfind("varez ", 0), 0u) << version.out;

  const ProcessResult help = VarezOk({"help"});
  EXPECT_EQ(help.out, VarezOk({"--help"}).out);
  for (const char* status : {"  0  ", "  1  ", "  2  usage error", "  3  "}) {
    EXPECT_NE(help.out.find(status), std::string::npos) << help.out;
  }
  const ProcessResult select = VarezOk({"help", "select"});
  EXPECT_EQ(select.out, VarezOk({"select", "--help"}).out);
  EXPECT_NE(select.out.find("Usage: varez select"), std::string::npos) << select.out;
  EXPECT_NE(select.out.find("Examples:\n  $ varez select"), std::string::npos) << select.out;
  EXPECT_NE(select.out.find("Exit status:"), std::string::npos) << select.out;
  // The help of a command of a command, as its own --help gives it.
  const ProcessResult key_new = VarezOk({"help", "key", "new"});
  EXPECT_EQ(key_new.out, VarezOk({"key", "new", "--help"}).out);
  EXPECT_NE(key_new.out.find("NAME"), std::string::npos) << key_new.out;
}

}  // namespace
}  // namespace varez_test
