// What a tool learns of the configured keys (names and identifiers, never
// bytes), and new key lines: random, and only for names a key file takes.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "stream_support.h"
#include "streams/keys/key_file.h"
#include "varez/keys.h"

namespace streams_test {
namespace {

// Checks what the key listing returns and what a freshly made key line looks like, judging each
// line by feeding it to the key file parser. The key configuration belongs to the process, so the
// fixture clears it before a test and again afterwards. The listing test depends on its order: no
// keys, then a good key file, then a broken one.
class KeyListingTest : public ::testing::Test {
 protected:
  NoKeys no_keys_;
  TempDir dir_;
};

TEST_F(KeyListingTest, TheConfiguredKeysInOrderWithTheirIdentifiers) {
  std::vector<varez::ConfiguredKey> keys{{"stale", "x"}};
  ASSERT_TRUE(varez::ListConfiguredKeys(&keys, nullptr));
  EXPECT_TRUE(keys.empty());  // nothing configured

  WriteBytes(dir_.File("k"),
             "# two keys\nwrite 000102030405060708090a0b0c0d0e0f\nold "
             "f0e1d2c3b4a5968778695a4b3c2d1e0f\n");
  ASSERT_TRUE(varez::UseKeyFile(dir_.File("k").c_str(), nullptr));
  ASSERT_TRUE(varez::ListConfiguredKeys(&keys, nullptr));
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].name, "write");
  EXPECT_EQ(keys[0].key_id_hex, varez::KeyIdHex("write"));
  EXPECT_EQ(keys[1].name, "old");

  WriteBytes(dir_.File("bad"), "broken\n");
  EXPECT_FALSE(varez::UseKeyFile(dir_.File("bad").c_str(), nullptr));
  std::string error;
  // The vector still holds the two entries of the good file here, so the emptiness check shows
  // that a failed listing clears its output.
  EXPECT_FALSE(varez::ListConfiguredKeys(&keys, &error));
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(varez::ListConfiguredKeys(nullptr, nullptr));
}

TEST_F(KeyListingTest, NewKeyLinesAreRandomAndAKeyFileTakesThem) {
  std::set<std::string> lines;
  for (int i = 0; i < 20; ++i) {
    std::string line;
    ASSERT_TRUE(varez::MakeKeyLine("line-2026", &line, nullptr));
    roz_keytable table;
    unsigned bad = 0;
    std::string reason;
    ASSERT_TRUE(varez::streams::keys::ParseKeyFile(line, &table, &bad, &reason)) << reason;
    ASSERT_EQ(table.names.size(), 1u);
    EXPECT_EQ(table.names[0], "line-2026");
    // The name and its space take 10 characters and the key 32 hex digits, 42 in all, so a line
    // end in the result would fail here.
    EXPECT_EQ(line.size(), std::string("line-2026 ").size() + 32);
    lines.insert(line);
  }
  EXPECT_EQ(lines.size(), 20u);
  for (const char* name : {"", "two words", "tab\tname", "colon:", "line\nbreak"}) {
    std::string line = "untouched";
    std::string error;
    EXPECT_FALSE(varez::MakeKeyLine(name, &line, &error)) << name;
    // A refused name also empties the preset line, so old text cannot pass for a new key.
    EXPECT_TRUE(line.empty());
    EXPECT_FALSE(error.empty());
  }
  EXPECT_FALSE(varez::MakeKeyLine("k", nullptr, nullptr));
}

}  // namespace
}  // namespace streams_test
