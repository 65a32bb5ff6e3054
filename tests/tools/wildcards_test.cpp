// Wildcards in file arguments. In cmd.exe no shell expands them: varez.exe
// does, as Windows programs do, in its file arguments only (never in a name
// or an option's value), through the wide API, with a quoted wildcard taken
// literally and a pattern that matches nothing left as it is. The commands
// run from a batch file in cmd.exe, as a user types them there. On POSIX
// the shell expands patterns and the tool never does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using WildcardTest = ToolTest;

// "Ωmega.map" in UTF-8.
const char kOmega[] = "\xCE\xA9mega.map";

struct Case {
  // The arguments as typed in cmd.exe.
  const char* typed;
  int status;
  // The files that check reports as read (the lines "FILE: read without
  // errors"), in order; or, for other commands, text the output holds.
  std::vector<std::string> read;
  std::string holds;
};

// The lines of `output` that end in ": read without errors", without it.
std::vector<std::string> ReadFiles(const std::string& output) {
  std::vector<std::string> files;
  std::istringstream lines(output);
  const std::string mark = ": read without errors";
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > mark.size() &&
        line.compare(line.size() - mark.size(), mark.size(), mark) == 0) {
      files.push_back(line.substr(0, line.size() - mark.size()));
    }
  }
  return files;
}

TEST_F(WildcardTest, OnPosixTheToolTakesAPatternAsItStands) {
  if (OnWindows()) GTEST_SKIP() << "Windows programs expand their own wildcards (below)";
  CopyExample("a.map");
  const ProcessResult result = VarezIn(work(), {"check", "*.map"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "varez: *.map: no such file\n");
}

TEST_F(WildcardTest, InCmdTheFileArgumentsExpandAsWindowsProgramsExpandThem) {
  if (!OnWindows()) GTEST_SKIP() << "on POSIX the shell expands wildcards (above)";
  const char* shell = std::getenv("ComSpec");
  ASSERT_NE(shell, nullptr) << "ComSpec names no cmd.exe";
  for (const char* name : {"a.map", "B.map", "c.mapx", "h.map", "CAP_100N"}) CopyExample(name);
  CopyExample(kOmega);
  ASSERT_TRUE(SetHidden(PathOf("h.map")));
  ASSERT_TRUE(MakeDirectory(PathOf("e.map")));
  ASSERT_TRUE(MakeDirectory(PathOf("sub")));
  CopyExample("sub/d.map");
  WriteFile("k.keys", std::string("alpha ") + kAlphaHex + "\n");
  std::string work_path = work();
  for (char& c : work_path) c = c == '/' ? '\\' : c;

  const Case cases[] = {
      {"check *.map", 0, {"a.map", "B.map", "h.map", kOmega}, ""},
      {"check *.MAP", 0, {"a.map", "B.map", "h.map", kOmega}, ""},
      {"check \"*.map\"", 1, {}, "varez: *.map: no such file"},
      {"check x*.map", 1, {}, "varez: x*.map: no such file"},
      {"check sub\\*.map \"sub\"/?.map", 0, {"sub\\d.map", "sub/d.map"}, ""},
      {"check ?.map \\\\?\\WORK\\?.map",
       0,
       {"a.map", "B.map", "h.map", "\\\\?\\WORK\\a.map", "\\\\?\\WORK\\B.map",
        "\\\\?\\WORK\\h.map"},
       ""},
      {"show ?mega.map", 0, {}, std::string(kOmega) + ": version 7, 2 factory parts"},
      {"show ?.map",
       2,
       {},
       "varez: show: '?.map' matches 3 files (a.map, B.map, h.map), but FILE names one file"},
      {"diff a.map ?.mapx", 0, {}, ""},
      // A name is never a file argument, even where a file matches it.
      {"select a.map CAP_1* CAP_100N_B --cell SMD0603", 1, {}, "no factory part \"CAP_1*\""},
      // Nor is the value of an option.
      {"--key-file *.keys check a.map", 1, {}, "*.keys"},
  };

  // One batch file runs every case, each between two marks.
  std::string tool = VAREZ_TOOL;
  for (char& c : tool) c = c == '/' ? '\\' : c;
  std::string batch = "@echo off\r\ncd /d \"" + work_path + "\"\r\n";
  for (const Case& c : cases) {
    std::string typed = c.typed;
    for (std::size_t at = typed.find("WORK"); at != std::string::npos; at = typed.find("WORK")) {
      typed.replace(at, 4, work_path);
    }
    batch += "echo ::case\r\n\"" + tool + "\" " + typed + " 2>&1\r\necho ::status %ERRORLEVEL%\r\n";
  }
  // The batch's own status is that of its last command otherwise.
  batch += "exit /b 0\r\n";
  const std::string script = WriteFile("cases.bat", batch);
  std::string script_path = script;
  for (char& c : script_path) c = c == '/' ? '\\' : c;
  ProcessOptions options;
  options.env["VAREZ_KEY_FILE"] = "";
  options.scratchDir = root();
  const ProcessResult ran = RunProcess(shell, {"/c", script_path}, options);
  ASSERT_EQ(ran.status, 0) << ran.out << ran.err;

  std::string output;
  for (const char c : ran.out) {
    if (c != '\r') output += c;
  }
  std::vector<std::string> outputs;
  std::vector<int> statuses;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line == "::case") {
      outputs.emplace_back();
    } else if (line.rfind("::status ", 0) == 0) {
      statuses.push_back(std::atoi(line.c_str() + 9));
    } else if (!outputs.empty()) {
      outputs.back() += line + "\n";
    }
  }
  ASSERT_EQ(outputs.size(), std::size(cases)) << output;
  ASSERT_EQ(statuses.size(), std::size(cases)) << output;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(statuses[i], c.status) << outputs[i];
    std::vector<std::string> expected = c.read;
    for (std::string& file : expected) {
      for (std::size_t at = file.find("WORK"); at != std::string::npos; at = file.find("WORK")) {
        file.replace(at, 4, work_path);
      }
    }
    if (!expected.empty()) {
      EXPECT_EQ(ReadFiles(outputs[i]), expected) << outputs[i];
    }
    EXPECT_NE(outputs[i].find(c.holds), std::string::npos) << outputs[i];
  }
  // Nothing changed: the tool wrote no file.
  EXPECT_EQ(Files(), (std::set<std::string>{"a.map", "B.map", "c.mapx", "h.map", "CAP_100N", kOmega,
                                            "e.map", "sub", "k.keys", "cases.bat"}));
}

}  // namespace
}  // namespace varez_test
