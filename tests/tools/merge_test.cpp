// varez merge: three-way merges of mapping files by meaning (factory parts,
// library parts, fields, selections), plain and encrypted, the conflicts
// reported and resolved to one side or marked for an editor, and nothing
// written when a file does not read; and git merging committed mapping files
// through the documented merge driver (real git, in the test's own
// directory).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using MergeTest = ToolTest;

// The example mapping, its library parts' paths written with '/' (the
// reader gives them this platform's delimiters: NativeDelimiters).
const char kBase[] =
    "Version: 7\n\n"
    "FPT: \"CAP_100N\" \nFPH: \"C:\\lib\\fp\\cap.fp\"\nALT_CELL: \"SMD0603\"\n"
    "QVP: \"CAP_100N_A\" \"X7R\" T F F\nQVP1: \"C:/lib/gen/cap100n\"\nVND: \"K12\"\n"
    "QVP: \"CAP_100N_B\" \"NoSeries\" F T F\nQVP2: \"C:/lib/parts/capb\"\n\n"
    "FPT: \"DIODE_1\" \nFPH: \"C:\\lib\\fp\\diode.fp\"\nQVP: \"DIODE_1_STD\" \"NoSeries\" F F "
    "T\n\n";

// A text in `text` and what replaces it (its first occurrence).
using Edit = std::pair<std::string, std::string>;

// Applies the edits in order, each to the result of the one before, so a later edit may look for
// text that an earlier one put in. The text is taken by value and the caller's copy stays as it
// was.
std::string Edited(std::string text, const std::vector<Edit>& edits) {
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    // EXPECT, not ASSERT, because a fatal assertion cannot stand in a function that returns a
    // value. It reports the text that was not found, and the test runs on.
    EXPECT_NE(at, std::string::npos) << from;
    // std::string::replace throws std::out_of_range for a position of npos, so an edit that does
    // not match is left out here after the failure above has been recorded.
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// The edits of kBase that the tests' sides make.
const Edit kSelectB[] = {{"\"X7R\" T F F", "\"X7R\" F F F"},
                         {"\"NoSeries\" F T F", "\"NoSeries\" T T F"}};
// The same change as the first edit of kSelectB, without selecting CAP_100N_B afterwards. Put on
// the side opposite kSelectB it gives two different selections from one base.
const Edit kSelectNothing = {"\"X7R\" T F F", "\"X7R\" F F F"};
const Edit kVendor13 = {"\"K12\"", "\"K13\""};
// Starts from the same "K12" as kVendor13, so the two on opposite sides change one field in two
// ways. Both cannot be applied to one text, since the first removes what the second looks for.
const Edit kVendor14 = {"\"K12\"", "\"K14\""};
const Edit kDiodePath = {"diode.fp", "diode2.fp"};
// Adds a vendor line to DIODE_1_STD. The flags "F F T" followed by a line end occur once in kBase,
// so the edit cannot land on a part of CAP_100N.
const Edit kDiodeVendor = {"\"NoSeries\" F F T\n", "\"NoSeries\" F F T\nVND: \"V1\"\n"};
// Takes out the whole factory part along with the blank line that ends it, so the remaining text
// still closes with the blank line after CAP_100N.
const Edit kRemoveDiode = {
    "FPT: \"DIODE_1\" \nFPH: \"C:\\lib\\fp\\diode.fp\"\nQVP: \"DIODE_1_STD\" \"NoSeries\" F F "
    "T\n\n",
    ""};
// Removes both lines of the library part, because a QVP2 line left behind would then follow the
// lines of CAP_100N_A.
const Edit kRemoveB = {"QVP: \"CAP_100N_B\" \"NoSeries\" F T F\nQVP2: \"C:/lib/parts/capb\"\n", ""};
// The version a merge writes when both sides still have the base's 7: the larger of the two plus
// one, so 8.
const Edit kVersion = {"Version: 7", "Version: 8"};

// One merge of two edited copies of a base, with the file, the conflict lines and the summary it
// must give. An empty list of conflicts also means that status 0 is expected.
struct MergeCase {
  const char* what;
  std::vector<std::string> options;
  std::vector<Edit> ours;    // of kBase
  std::vector<Edit> theirs;  // of kBase
  // The version edit has to be listed here because the merge counts the version up in each case,
  // even when both sides made the same changes.
  std::vector<Edit> merged;  // of kBase, the version among them
  // The conflicts, each after "varez: OURS: ".
  std::vector<std::string> conflicts;
  // The last line, after "OURS: " (on standard output when there is no
  // conflict, else on standard error after "varez: ").
  std::string summary;
  // The base instead of kBase (git gives an empty one when both sides added
  // the file).
  const char* base = nullptr;
};

// Appends to its own copy and keeps the order, which matters because Edited applies edits one
// after another.
std::vector<Edit> Plus(std::vector<Edit> edits, const std::vector<Edit>& more) {
  edits.insert(edits.end(), more.begin(), more.end());
  return edits;
}

// Each case writes base, ours and theirs afresh, merges without -o so that the result replaces
// ours.map, and then compares the file, the exit status, both output streams and the directory's
// contents exactly.
TEST_F(MergeTest, EachUnitTakesTheSideThatChangedItAndConflictsAreReported) {
  // A vector copy of the array, since Plus and the fields of MergeCase take vectors. Its two edits
  // move the selection from CAP_100N_A to CAP_100N_B, which the summaries count as one change.
  const std::vector<Edit> select_b(std::begin(kSelectB), std::end(kSelectB));
  // The two texts of R1 differ in the path alone, so adding one on each side must give a single
  // conflict about that field and none about the library part they share.
  const std::string r1_ours = "FPT: \"R1\" \nFPH: \"a.fp\"\nQVP: \"R1_A\" \"NoSeries\" T F F\n\n";
  const std::string r1_theirs = "FPT: \"R1\" \nFPH: \"b.fp\"\nQVP: \"R1_A\" \"NoSeries\" T F F\n\n";
  const std::string r2 = "FPT: \"R2\" \nFPH: \"\"\nQVP: \"R2_A\" \"NoSeries\" F F F\n\n";
  const std::string part_c = "QVP: \"CAP_100N_C\" \"NoSeries\" F F F\n";
  // Anchored on the last line of CAP_100N_B, so the new part lands before the blank line that ends
  // the factory part.
  const Edit add_c = {"QVP2: \"C:/lib/parts/capb\"\n", "QVP2: \"C:/lib/parts/capb\"\n" + part_c};
  // In the first case ours has version 7 and theirs 9, so the result is 9 + 1 = 10, and the
  // changed version itself is not counted among theirs's changes. Where parts are added and
  // removed, R2 cannot be placed after DIODE_1 in the expected text because that part is gone; the
  // last edit finds CAP_100N_C and its blank line instead, which works only after add_c. In the
  // last case the base is empty, so the identical DIODE_1 counts as one change made on both sides.
  const MergeCase cases[] = {
      {"different factory parts; the larger version plus one",
       {},
       select_b,
       {{"Version: 7", "Version: 9"}, kDiodePath},
       Plus(select_b, {{"Version: 7", "Version: 10"}, kDiodePath}),
       {},
       "merged 1 change from ours and 1 from theirs (version 10, plain text)"},
      {"neighbouring lines of one factory part, which a merge of lines would not part",
       {},
       {kVendor13},
       {{"\"NoSeries\" F T F", "\"NoSeries\" F F F"}},
       {kVersion, kVendor13, {"\"NoSeries\" F T F", "\"NoSeries\" F F F"}},
       {},
       "merged 1 change from ours and 1 from theirs (version 8, plain text)"},
      {"the same changes on both sides",
       {},
       Plus(select_b, {kVendor13}),
       Plus(select_b, {kVendor13}),
       Plus(select_b, {kVersion, kVendor13}),
       {},
       "merged 2 changes made on both sides (version 8, plain text)"},
      {"parts added and removed: theirs's additions after ours's parts",
       {},
       {kRemoveDiode},
       {add_c, {"\"NoSeries\" F F T\n\n", "\"NoSeries\" F F T\n\n" + r2}},
       {kVersion, kRemoveDiode, add_c, {part_c + "\n", part_c + "\n" + r2}},
       {},
       "merged 1 change from ours and 2 from theirs (version 8, plain text)"},
      {"two selections: ours's",
       {},
       select_b,
       {kSelectNothing, kDiodePath},
       Plus(select_b, {kVersion, kDiodePath}),
       {"factory part \"CAP_100N\" cell \"SMD0603\": selection: ours \"CAP_100N_B\", theirs "
        "nothing (base \"CAP_100N_A\")"},
       "merged with 1 conflict, each as ours has it (and 1 change from theirs; version 8, plain "
       "text)"},
      {"two selections: --theirs",
       {"--theirs"},
       select_b,
       {kSelectNothing},
       {kVersion, kSelectNothing},
       {"factory part \"CAP_100N\" cell \"SMD0603\": selection: ours \"CAP_100N_B\", theirs "
        "nothing (base \"CAP_100N_A\")"},
       "merged with 1 conflict, each as theirs has it (version 8, plain text)"},
      {"one field changed two ways",
       {},
       {kVendor13},
       {kVendor14},
       {kVersion, kVendor13},
       {"factory part \"CAP_100N\" cell \"SMD0603\": library part \"CAP_100N_A\": vendor: ours "
        "\"K13\", theirs \"K14\" (base \"K12\")"},
       "merged with 1 conflict, each as ours has it (version 8, plain text)"},
      {"a factory part removed and changed",
       {"--theirs"},
       {kRemoveDiode},
       {kDiodeVendor},
       {kVersion, kDiodeVendor},
       {"factory part \"DIODE_1\": ours removed it, theirs changed it (\"DIODE_1_STD\": vendor "
        "\"\" "
        "-> \"V1\")"},
       "merged with 1 conflict, each as theirs has it (version 8, plain text)"},
      {"a library part removed and selected: the selection follows the part",
       {},
       {kRemoveB},
       select_b,
       {kVersion, kRemoveB},
       {"factory part \"CAP_100N\" cell \"SMD0603\": library part \"CAP_100N_B\": ours removed "
        "it, theirs changed it (selected)"},
       "merged with 1 conflict, each as ours has it (version 8, plain text)"},
      {"a library part removed and selected: --theirs keeps both",
       {"--theirs"},
       {kRemoveB},
       select_b,
       Plus(select_b, {kVersion}),
       {"factory part \"CAP_100N\" cell \"SMD0603\": library part \"CAP_100N_B\": ours removed "
        "it, theirs changed it (selected)"},
       "merged with 1 conflict, each as theirs has it (version 8, plain text)"},
      {"a factory part added on both sides, two ways",
       {},
       {{"F F T\n\n", "F F T\n\n" + r1_ours}},
       {{"F F T\n\n", "F F T\n\n" + r1_theirs}},
       {kVersion, {"F F T\n\n", "F F T\n\n" + r1_ours}},
       {"factory part \"R1\": path: ours \"a.fp\", theirs \"b.fp\" (new on both sides)"},
       "merged with 1 conflict, each as ours has it (version 8, plain text)"},
      {"no base: the whole file added on both sides",
       {},
       {},
       {kVendor13},
       {kVersion},
       {"factory part \"CAP_100N\" cell \"SMD0603\": library part \"CAP_100N_A\": vendor: ours "
        "\"K12\", theirs \"K13\" (new on both sides)"},
       "merged with 1 conflict, each as ours has it (and 1 change made on both sides; version 8, "
       "plain text)",
       ""},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A null base means kBase, while "" is a real, empty base. The test must therefore be for null
    // and not for an empty string.
    const std::string base = WriteFile("base.map", c.base != nullptr ? c.base : kBase);
    // Written anew for each case, because the merge of the case before has replaced the content of
    // ours.map.
    const std::string ours = WriteFile("ours.map", Edited(kBase, c.ours));
    const std::string theirs = WriteFile("theirs.map", Edited(kBase, c.theirs));
    std::vector<std::string> args = {"merge"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The three files are told apart by position alone: base, then ours, then theirs. Swapping the
    // last two would turn around every "ours" and "theirs" in the reports and the file that is
    // written.
    args.insert(args.end(), {base, ours, theirs});
    const ProcessResult result = Varez(args);
    // Checked before looking at conflicts, because a merge with conflicts also writes a complete
    // file, with one side's value in each disputed place.
    EXPECT_EQ(ReadFile("ours.map"), NativeDelimiters(Edited(kBase, c.merged)));
    if (c.conflicts.empty()) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.out, ours + ": " + c.summary + "\n");
      EXPECT_EQ(result.err, "");
    } else {
      // Status 1 means merged with conflicts and the result written. A merge that could not be
      // done at all ends with 2, as the later tests check.
      EXPECT_EQ(result.status, 1) << result.err;
      std::string report;
      for (const std::string& conflict : c.conflicts)
        report += "varez: " + ours + ": " + conflict + "\n";
      // The whole of standard error is compared, so the conflicts must come in the listed order,
      // before the summary, with no further line.
      EXPECT_EQ(result.err, report + "varez: " + ours + ": " + c.summary + "\n");
      EXPECT_EQ(result.out, "");
    }
    // An exact set of names, so a temporary file left in the directory by the write would fail the
    // case.
    EXPECT_EQ(Files(), (std::set<std::string>{"base.map", "ours.map", "theirs.map"}));
  }
}

// Two kinds of conflict in one file: a vendor changed two ways, and a factory part that ours
// removed while theirs changed it. The marked file is then given to check, to select and, once
// edited by hand, to check again.
TEST_F(MergeTest, MarkersStandAroundTheConflictingRecordsUntilTheyAreResolved) {
  const std::string base = WriteFile("base.map", kBase);
  const std::string ours = WriteFile("ours.map", Edited(kBase, {kVendor13, kRemoveDiode}));
  const std::string theirs = WriteFile("theirs.map", Edited(kBase, {kVendor14, kDiodeVendor}));
  const ProcessResult result = Varez({"merge", "--conflict-markers", base, ours, theirs});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find(": merged with 2 conflicts, marked in the file both ways (version 8, "
                            "plain text)\n"),
            std::string::npos)
      << result.err;
  // The first conflict encloses just the VND line, as the rest of CAP_100N_A is the same on both
  // sides. In the second, ours has no text for the removed part, so the opening marker is followed
  // directly by the separator.
  const std::string marked = NativeDelimiters(
      "Version: 8\n\n"
      "FPT: \"CAP_100N\" \nFPH: \"C:\\lib\\fp\\cap.fp\"\nALT_CELL: \"SMD0603\"\n"
      "QVP: \"CAP_100N_A\" \"X7R\" T F F\nQVP1: \"C:/lib/gen/cap100n\"\n"
      "<<<<<<< ours\nVND: \"K13\"\n=======\nVND: \"K14\"\n>>>>>>> theirs\n"
      "QVP: \"CAP_100N_B\" \"NoSeries\" F T F\nQVP2: \"C:/lib/parts/capb\"\n\n"
      "<<<<<<< ours\n=======\n"
      "FPT: \"DIODE_1\" \nFPH: \"C:\\lib\\fp\\diode.fp\"\nQVP: \"DIODE_1_STD\" \"NoSeries\" F F T\n"
      "VND: \"V1\"\n>>>>>>> theirs\n\n");
  // ASSERT, because the line numbers and the edits further down have meaning only for exactly this
  // text.
  ASSERT_EQ(ReadFile("ours.map"), marked);

  // check names every marker line; a change refuses the file, naming them.
  const ProcessResult check = Varez({"check", "--quiet", ours});
  EXPECT_EQ(check.status, 1);
  for (const auto& [line, marker] : std::vector<std::pair<int, std::string>>{{8, "<<<<<<<"},
                                                                             {10, "======="},
                                                                             {12, ">>>>>>>"},
                                                                             {16, "<<<<<<<"},
                                                                             {17, "======="},
                                                                             {22, ">>>>>>>"}}) {
    EXPECT_NE(check.out.find(ours + ":" + std::to_string(line) + ": conflict marker \"" + marker +
                             "\" of a merge that is not resolved: keep the lines of one side and "
                             "remove the markers\n"),
              std::string::npos)
        << line << "\n"
        << check.out;
  }
  const ProcessResult select = Varez({"select", ours, "DIODE_1", "DIODE_1_STD"});
  EXPECT_EQ(select.status, 1);
  EXPECT_NE(select.err.find("varez: " + ours + ":8: conflict marker \"<<<<<<<\""),
            std::string::npos)
      << select.err;
  EXPECT_EQ(ReadFile("ours.map"), marked);

  // Taking one side of each leaves a file that checks.
  WriteFile("ours.map", Edited(marked, {{"<<<<<<< ours\n", ""},
                                        {"=======\nVND: \"K14\"\n>>>>>>> theirs\n", ""},
                                        {"<<<<<<< ours\n=======\n", ""},
                                        {">>>>>>> theirs\n", ""}}));
  // The edits keep K13 from ours and DIODE_1 from theirs. They depend on their order: once the
  // first opening marker is gone, the next search for it finds the second conflict, and the last
  // edit removes the one closing marker left.
  EXPECT_EQ(Varez({"check", "--quiet", ours}).status, 0) << ReadFile("ours.map");
}

TEST_F(MergeTest, EditRefusesToWriteBackWhileMarkersRemain) {
  if (OnWindows()) GTEST_SKIP() << "the editor is an sh script; MergeTest's other checks run here";
  // The opening marker is the fifth line, after the version, a blank line and the two lines of the
  // factory part, which is the number the error must give.
  const std::string marked =
      "Version: 7\n\nFPT: \"A\" \nFPH: \"\"\n<<<<<<< ours\n"
      "QVP: \"A1\" \"NoSeries\" T F F\n=======\n"
      "QVP: \"A1\" \"NoSeries\" F F F\n>>>>>>> theirs\n\n";
  const std::string map = WriteFile("board.map", marked);
  // The sed command really changes the text, A1 to A2, so there is something to write back and the
  // refusal is not just an edit without changes. EDITOR is a command that fails, which would show
  // if it were used in place of VISUAL.
  const ProcessResult result =
      VarezWith({"edit", map}, {{"VISUAL", "sed -i 's/A1/A2/g'"}, {"EDITOR", "false"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("varez: " + map + ":5: conflict marker \"<<<<<<<\""), std::string::npos)
      << result.err;
  EXPECT_NE(
      result.err.find("varez: the conflict markers of a merge are still in the edited text; " +
                      map + " was not changed\n"),
      std::string::npos)
      << result.err;
  // Still A1 in both places: neither the markers nor the editor's change reached the file.
  EXPECT_EQ(ReadFile("board.map"), marked);
}

// OURS decides whether the result is encrypted. The first merge has an encrypted ours and a plain
// theirs; the second turns this around, using the first one's result as theirs.
TEST_F(MergeTest, AnEncryptedOursGivesAnEncryptedResultAndNeverMarkers) {
  const std::string keys = AlphaKeys();
  const std::string base = WriteFile("base.map", kBase);
  const std::string ours = WriteFile("ours.map", Edited(kBase, {kVendor13, kDiodePath}));
  const std::string theirs = WriteFile("theirs.map", Edited(kBase, {kVendor14}));
  // Leaves theirs.map in plain text, so that the merge has to read a mixture of encrypted and
  // plain inputs.
  VarezOk({"encrypt", base, ours}, keys);
  // A plain theirs merges into an encrypted ours all the same.
  const ProcessResult result = Varez({"merge", "--conflict-markers", base, ours, theirs}, keys);
  EXPECT_EQ(result.status, 1) << result.err;
  // The warning comes first, then the conflict, then the summary. Asking for markers does not make
  // the merge fail; it falls back to ours, so K13 stays, and status 1 is due to the conflict
  // alone.
  EXPECT_EQ(result.err,
            "varez: warning: " + ours +
                ": conflict markers never go into an encrypted file; each conflict is taken as "
                "ours has it\n"
                "varez: " +
                ours +
                ": factory part \"CAP_100N\" cell \"SMD0603\": library part \"CAP_100N_A\": "
                "vendor: ours \"K13\", theirs \"K14\" (base \"K12\")\n"
                "varez: " +
                ours +
                ": merged with 1 conflict, each as ours has it (and 1 change from ours; version 8, "
                "encrypted with key alpha)\n");
  EXPECT_TRUE(LooksEncrypted(ReadFile("ours.map")));
  // Decrypted through show, because the file on disk cannot be compared as text. The version is 8,
  // counted on from 7 on both sides.
  EXPECT_EQ(VarezOk({"show", "--text", ours}, keys).out,
            NativeDelimiters(Edited(kBase, {kVersion, kVendor13, kDiodePath})));

  // A clean merge of an encrypted theirs into a plain ours, to another file.
  const std::string plain = WriteFile("plain.map", Edited(kBase, {kDiodePath}));
  // Here theirs is the merged file at version 8 with K13 and the new diode path, and plain.map has
  // the same path at version 7. The path thus counts as made on both sides, the vendor as theirs's
  // change, and the version becomes 8 + 1 = 9.
  const ProcessResult clean = Varez({"merge", base, plain, ours, "-o", PathOf("out.map")}, keys);
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(clean.out, PathOf("out.map") +
                           ": merged 1 change from theirs and 1 made on both sides (version 9, "
                           "plain text)\n");
  EXPECT_EQ(ReadFile("out.map"),
            NativeDelimiters(Edited(kBase, {{"Version: 7", "Version: 9"}, kVendor13, kDiodePath})));
  // Compared without NativeDelimiters: with -o the tool does not write ours, so the file must hold
  // the very bytes the test put there.
  EXPECT_EQ(ReadFile("plain.map"), Edited(kBase, {kDiodePath}));
  if (!OnWindows()) {
    // Text that an encrypted input kept secret is its owner's alone.
    const auto perms = std::filesystem::status(FsPath(PathOf("out.map"))).permissions();
    // Looks at the bits of group and others alone, so the check does not depend on which
    // permissions the owner has.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
  }
}

TEST_F(MergeTest, TheResultGoesToOutOrStandardOutputAndOursStays) {
  const std::string base = WriteFile("base.map", kBase);
  const std::string ours = WriteFile("ours.map", Edited(kBase, {kVendor13}));
  const std::string theirs = WriteFile("theirs.map", Edited(kBase, {kDiodePath}));
  const std::string merged = NativeDelimiters(Edited(kBase, {kVersion, kVendor13, kDiodePath}));
  // With "-o -" the merged text takes standard output, so the report moves to standard error and a
  // pipe receives nothing but the mapping.
  const ProcessResult to_stdout = Varez({"merge", base, ours, theirs, "-o", "-"});
  EXPECT_EQ(to_stdout.status, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, merged);
  EXPECT_EQ(to_stdout.err,
            "standard output: merged 1 change from ours and 1 from theirs (version "
            "8, plain text)\n");
  // --name names OURS (git's %P where OURS is its temporary copy).
  const ProcessResult named =
      Varez({"merge", "--name", "maps/board.map", base, ours, theirs, "-o", PathOf("out.map")});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(ReadFile("out.map"), merged);
  // Neither of the two merges so far may touch ours.map, which still has its original delimiters
  // and version 7.
  EXPECT_EQ(ReadFile("ours.map"), Edited(kBase, {kVendor13}));
  // Comes last because it is the one that writes over ours.map. The name given by --name appears
  // in the report, while the result still goes to the real path of OURS.
  const ProcessResult in_place = Varez({"merge", "--name", "maps/board.map", base, ours, theirs});
  EXPECT_EQ(in_place.out,
            "maps/board.map: merged 1 change from ours and 1 from theirs (version 8, "
            "plain text)\n");
  EXPECT_EQ(ReadFile("ours.map"), merged);
}

TEST_F(MergeTest, AnOutThatCannotBeWrittenIsNamedWithoutClaimingAPreviousContent) {
  const std::string base = WriteFile("base.map", kBase);
  const std::string ours = WriteFile("ours.map", Edited(kBase, {kVendor13}));
  const std::string theirs = WriteFile("theirs.map", Edited(kBase, {kDiodePath}));
  // The directory "missing" is not created, so opening or creating the output there has to fail.
  const std::string out = PathOf("missing/out.map");
  const ProcessResult result = Varez({"merge", base, ours, theirs, "-o", out});
  EXPECT_EQ(result.status, 2) << result.err;
  // rfind with position 0 can match at the start of the text alone, so this checks that the
  // message comes first.
  EXPECT_EQ(result.err.rfind("varez: cannot write " + out + ": ", 0), 0u) << result.err;
  // There was no file at this path before, so a message about its previous content being kept
  // would mislead.
  EXPECT_EQ(result.err.find("previous content"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile("ours.map"), Edited(kBase, {kVendor13}));
}

// Each case breaks one thing: a record, a line in ours or base, the key, or the options. All must
// end with status 2, print nothing on standard output and leave ours.map byte for byte as it was.
TEST_F(MergeTest, AFileThatDoesNotReadStopsTheMergeAndChangesNothing) {
  const std::string keys = AlphaKeys();
  const std::string good = Edited(kBase, {kVendor13});
  // Holds whole file contents, not edits as MergeCase does, because one base is an encrypted
  // file's bytes.
  struct Trouble {
    const char* what;
    std::string base, ours, theirs;
    std::vector<std::string> options;
    std::string told;  // part of standard error
  };
  // Encrypted once before the loop; the case without a key uses its bytes as the base. The file
  // stays in the directory, which is why the set of names below has four entries.
  const std::string encrypted = WriteFile("encrypted.map", kBase);
  VarezOk({"encrypt", encrypted}, keys);
  const Trouble troubles[] = {
      {"a malformed record",
       kBase,
       good,
       Edited(kBase, {{"FPT: \"DIODE_1\" ", "FPT: \"DIODE_1\" \"more\""}}),
       {},
       "varez: " + PathOf("theirs.map") + ":12: \"FPT:\" needs exactly one value\n"},
      {"a line the reader skips in ours",
       kBase,
       Edited(good, {{"VND:", "REMARK: x\nVND:"}}),
       kBase,
       {},
       "varez: " + PathOf("ours.map") + ":8: unknown tag \"REMARK:\""},
      {"a line the reader skips in base",
       Edited(kBase, {{"VND:", "<<<<<<< HEAD\nVND:"}}),
       good,
       kBase,
       {},
       "varez: " + PathOf("base.map") + ":8: conflict marker \"<<<<<<<\""},
      {"no key",
       ReadFile("encrypted.map"),
       good,
       kBase,
       {},
       "encrypted under a key that is not configured"},
      {"two sides at once",
       kBase,
       good,
       kBase,
       {"--ours", "--theirs"},
       "varez: merge: --ours or --theirs, not both\n"},
  };
  for (const Trouble& trouble : troubles) {
    SCOPED_TRACE(trouble.what);
    const std::string base = WriteFile("base.map", trouble.base);
    const std::string ours = WriteFile("ours.map", trouble.ours);
    const std::string theirs = WriteFile("theirs.map", trouble.theirs);
    std::vector<std::string> args = {"merge"};
    args.insert(args.end(), trouble.options.begin(), trouble.options.end());
    args.insert(args.end(), {base, ours, theirs});
    // No key file is passed, though one was used to encrypt above. The case with the encrypted
    // base depends on this.
    const ProcessResult result = Varez(args);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find(trouble.told), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFile("ours.map"), trouble.ours);
    EXPECT_EQ(Files(),
              (std::set<std::string>{"base.map", "encrypted.map", "ours.map", "theirs.map"}));
  }
  // Standard input can be read to its end once, so BASE and THEIRS cannot both come from it. The
  // command must refuse this as a usage error.
  const ProcessResult stdin_twice = Varez({"merge", "-", PathOf("ours.map"), "-"});
  EXPECT_EQ(stdin_twice.status, 2);
  EXPECT_EQ(stdin_twice.err,
            "varez: merge: only one of BASE, OURS and THEIRS can be standard input\n");
}

// The branches of the git test: each changes the example from main.
struct Branch {
  const char* name;
  const char* change;  // shell commands on board.map
};

TEST_F(MergeTest, GitMergesThroughTheDriverCleanlyOrLeavesTheConflictMarked) {
  if (OnWindows()) {
    GTEST_SKIP() << "git and bash are not there under Windows; MergeTest's other checks run the "
                    "merge command itself";
  }
  const std::string keys = AlphaKeys();
  // Each round has its own repository. The plain one is left in the middle of its conflicted merge
  // and is used again after the loop.
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    const std::string repo = "repo" + std::string(encrypted ? "-enc" : "-plain");
    // The setup docs/tool.md gives, with git kept away from the user's own
    // configuration: a main branch with the example, branches that change
    // it, and the merges.
    const std::string setup =
        "export HOME=\"$PWD/..\" GIT_CONFIG_NOSYSTEM=1 && mkdir " + repo + " && cd " + repo +
        " && git init -q -b main . && "
        "git config user.name t && git config user.email t@example.invalid && "
        "echo '*.map merge=varez' > .gitattributes && "
        "git config merge.varez.driver \"'$VAREZ' merge %O %A %B\" && "
        "cp '" +
        std::string(VAREZ_EXAMPLES_DIR) + "/board.map' . && " +
        (encrypted ? "\"$VAREZ\" -q encrypt board.map && " : "") +
        "git add . && git commit -qm base && "
        "branch() { git checkout -q -b \"$1\" main && eval \"$2\" >&2 && git commit -qam \"$1\"; } "
        "&& "
        "v() { \"$VAREZ\" -q \"$@\"; } && ";
    // The merge that must conflict runs in a subshell that ends with echo, so its nonzero status
    // is saved to a file and does not break the chain.
    const ProcessResult made =
        Shell(setup +
                  "branch select-b 'v select board.map CAP_100N CAP_100N_B --cell SMD0603' && "
                  "branch diode-path 'v set board.map DIODE_1 --path D:\\\\d.fp' && "
                  "branch vendor 'v set board.map CAP_100N --cell SMD0603 --part CAP_100N_A "
                  "--vendor K13' && "
                  "branch select-none 'v deselect board.map CAP_100N --cell SMD0603' && "
                  // Different factory parts; then the same factory part's other
                  // field: both clean.
                  "git checkout -q select-b && git merge -q --no-edit diode-path && "
                  "git merge -q --no-edit vendor && v show --text board.map > ../clean.txt && "
                  // The same selection two ways: git is left in the conflicted state.
                  "(git merge -q --no-edit select-none 2> ../conflict.err; echo $? > "
                  "../conflict.status) && "
                  "git status --porcelain board.map > ../status.txt && v show --text board.map > "
                  "../conflicted.txt",
              encrypted ? keys : "");
    ASSERT_EQ(made.status, 0) << made.err;
    // The version goes from 7 to 8 with the change on select-b, then to 9 and 10 with the two
    // merges. The library parts' paths come out with '/' although the example has backslashes,
    // while the factory part's new path keeps its backslash.
    EXPECT_EQ(ReadFile("clean.txt"),
              NativeDelimiters(Edited(ExampleText(), {{"Version: 7", "Version: 10"},
                                                      {"\"X7R\" T F F", "\"X7R\" F F F"},
                                                      {"\\lib\\gen\\cap100n", "/lib/gen/cap100n"},
                                                      kVendor13,
                                                      {"\"NoSeries\" F T F", "\"NoSeries\" T T F"},
                                                      {"\\lib\\parts\\capb", "/lib/parts/capb"},
                                                      {"C:\\lib\\fp\\diode.fp", "D:\\d.fp"}})));
    EXPECT_NE(ReadFile("conflict.status"), "0\n");
    // UU is git's code for a path left unmerged with changes on both sides, so the driver's status
    // did reach git as a conflict.
    EXPECT_EQ(ReadFile("status.txt"), "UU board.map\n");
    EXPECT_NE(ReadFile("conflict.err")
                  .find(": factory part \"CAP_100N\" cell \"SMD0603\": selection: ours "
                        "\"CAP_100N_B\", theirs nothing (base \"CAP_100N_A\")\n"),
              std::string::npos)
        << ReadFile("conflict.err");
    // Ours's side, the version counted on.
    EXPECT_EQ(ReadFile("conflicted.txt"),
              Edited(ReadFile("clean.txt"), {{"Version: 10", "Version: 11"}}));
    // The conflicted file in the work tree must be encrypted too, not just the results of merges
    // without conflicts.
    if (encrypted) {
      EXPECT_TRUE(LooksEncrypted(ReadFile(repo + "/board.map")));
    }
  }
  // Plain, with markers: the file holds both ways, and check names them.
  const ProcessResult marked = Shell(
      "export HOME=\"$PWD/..\" GIT_CONFIG_NOSYSTEM=1 && cd repo-plain && git merge --abort && "
      "git config merge.varez.driver \"'$VAREZ' merge --conflict-markers --name %P %O %A %B\" && "
      "(git merge -q --no-edit select-none 2> ../marked.err; true) && "
      "(\"$VAREZ\" check -q board.map; true)");
  // The abort first brings back the state before the conflicting merge. The last two commands are
  // expected to fail and end in "true", so a nonzero status here points to the preparation.
  ASSERT_EQ(marked.status, 0) << marked.err;
  EXPECT_NE(ReadFile("marked.err")
                .find("varez: board.map: merged with 1 conflict, marked in the file both ways"),
            std::string::npos)
      << ReadFile("marked.err");
  // Both sides deselected CAP_100N_A, so its record is the same and stays outside the markers. The
  // sides differ in the first flag of CAP_100N_B alone, T in ours and F in theirs, and that record
  // is given both ways.
  EXPECT_NE(ReadFile("repo-plain/board.map")
                .find("VND: \"K13\"\n<<<<<<< ours\nQVP: \"CAP_100N_B\" \"NoSeries\" T T F\n"
                      "=======\nQVP: \"CAP_100N_B\" \"NoSeries\" F T F\n>>>>>>> theirs\n"),
            std::string::npos)
      << ReadFile("repo-plain/board.map");
  EXPECT_NE(marked.out.find("board.map:9: conflict marker \"<<<<<<<\""), std::string::npos)
      << marked.out;
}

}  // namespace
}  // namespace varez_test
