// The key table's lookup and the key identifier.
#include "varez/keytable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stream_support.h"
#include "varez/keys.h"

namespace streams_test {
namespace {

using Bytes = std::vector<unsigned char>;

// Gives the raw bytes of a key written in hexadecimal, in the vector type the table stores, so
// results can be compared directly.
Bytes KeyBytes(const std::string& hex) {
  const std::string key = FromHex(hex);
  return Bytes(key.begin(), key.end());
}

// Stands in the output before a call and is no valid key, being two bytes long, so a test can tell
// an output that was left alone from one that was emptied.
const Bytes kSentinel = {0xee, 0xee};

struct LookupCase {
  const char* label;
  roz_keytable table;
  std::string name;
  bool found;
  Bytes key;  // expected output
};

// A failed lookup empties the output, except for an empty name, which leaves it as it was. The
// expected key of a case therefore matters even where nothing is found.
TEST(KeyTableTest, FindKeyMatchesExactNamesInUsableTablesOnly) {
  roz_keytable broken = Table({{"abc", kKeyHex}});
  broken.numbers.clear();
  roz_keytable short_keys = Table({{"abc", kKeyHex}, {"x", kOtherHex}});
  // Two names now face one key. "abc" still has its own at position 0, but a table whose lists
  // differ in length is not searched at all.
  short_keys.keys.pop_back();
  const std::vector<LookupCase> cases = {
      {"empty table", roz_keytable(), "abc", false, {}},
      {"numbers missing", broken, "abc", false, {}},
      {"keys missing", short_keys, "abc", false, {}},
      {"exact name", Table({{"abc", kKeyHex}}), "abc", true, KeyBytes(kKeyHex)},
      {"other case", Table({{"ABC", kKeyHex}}), "abc", false, {}},
      {"trailing blank", Table({{"abc ", kKeyHex}}), "abc", false, {}},
      {"prefix only", Table({{"ab", kKeyHex}}), "abc", false, {}},
      {"later entry", Table({{"x", kOtherHex}, {"abc", kKeyHex}}), "abc", true, KeyBytes(kKeyHex)},
      {"repeated name: lowest position", Table({{"abc", kKeyHex}, {"abc", kOtherHex}}), "abc", true,
       KeyBytes(kKeyHex)},
      {"empty name leaves output", Table({{"abc", kKeyHex}}), "", false, kSentinel},
  };
  for (const LookupCase& c : cases) {
    // Reset for each case, so that no case can pass on the result of the one before.
    Bytes key = kSentinel;
    EXPECT_EQ(c.table.find_key(c.name, key), c.found) << c.label;
    EXPECT_EQ(key, c.key) << c.label;
  }
}

TEST(KeyTableTest, ProviderRefusesMissingTableAndEmptyName) {
  const roz_keytable table = Table({{"abc", kKeyHex}});
  // A provider only points at a table, so it can exist without one and has to check before each
  // lookup.
  roz_keyprovider none = {nullptr};
  roz_keyprovider provider = {&table};
  Bytes key = kSentinel;
  Bytes id = kSentinel;
  EXPECT_FALSE(none.get_key("abc", key));
  EXPECT_FALSE(none.get_key_id("abc", id));
  EXPECT_FALSE(provider.get_key("", key));
  EXPECT_FALSE(provider.get_key_id("", id));
  // Refusals by the provider come before the output is touched, unlike a name the table does not
  // hold.
  EXPECT_EQ(key, kSentinel);
  EXPECT_EQ(id, kSentinel);

  EXPECT_TRUE(provider.get_key("abc", key));
  EXPECT_EQ(key, KeyBytes(kKeyHex));
  EXPECT_TRUE(provider.get_key_id("abc", id));
  EXPECT_EQ(id.size(), 32u);
}

TEST(KeyTableTest, IdentifierDependsOnTheNameAloneAndMatchesAnIndependentHash) {
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl command line";
  // Neither the entries nor their keys go into the hash: a table without keys gives the same
  // identifier as a filled one. That lets a file's identifier be computed from a name alone.
  const roz_keytable empty;
  const roz_keytable full = Table({{"abc", kKeyHex}, {"x", kOtherHex}});
  for (const char* name : {"abc", "", "a longer key name with blanks", "ABC"}) {
    Bytes from_empty;
    Bytes from_full;
    ASSERT_TRUE(empty.make_key_id(name, from_empty)) << name;
    ASSERT_TRUE(full.make_key_id(name, from_full)) << name;
    EXPECT_EQ(from_empty, from_full) << name;
    const std::string expected = OpensslKeyId(name);
    EXPECT_EQ(std::string(from_empty.begin(), from_empty.end()), expected) << name;
    // The library's own function returns the same 32 bytes as hexadecimal text.
    EXPECT_EQ(varez::KeyIdHex(name), ToHex(expected)) << name;
  }
  Bytes abc;
  Bytes upper;
  empty.make_key_id("abc", abc);
  empty.make_key_id("ABC", upper);
  // Names that differ only in case are different keys, in line with the exact match of the lookup.
  EXPECT_NE(abc, upper);
}

}  // namespace
}  // namespace streams_test
