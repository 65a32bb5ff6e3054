// Fields, bounds, copies, assignment and equality of the three record classes.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "documents.h"
#include "varez/map_fpart.h"
#include "varez/map_lib_part.h"
#include "varez/map_part.h"

namespace {

// Lends the string's own buffer to parameters of type char*. The non-const reference rejects
// temporaries, so callers need a named string that is still alive during the call.
char* Text(std::string& s) { return s.data(); }

// A stand-in leaf address: the records store it and never look behind it.
PKDB_LibLeaf* Leaf(int& anchor) { return reinterpret_cast<PKDB_LibLeaf*>(&anchor); }

std::string NameOf(const QV_MapPart& part) {
  // GetName receives a bare pointer and no length, so the buffer must have the full field size,
  // terminating zero included.
  char buffer[QV_MAP_NAME_SIZE];
  part.GetName(buffer);
  return buffer;
}

std::string PathOf(QV_MapPart& part) {
  char buffer[QV_MAP_PATH_SIZE];
  part.GetPath(buffer);
  return buffer;
}

using varez_test::FactoryValues;
using varez_test::LibPartValues;

// These overloads turn a record into a plain value, so one comparison covers all its listed fields
// and also reveals a change in a field the test did not mean to touch.
FactoryValues Fields(QV_MapFPart& part) { return varez_test::ValuesOf(part); }
LibPartValues Fields(QV_MapLibPart& part) { return varez_test::ValuesOf(part); }

FactoryValues Factory(std::string name, std::string cell, std::string path, std::string hint,
                      bool alternate) {
  FactoryValues values;
  values.name = std::move(name);
  values.cell_name = std::move(cell);
  values.path = std::move(path);
  values.hint = std::move(hint);
  values.support_alternate = alternate;
  return values;
}

// A library part with every field set to something distinct.
struct FilledLibPart {
  std::string name = "R0603_10K", path = "/lib/res", sub = "thick film", generic = "/generic/res",
              vendor = "YAG", seriesName = "RC0603";
  int anchor = 0;
  // Members are initialised in declaration order, so the strings read here must stay declared
  // above the part. The flags are select and user on, obsolete off.
  QV_MapLibPart part{Text(name), Text(path), true, Text(sub), true, false};
  // Sets the four fields that the constructor of the part has no parameter for.
  FilledLibPart() {
    part.SetGenericPath(Text(generic));
    part.SetVendorCode(Text(vendor));
    part.SetSeriesName(Text(seriesName));
    part.SetSeries(Leaf(anchor));
  }
};

TEST(MapPart, ConstructorsCopyTheirText) {
  std::string name = "R1", path = "/lib/r1";
  QV_MapPart part(Text(name), Text(path));
  name[0] = 'X';  // the record keeps no pointer to the caller's string
  EXPECT_EQ(NameOf(part), "R1");
  EXPECT_EQ(PathOf(part), "/lib/r1");

  QV_MapPart empty;
  EXPECT_EQ(NameOf(empty), "");
  EXPECT_EQ(PathOf(empty), "");
}

TEST(MapFPart, NewFactoryPartHasEmptyHintAndTheGivenFields) {
  std::string name = "R0603_10K", cell = "SMD0603", path = "/fp/r";
  QV_MapFPart part(Text(name), Text(cell), Text(path), true);
  EXPECT_EQ(Fields(part), Factory("R0603_10K", "SMD0603", "/fp/r", "", true));
}

TEST(MapLibPart, NewLibraryPartHasEmptyExtrasAndNoSeries) {
  std::string name = "R1", path = "/lib/r1", sub = "sub";
  QV_MapLibPart part(Text(name), Text(path), true, Text(sub), false, true);
  // Fields not named in the braces keep their defaults, so this also checks that vendor code,
  // series name and generic path start empty. The extra parentheses stop the macro from splitting
  // its arguments at the commas.
  EXPECT_EQ(
      Fields(part),
      (LibPartValues{
          .name = "R1", .subseries = "sub", .select = true, .obsolete = true, .path = "/lib/r1"}));
}

// Null goes in through constructors and setters alike and must read back as an empty string.
TEST(Records, NullTextCountsAsEmpty) {
  QV_MapFPart factory(nullptr, nullptr, nullptr, false);
  factory.SetHint(nullptr);
  factory.SetPath(nullptr);
  EXPECT_EQ(Fields(factory), Factory("", "", "", "", false));

  QV_MapLibPart lib(nullptr, nullptr, false, nullptr, false, false);
  lib.SetGenericPath(nullptr);
  lib.SetVendorCode(nullptr);
  lib.SetSeriesName(nullptr);
  lib.SetSubSeriesName(nullptr);
  EXPECT_EQ(Fields(lib), LibPartValues{});
}

// A text longer than its field is cut to size - 1 bytes and disturbs no
// neighbouring field.
struct BoundCase {
  const char* what;
  std::function<void(QV_MapLibPart&, char*)> set;
  // Pointer to the member of the expected values that the setter under test may change; the other
  // members must stay as they were.
  std::string LibPartValues::*field;
  // Size of the field in bytes with its terminating zero, so one less is the longest text it
  // keeps.
  std::size_t fieldSize;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.what; }

class LibPartBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(LibPartBounds, LongTextIsCutAndLeavesOtherFieldsIntact) {
  const BoundCase& c = GetParam();
  FilledLibPart filled;
  // Snapshot taken before the setter runs. Only the field under test is then replaced in it, so
  // the final comparison fails if the long text spilled into a neighbour.
  LibPartValues expected = Fields(filled.part);
  // With a field of 100 bytes this makes 150 characters, of which 99 must remain.
  std::string tooLong(c.fieldSize + 50, 'z');
  c.set(filled.part, Text(tooLong));
  expected.*c.field = std::string(c.fieldSize - 1, 'z');
  EXPECT_EQ(Fields(filled.part), expected);
}

// One row for each text setter under test; a new bounded text field needs its own row with the
// matching size constant.
INSTANTIATE_TEST_SUITE_P(
    Setters, LibPartBounds,
    ::testing::Values(BoundCase{"SeriesName", [](QV_MapLibPart& p, char* s) { p.SetSeriesName(s); },
                                &LibPartValues::series_name, QV_MAP_NAME_SIZE},
                      BoundCase{"VendorCode", [](QV_MapLibPart& p, char* s) { p.SetVendorCode(s); },
                                &LibPartValues::vendor_code, QV_MAP_NAME_SIZE},
                      BoundCase{"SubSeriesName",
                                [](QV_MapLibPart& p, char* s) { p.SetSubSeriesName(s); },
                                &LibPartValues::subseries, QV_MAP_NAME_SIZE},
                      BoundCase{"GenericPath",
                                [](QV_MapLibPart& p, char* s) { p.SetGenericPath(s); },
                                &LibPartValues::generic_path, QV_MAP_PATH_SIZE},
                      BoundCase{"Path", [](QV_MapLibPart& p, char* s) { p.SetPath(s); },
                                &LibPartValues::path, QV_MAP_PATH_SIZE}));

// Uses literal lengths, so unlike the table it also fails when QV_MAP_NAME_SIZE itself changes.
TEST(LibPartBounds, SeriesNameOf150CharactersKeepsTheSeriesPointer) {
  FilledLibPart filled;
  PKDB_LibLeaf* leaf = filled.part.GetSeries();
  std::string name(150, 's');
  filled.part.SetSeriesName(Text(name));
  EXPECT_EQ(filled.part.GetSeries(), leaf);
  EXPECT_EQ(std::string(filled.part.GetSeriesName()), std::string(99, 's'));
}

TEST(FactoryPartBounds, LongTextIsCutFieldByField) {
  // All four texts are too long at once: 150 characters must shrink to 99, and the 600 of the path
  // to 511.
  std::string name(150, 'n'), cell(150, 'c'), path(600, 'p'), hint(150, 'h');
  QV_MapFPart part(Text(name), Text(cell), Text(path), true);
  part.SetHint(Text(hint));
  EXPECT_EQ(Fields(part), Factory(std::string(99, 'n'), std::string(99, 'c'), std::string(511, 'p'),
                                  std::string(99, 'h'), true));
}

// The other side of the limit: 99 and 511 characters plus the terminating zero just fill their
// fields, so a cut one byte too early shows here.
TEST(FactoryPartBounds, TextThatFitsExactlyIsKeptWhole) {
  std::string name(99, 'n'), path(511, 'p');
  QV_MapFPart part(Text(name), nullptr, Text(path), false);
  EXPECT_EQ(NameOf(part), name);
  EXPECT_EQ(PathOf(part), path);
}

TEST(MapFPart, CopyConstructorCopiesAllFiveFields) {
  std::string name = "C0402", cell = "SMD0402", path = "/fp/c", hint = "cap";
  QV_MapFPart source(Text(name), Text(cell), Text(path), true);
  source.SetHint(Text(hint));
  QV_MapFPart copy(source);
  EXPECT_EQ(Fields(copy), Fields(source));
}

TEST(MapFPart, AssignmentCopiesAllFiveFieldsAndReturnsTheTarget) {
  std::string name = "C0402", cell = "SMD0402", path = "/fp/c", hint = "cap";
  QV_MapFPart source(Text(name), Text(cell), Text(path), true);
  source.SetHint(Text(hint));
  QV_MapFPart target(nullptr, nullptr, nullptr, false);
  QV_MapFPart& result = (target = source);
  EXPECT_EQ(&result, &target);
  // Compares extracted fields because operator== on factory parts looks at name and cell name only
  // and would miss a lost path, hint or flag.
  EXPECT_EQ(Fields(target), Fields(source));
}

TEST(MapFPart, AssignmentThroughTheBaseCopiesOnlyNameAndPath) {
  std::string name = "C0402", cell = "SMD0402", path = "/fp/c", hint = "cap";
  std::string oldName = "old", oldCell = "OLDCELL", oldHint = "old hint";
  QV_MapFPart source(Text(name), Text(cell), Text(path), true);
  source.SetHint(Text(hint));
  QV_MapFPart target(Text(oldName), Text(oldCell), nullptr, false);
  target.SetHint(Text(oldHint));
  QV_MapPart& base = target;
  // The static type of the left side selects the base assignment. Name and path become "C0402" and
  // "/fp/c", while cell name, hint and flag belong to the derived class and keep their old values.
  base = source;
  EXPECT_EQ(Fields(target), Factory("C0402", "OLDCELL", "/fp/c", "old hint", false));
}

TEST(MapLibPart, CopyConstructorAndAssignmentCopyEveryField) {
  FilledLibPart filled;
  QV_MapLibPart copy(filled.part);
  EXPECT_EQ(Fields(copy), Fields(filled.part));

  // Starts out empty with its flags off, so the texts and set flags found afterwards must come
  // from the assignment.
  QV_MapLibPart assigned(nullptr, nullptr, false, nullptr, false, false);
  assigned = filled.part;
  EXPECT_EQ(Fields(assigned), Fields(filled.part));
}

TEST(Records, SelfAssignmentKeepsEveryField) {
  FilledLibPart filled;
  LibPartValues before = Fields(filled.part);
  // A second name for the same object, since writing the same variable on both sides draws a
  // warning from some compilers. An assignment that cleared its target before copying would lose
  // the text here.
  QV_MapLibPart& lib = filled.part;
  filled.part = lib;
  EXPECT_EQ(Fields(filled.part), before);

  std::string name = "C1", cell = "SOT23", path = "/p", hint = "h";
  QV_MapFPart factory(Text(name), Text(cell), Text(path), true);
  factory.SetHint(Text(hint));
  FactoryValues factoryBefore = Fields(factory);
  QV_MapFPart& same = factory;
  factory = same;
  // Repeats the self-assignment through the base class, whose operator handles name and path by
  // itself.
  QV_MapPart& base = factory;
  base = same;
  EXPECT_EQ(Fields(factory), factoryBefore);
}

struct FactoryEqualityCase {
  const char *name1, *cell1, *name2, *cell2;
  bool equal;
};

void PrintTo(const FactoryEqualityCase& c, std::ostream* os) {
  *os << c.name1 << "/" << c.cell1 << " vs " << c.name2 << "/" << c.cell2;
}

class FactoryEquality : public ::testing::TestWithParam<FactoryEqualityCase> {};

// isEqual and operator== answer alike, in both directions; path, hint and
// flag never count.
TEST_P(FactoryEquality, ByNameAndCellName) {
  const FactoryEqualityCase& c = GetParam();
  std::string n1 = c.name1, c1 = c.cell1, n2 = c.name2, c2 = c.cell2;
  std::string path = "/different", hint = "different";
  QV_MapFPart a(Text(n1), Text(c1), nullptr, false);
  // Unlike the first part, this one has a path, a hint and the flag set, so even the rows marked
  // equal compare parts that differ outside name and cell name.
  QV_MapFPart b(Text(n2), Text(c2), Text(path), true);
  b.SetHint(Text(hint));
  // isEqual answers with an int, 1 or 0, whereas operator== gives a bool, hence the two forms of
  // expectation.
  EXPECT_EQ(a.isEqual(&b), c.equal ? 1 : 0);
  EXPECT_EQ(b.isEqual(&a), c.equal ? 1 : 0);
  EXPECT_EQ(a == b, c.equal);
  EXPECT_EQ(b == a, c.equal);
}

// In the last row, swapping name and cell name leaves the hash at 518, as exclusive or ignores
// order, so equality has to compare the texts themselves.
INSTANTIATE_TEST_SUITE_P(
    Pairs, FactoryEquality,
    ::testing::Values(FactoryEqualityCase{"R1", "SMD0603", "R1", "SMD0603", true},
                      FactoryEqualityCase{"R1", "SMD0603", "R1", "SMD0805", false},
                      FactoryEqualityCase{"R1", "SMD0603", "R2", "SMD0603", false},
                      FactoryEqualityCase{"R1", "SMD0603", "r1", "SMD0603", false},
                      FactoryEqualityCase{"R1", "SMD0603", "R1", "", false},
                      FactoryEqualityCase{"", "", "", "", true},
                      // Same hash value, different identity.
                      FactoryEqualityCase{"ab", "cd", "cd", "ab", false}));

TEST(LibPartEquality, ByNameOnly) {
  std::string name = "R1", other = "R2", pathA = "/a", pathB = "/b", sub = "s";
  QV_MapLibPart a(Text(name), Text(pathA), false, nullptr, false, false);
  // Shares only the name with the first part, while the third shares its path but not its name;
  // this separates the two influences.
  QV_MapLibPart b(Text(name), Text(pathB), true, Text(sub), true, true);
  QV_MapLibPart c(Text(other), Text(pathA), false, nullptr, false, false);
  EXPECT_EQ(a.isEqual(&b), 1);
  EXPECT_EQ(b.isEqual(&a), 1);
  EXPECT_EQ(a.isEqual(&c), 0);
  // A null argument counts as unequal and must not be dereferenced.
  EXPECT_EQ(a.isEqual(nullptr), 0);
}

}  // namespace
