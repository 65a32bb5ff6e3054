// The hash values are part of the binary interface: a host or a stored
// dictionary depends on every one of them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "varez/map_fpart.h"
#include "varez/map_lib_part.h"
#include "varez/map_part.h"

namespace {

char* Text(std::string& s) { return s.data(); }

struct StringHashCase {
  const char* text;
  unsigned expected;
};

// Prints bytes in hex because some rows are not plain ASCII. The mask undoes sign extension where
// char is signed: 0xE9 prints as e9, not ffffffe9. Switching back to std::dec keeps later numbers
// on the stream decimal.
void PrintTo(const StringHashCase& c, std::ostream* os) {
  *os << "bytes";
  for (const char* p = c.text; *p != '\0'; ++p) {
    *os << ' ' << std::hex << (static_cast<unsigned>(*p) & 0xFFu) << std::dec;
  }
}

class StringHash : public ::testing::TestWithParam<StringHashCase> {};

TEST_P(StringHash, MatchesTheInterfaceValue) {
  EXPECT_EQ(QV_MapHash(GetParam().text), GetParam().expected);
}

// The values fit bytes taken in pairs, first byte high, an odd last byte paired with zero, and the
// pairs joined by exclusive or: "abc" gives 0x6162 ^ 0x6300 = 0x0262 = 610.
INSTANTIATE_TEST_SUITE_P(Values, StringHash,
                         ::testing::Values(StringHashCase{"", 0u}, StringHashCase{"abc", 610u},
                                           StringHashCase{"ab", 0x6162u},
                                           StringHashCase{"d", 0x6400u},
                                           // A high second byte sign-extends over the first.
                                           StringHashCase{"\x61\xE9", 0xFFFFFFE9u},
                                           StringHashCase{"\xE9", 0xFFFFE900u},
                                           StringHashCase{"\xE9\x61", 0xFFFFE961u}));

TEST(StringHash, NullIsEmpty) { EXPECT_EQ(QV_MapHash(nullptr), 0u); }

TEST(RecordHash, PartsHashTheirNameOnly) {
  std::string abc = "abc", path = "/lib/x", sub = "sub", vendor = "V1";
  QV_MapPart part(Text(abc), Text(path));
  // Same name as the plain part but with flags and further texts set; both must still give 610,
  // the table's value for "abc".
  QV_MapLibPart lib(Text(abc), Text(path), true, Text(sub), true, true);
  lib.SetVendorCode(Text(vendor));
  lib.SetGenericPath(Text(path));
  EXPECT_EQ(part.hash(), 610u);
  EXPECT_EQ(lib.hash(), 610u);
}

struct FactoryHashCase {
  const char* name;
  const char* cell;
  unsigned expected;
};

void PrintTo(const FactoryHashCase& c, std::ostream* os) {
  *os << "'" << c.name << "'/'" << c.cell << "'";
}

class FactoryHash : public ::testing::TestWithParam<FactoryHashCase> {};

TEST_P(FactoryHash, HashesNameAndCellNameSeparately) {
  std::string name = GetParam().name, cell = GetParam().cell;
  std::string path = "p", hint = "h";
  // The two parts differ in path, hint and flag only. Equality ignores those fields, so the hash
  // must too, or equal parts could land in different buckets of a dictionary.
  QV_MapFPart plain(Text(name), Text(cell), nullptr, false);
  QV_MapFPart dressed(Text(name), Text(cell), Text(path), true);
  dressed.SetHint(Text(hint));
  EXPECT_EQ(plain.hash(), GetParam().expected);
  EXPECT_EQ(dressed.hash(), GetParam().expected);
}

// Each expected value is the exclusive or of the two separate hashes: "abc" gives 0x0262 and "d"
// gives 0x6400, together 0x6662 = 26210.
INSTANTIATE_TEST_SUITE_P(Values, FactoryHash,
                         ::testing::Values(FactoryHashCase{"ab", "cd", 518u},
                                           FactoryHashCase{"abc", "d", 26210u},
                                           FactoryHashCase{"", "cd", 25444u},
                                           FactoryHashCase{"", "", 0u}));

TEST(FactoryHash, IsNotTheHashOfTheJoinedString) {
  // The name needs an odd length here. Splitting as "ab" and "cd" gives 518, the same as the
  // joined text, while "abc" and "d" are each padded on their own and give 26210.
  std::string abc = "abc", d = "d";
  QV_MapFPart part(Text(abc), Text(d), nullptr, false);
  EXPECT_NE(part.hash(), QV_MapHash("abcd"));
}

}  // namespace
