/*
 * Pins the number that isA() returns for the record and list classes. A parameterized test builds
 * a library part from each table row, adds the generic path through its setter, because the
 * constructor takes none, and compares the result. A second test changes one part step by step and
 * expects the number to follow its current state. The last reads the other classes through base
 * pointers.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "varez/map_fpart.h"
#include "varez/map_lib_list.h"
#include "varez/map_lib_part.h"
#include "varez/map_part.h"

namespace {

struct ClassIdCase {
  bool obsolete;
  bool user;
  bool select;
  const char* genericPath;
  unsigned short expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClassIdCase; a failing row then prints its fields.
void PrintTo(const ClassIdCase& c, std::ostream* os) {
  *os << "obsolete=" << c.obsolete << " user=" << c.user << " select=" << c.select << " generic='"
      << c.genericPath << "'";
}

class LibPartClassId : public ::testing::TestWithParam<ClassIdCase> {};

TEST_P(LibPartClassId, FollowsFlagsAndGenericPath) {
  const ClassIdCase& c = GetParam();
  std::string name = "R1", generic = c.genericPath;
  // The constructor wants select, user, obsolete, while the struct lists obsolete first; all three
  // are bool, so a swapped pair would still compile.
  QV_MapLibPart part(name.data(), nullptr, c.select, nullptr, c.user, c.obsolete);
  part.SetGenericPath(generic.data());
  EXPECT_EQ(part.isA(), c.expected);
}

// Every row of the identifier table; the generic path matters only for parts
// that are neither obsolete nor the user's.
INSTANTIATE_TEST_SUITE_P(
    Table, LibPartClassId,
    ::testing::Values(
        ClassIdCase{true, true, false, "", 221}, ClassIdCase{true, true, false, "g", 221},
        ClassIdCase{true, true, true, "", 222}, ClassIdCase{true, true, true, "g", 222},
        ClassIdCase{true, false, false, "", 219}, ClassIdCase{true, false, false, "g", 219},
        ClassIdCase{true, false, true, "", 220}, ClassIdCase{true, false, true, "g", 220},
        ClassIdCase{false, true, false, "", 217}, ClassIdCase{false, true, false, "g", 217},
        ClassIdCase{false, true, true, "", 218}, ClassIdCase{false, true, true, "g", 218},
        ClassIdCase{false, false, false, "g", 212}, ClassIdCase{false, false, false, "", 215},
        ClassIdCase{false, false, true, "g", 214}, ClassIdCase{false, false, true, "", 216}));

TEST(LibPartClassId, ChangesWithTheSetters) {
  std::string name = "R1", generic = "/generic/r";
  QV_MapLibPart part(name.data(), nullptr, false, nullptr, false, false);
  EXPECT_EQ(part.isA(), 215);
  part.SetGenericPath(generic.data());
  EXPECT_EQ(part.isA(), 212);
  part.SetSelect(true);
  EXPECT_EQ(part.isA(), 214);
  // The generic path is still set, but obsolete outranks it: a selected part goes from 214 to 220.
  part.SetIsObsolite(true);
  EXPECT_EQ(part.isA(), 220);
}

TEST(ClassId, OfTheOtherClasses) {
  QV_MapPart part;
  QV_MapFPart factory(nullptr, nullptr, nullptr, false);
  QV_MapLibList list;
  // Through the root class, as a collection sees them.
  const QVS_Obj* objects[] = {&part, &factory, &list};
  EXPECT_EQ(objects[0]->isA(), 210);
  EXPECT_EQ(objects[1]->isA(), 211);
  EXPECT_EQ(objects[2]->isA(), 213);
}

}  // namespace
