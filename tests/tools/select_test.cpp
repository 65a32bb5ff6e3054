// varez select: the new selection is in the file, in the file's own form, and
// a selection that names no part changes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using SelectTest = ToolTest;

// The example is at version 7 and each written change adds one, so two selections end at 9. In the
// listing "  * " marks a selected part and four spaces an unselected one, which is how CAP_100N_A
// is seen to be deselected.
TEST_F(SelectTest, ShowShowsTheNewSelection) {
  const std::string map = CopyExample();
  VarezOk({"select", map, "CAP_100N", "CAP_100N_B", "--cell", "SMD0603"});
  VarezOk({"select", map, "DIODE_1", "DIODE_1_STD"});

  const std::string shown = VarezOk({"show", map}).out;
  EXPECT_NE(shown.find(": version 9,"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n    \"CAP_100N_A\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n  * \"CAP_100N_B\""), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n  * \"DIODE_1_STD\""), std::string::npos) << shown;
  EXPECT_EQ(shown.find("nothing selected"), std::string::npos) << shown;
  // Without --keep-backup no copy of the previous file stays.
  EXPECT_EQ(Files(), std::set<std::string>{"board.map"});
}

// The same key file goes to every command: select has to decrypt the file with alpha and write it
// back encrypted, and check then names the key it found.
TEST_F(SelectTest, AnEncryptedFileStaysEncryptedUnderItsKey) {
  const std::string map = CopyExample();
  const std::string keys = AlphaKeys();
  VarezOk({"encrypt", map}, keys);
  VarezOk({"select", map, "DIODE_1", "DIODE_1_STD"}, keys);

  EXPECT_TRUE(LooksEncrypted(ReadFile("board.map")));
  EXPECT_NE(VarezOk({"check", map}, keys).out.find("encrypted with key alpha"), std::string::npos);
  EXPECT_NE(VarezOk({"show", map}, keys).out.find("\n  * \"DIODE_1_STD\""), std::string::npos);
}

TEST_F(SelectTest, AChangeNeverMovesAFileToAnotherKey) {
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, AlphaKeys());
  // The encrypted bytes, taken before either command runs: both must leave them as they are, so
  // edit starts from the same file as select.
  const std::string before = ReadFile("board.map");
  const std::string betaFirst = BetaThenAlphaKeys();  // reads alpha, writes beta
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"select", map, "DIODE_1", "DIODE_1_STD"},
        std::vector<std::string>{"edit", map}}) {
    SCOPED_TRACE(args[0]);
    const ProcessResult result = Varez(args, betaFirst);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("is encrypted with key alpha, but the write key is another; "
                              "nothing written"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadFile("board.map"), before);
  }
  // rekey is the way to the write key; then changes go on under it.
  VarezOk({"rekey", map}, betaFirst);
  // The file is now under beta, which is also the write key, so the select that was refused above
  // goes through.
  EXPECT_NE(VarezOk({"select", map, "DIODE_1", "DIODE_1_STD"}, betaFirst).out.find("key beta"),
            std::string::npos);
}

TEST_F(SelectTest, KeepBackupLeavesTheTimeStampedPreviousText) {
  const std::string map = CopyExample();
  const ProcessResult result = VarezOk({"select", map, "DIODE_1", "DIODE_1_STD", "--keep-backup"});

  const std::set<std::string> files = Files();
  ASSERT_EQ(files.size(), 2u);
  // The set is sorted and '.' comes before '_', so "board.map" is first and the backup last.
  const std::string backup = *files.rbegin();  // board_YYYYmmdd_HHMMSS.edm
  // The time in the name is that of the run, so the length is compared with a sample's: 6 + 8 + 1
  // + 6 + 4 = 25 characters.
  EXPECT_EQ(backup.size(), std::string("board_20210302_090507.edm").size()) << backup;
  EXPECT_EQ(backup.rfind("board_", 0), 0u) << backup;
  EXPECT_EQ(ReadFile(backup), ExampleText());
  // The message names the backup that stays.
  EXPECT_NE(result.out.find("(version 8, plain text, backup " + work() + "/" + backup + ")\n"),
            std::string::npos)
      << result.out;
}

TEST_F(SelectTest, ATemporaryFileThatCannotBeRemovedIsNamedInOneLine) {
#if defined(VAREZ_UNLINK_SHIM)
  // A plain file while a key is configured: its backup is a copy, linked to
  // its name from a temporary file, whose removal fails every time here (a
  // shim in front of the C library fails unlink with EIO).
  const std::string map = CopyExample();
  // AddressSanitizer refuses to start when another library is loaded ahead of its runtime, as
  // LD_PRELOAD does here; this option turns that check off. Options already in the environment are
  // kept, joined by ':'.
  std::string preload_options = "verify_asan_link_order=0";
  if (const char* asan = std::getenv("ASAN_OPTIONS")) preload_options += std::string(":") + asan;
  const ProcessResult result = VarezWith({"select", map, "DIODE_1", "DIODE_1_STD"},
                                         {{"LD_PRELOAD", VAREZ_UNLINK_SHIM},
                                          {"VAREZ_FAIL_UNLINK", "-1:.tmp-"},
                                          {"ASAN_OPTIONS", preload_options}},
                                         AlphaKeys());
  // The selection itself was written, so the failed removal is only a warning and the status stays
  // 0.
  EXPECT_EQ(result.status, 0) << result.err;
  const std::set<std::string> files = Files();
  ASSERT_EQ(files.size(), 2u);
  const std::string left = *files.rbegin();
  EXPECT_TRUE(
      std::regex_match(left, std::regex("board_[0-9]{8}_[0-9]{6}\\.edm\\.tmp-[0-9a-f]{12}")))
      << left;
  // The whole of standard error is compared, so a second line or a repeated warning fails the
  // test.
  EXPECT_EQ(result.err, "varez: warning: " + map + ": the temporary file " + work() + "/" + left +
                            " could not be removed; it holds the previous text: delete it\n");
  // It is the backup's copy: the previous text, under the key.
  EXPECT_EQ(VarezOk({"decrypt", PathOf(left), "-o", "-"}, AlphaKeys()).out, ExampleText());
#else
  GTEST_SKIP() << "the shim that fails unlink replaces the C library's: POSIX only";
#endif
}

TEST_F(SelectTest, ASelectionThatAlreadyStandsWritesNothing) {
  const std::string map = CopyExample();
  // Writing the same text again would leave the bytes equal and show only in the file's time, so
  // both are compared.
  const auto before = std::filesystem::last_write_time(map);
  const ProcessResult result =
      VarezOk({"select", map, "CAP_100N", "CAP_100N_A", "--cell", "SMD0603"});
  EXPECT_EQ(result.out, map +
                            ": \"CAP_100N_A\" is already selected for \"CAP_100N\" cell "
                            "\"SMD0603\"; nothing written\n");
  EXPECT_EQ(ReadFile("board.map"), ExampleText());
  EXPECT_EQ(std::filesystem::last_write_time(map), before);
  EXPECT_EQ(Files(), std::set<std::string>{"board.map"});

  // A second selected part is no standing selection: it is deselected.
  const std::string twice = WriteFile(
      "two.map", "Version: 1\n\nFPT: \"F\"\nQVP: \"A\" \"S\" T F F\nQVP: \"B\" \"S\" T F F\n\n");
  // Both parts of F start out selected (T). Choosing A, though it is T already, has to turn B to
  // F, and that counts as a change: version 1 becomes 2.
  EXPECT_NE(VarezOk({"select", twice, "F", "A"}).out.find("selected \"A\" for \"F\" (version 2"),
            std::string::npos);
  EXPECT_NE(ReadFile("two.map").find("QVP: \"B\" \"S\" F"), std::string::npos);
}

// One refused call: `args` is appended to "select MAP", `title` labels a failure and `reason` is a
// piece of the expected error text.
struct RefusedSelection {
  const char* title;
  std::vector<std::string> args;  // after MAP
  const char* reason;
};

TEST_F(SelectTest, ASelectionThatNamesNoPartChangesNothing) {
  // With "X" added this name has 100 bytes; cut to 99, it would equal the plain name again.
  const std::string longName(99, 'L');
  const RefusedSelection cases[] = {
      {"unknown factory part", {"NOPE", "CAP_100N_A", "--cell", "SMD0603"}, "no factory part"},
      {"the cell left out", {"CAP_100N", "CAP_100N_A"}, "give --cell"},
      {"wrong cell", {"DIODE_1", "DIODE_1_STD", "--cell", "SMD0603"}, "no factory part"},
      {"unknown library part", {"DIODE_1", "CAP_100N_A"}, "has no library part"},
      {"library part of another factory part",
       {"CAP_100N", "DIODE_1_STD", "--cell", "SMD0603"},
       "has no library part"},
      // A record would cut these names to 99 bytes, which would match.
      {"factory name one byte too long", {longName + "X", "P"}, "no factory part"},
      {"library name one byte too long", {longName, longName + "X"}, "has no library part"},
  };
  // The appended factory part makes a wrong match possible: its library parts are the long name
  // and "P", so a tool that cut the names would find both and select instead of refusing.
  const std::string text = ExampleText() + "FPT: \"" + longName + "\"\nQVP: \"" + longName +
                           "\" \"S\" F F F\nQVP: \"P\" \"S\" F F F\n\n";
  for (const RefusedSelection& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string map = WriteFile("board.map", text);
    std::vector<std::string> args{"select", map};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessResult result = Varez(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was changed"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile("board.map"), text);
    // A refusal must leave no backup or temporary file either.
    EXPECT_EQ(Files(), std::set<std::string>{"board.map"});
  }
}

}  // namespace
}  // namespace varez_test
