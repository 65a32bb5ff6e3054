// Every command that reads a mapping file, on files that are missing, in the
// way, malformed, cut short or under a key that is not configured: a message
// that names the file and the reason, exit status 1, and nothing changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "portable.h"
#include "tool_fixture.h"

namespace varez_test {
namespace {

struct Damage {
  const char* title;
  const char* reason;
  // What is there is a file in the form that encrypt (plain) or decrypt and
  // rekey (encrypted) expect; otherwise they refuse it for its form alone.
  bool plainText;
  bool encrypted;
};

class DamagedInputTest : public ToolTest {
 protected:
  // Makes the damaged file and returns its path.
  std::string Make(const std::string& title) {
    if (title == "missing") return PathOf("missing.map");
    if (title == "directory") {
      MakeDirectory(PathOf("dir.map"));
      return PathOf("dir.map");
    }
    if (title == "malformed") {
      return WriteFile("bad.map", "Version: 1\n\nFPT: \"A\" extra\nQVP: \"L\"\n");
    }
    const std::string map = CopyExample();
    VarezOk({"encrypt", map}, AlphaKeys());
    if (title == "truncated") {
      const std::string container = ReadFile("board.map");
      WriteFile("board.map", container.substr(0, container.size() - 5));
    }
    return map;
  }
};

TEST_F(DamagedInputTest, EveryReadingCommandFailsCleanly) {
  const Damage damages[] = {
      {"missing", "no such file", false, false},
      {"directory", "directory", false, false},
      {"malformed", ":3: ", true, false},
      {"truncated", "damaged", false, true},
      {"unknown key", "key that is not configured", false, true},
  };
  const std::string alphaId = VarezOk({"keyid", "alpha"}).out;
  const std::string betaOnly = KeyFile("beta.keys", {std::string("beta ") + kBetaHex});
  const std::vector<std::vector<std::string>> commands = {
      {"show"},    {"show", "--json"}, {"check"},  {"select", "A", "L"},
      {"decrypt"}, {"rekey"},          {"encrypt"}};

  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.title);
    std::filesystem::remove_all(FsPath(work()));
    MakeDirectory(work());
    const std::string path = Make(damage.title);
    const std::set<std::string> files = Files();
    const std::string before = ReadFile(path.substr(work().size() + 1));
    const std::string keys = std::string(damage.title) == "unknown key" ? betaOnly : AlphaKeys();

    for (std::vector<std::string> args : commands) {
      const bool encrypt = args[0] == "encrypt";
      const bool decrypt = args[0] == "decrypt" || args[0] == "rekey";
      // encrypt takes any plain text as it stands.
      if (encrypt && damage.plainText) continue;
      const bool refusedForItsForm = (encrypt && damage.encrypted) || (decrypt && damage.plainText);
      SCOPED_TRACE(args[0]);
      args.insert(args.begin() + 1, path);
      const ProcessResult result = Varez(args, keys);
      EXPECT_EQ(result.status, 1) << result.err;
      EXPECT_EQ(result.err.rfind("varez: " + path + ":", 0), 0u) << result.err;
      // check reports a malformed line as its finding, on standard output.
      const bool finding = args[0] == "check" && damage.plainText;
      EXPECT_EQ(result.out.empty(), !finding) << result.out;
      if (!refusedForItsForm) {
        EXPECT_NE((finding ? result.out : result.err).find(damage.reason), std::string::npos)
            << result.out << result.err;
      }
      if (std::string(damage.title) == "unknown key") {
        EXPECT_NE(result.err.find(alphaId.substr(0, 64)), std::string::npos) << result.err;
      }
      EXPECT_EQ(Files(), files);
      EXPECT_EQ(ReadFile(path.substr(work().size() + 1)), before);
    }
  }
}

}  // namespace
}  // namespace varez_test
