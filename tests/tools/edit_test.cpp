// varez edit with a scripted editor (through VISUAL and EDITOR, as a user's
// editor is started): the text it is given, where it lies while edited, what
// is written back, and that nothing is written or left behind otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "child_process.h"
#include "tool_fixture.h"

namespace varez_test {
namespace {

class EditTest : public ToolTest {
 protected:
  void SetUp() override {
    if (OnWindows()) {
      GTEST_SKIP() << "these editors are sh scripts (sed, stat); Windows starts $EDITOR "
                      "as a program with its arguments, without a shell";
    }
    ToolTest::SetUp();
  }
  // An editor: a shell script that gets the file to edit as $1. It also
  // notes where the file is and its permission bits and its directory's.
  std::string Editor(const std::string& body) {
    const std::string script = root() + "/editor.sh";
    std::ofstream(script) << "f=\"$1\"\n"
                          << "echo \"$f\" > '" << root() << "/edited-path'\n"
                          << "stat -c '%a' \"$f\" \"$(dirname \"$f\")\" | tr '\\n' ' ' > '"
                          << root() << "/edited-modes'\n"
                          << body << "\n";
    return "sh " + script;
  }
  std::string Noted(const char* name) {
    std::ifstream in(root() + "/" + name);
    std::string line;
    std::getline(in, line);
    return line;
  }
  // The tool's scratch directories left in TMPDIR (the test's root).
  std::set<std::string> Scratch() const {
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(root())) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("varez-", 0) == 0) left.insert(name);
    }
    return left;
  }
};

TEST_F(EditTest, TheEditedTextIsWrittenBackInTheFilesFormWithTheVersionCountedUp) {
  const std::string keys = AlphaKeys();
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, keys);
  const std::string editor = Editor(
      "sed -i 's/QVP: \"DIODE_1_STD\" \"NoSeries\" F F T/QVP: \"DIODE_1_STD\" \"NoSeries\" T F T/' "
      "\"$f\"");
  const ProcessResult result = VarezWith({"edit", map}, {{"VISUAL", editor}}, keys);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, map + ": written (version 8, encrypted with key alpha)\n");
  // The editor got the plain text, in a private file in a private directory
  // outside the file's own, which is gone now.
  EXPECT_EQ(Noted("edited-modes"), "600 700 ");
  EXPECT_EQ(Noted("edited-path").rfind(root() + "/varez-", 0), 0u) << Noted("edited-path");
  EXPECT_TRUE(Scratch().empty());
  EXPECT_TRUE(LooksEncrypted(ReadFile("board.map")));
  EXPECT_NE(VarezOk({"show", map}, keys).out.find("\n  * \"DIODE_1_STD\""), std::string::npos);
  EXPECT_EQ(Files(), std::set<std::string>{"board.map"});
}

TEST_F(EditTest, VisualComesBeforeEditor) {
  const std::string map = CopyExample();
  const ProcessResult visual =
      VarezWith({"edit", map},
                {{"VISUAL", Editor("sed -i 's/\"K12\"/\"K13\"/' \"$f\"")}, {"EDITOR", "false"}});
  EXPECT_EQ(visual.status, 0) << visual.err;
  EXPECT_NE(ReadFile("board.map").find("VND: \"K13\""), std::string::npos);
  const ProcessResult editor = VarezWith(
      {"edit", map}, {{"VISUAL", ""}, {"EDITOR", Editor("sed -i 's/\"K13\"/\"K14\"/' \"$f\"")}});
  EXPECT_EQ(editor.status, 0) << editor.err;
  EXPECT_NE(ReadFile("board.map").find("VND: \"K14\""), std::string::npos);
}

TEST_F(EditTest, NothingIsWrittenUnlessAnAcceptableTextComesBack) {
  const std::string map = CopyExample();
  struct Case {
    const char* title;
    const char* editor;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"unchanged", "true", 0, ": no changes; nothing written"},
      {"the editor fails", "exit 3", 1, "exited with status 3"},
      {"no such editor", "exec /nonexistent/editor", 1, "the editor"},
      // Without a terminal to ask whether to edit again, the edit fails.
      {"a malformed line", "printf 'Version: 7\\n\\nFPT: \"A\" extra\\n' > \"$f\"", 1,
       "/board.map:3: "},
      // Another program changes the file while it is edited.
      {"changed meanwhile",
       "sed -i 's/K12/K13/' \"$f\"; echo >> \"$(cat "
       "ORIG)\"",
       1, "changed since it was read; nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string body = c.editor;
    const std::string marker = "ORIG";
    if (body.find(marker) != std::string::npos) {
      std::ofstream(root() + "/ORIG") << map;
      body.replace(body.find(marker), marker.size(), root() + "/ORIG");
    }
    CopyExample();
    const std::string before = ReadFile("board.map");
    const ProcessResult result = VarezWith({"edit", map}, {{"VISUAL", Editor(body)}});
    EXPECT_EQ(result.status, c.status) << result.err;
    EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
        << result.out << result.err;
    if (std::string(c.title) != "changed meanwhile") {
      EXPECT_EQ(ReadFile("board.map"), before);
    }
    EXPECT_EQ(Files(), std::set<std::string>{"board.map"});
    EXPECT_TRUE(Scratch().empty());
  }
}

TEST_F(EditTest, OnATerminalAMalformedTextIsEditedAgain) {
  const std::string map = CopyExample();
  // The first edit breaks a line, the second mends it.
  const std::string editor = Editor(
      "if [ -e \"$f.once\" ]; then sed -i 's/FPT: \"DIODE_1\" extra/FPT: \"DIODE_1\"/' \"$f\"; "
      "else sed -i 's/FPT: \"DIODE_1\"/FPT: \"DIODE_1\" extra/; s/K12/K13/' \"$f\"; "
      ": > \"$f.once\"; fi");
  std::ofstream(root() + "/answer") << "y\n";
  // script(1) gives the tool a terminal; the answer waits on it.
  const ProcessResult result =
      Shell("VISUAL='" + editor + "' script -qec '\"$VAREZ\" edit board.map' typescript < '" +
            root() + "/answer'");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("board.map:12: \"FPT:\" needs exactly one value"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("edit again? [Y/n]"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("board.map: written (version 8, plain text)"), std::string::npos)
      << result.out;
  EXPECT_NE(ReadFile("board.map").find("VND: \"K13\""), std::string::npos);
  EXPECT_TRUE(Scratch().empty());
}

TEST_F(EditTest, AnEditEndedByASignalLeavesNoPlainTextBehind) {
  const std::string keys = AlphaKeys();
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, keys);
  const std::string before = ReadFile("board.map");
  // The editor's shell is a child of the tool: it ends the tool.
  const std::string editor = Editor("kill -TERM \"$(awk '{print $4}' /proc/$PPID/stat)\"; sleep 1");
  const ProcessResult result = VarezWith({"edit", map}, {{"VISUAL", editor}}, keys);
  EXPECT_EQ(result.status, 128 + 15);
  EXPECT_FALSE(Noted("edited-path").empty());
  EXPECT_FALSE(std::filesystem::exists(Noted("edited-path")));
  EXPECT_TRUE(Scratch().empty());
  EXPECT_EQ(ReadFile("board.map"), before);
}

TEST_F(EditTest, NewStartsFromAnEmptyMapping) {
  const std::string map = PathOf("new.map");
  const std::string editor = Editor(
      "printf 'Version: 0\\n\\nFPT: \"F\"\\nFPH: \"\"\\nQVP: \"L\" \"NoSeries\" T F F\\n\\n' > "
      "\"$f\"");
  const ProcessResult result = VarezWith({"edit", "--new", map}, {{"VISUAL", editor}});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ReadFile("new.map"),
            "Version: 1\n\nFPT: \"F\" \nFPH: \"\"\nQVP: \"L\" \"NoSeries\" T F F\n\n");
  const ProcessResult again = VarezWith({"edit", "--new", map}, {{"VISUAL", editor}});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
}

// An editor that is a program, not a script, so that it runs on every
// platform: this test program, started by the tool as
// "PROGRAM --varez-child=vendor-editor FILE", changes a vendor code.
int EditVendorCode(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return 2;
  std::string text = ReadBytes(arguments[0]);
  const std::string from = "VND: \"K12\"";
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return 3;
  text.replace(at, from.size(), "VND: \"K13\"");
  WriteBytes(arguments[0], text);
  return 0;
}
const ChildRegistration kVendorEditor("vendor-editor", &EditVendorCode);

using ProgramEditorTest = ToolTest;

TEST_F(ProgramEditorTest, TheEditorProgramsTextIsWrittenBack) {
  const std::string keys = AlphaKeys();
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, keys);
  const ProcessResult result =
      VarezWith({"edit", map}, {{"VISUAL", ChildCommand("vendor-editor")}}, keys);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(LooksEncrypted(ReadFile("board.map")));
  EXPECT_NE(VarezOk({"show", map}, keys).out.find("vendor \"K13\""), std::string::npos);
  EXPECT_EQ(Files(), std::set<std::string>{"board.map"});

  // An editor that fails leaves the file as it was.
  const std::string before = ReadFile("board.map");
  const ProcessResult failed =
      VarezWith({"edit", map}, {{"VISUAL", ChildCommand("vendor-editor") + " extra"}}, keys);
  EXPECT_NE(failed.status, 0);
  EXPECT_EQ(ReadFile("board.map"), before);
}

TEST_F(ProgramEditorTest, WithNeitherVariableTheSystemsEditorIsStarted) {
  // vi on POSIX, found on PATH; notepad.exe on Windows, found as
  // CreateProcessW finds a program (the working directory before the
  // system's folders). A stand-in of that name takes the file.
  const std::string map = CopyExample();
  const std::string folder = root() + "/editor";
  ASSERT_TRUE(MakeDirectory(folder));
  const std::string stand_in = folder + (OnWindows() ? "/notepad.exe" : "/vi");
  std::filesystem::copy_file(FsPath(VAREZ_STAND_IN_EDITOR), FsPath(stand_in));
  std::map<std::string, std::string> env = {{"VISUAL", ""}, {"EDITOR", ""}};
  const char* path = std::getenv("PATH");
  if (!OnWindows()) env["PATH"] = folder + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  const ProcessResult result = VarezIn(OnWindows() ? folder : "", {"edit", map}, env);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(ReadFile("board.map").find("VND: \"K13\""), std::string::npos);
  EXPECT_EQ(Files(), std::set<std::string>{"board.map"});
}

TEST_F(ProgramEditorTest, WithoutATemporaryDirectoryNothingIsEditedAndTheDirectoryIsNamed) {
  const std::string map = CopyExample();
  const std::string before = ReadFile("board.map");
  const std::string plain = WriteFile("plain-file", "not a directory");
  // The variable that chooses the temporary directory, as the system reads it.
  const std::string variable = OnWindows() ? "TMP" : "TMPDIR";
  const std::pair<std::string, std::string> cases[] = {
      {root() + "/no-such-dir", "no-such-dir' (from " + variable + "): no such directory"},
      {plain, "plain-file' (from " + variable + "): not a directory"},
  };
  for (const auto& [directory, told] : cases) {
    SCOPED_TRACE(directory);
    const ProcessResult result = VarezWith(
        {"edit", map}, {{variable, directory}, {"VISUAL", ChildCommand("vendor-editor")}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("varez: no temporary directory: '", 0), 0u) << result.err;
    EXPECT_NE(result.err.find(told + "; set " + (OnWindows() ? "TMP or TEMP" : "TMPDIR") +
                              " to a directory you may write in\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile("board.map"), before);
  }
}

}  // namespace
}  // namespace varez_test
