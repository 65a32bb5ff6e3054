// A scratch directory per test, the example mapping file, key files, and the
// varez tool run as a process in it.
#ifndef VAREZ_TESTS_TOOLS_TOOL_FIXTURE_H
#define VAREZ_TESTS_TOOLS_TOOL_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "portable.h"
#include "process.h"
#include "test_support.h"

namespace varez_test {

// Two keys for the tests; never for real files.
inline const char kAlphaHex[] = "00112233445566778899aabbccddeeff";
inline const char kBetaHex[] = "f0e1d2c3b4a5968778695a4b3c2d1e0f";

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Files of the test live in work(); key files and scratch files beside it.
  const std::string& work() const { return m_work; }
  std::string PathOf(const std::string& name) const { return m_work + "/" + name; }
  std::string WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  // The names of the files in work(), to show that nothing else was left.
  std::set<std::string> Files() const;

  // examples/board.map copied to work()/name; returns its path.
  std::string CopyExample(const std::string& name = "board.map") const;
  static std::string ExampleText();

  // A key file outside work() holding the lines given, e.g. "alpha <hex>".
  std::string KeyFile(const std::string& name, const std::vector<std::string>& lines) const;
  std::string AlphaKeys() const;          // alpha only
  std::string BetaThenAlphaKeys() const;  // beta writes, both read

  // varez ARGS with VAREZ_KEY_FILE set to `keyFile` (empty: no keys).
  ProcessResult Varez(const std::vector<std::string>& args, const std::string& keyFile = "",
                      const std::string& input = "") const;
  // A tool result that a test expects to succeed, with what it printed.
  ProcessResult VarezOk(const std::vector<std::string>& args,
                        const std::string& keyFile = "") const;

  ProcessResult Run(const std::string& program, const std::vector<std::string>& args) const;

  // varez ARGS with extra environment variables (VAREZ_KEY_FILE and TMPDIR
  // are set as Varez sets them unless `env` names them).
  ProcessResult VarezWith(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::string& keyFile = "") const;
  // The same run in the working directory `directory`.
  ProcessResult VarezIn(const std::string& directory, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env = {},
                        const std::string& keyFile = "") const;
  // The directory above work(), which only the test uses (the tool's
  // scratch directories go there).
  const std::string& root() const { return m_root; }

  // Runs `script` with bash in work(), as a user types it at a shell: the
  // tool is "$VAREZ", the key file (empty: none) is VAREZ_KEY_FILE.
  ProcessResult Shell(const std::string& script, const std::string& keyFile = "") const;
  // The same with standard output sent to `stdoutPath`.
  ProcessResult ShellTo(const std::string& stdoutPath, const std::string& script,
                        const std::string& keyFile = "") const;

 private:
  std::string m_root;
  std::string m_work;
};

// `path` with this platform's delimiters ('\\' on Windows), as the reader
// stores library paths.
std::string NativeDelimiters(std::string path);

// Whether `text` begins with the encrypted container's two header words.
bool LooksEncrypted(const std::string& bytes);

}  // namespace varez_test

#endif  // VAREZ_TESTS_TOOLS_TOOL_FIXTURE_H
