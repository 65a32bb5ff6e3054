// Every command that reads a mapping file, on files that are missing, in the
// way, malformed, cut short, changed (its integrity check fails) or under a
// key that is not configured: a message that names the file and the reason,
// exit status 1, and nothing changed. A file whose integrity check fails is
// read with --ignore-integrity (decrypt, show, check) with a warning.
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
    if (title == "changed byte") {
      // One byte of the cipher text: its block of text turns into noise.
      std::string container = ReadFile("board.map");
      container[56 + 16 * 4 + 7] ^= 0x20;
      WriteFile("board.map", container);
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
      {"changed byte",
       "the integrity check failed under the key \"alpha\": its integrity record does not match "
       "its text: the file is damaged or was changed (--ignore-integrity on decrypt, show or "
       "check reads what is left of it)",
       false, true},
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

// --ignore-integrity reads a file whose integrity check fails, with a warning
// that names the failure: decrypt and show give what its text holds, as it
// stands, and succeed; check lists its problems and still fails it. On a
// file that verifies it changes nothing.
TEST_F(DamagedInputTest, IgnoreIntegrityRecoversWhatADamagedFileHoldsWithAWarning) {
  const std::string map = CopyExample();
  const std::string keys = AlphaKeys();
  VarezOk({"encrypt", map}, keys);
  const std::string intact = ReadFile("board.map");
  // A byte of the initialisation vector changes the same byte of the text:
  // "Version: 7" reads "Version: 6".
  std::string changed = intact;
  changed[40 + 9] ^= 0x01;
  std::string recovered = ExampleText();
  ASSERT_EQ(recovered.substr(0, 10), "Version: 7");
  recovered[9] = '6';
  const std::string warning = "varez: warning: " + map +
                              ": the integrity check failed under the key \"alpha\": its "
                              "integrity record does not match its text: the file is damaged or "
                              "was changed; read as it stands (--ignore-integrity)";
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"decrypt", "--ignore-integrity", map, "-o", "-"}, 0},
      {{"show", "--text", "--ignore-integrity", map}, 0},
      {{"show", "--ignore-integrity", map}, 0},
      {{"check", "--ignore-integrity", map}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    WriteFile("board.map", changed);
    const ProcessResult damaged = Varez(c.args, keys);
    EXPECT_EQ(damaged.status, c.status) << damaged.err;
    EXPECT_EQ(damaged.err.rfind(warning, 0), 0u) << damaged.err;
    EXPECT_EQ(ReadFile("board.map"), changed) << "nothing is written over it";
    WriteFile("board.map", intact);
    const ProcessResult whole = Varez(c.args, keys);
    EXPECT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.err.find("warning"), std::string::npos) << whole.err;
    if (c.args[0] == "check") {
      EXPECT_NE(damaged.out.find(map + ": the integrity check failed\n"), std::string::npos)
          << damaged.out;
      EXPECT_NE(damaged.out.find(", integrity check FAILED (read with --ignore-integrity)\n"),
                std::string::npos)
          << damaged.out;
      EXPECT_NE(damaged.out.find("  version: 6\n"), std::string::npos) << damaged.out;
      EXPECT_NE(damaged.err.find("varez: " + map + ": the integrity check failed\n"),
                std::string::npos)
          << damaged.err;
    } else if (c.args[0] == "decrypt" || c.args[1] == "--text") {
      EXPECT_EQ(damaged.out, recovered);
      EXPECT_EQ(whole.out, ExampleText());
    } else {
      EXPECT_EQ(damaged.out.rfind(map + ": version 6, 2 factory parts", 0), 0u) << damaged.out;
    }
  }
  // In place, decrypt writes what is left as plain text.
  WriteFile("board.map", changed);
  const ProcessResult in_place = Varez({"decrypt", "--ignore-integrity", map}, keys);
  EXPECT_EQ(in_place.status, 0) << in_place.err;
  EXPECT_EQ(ReadFile("board.map"), recovered);
}

}  // namespace
}  // namespace varez_test
