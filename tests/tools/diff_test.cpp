// varez diff and varez show --text: the difference of two mappings as parts
// and selections, with diff's exit statuses, and git showing the changed
// line of a committed encrypted mapping file through the documented
// textconv setup (real git, in the test's own directory).
#include <gtest/gtest.h>

#include <string>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using DiffTest = ToolTest;

TEST_F(DiffTest, DiffNamesEveryChangeOfPartsSelectionsAndFields) {
  const std::string keys = AlphaKeys();
  const std::string a = CopyExample("a.map");
  // B: encrypted, CAP_100N_B selected, a vendor code changed, DIODE_1 gone,
  // a new factory part, a new library part.
  const std::string b = WriteFile(
      "b.map",
      "Version: 8\n\nFPT: \"CAP_100N\" \nFPH: \"C:\\lib\\fp\\cap.fp\"\nALT_CELL: \"SMD0603\"\n"
      "QVP: \"CAP_100N_A\" \"X7R\" F F F\nQVP1: \"C:/lib/gen/cap100n\"\nVND: \"K13\"\n"
      "QVP: \"CAP_100N_B\" \"NoSeries\" T T F\nQVP2: \"C:/lib/parts/capb\"\n"
      "QVP: \"CAP_100N_C\" \"NoSeries\" F F F\n\n"
      "FPT: \"R1\" \nFPH: \"\"\nQVP: \"R1_A\" \"NoSeries\" T F F\n\n");
  VarezOk({"encrypt", b}, keys);

  const ProcessResult result = Varez({"diff", a, b}, keys);
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out,
            "--- " + a + "\n+++ " + b +
                "\n"
                "version 7 -> 8\n"
                "\"CAP_100N\" cell \"SMD0603\": \"CAP_100N_A\": vendor \"K12\" -> \"K13\"\n"
                "\"CAP_100N\" cell \"SMD0603\": + library part \"CAP_100N_C\"\n"
                "\"CAP_100N\" cell \"SMD0603\": selected \"CAP_100N_A\" -> \"CAP_100N_B\"\n"
                "- factory part \"DIODE_1\" (1 library part)\n"
                "+ factory part \"R1\" (1 library part)\n");

  const ProcessResult same = Varez({"diff", a, a}, keys);
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  // Trouble is 2, as diff has it.
  const ProcessResult missing = Varez({"diff", a, PathOf("none.map")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("varez: " + PathOf("none.map") + ": no such file"), std::string::npos)
      << missing.err;
}

TEST_F(DiffTest, ShowTextIsThePlainTextOfAnEncryptedFile) {
  const std::string keys = AlphaKeys();
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, keys);
  EXPECT_EQ(VarezOk({"show", "--text", map}, keys).out, ExampleText());
}

TEST_F(DiffTest, GitDiffShowsTheChangedLineOfACommittedEncryptedFile) {
  if (OnWindows())
    GTEST_SKIP() << "driven through bash and git; DiffTest's other checks run the tool itself";
  const std::string keys = AlphaKeys();
  CopyExample();
  VarezOk({"encrypt", PathOf("board.map")}, keys);
  // The setup docs/tool.md gives, with git kept away from the user's own
  // configuration.
  const ProcessResult result = Shell(
      "export HOME=\"$PWD/..\" GIT_CONFIG_NOSYSTEM=1 && "
      "git init -q . && "
      "echo '*.map diff=varez' > .gitattributes && "
      "git config diff.varez.textconv \"$VAREZ show --text\" && "
      "git add .gitattributes board.map && "
      "git -c user.name=t -c user.email=t@example.invalid commit -qm one && "
      "\"$VAREZ\" select board.map DIODE_1 DIODE_1_STD >&2 && "
      "git diff --no-color board.map",
      keys);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("\n-Version: 7\n+Version: 8\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\n-QVP: \"DIODE_1_STD\" \"NoSeries\" F F T\n"
                            "+QVP: \"DIODE_1_STD\" \"NoSeries\" T F T\n"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.out.find("Binary files"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace varez_test
