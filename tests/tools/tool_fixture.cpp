/*
 * Gives each test a directory tree of its own and runs varez, bash or another program as a process
 * against it. SetUp must have made the tree before a helper is used, and TearDown removes it.
 * Mapping files go into m_work, while key files and scratch files go into m_root above it, so
 * Files() lists only what a test or the tool left among the mappings. VarezOk goes through Varez,
 * VarezWith through VarezIn, and Shell through ShellTo; each path ends in RunProcess with the key
 * file and TMPDIR set in its environment.
 */
#include "tool_fixture.h"

#include <filesystem>
#include <fstream>

#include "portable.h"

namespace varez_test {
namespace {

// The tool writes its reports in text mode, so Windows ends their lines with
// CR LF; the checks compare them as lines.
ProcessResult AsLines(ProcessResult result) {
  if (OnWindows()) {
    for (std::string* text : {&result.out, &result.err}) {
      std::string lines;
      for (std::size_t i = 0; i < text->size(); ++i) {
        // Only a CR directly before an LF is dropped: "a\r\nb\rc" becomes "a\nb\rc", and a CR at
        // the very end stays.
        if ((*text)[i] == '\r' && i + 1 < text->size() && (*text)[i + 1] == '\n') continue;
        lines.push_back((*text)[i]);
      }
      *text = lines;
    }
  }
  return result;
}

}  // namespace

void ToolTest::SetUp() {
  m_root = MakeUniqueDirectory(TempRoot(), "varez_tool.");
  m_work = m_root + "/work";
  // A failed assertion here is fatal, so GoogleTest does not run the test's body without its
  // directory.
  ASSERT_TRUE(MakeDirectory(m_work)) << m_work;
}

void ToolTest::TearDown() {
  std::error_code ignored;
  // The overload with an error code reports a failed removal without throwing, so a leftover
  // directory does not fail the test.
  std::filesystem::remove_all(FsPath(m_root), ignored);
}

std::string ToolTest::WriteFile(const std::string& name, const std::string& bytes) const {
  const std::string path = PathOf(name);
  WriteBytes(path, bytes);
  return path;
}

std::string ToolTest::ReadFile(const std::string& name) const { return ReadBytes(PathOf(name)); }

std::set<std::string> ToolTest::Files() const {
  std::set<std::string> names;
  // The listing does not descend: a subdirectory appears by its own name, without its contents.
  for (const auto& entry : std::filesystem::directory_iterator(FsPath(m_work))) {
    names.insert(Utf8(entry.path().filename()));
  }
  return names;
}

std::string ToolTest::ExampleText() {
  return ReadBytes(std::string(VAREZ_EXAMPLES_DIR) + "/board.map");
}

std::string ToolTest::CopyExample(const std::string& name) const {
  return WriteFile(name, ExampleText());
}

std::string ToolTest::KeyFile(const std::string& name,
                              const std::vector<std::string>& lines) const {
  const std::string path = m_root + "/" + name;
  {
    // The inner block closes the stream, so the lines are on file before the permissions are set
    // and the path is handed out. Binary mode keeps the line ends as LF on Windows.
    std::ofstream out(FsPath(path), std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
  }
  // Private, as key files should be (the tool warns about others).
  std::filesystem::permissions(
      FsPath(path), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return path;
}

std::string ToolTest::AlphaKeys() const {
  return KeyFile("alpha.keys", {std::string("alpha ") + kAlphaHex});
}

std::string ToolTest::BetaThenAlphaKeys() const {
  return KeyFile("beta-alpha.keys",
                 {std::string("beta ") + kBetaHex, std::string("alpha ") + kAlphaHex});
}

ProcessResult ToolTest::Varez(const std::vector<std::string>& args, const std::string& keyFile,
                              const std::string& input) const {
  ProcessOptions options;
  // With no key file the variable is set to an empty value, not left out, so a key file named in
  // the tester's own environment is not used.
  options.env["VAREZ_KEY_FILE"] = keyFile;
  // The tool's private scratch files stay in the test's own directory.
  options.env["TMPDIR"] = m_root;
  options.input = input;
  options.scratchDir = m_root;
  return AsLines(RunProcess(VAREZ_TOOL, args, options));
}

ProcessResult ToolTest::VarezWith(const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& env,
                                  const std::string& keyFile) const {
  return VarezIn("", args, env, keyFile);
}

ProcessResult ToolTest::VarezIn(const std::string& directory, const std::vector<std::string>& args,
                                const std::map<std::string, std::string>& env,
                                const std::string& keyFile) const {
  ProcessOptions options;
  options.workingDir = directory;
  options.env["VAREZ_KEY_FILE"] = keyFile;
  options.env["TMPDIR"] = m_root;
  // The caller's variables come last, so they replace the two set above when the names are equal.
  for (const auto& [name, value] : env) options.env[name] = value;
  options.scratchDir = m_root;
  return AsLines(RunProcess(VAREZ_TOOL, args, options));
}

ProcessResult ToolTest::VarezOk(const std::vector<std::string>& args,
                                const std::string& keyFile) const {
  ProcessResult result = Varez(args, keyFile);
  std::string command;
  for (const std::string& arg : args) command += " " + arg;
  // EXPECT is needed because ASSERT cannot be used in a function that returns a value. The test
  // therefore goes on after a failure, with the failed result.
  EXPECT_EQ(result.status, 0) << "varez" << command << "\n" << result.err;
  return result;
}

ProcessResult ToolTest::Run(const std::string& program,
                            const std::vector<std::string>& args) const {
  ProcessOptions options;
  options.scratchDir = m_root;
  // Unlike the varez helpers, this sets neither VAREZ_KEY_FILE nor TMPDIR and leaves line ends as
  // they come.
  return RunProcess(program, args, options);
}

ProcessResult ToolTest::Shell(const std::string& script, const std::string& keyFile) const {
  return ShellTo("", script, keyFile);
}

ProcessResult ToolTest::ShellTo(const std::string& stdoutPath, const std::string& script,
                                const std::string& keyFile) const {
  if (OnWindows()) {
    ADD_FAILURE() << "Shell drives bash, which Windows has not: a test that uses it skips "
                     "there (if (OnWindows()) GTEST_SKIP() << why;)";
  }
  ProcessOptions options;
  options.env["VAREZ"] = VAREZ_TOOL;
  options.env["VAREZ_KEY_FILE"] = keyFile;
  options.env["TMPDIR"] = m_root;
  options.scratchDir = m_root;
  options.stdoutPath = stdoutPath;
  // The argument after the script becomes $0, so bash receives the directory as data and a space
  // or quote in its path needs no escaping.
  return RunProcess("bash", {"-c", "cd \"$0\" && " + script, m_work}, options);
}

std::string NativeDelimiters(std::string path) {
  if (OnWindows()) {
    for (char& c : path) c = c == '/' ? '\\' : c;
  }
  return path;
}

bool LooksEncrypted(const std::string& bytes) {
  // The length 8 is given because the literal contains zero bytes, at the first of which a plain
  // conversion would stop. Input shorter than 8 bytes, even empty, compares unequal and gives
  // false.
  return bytes.compare(0, 8, std::string("\x01\0\0\0\x01\0\0\0", 8)) == 0;
}

}  // namespace varez_test
