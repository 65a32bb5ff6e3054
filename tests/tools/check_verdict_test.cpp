// varez check tells the truth: what is no mapping file, a damaged container
// and a wrong key fail; every line the reader skips is named and fails the
// default (strict) check; --lenient passes what the library's reader
// accepts. A writing command refuses a file whose rewrite would lose lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using CheckVerdictTest = ToolTest;

struct Verdict {
  const char* title;
  std::string bytes;
  bool lenientPasses;
  const char* message;  // in standard output or standard error
};

TEST_F(CheckVerdictTest, OnlyAMappingFileReadsWithoutErrors) {
  const std::string example = ExampleText();
  const Verdict verdicts[] = {
      {"JSON", "{\"version\": 3, \"factory_parts\": []}\n", true, "unknown tag"},
      {"gzip", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10), true, "control byte"},
      {"empty file", "", true, "no \"Version:\" record"},
      // (A cut exactly where a block ends reads as a shorter file: no reader
      // can tell that one.)
      {"cut at a line boundary", example.substr(0, example.find("QVP: \"CAP_100N_B\"")), true,
       "cut short"},
      // The misspelt tag's part would join the factory part before it.
      {"a misspelt tag",
       "Version: 2\n\nFPT: \"A\"\nQVP: \"L\" \"S\" T F F\n\nFTP: \"B\"\nQVP: \"M\" \"S\" F F F\n\n",
       true, "unknown tag \"FTP:\" (did you mean \"FPT:\"?)"},
      {"two selected",
       "Version: 2\n\nFPT: \"A\"\nQVP: \"L\" \"S\" T F F\nQVP: \"M\" \"S\" T F F\n\n", true,
       "selected"},
      {"malformed", "Version: 2\n\nFPT: \"A\" extra\n", false, ":3: "},
  };
  for (const Verdict& v : verdicts) {
    SCOPED_TRACE(v.title);
    const std::string map = WriteFile("v.map", v.bytes);
    const ProcessResult strict = Varez({"check", map});
    EXPECT_EQ(strict.status, 1) << strict.out << strict.err;
    EXPECT_EQ(strict.out.find("read without errors"), std::string::npos) << strict.out;
    EXPECT_NE((strict.out + strict.err).find(v.message), std::string::npos)
        << strict.out << strict.err;
    // The strict verdict points to --lenient only where --lenient passes.
    EXPECT_EQ(strict.err.find("--lenient passes") != std::string::npos, v.lenientPasses)
        << strict.err;
    const ProcessResult lenient = Varez({"check", "--lenient", map});
    EXPECT_EQ(lenient.status, v.lenientPasses ? 0 : 1) << lenient.out << lenient.err;
  }
  // show shows what the reader took, and says that there is more.
  const ProcessResult shown = VarezOk({"show", WriteFile("j.map", "{\"version\": 3}\n")});
  EXPECT_NE(shown.err.find("varez: warning: " + PathOf("j.map") +
                           ": 3 problems ('varez check' "
                           "lists them)"),
            std::string::npos)
      << shown.err;
  // A byte order mark is skipped: the version stays.
  const std::string bom = WriteFile("bom.map", "\xef\xbb\xbf" + example);
  EXPECT_NE(VarezOk({"check", bom}).out.find("  version: 7\n"), std::string::npos);
}

TEST_F(CheckVerdictTest, ADamagedContainerOrAWrongKeyNeverReadsAsSuccess) {
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, AlphaKeys());
  const std::string container = ReadFile("board.map");
  std::string header = container;
  header[3] = '\x07';
  WriteFile("header.map", header);
  const std::string wrongKey = KeyFile("wrong.keys", {"alpha 0123456789abcdef0123456789abcdef"});
  for (const auto& [file, keys] :
       {std::pair<std::string, std::string>{"header.map", AlphaKeys()}, {"board.map", wrongKey}}) {
    SCOPED_TRACE(file);
    for (const char* mode : {"--lenient", "--quiet"}) {
      const ProcessResult result = Varez({"check", mode, PathOf(file)}, keys);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.out.find("read without errors"), std::string::npos);
    }
    const ProcessResult decrypt = Varez({"decrypt", PathOf(file), "-o", PathOf("out.map")}, keys);
    EXPECT_EQ(decrypt.status, 1);
    EXPECT_FALSE(std::filesystem::exists(PathOf("out.map")));
  }
  // The wrong key's message names the key that was tried.
  const ProcessResult wrong = Varez({"check", map}, wrongKey);
  EXPECT_NE(wrong.err.find("\"alpha\""), std::string::npos) << wrong.err;
  EXPECT_EQ(ReadFile("board.map"), container);
}

TEST_F(CheckVerdictTest, AWritingCommandRefusesAFileWhoseRewriteWouldLoseLines) {
  const std::string text = "Version: 2\n\nFPT: \"A\"\nQVP: \"L\" \"S\" F F F\nREMARK: keep me\n\n";
  const std::string map = WriteFile("r.map", text);
  const ProcessResult result = Varez({"select", map, "A", "L"});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find(map + ":5: "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("not changed: writing it back would lose"), std::string::npos)
      << result.err;
  EXPECT_EQ(ReadFile("r.map"), text);
}

}  // namespace
}  // namespace varez_test
