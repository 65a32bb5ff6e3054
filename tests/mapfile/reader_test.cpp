// Reading mapping text: records, tokens, flags, pending values, malformed
// records and their reports, duplicate blocks, lines of any length.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "mapfile/document_access.h"
#include "mapfile_support.h"
#include "varez/diagnostics.h"
#include "varez/outside/rirarav.h"

namespace mapfile_test {
namespace {

using namespace std::string_literals;

struct Outcome {
  EQV_RM_RetVal result;
  varez::ReadReport report;
  std::vector<FactoryValues> factories;
};

// The text goes in with its size, so zero bytes inside it reach the reader. The snapshot is taken
// after failed reads too, which lets the tests see what a stopped read left in the document.
Outcome ReadText(OwnedDocument& document, const std::string& text) {
  Outcome outcome;
  outcome.report.line = 12345;
  outcome.report.reason = "left over";
  outcome.result = varez::ReadMappingText(*document, text.data(), text.size(), &outcome.report);
  outcome.factories = Snapshot(*document);
  return outcome;
}

// Expected paths go through the same library function as the paths of library parts, so the tests
// do not fix which delimiter comes out. The function changes its buffer in place, hence the copy.
std::string FixedPath(const std::string& path) {
  std::vector<char> chars = Chars(path);
  QV_FixPathDelimiters(chars.data());
  return chars.data();
}

// A library part as a "QVP:" record leaves it: flags given as three of T/F.
LibPartValues Part(const std::string& name, const std::string& subseries = "NoSeries",
                   const char* flags = "TTT") {
  // The defaults are what a record with a name only gives: "NoSeries" and three true flags. The
  // flags string needs at least three characters, as all three are looked at without a check.
  // "FTT" gives select false, user and obsolete true; a character other than T counts as false.
  LibPartValues part;
  part.name = name;
  part.subseries = subseries;
  part.select = flags[0] == 'T';
  part.user = flags[1] == 'T';
  part.obsolete = flags[2] == 'T';
  return part;
}

FactoryValues Factory(const std::string& name, const std::string& cell, const std::string& path,
                      std::vector<LibPartValues> parts, bool support_alternate = false) {
  // The cell name comes before the path in the arguments, although "FPH:" stands before
  // "ALT_CELL:" in most of the texts below. Both are strings, so swapping them compiles and shows
  // only as a failed comparison.
  FactoryValues factory;
  factory.name = name;
  factory.cell_name = cell;
  factory.path = path;
  factory.support_alternate = support_alternate;
  factory.parts = std::move(parts);
  return factory;
}

// --- Records that read ------------------------------------------------------

struct ReadCase {
  // The title also becomes the test's name, with other characters than letters and digits turned
  // into underscores. Two titles that differ only in such characters would clash, as googletest
  // wants unique names.
  const char* title;
  std::string text;
  // In list order. A factory part comes into being at the first "QVP:" of its block, so a block
  // without one must not appear here.
  std::vector<FactoryValues> expected;
};

// Googletest finds this overload through the namespace of the argument and prints the title in its
// messages; otherwise it would dump the bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.title; }

class RecordsRead : public testing::TestWithParam<ReadCase> {};

TEST_P(RecordsRead, GiveTheseFactoryParts) {
  OwnedDocument document;
  const Outcome outcome = ReadText(document, GetParam().text);
  EXPECT_EQ(outcome.result, EQV_RM_Success) << outcome.report.reason;
  EXPECT_EQ(outcome.report.line, 0u);
  EXPECT_EQ(outcome.report.reason, "");
  EXPECT_EQ(outcome.factories, GetParam().expected);
}

// Takes the part by value and returns the changed copy, so that calls can be nested around Part.
// The vendor code is not passed through FixedPath, because the reader leaves backslashes in it
// alone.
LibPartValues WithVendor(LibPartValues part, const std::string& vendor) {
  part.vendor_code = vendor;
  return part;
}
// Both paths are always set. An empty string stands for a record the text does not have, as in the
// case with "QVP2:" but no "QVP1:".
LibPartValues WithPaths(LibPartValues part, const std::string& generic, const std::string& path) {
  part.generic_path = FixedPath(generic);
  part.path = FixedPath(path);
  return part;
}

// Values that just fit their record fields.
ReadCase ValuesThatJustFit() {
  // These are the longest values that fit: 99 bytes for names and codes, 511 for paths. The
  // malformed cases below use 100 and 512 to show the other side of the same limits.
  const std::string name(99, 'n'), path(511, 'p'), cell(99, 'c');
  LibPartValues part = Part(name, name);
  // The paths here are a run of one letter without delimiters, so they can be expected as they
  // are, without FixedPath.
  part.generic_path = part.path = path;
  part.vendor_code = name;
  return ReadCase{"values that just fit their fields are kept whole",
                  "FPT: \"" + name + "\"\nFPH: \"" + path + "\"\nALT_CELL: " + cell +
                      "\nQVP: " + name + " " + name + "\nQVP1: " + path + "\nQVP2: " + path +
                      "\nVND: " + name + "\n",
                  {Factory(name, cell, path, {part})}};
}

// A path of 511 bytes makes a line of 518 characters, as the writer writes
// it; an unknown record of 600 characters is skipped like any other.
ReadCase LongLines() {
  const std::string path(511, 'p');
  // Each long line is followed by records that must still arrive: "QVP:" after the path, and the
  // whole block "B" after the unknown record. A reader that cut long lines into pieces would lose
  // or misread them.
  return ReadCase{"long lines do not end the reading",
                  "FPT: \"A\"\nFPH: \"" + path + "\"\nQVP: \"a\"\nREMARK: " +
                      std::string(600, 'r') + "\nFPT: \"B\"\nFPH: \"b\"\nQVP: \"q\"\n",
                  {Factory("A", "", path, {Part("a")}), Factory("B", "", "b", {Part("q")})}};
}

// Values wait until a "QVP:" needs them, which explains the less obvious results. In the case of
// the last path read, "lib\\q" from a "QVP2:" replaces "fa" as the waiting path, so block "B" gets
// it. In the first "ALT:" case the second "ALT: T" stands after "FPT: C" but before its "QVP:", so
// the part created last is still "B": "B" becomes true and "C" stays false. Flags go by first
// character: TRUE x "" T gives true, false, false, and the fourth token is ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordsRead,
    testing::Values(
        ReadCase{"empty text", "", {}}, ReadCase{"only a version", "Version: 12\n", {}},
        ReadCase{"block without library parts adds nothing",
                 "FPT: \"A\" \nFPH: \"p\"\nALT_CELL: \"c\"\n\n",
                 {}},
        ReadCase{"name only: NoSeries and every flag true",
                 "FPT: \"A\"\nQVP: \"p\"\n",
                 {Factory("A", "", "", {Part("p")})}},
        ReadCase{"flag tokens by their first character",
                 "FPT: \"A\"\nQVP: \"p\" \"s\" TRUE x \"\" T\n",
                 {Factory("A", "", "", {Part("p", "s", "TFF")})}},
        ReadCase{"a missing flag counts as true",
                 "FPT: \"A\"\nQVP: \"p\" \"s\" F\n",
                 {Factory("A", "", "", {Part("p", "s", "FTT")})}},
        ReadCase{"unquoted values without blanks",
                 "FPT: A\nFPH: C:/fp\nALT_CELL: c1\nQVP: p X7R F T F\nVND: K1\n",
                 {Factory("A", "c1", "C:/fp", {WithVendor(Part("p", "X7R", "FTF"), "K1")})}},
        ReadCase{"white space around tags, tabs between values",
                 "  \tFPT:\t\"A\"\n FPH:\t\"p\"\nQVP:\t\"q\"\t\"s\"\tF\tF\tF\n",
                 {Factory("A", "", "p", {Part("q", "s", "FFF")})}},
        ReadCase{"lower-case tags and tags joined to values are skipped",
                 "FPT: \"A\"\nfpt: \"B\"\nFPT:\"C\"\nVersionx: 3\nQVP: \"p\"\n",
                 {Factory("A", "", "", {Part("p")})}},
        ReadCase{"the last line needs no line feed",
                 "FPT: \"A\"\nQVP: \"p\"",
                 {Factory("A", "", "", {Part("p")})}},
        ReadCase{"empty and blank lines anywhere",
                 "\n\nFPT: \"A\"\n   \n\t\nQVP: \"p\"\n\n\n",
                 {Factory("A", "", "", {Part("p")})}},
        ReadCase{"FPH: alone is an empty path, blanks stay blanks",
                 "FPT: \"A\"\nFPH:\nQVP: \"p\"\nFPT: \"B\"\nFPH:   \nQVP: \"q\"\n",
                 {Factory("A", "", "", {Part("p")}), Factory("B", "", "   ", {Part("q")})}},
        ReadCase{
            "paths of library parts, vendor code unchanged",
            "FPT: \"A\"\nQVP: \"p\"\nQVP1: \"g\\x\"\nQVP2: \"d\\y\"\nVND: \"v\\z\"\n",
            {Factory("A", "", "", {WithVendor(WithPaths(Part("p"), "g\\x", "d\\y"), "v\\z")})}},
        ReadCase{"a block without FPH: takes the last path read",
                 "FPT: \"A\"\nFPH: \"fa\"\nQVP: \"p\"\nQVP2: \"lib\\q\"\n"
                 "FPT: \"B\"\nQVP: \"q\"\n",
                 {Factory("A", "", "fa", {WithPaths(Part("p"), "", "lib\\q")}),
                  Factory("B", "", FixedPath("lib\\q"), {Part("q")})}},
        ReadCase{"ALT: applies to the factory part created last",
                 "FPT: \"A\"\nQVP: \"p\"\nALT: T\nFPT: \"B\"\nQVP: \"q\"\n"
                 "FPT: \"C\"\nALT: T\nQVP: \"r\"\n",
                 {Factory("A", "", "", {Part("p")}, true), Factory("B", "", "", {Part("q")}, true),
                  Factory("C", "", "", {Part("r")})}},
        ReadCase{"ALT: takes one character; none at all is false",
                 "FPT: \"A\"\nQVP: \"p\"\nALT:Tx\nALT:  Tq\nFPT: \"B\"\nQVP: \"q\"\n"
                 "ALT: T\nALT:\nFPT: \"C\"\nQVP: \"r\"\nALT: F\n",
                 {Factory("A", "", "", {Part("p")}, true), Factory("B", "", "", {Part("q")}, false),
                  Factory("C", "", "", {Part("r")}, false)}},
        ReadCase{"ALT_CELL: counts only between its FPT: and first QVP:",
                 "FPT: \"A\"\nQVP: \"p\"\nALT_CELL: \"c\"\nFPT: \"B\"\nQVP: \"q\"\n"
                 "ALT_CELL: \"d\"\nFPT: \"C\"\nALT_CELL: \"own\"\nQVP: \"r\"\n",
                 {Factory("A", "", "", {Part("p")}), Factory("B", "", "", {Part("q")}),
                  Factory("C", "own", "", {Part("r")})}},
        ReadCase{"a zero byte ends its line's content",
                 "FPT: \"A\"\0 extra\n\0QVP: \"x\"\nQVP: \"p\"\n"s,
                 {Factory("A", "", "", {Part("p")})}},
        ReadCase{"text right behind a closing quote joins the value",
                 "FPT: \"A\"B\nQVP: \"R1\"x \"s\"t F\n",
                 {Factory("AB", "", "", {Part("R1x", "st", "FTT")})}},
        ReadCase{"a carriage return inside a value stays",
                 "FPT: \"A\rB\"\nQVP: \"p\r\"\n",
                 {Factory("A\rB", "", "", {Part("p\r")})}},
        ReadCase{"quotes inside values are doubled",
                 "FPT: \"say \"\"hi\"\"\"\nQVP: \"a\"\"b\" \"\"\"\"\n",
                 {Factory("say \"hi\"", "", "", {Part("a\"b", "\"")})}},
        ValuesThatJustFit(), LongLines(),
        // A block without library parts leaves its cell name behind; the
        // next block must not take it as its own.
        ReadCase{"every block starts without a cell name",
                 "FPT: \"A\" \nFPH: \"\"\nALT_CELL: \"C1\"\n\n"
                 "FPT: \"B\" \nFPH: \"\"\nQVP: \"p\" \"NoSeries\" F F F\n\n",
                 {Factory("B", "", "", {Part("p", "NoSeries", "FFF")})}},
        ReadCase{"a repeated library part keeps the first one's values",
                 "FPT: \"A\"\nQVP: \"p\" s1 F F F\nQVP: \"p\" s2 T T T\n"
                 "QVP1: \"g\"\nQVP2: \"d\"\nVND: \"v\"\nQVP: \"q\"\n",
                 {Factory("A", "", "", {Part("p", "s1", "FFF"), Part("q")})}},
        // The path goes into the repeated part, which is freed at the next
        // repeat; the path still stands for the next block.
        ReadCase{
            "a path read into a repeated library part is the next block's path",
            "FPT: \"A\"\nQVP: \"p\"\nQVP: \"p\"\nQVP2: \"u\\v\"\nQVP: \"p\"\n"
            "FPT: \"B\"\nQVP: \"q\"\n",
            {Factory("A", "", "", {Part("p")}), Factory("B", "", FixedPath("u\\v"), {Part("q")})}}),
    [](const testing::TestParamInfo<ReadCase>& info) {
      // Googletest accepts only letters, digits and underscores in these names: "empty text"
      // becomes "empty_text".
      std::string name;
      for (const char* c = info.param.title; *c; ++c) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
      }
      return name;
    });

TEST(Reader, EmptyTextKeepsVersionAndFlag) {
  OwnedDocument document;
  document->SetVersion(5);
  document->SetMappingExist(true);
  EXPECT_EQ(ReadText(document, "").result, EQV_RM_Success);
  // Only a "Version:" record sets the version, and an empty text has none.
  EXPECT_EQ(document->GetVersion(), 5u);
  EXPECT_EQ(document->GetNumOfFactoryParts(), 0);
}

TEST(Reader, EachVersionRecordReplacesTheVersion) {
  OwnedDocument document;
  // The second record counts although it stands behind a complete block: a version is taken
  // wherever it appears, and the last one wins.
  ReadText(document, "Version: 3\nFPT: \"A\"\nQVP: \"p\"\nVersion: 9\n");
  EXPECT_EQ(document->GetVersion(), 9u);
}

TEST(Reader, OnlyALibraryPartSetsTheMappingExistsFlag) {
  OwnedDocument document;
  // A reference to the document's own flag, so the checks below see what each read did to it
  // without fetching it again.
  bool& flag = varez::detail::DocumentAccess::MappingExists(*document);
  // "FPT:" and "FPH:" only leave values waiting; without a "QVP:" nothing is created and the flag
  // stays false.
  ReadText(document, "Version: 1\nFPT: \"A\"\nFPH: \"p\"\n");
  EXPECT_FALSE(flag);
  ReadText(document, "FPT: \"A\"\nQVP: \"p\"\n");
  EXPECT_TRUE(flag);
  // A read lets go of the records held before without freeing them. The part from the second read
  // has to be destroyed here, or the next read would leak it.
  DestroyContents(*document);
  ReadText(document, "");
  EXPECT_TRUE(flag) << "the flag only ever becomes true";
}

TEST(Reader, LetsGoOfTheRecordsHeldBefore) {
  OwnedDocument document;
  QV_MapFPart* before = document.Add(Factory("OLD", "", "", {Part("o")}));
  // Fetched before the read, since afterwards the document no longer leads to this list and it
  // could not be freed.
  QV_MapLibList* before_list = document->GetPartLibList(Chars("OLD").data(), Chars("").data());
  // The parentheses around the vector keep the macro from splitting the braced list at its commas.
  ASSERT_EQ(ReadText(document, "FPT: \"A\"\nQVP: \"p\"\n").factories,
            (std::vector<FactoryValues>{Factory("A", "", "", {Part("p")})}));
  EXPECT_EQ(document->GetNumOfFactoryParts(), 1);
  // Still alive: the caller owns them now.
  char name[QV_MAP_NAME_SIZE];
  before->GetName(name);
  EXPECT_STREQ(name, "OLD");
  EXPECT_EQ(before_list->Entries(), 1);
  // From the inside out: the library part is reached through the list, so it goes first. One call
  // of Iter is enough, as the list was just checked to hold one entry.
  delete before_list->Iter();
  delete before_list;
  delete before;
}

// --- Malformed records --------------------------------------------------------

struct MalformedCase {
  // Ends with the malformed record and without a line feed; the test adds one, followed by more
  // records.
  std::string text;
  // Counted from 1, with empty lines included.
  unsigned line;
  std::string reason;
  // Names of the factory parts in the document afterwards, in list order.
  std::vector<std::string> kept;
};

// The reason serves as the printed form of a case; it is shorter than the text, which can run to
// hundreds of characters.
void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.reason; }

class MalformedRecord : public testing::TestWithParam<MalformedCase> {};

// A malformed record ends the read but does not undo it. The parts made before it stay in the
// document, so a caller that gets a failure may hold half a file.
TEST_P(MalformedRecord, StopsTheReadAtItsLine) {
  const MalformedCase& c = GetParam();
  OwnedDocument document;
  // Whatever follows the malformed record is never read.
  const Outcome outcome =
      ReadText(document, c.text + "\nFPT: \"AFTER\"\nQVP: \"z\"\nVersion: 99\n");
  EXPECT_EQ(outcome.result, EQV_RM_Failure);
  EXPECT_EQ(outcome.report.result, EQV_RM_Failure);
  // Text from memory involves no file to open, so this stays at success although the read failed.
  EXPECT_EQ(outcome.report.open_result, EQV_File_Success);
  EXPECT_EQ(outcome.report.line, c.line);
  EXPECT_EQ(outcome.report.reason, c.reason);
  std::vector<std::string> kept;
  for (const FactoryValues& factory : outcome.factories) kept.push_back(factory.name);
  EXPECT_EQ(kept, c.kept);
  // The added "Version: 99" is the last record of the text; finding 99 would mean that the reader
  // went on after the error.
  EXPECT_NE(document->GetVersion(), 99u);
}

const std::string kBlockX = "Version: 4\n\nFPT: \"X\" \nFPH: \"\"\nQVP: \"x\"\n\n";

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// The kept names show how far a block had come. "FPT:" alone only waits, so a bad "FPH:" or
// "ALT_CELL:" after it keeps nothing of that block; a bad "QVP:" leaves "A" behind, already
// created but without a library part. For "FPH:" blanks are a value: 512 of them are too long,
// while a tab is no value at all. No name generator is given, so googletest numbers these cases,
// and a case put in the middle shifts the numbers after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRecord,
    testing::Values(
        MalformedCase{kBlockX + "FPT: \"A\" extra", 7, "\"FPT:\" needs exactly one value", {"X"}},
        MalformedCase{kBlockX + "FPT:", 7, "\"FPT:\" needs exactly one value", {"X"}},
        MalformedCase{kBlockX + "FPT: \"A", 7, "\"FPT:\" has an unclosed quote", {"X"}},
        MalformedCase{kBlockX + "FPT: A B", 7, "\"FPT:\" needs exactly one value", {"X"}},
        MalformedCase{"FPT: \"A\"\nFPH: \"a\" \"b\"", 2, "\"FPH:\" needs exactly one value", {}},
        MalformedCase{"FPT: \"A\"\nFPH:\t", 2, "\"FPH:\" needs exactly one value", {}},
        MalformedCase{"FPT: \"A\"\nFPH: \"a", 2, "\"FPH:\" has an unclosed quote", {}},
        MalformedCase{"FPT: \"A\"\nALT_CELL: a b", 2, "\"ALT_CELL:\" needs exactly one value", {}},
        // The factory part is made before its first part's record is judged.
        MalformedCase{
            kBlockX + "FPT: \"A\"\nQVP:", 8, "\"QVP:\" needs a library part name", {"X", "A"}},
        MalformedCase{
            kBlockX + "FPT: \"A\"\nQVP: \"p", 8, "\"QVP:\" has an unclosed quote", {"X", "A"}},
        MalformedCase{kBlockX + "QVP1: \"a\" \"b\"", 7, "\"QVP1:\" needs exactly one value", {"X"}},
        MalformedCase{kBlockX + "QVP2:", 7, "\"QVP2:\" needs exactly one value", {"X"}},
        MalformedCase{kBlockX + "VND: a b", 7, "\"VND:\" needs exactly one value", {"X"}},
        // Records with nothing to apply to.
        MalformedCase{"QVP: \"p\"", 1, "\"QVP:\" before any \"FPT:\" record", {}},
        MalformedCase{"FPT: \"A\"\nQVP1: \"g\"", 2, "\"QVP1:\" before any \"QVP:\" record", {}},
        MalformedCase{"FPT: \"A\"\nQVP2: \"g\"", 2, "\"QVP2:\" before any \"QVP:\" record", {}},
        MalformedCase{"VND: \"v\"", 1, "\"VND:\" before any \"QVP:\" record", {}},
        MalformedCase{"FPT: \"A\"\nALT: T", 2, "\"ALT:\" before any \"QVP:\" record", {}},
        // Values too long for the record field they go to.
        MalformedCase{kBlockX + "FPT: \"" + Repeat('n', 100) + "\"",
                      7,
                      "\"FPT:\" value too long for the name field (100 bytes, at most 99)",
                      {"X"}},
        MalformedCase{
            "FPT: A\nALT_CELL: " + Repeat('c', 100),
            2,
            "\"ALT_CELL:\" value too long for the cell name field (100 bytes, at most 99)",
            {}},
        MalformedCase{"FPT: A\nFPH: \"" + Repeat('p', 600) + "\"",
                      2,
                      "\"FPH:\" value too long for the path field (600 bytes, at most 511)",
                      {}},
        MalformedCase{"FPT: A\nFPH:" + Repeat(' ', 512),
                      2,
                      "\"FPH:\" value too long for the path field (512 bytes, at most 511)",
                      {}},
        MalformedCase{"FPT: A\nQVP: " + Repeat('q', 100),
                      2,
                      "\"QVP:\" value too long for the name field (100 bytes, at most 99)",
                      {"A"}},
        MalformedCase{
            "FPT: A\nQVP: q " + Repeat('s', 100),
            2,
            "\"QVP:\" value too long for the subseries name field (100 bytes, at most 99)",
            {"A"}},
        MalformedCase{
            "FPT: A\nQVP: q\nQVP1: " + Repeat('g', 512),
            3,
            "\"QVP1:\" value too long for the generic path field (512 bytes, at most 511)",
            {"A"}},
        MalformedCase{"FPT: A\nQVP: q\nQVP2: " + Repeat('g', 512),
                      3,
                      "\"QVP2:\" value too long for the path field (512 bytes, at most 511)",
                      {"A"}},
        MalformedCase{"FPT: A\nQVP: q\nVND: " + Repeat('v', 100),
                      3,
                      "\"VND:\" value too long for the vendor code field (100 bytes, at most 99)",
                      {"A"}}));

// --- Duplicates ---------------------------------------------------------------

TEST(Reader, ASecondBlockOfTheSameFactoryPartJoinsTheFirstOnesList) {
  OwnedDocument document;
  // The two "A" blocks agree in name and cell name but not in path, which shows that a different
  // path does not keep them apart. The second block's "p" is a repeat, so s2, its flags and the
  // vendor code "lost" are dropped, while "q" is new and joins the list.
  const Outcome outcome = ReadText(document,
                                   "FPT: \"A\"\nALT_CELL: \"c\"\nQVP: \"p\" s1 F F F\n\n"
                                   "FPT: \"B\"\nQVP: \"b\"\n\n"
                                   "FPT: \"A\"\nFPH: \"second\"\nALT_CELL: \"c\"\n"
                                   "QVP: \"p\" s2 T T T\nVND: \"lost\"\nQVP: \"q\" s3 F F F\n");
  ASSERT_EQ(outcome.result, EQV_RM_Success);
  const std::vector<LibPartValues> joined = {Part("p", "s1", "FFF"), Part("q", "s3", "FFF")};
  // Both "A" entries show the same joined parts, the first one too, although "q" was read long
  // after it: they share one list.
  EXPECT_EQ(outcome.factories, (std::vector<FactoryValues>{Factory("A", "c", "", joined),
                                                           Factory("B", "", "", {Part("b")}),
                                                           Factory("A", "c", "second", joined)}));
  // The snapshot has three entries, but the count is 2: the second "A" is not counted again.
  EXPECT_EQ(document->GetNumOfFactoryParts(), 2);
}

TEST(Reader, RepeatsAreFoundInLongListsToo) {
  // Enough parts that the lookup no longer walks the list; repeats of early
  // and late names, across two blocks of one factory part.
  std::string text = "FPT: \"A\"\n";
  // Makes p0 to p39, all with subseries "s" and false flags. The repeats below use "x" and true
  // flags, so a repeat that replaced the first part would show in the comparison.
  for (int i = 0; i < 40; ++i) text += "QVP: p" + std::to_string(i) + " s F F F\n";
  text += "QVP: p3 x T T T\nVND: lost\nQVP: p39 x T T T\nFPT: \"A\"\n";
  // In the second block p0 and p17 are repeats from the first one and only p40 is new, which makes
  // 40 + 1 = 41 parts.
  text += "QVP: p0 x T T T\nQVP: p40 s F F F\nQVP: p17 x T T T\n";
  OwnedDocument document;
  const Outcome outcome = ReadText(document, text);
  ASSERT_EQ(outcome.result, EQV_RM_Success);
  ASSERT_EQ(outcome.factories.size(), 2u);
  const std::vector<LibPartValues>& parts = outcome.factories[0].parts;
  // The test has to stop here on another size, because the loop below reads up to index 40.
  ASSERT_EQ(parts.size(), 41u);
  for (int i = 0; i <= 40; ++i) {
    // Checks the order as well: the parts stand as they were first read, with p40 from the second
    // block at the end. Part leaves the vendor code empty, so a "lost" that reached p3 would fail
    // here.
    EXPECT_EQ(parts[i], Part("p" + std::to_string(i), "s", "FFF")) << i;
  }
}

}  // namespace
}  // namespace mapfile_test
