// The editing verbs for scripts (deselect, add, remove, rename, set): each
// says what it changed and the file then holds exactly that; a verb that
// would change nothing writes nothing; a name the file does not hold is
// refused with the cells it has or the near names, and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using VerbsTest = ToolTest;

// One table row, shared by both tests. In the first, `said` is the whole report after the file
// name, and `holds` tells a written file from an untouched one. In the second, `said` is a
// fragment looked for in standard error and `holds` stays null.
struct Verb {
  // The verb itself is the first element. The tests insert the path right behind it, so a row
  // needs at least the verb.
  std::vector<std::string> args;  // after the verb and FILE
  const char* said;               // what follows "FILE: "
  const char* holds;              // a line the file holds afterwards; null: as before
};

// Each row starts from its own copy of the example, so no row builds on another. That is why the
// rows that write report version 8 whatever their place in the table.
TEST_F(VerbsTest, EachVerbSaysWhatItChangedAndTheFileHoldsIt) {
  // A `holds` text may span several lines, which also pins down what stands next to what. After
  // the removal of the whole CAP_100N block, "Version: 8", a blank line and DIODE_1 must follow
  // each other directly, so nothing of the block can remain between them.
  const Verb verbs[] = {
      {{"deselect", "CAP_100N", "--cell", "SMD0603"},
       "deselected \"CAP_100N_A\" for \"CAP_100N\" cell \"SMD0603\" (version 8, plain text)\n",
       "QVP: \"CAP_100N_A\" \"X7R\" F F F\n"},
      {{"add", "R1", "R1_A", "--factory-path", "C:\\fp\\r.fp", "--vendor", "V", "--select"},
       "added factory part \"R1\" with library part \"R1_A\", selected (version 8, plain text)\n",
       "\nFPT: \"R1\" \nFPH: \"C:\\fp\\r.fp\"\nQVP: \"R1_A\" \"NoSeries\" T F F\nVND: \"V\"\n\n"},
      {{"add", "DIODE_1", "DIODE_1_ALT", "--obsolete"},
       "added library part \"DIODE_1_ALT\" to \"DIODE_1\" (version 8, plain text)\n",
       "QVP: \"DIODE_1_STD\" \"NoSeries\" F F T\nQVP: \"DIODE_1_ALT\" \"NoSeries\" F F T\n"},
      {{"remove", "CAP_100N", "CAP_100N_B", "--cell", "SMD0603"},
       "removed library part \"CAP_100N_B\" from \"CAP_100N\" cell \"SMD0603\" (version 8, plain "
       "text)\n",
       "VND: \"K12\"\n\nFPT: \"DIODE_1\""},
      {{"remove", "CAP_100N", "--cell", "SMD0603"},
       "removed factory part \"CAP_100N\" cell \"SMD0603\" and its 2 library parts (version 8, "
       "plain text)\n",
       "Version: 8\n\nFPT: \"DIODE_1\" \n"},
      // The renamed factory part stays where it stood.
      {{"rename", "CAP_100N", "C100", "--cell", "SMD0603", "--new-cell", "0402"},
       "renamed factory part \"CAP_100N\" cell \"SMD0603\" to \"C100\" cell \"0402\" (version 8, "
       "plain text)\n",
       "Version: 8\n\nFPT: \"C100\" \nFPH: \"C:\\lib\\fp\\cap.fp\"\nALT_CELL: \"0402\"\n"},
      {{"rename", "DIODE_1", "D_NEW", "--part", "DIODE_1_STD"},
       "renamed library part \"DIODE_1_STD\" of \"DIODE_1\" to \"D_NEW\" (version 8, plain text)\n",
       "QVP: \"D_NEW\" \"NoSeries\" F F T\n"},
      {{"set", "CAP_100N", "--cell", "SMD0603", "--part", "CAP_100N_B", "--vendor", "K9",
        "--no-user"},
       "set vendor \"\" -> \"K9\", user cleared of \"CAP_100N_B\" of \"CAP_100N\" cell \"SMD0603\" "
       "(version 8, plain text)\n",
       "QVP: \"CAP_100N_B\" \"NoSeries\" F F F\nQVP2: \"C:/lib/parts/capb\"\nVND: \"K9\"\n"},
      {{"set", "DIODE_1", "--path", "D:\\d.fp"},
       "set path \"C:\\lib\\fp\\diode.fp\" -> \"D:\\d.fp\" of \"DIODE_1\" (version 8, plain "
       "text)\n",
       "FPH: \"D:\\d.fp\"\n"},
      // Nothing to change: nothing written.
      {{"deselect", "DIODE_1"}, "nothing is selected for \"DIODE_1\"; nothing written\n", nullptr},
      {{"set", "DIODE_1", "--part", "DIODE_1_STD", "--obsolete"},
       "\"DIODE_1_STD\" of \"DIODE_1\" has those values already; nothing written\n",
       nullptr},
      {{"rename", "DIODE_1", "DIODE_1"},
       "\"DIODE_1\" has that name already; nothing written\n",
       nullptr},
  };
  for (const Verb& verb : verbs) {
    // Names the row in a failure message, as the rows share the same assertions.
    SCOPED_TRACE(verb.said);
    const std::string map = CopyExample();
    // Taken before the tool runs. Equal text alone would not prove that nothing was written,
    // because a rewrite with the same bytes would pass that comparison.
    const auto before = std::filesystem::last_write_time(map);
    std::vector<std::string> args = verb.args;
    // Puts the path between the verb and its operands: {"deselect", "DIODE_1"} runs as deselect,
    // path, DIODE_1.
    args.insert(args.begin() + 1, map);
    const ProcessResult result = VarezOk(args);
    // The whole output is compared, so an extra line or a lost line feed fails the row too.
    EXPECT_EQ(result.out, map + ": " + verb.said);
    if (verb.holds == nullptr) {
      EXPECT_EQ(ReadFile("board.map"), ExampleText());
      EXPECT_EQ(std::filesystem::last_write_time(map), before);
    } else {
      // Library paths carry this platform's delimiters once read.
      EXPECT_NE(ReadFile("board.map").find(NativeDelimiters(verb.holds)), std::string::npos)
          << ReadFile("board.map");
      // Without --lenient, so the file just written must read back without a single problem.
      VarezOk({"check", map});
    }
    // A backup or temporary file left behind by the write would show up here as a second name.
    EXPECT_EQ(Files(), std::set<std::string>{"board.map"});
  }
}

// Two kinds of refusal are told apart by exit status: 1 when the request does not fit what the
// file holds, 2 when a value is unacceptable whatever the file holds. Both must leave the file's
// text as it was.
TEST_F(VerbsTest, UnknownOrAmbiguousNamesAreRefusedWithTheNearNames) {
  // The misspelt names are one slip away from real ones: CAP_10N lacks a zero of CAP_100N, and
  // DIODE_1_SDT swaps two letters of DIODE_1_STD.
  const Verb refused[] = {
      {{"deselect", "CAP_100N"},
       "factory parts of that name have the cells \"SMD0603\" (give --cell)",
       nullptr},
      {{"set", "CAP_10N", "--cell", "SMD0603", "--path", "x"},
       "no factory part \"CAP_10N\" cell \"SMD0603\"; near names: \"CAP_100N\" cell \"SMD0603\"",
       nullptr},
      {{"remove", "DIODE_1", "DIODE_1_SDT"},
       "factory part \"DIODE_1\" has no library part \"DIODE_1_SDT\"; near names: \"DIODE_1_STD\"",
       nullptr},
      {{"remove", "DIODE_1", "DIODE_1_STD"}, "is the only library part of \"DIODE_1\"", nullptr},
      {{"add", "DIODE_1", "DIODE_1_STD"}, "has a library part \"DIODE_1_STD\" already", nullptr},
      {{"rename", "DIODE_1", "CAP_100N", "--new-cell", "SMD0603"},
       "a factory part \"CAP_100N\" cell \"SMD0603\" exists already",
       nullptr},
  };
  for (const Verb& verb : refused) {
    SCOPED_TRACE(verb.said);
    const std::string map = CopyExample();
    std::vector<std::string> args = verb.args;
    args.insert(args.begin() + 1, map);
    const ProcessResult result = Varez(args);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(verb.said), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("nothing was changed"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile("board.map"), ExampleText());
  }
  // A value a mapping file cannot carry is a usage error.
  const std::string map = CopyExample();
  // 100 bytes is the shortest length over the limit of 99, so this tests the boundary itself.
  const ProcessResult tooLong = Varez({"add", map, "F", std::string(100, 'L')});
  EXPECT_EQ(tooLong.status, 2);
  EXPECT_NE(tooLong.err.find("LIBPART is longer than 99 bytes"), std::string::npos) << tooLong.err;
  EXPECT_EQ(ReadFile("board.map"), ExampleText());
}

}  // namespace
}  // namespace varez_test
