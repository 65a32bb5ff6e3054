// Where keys come from: the key file's format, VAREZ_KEY_FILE, the host's own
// table, and what a tool can learn about keys and files.
#include "streams/keys/key_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "portable.h"
#include "stream_support.h"
#include "varez/keys.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace streams_test {
namespace {

using varez::streams::keys::ParseKeyFile;

// Follows keys from their source to the file they encrypt. A test sets up a source (a parsed text,
// a key file, VAREZ_KEY_FILE or a table of the host) and then checks either the error or, through
// WriteAndInspect, the name of the key that a newly written container carries. The configuration
// is shared by the library's free functions and not held in an object, so the order of the calls
// within a test matters: each one replaces or clears what the one before left. Tests of refused
// sources often install good keys first, to show that those are gone afterwards.
class KeyFileTest : public ::testing::Test {
 protected:
  std::string KeyFile(const std::string& name, const std::string& text) {
    WriteBytes(dir_.File(name), text);
    return dir_.File(name);
  }

  // The name of the key a container was written under, as InspectFile sees it.
  std::string WriteAndInspect() {
    // The open call takes a writable char pointer, so the path is copied into a vector.
    std::vector<char> path = Chars(dir_.File("mapping"));
    {
      roz_oefstream stream;
      if (QV_OpenFile(path.data(), EQV_OpenFile_Write, stream, true) != EQV_File_Success) {
        // The bracketed texts match no key name used here, so a failed step shows up in the
        // caller's comparison with the place where it failed.
        return "<no write>";
      }
      stream << "text\n";
      // The container reaches the file at close, so the stream has to be closed before the file is
      // inspected.
      if (QV_CloseFile(stream) != EQV_File_Success) return "<not written>";
    }
    varez::FileInfo info;
    std::string error;
    if (!varez::InspectFile(path.data(), &info, &error)) return error;
    // The file holds an identifier, not the name, so the name is found only while the key that
    // wrote it is still configured.
    return info.key_name;
  }

  NoKeys no_keys_;
  TempDir dir_;
};

// Covers what the format lets pass: blank lines, indented comments, blanks around both words, a
// carriage return at the line end, hexadecimal digits in either case and a last line without a
// line end.
TEST_F(KeyFileTest, GoodLinesMakeTheTableInFileOrder) {
  const std::string text =
      "# keys of the test\n"
      "\n"
      "   \t\n"
      "  # indented comment\n"
      "first 000102030405060708090a0b0c0d0e0f\n"
      "\tSecond.Key_2   F0E1D2C3B4A5968778695A4B3C2D1E0F  \r\n"
      "first ffffffffffffffffffffffffffffffff\n"
      "last 0123456789abcdefABCDEF0123456789";
  roz_keytable table;
  unsigned line = 0;
  std::string reason;
  ASSERT_TRUE(ParseKeyFile(text, &table, &line, &reason)) << line << ": " << reason;
  EXPECT_EQ(table.names, (std::vector<std::string>{"first", "Second.Key_2", "first", "last"}));
  // Each entry's number is its line in the file. Comments and blank lines count, so the first key,
  // after four such lines, gets 5.
  EXPECT_EQ(table.numbers, (std::vector<int32_t>{5, 6, 7, 8}));
  std::vector<unsigned char> key;
  ASSERT_TRUE(table.find_key("Second.Key_2", key));
  EXPECT_EQ(ToHex(std::string(key.begin(), key.end())), "f0e1d2c3b4a5968778695a4b3c2d1e0f");
  ASSERT_TRUE(table.find_key("first", key));
  EXPECT_EQ(ToHex(std::string(key.begin(), key.end())), kKeyHex)
      << "the first entry of a name wins";
}

TEST_F(KeyFileTest, MalformedLineGivesNoKeysAndNamesTheLineWithoutKeyBytes) {
  const std::string good = "good 000102030405060708090a0b0c0d0e0f\n";
  struct Case {
    std::string line;
    const char* reason_part;
  };
  // Some reasons show the order of the checks. The key split by a blank is reported for its extra
  // word, not for its 20 digits, and a byte order mark is reported even before a comment or on an
  // otherwise empty line. "0x" with 30 digits has the right length and fails on the x. The literal
  // before "bom" is split because the b would otherwise be read as part of the hexadecimal escape.
  const std::vector<Case> cases = {
      {"lonely", "followed by"},
      {"short 00112233445566778899aabbccddeef", "32 hexadecimal digits"},
      {"long 00112233445566778899aabbccddeeff0", "32 hexadecimal digits"},
      {"nothex 00112233445566778899aabbccddeefg", "32 hexadecimal digits"},
      {"spaced 00112233445566778899 aabbccddeeff", "nothing more"},
      {"extra 00112233445566778899aabbccddeeff trailing", "nothing more"},
      {"0x 0x112233445566778899aabbccddeeff", "32 hexadecimal digits"},
      {"ctl\x01name 00112233445566778899aabbccddeeff", "control byte 0x01"},
      // Only spaces and tabs are blanks, and a carriage return only ends a
      // line.
      {"vt\vname 00112233445566778899aabbccddeeff", "control byte 0x0b"},
      {"sep\v00112233445566778899aabbccddeeff", "control byte 0x0b"},
      {"ff 00112233445566778899aabbccddeeff\f", "control byte 0x0c"},
      {"cr\rinside 00112233445566778899aabbccddeeff", "a carriage return"},
      {"twice 00112233445566778899aabbccddeeff\r\r", "a carriage return"},
      {"colon: 00112233445566778899aabbccddeeff", "ends with a colon"},
      // A mark on a later line is where two files were joined.
      {"\xEF\xBB\xBF"
       "bom 00112233445566778899aabbccddeeff",
       "byte order mark, as where two files were joined: remove the mark"},
      {"\xEF\xBB\xBF# a comment after a mark", "as where two files were joined"},
      {"\xEF\xBB\xBF", "as where two files were joined"},
  };
  for (const Case& c : cases) {
    roz_keytable table;
    unsigned line = 0;
    std::string reason;
    // A good line and a comment come first, so the bad line is number 3. The good line behind it
    // must not rescue the table.
    EXPECT_FALSE(ParseKeyFile(good + "# note\n" + c.line + "\n" + good, &table, &line, &reason))
        << c.line;
    EXPECT_EQ(line, 3u) << c.line;
    EXPECT_NE(reason.find(c.reason_part), std::string::npos) << c.line << ": " << reason;
    EXPECT_TRUE(table.names.empty() && table.numbers.empty() && table.keys.empty()) << c.line;

    const std::string path = KeyFile("keys", good + "# note\n" + c.line + "\n");
    std::string error;
    EXPECT_FALSE(varez::UseKeyFile(path.c_str(), &error)) << c.line;
    // rfind with position 0 tests for a prefix: the message starts with the path and the line
    // number.
    EXPECT_EQ(error.rfind(path + ":3: ", 0), 0u) << error;
    // The first search looks for digits of the bad line, the next for those of the good line
    // before it. A message may end up in a log, so neither key may appear in it.
    EXPECT_EQ(error.find("0011223344"), std::string::npos) << "no key bytes: " << error;
    EXPECT_EQ(error.find("0001020304"), std::string::npos) << "no key bytes: " << error;
    EXPECT_FALSE(varez::HasWriteKey()) << "never half a table: " << c.line;
  }
}

// The reason is compared whole, as its advice depends on the line: on the first the editor saved a
// mark, on a later one a second file was appended.
TEST_F(KeyFileTest, AByteOrderMarkIsRefusedOnEveryLineWithAHintForWhereItCameFrom) {
  const std::string key = " 000102030405060708090a0b0c0d0e0f\n";
  struct Case {
    std::string text;
    unsigned line;
    const char* reason;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBFk1" + key, 1,
       "the line begins with a UTF-8 byte order mark: save the key file without one"},
      {"k1" + key + "\xEF\xBB\xBFk2" + key, 2,
       "the line begins with a UTF-8 byte order mark, as where two files were joined: remove the "
       "mark"},
  };
  for (const Case& c : cases) {
    roz_keytable table;
    unsigned line = 0;
    std::string reason;
    EXPECT_FALSE(ParseKeyFile(c.text, &table, &line, &reason)) << c.line;
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(reason, c.reason);
  }
}

TEST_F(KeyFileTest, UnusableKeyFilesGiveNoKeys) {
  ASSERT_TRUE(varez_test::MakeDirectory(dir_.File("sub")));
  struct Case {
    std::string path;
    const char* message_part;
  };
  // The first two cannot be read at all, the second because it is a directory. The other two can
  // be read but hold no entry, which is an error too and not an empty configuration.
  const std::vector<Case> cases = {
      {dir_.File("missing"), "cannot be read"},
      {dir_.File("sub"), "cannot be read"},
      {KeyFile("empty", ""), "holds no key"},
      {KeyFile("comments", "# only\n\n"), "holds no key"},
  };
  for (const Case& c : cases) {
    // Working keys are in place before each case. Without them, the missing write key below would
    // prove nothing about the failed call dropping the old ones.
    ASSERT_TRUE(varez::UseKeyFile(KeyFile("good", "k 000102030405060708090a0b0c0d0e0f\n").c_str(),
                                  nullptr));
    std::string error;
    EXPECT_FALSE(varez::UseKeyFile(c.path.c_str(), &error)) << c.path;
    EXPECT_EQ(error.rfind(c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << error;
    EXPECT_FALSE(varez::HasWriteKey()) << c.path;
    std::string reported;
    // The failure is remembered after the call, with the same text, so a caller that passed no
    // error string can still ask for it.
    EXPECT_TRUE(varez::KeyConfigurationError(&reported)) << c.path;
    EXPECT_EQ(reported, error);
  }
}

// No call tells the library that the variable changed: each use has to compare it with what was
// read last. The same path is written each time, so the name found comes from the newest write.
TEST_F(KeyFileTest, EnvironmentVariableIsReadAgainWhenItChanges) {
  const std::string a = KeyFile("a", "alpha 000102030405060708090a0b0c0d0e0f\n");
  // Holds alpha as well, but second, so the change of the writing key shows that the order in the
  // file decides and not the earlier choice.
  const std::string b = KeyFile("b",
                                "beta f0e1d2c3b4a5968778695a4b3c2d1e0f\n"
                                "alpha 000102030405060708090a0b0c0d0e0f\n");
  const std::string bad = KeyFile("bad", "broken\n");

  EXPECT_FALSE(varez::HasWriteKey());
  EXPECT_FALSE(varez::KeyConfigurationError(nullptr)) << "nothing set is no error";

  varez_test::SetEnvironment("VAREZ_KEY_FILE", a);
  EXPECT_EQ(WriteAndInspect(), "alpha");
  varez_test::SetEnvironment("VAREZ_KEY_FILE", b);
  EXPECT_EQ(WriteAndInspect(), "beta") << "the first key of the new file writes";

  varez_test::SetEnvironment("VAREZ_KEY_FILE", bad);
  EXPECT_FALSE(varez::HasWriteKey());
  std::string error;
  ASSERT_TRUE(varez::KeyConfigurationError(&error));
  // The variable's name comes before the path and line, which tells this source from a file given
  // to UseKeyFile.
  EXPECT_EQ(error, "VAREZ_KEY_FILE: " + bad +
                       ":1: a key name must be followed by its 32 "
                       "hexadecimal digits");
  std::string text;
  roz_iefstream stream;
  std::vector<char> path = Chars(dir_.File("mapping"));
  // The file there is a container written under beta. With the variable now naming a broken file,
  // beta is no longer available, and the open reports a missing key.
  EXPECT_EQ(QV_OpenFile(path.data(), EQV_OpenFile_Read, stream, true), EQV_File_NoKey);

  varez_test::SetEnvironment("VAREZ_KEY_FILE", "");
  EXPECT_FALSE(varez::HasWriteKey());
  // The error of the broken file must not outlast the value that caused it.
  EXPECT_FALSE(varez::KeyConfigurationError(nullptr));
}

TEST_F(KeyFileTest, EnvironmentVariableNamesAKeyFileOutsideTheCodePage) {
  // On Windows the narrow environment would give this name in the process's
  // code page, which holds neither the Greek nor the German letter.
  const std::string file =
      KeyFile("Schl\xC3\xBCssel-\xCE\xA9.txt", "omega 000102030405060708090a0b0c0d0e0f\n");
  // The name is passed as UTF-8 bytes, so it has to survive both the setting of the variable and
  // the library's reading of it.
  varez_test::SetEnvironment("VAREZ_KEY_FILE", file);
  EXPECT_FALSE(varez::KeyConfigurationError(nullptr));
  EXPECT_EQ(WriteAndInspect(), "omega");
  varez_test::SetEnvironment("VAREZ_KEY_FILE", "");
}

// The keys expected to write have the same bytes in all three sources and differ in name alone.
// That is enough to tell them apart, because the identifier in the container is made from the
// name.
TEST_F(KeyFileTest, HostChoicesOverrideTheEnvironmentUntilCleared) {
  const std::string env_file = KeyFile("env", "from-env 000102030405060708090a0b0c0d0e0f\n");
  const std::string host_file = KeyFile("host", "from-host 000102030405060708090a0b0c0d0e0f\n");
  varez_test::SetEnvironment("VAREZ_KEY_FILE", env_file);

  ASSERT_TRUE(varez::UseKeyFile(host_file.c_str(), nullptr));
  EXPECT_EQ(WriteAndInspect(), "from-host");
  std::string error;
  ASSERT_TRUE(
      varez::InstallKeyTable(Table({{"from-table", kKeyHex}, {"second", kOtherHex}}), &error))
      << error;
  // The table replaces the key file chosen before it, and its first entry writes.
  EXPECT_EQ(WriteAndInspect(), "from-table");
  varez::ClearKeys();
  // ClearKeys drops both host choices at once and does not go back to the key file. The variable
  // was set all along and counts again.
  EXPECT_EQ(WriteAndInspect(), "from-env");
}

TEST_F(KeyFileTest, UnusableTablesAreRefusedAndLeaveNoKeys) {
  // One name and one key but two numbers: the three lists have to be of equal length.
  roz_keytable mismatched = Table({{"k", kKeyHex}});
  mismatched.numbers.push_back(2);
  // The first entry is usable, yet the table is refused as a whole. Messages count entries from 1,
  // so the bad one is entry 2.
  roz_keytable short_key = Table({{"k", kKeyHex}, {"s", kOtherHex}});
  short_key.keys[1].pop_back();
  struct Case {
    const char* label;
    roz_keytable table;
    const char* message_part;
  };
  const std::vector<Case> cases = {
      {"empty", roz_keytable(), "no key"},
      {"lists differ", mismatched, "differ"},
      {"empty name", Table({{"k", kKeyHex}, {"", kOtherHex}}), "entry 2: the name is empty"},
      {"15-byte key", short_key, "entry 2: the key must be 16 bytes"},
  };
  for (const Case& c : cases) {
    // As with the key files, a good table goes in first to show that a refused one leaves no keys
    // rather than the old ones.
    ASSERT_TRUE(varez::InstallKeyTable(Table({{"k", kKeyHex}}), nullptr));
    std::string error;
    EXPECT_FALSE(varez::InstallKeyTable(c.table, &error)) << c.label;
    EXPECT_NE(error.find(c.message_part), std::string::npos) << c.label << ": " << error;
    EXPECT_FALSE(varez::HasWriteKey()) << c.label;
  }
}

// The text is encrypted at close, long after the open, so the stream has to hold on to the keys it
// found then. Clearing them in between must neither fail the close nor change the key.
TEST_F(KeyFileTest, WriteStreamKeepsTheKeysItWasOpenedWith) {
  ConfiguredKeys keys;
  std::vector<char> path = Chars(dir_.File("mapping"));
  {
    roz_oefstream stream;
    ASSERT_EQ(QV_OpenFile(path.data(), EQV_OpenFile_Write, stream, true), EQV_File_Success);
    stream << "written under the first configuration\n";
    varez::ClearKeys();
    ASSERT_FALSE(varez::HasWriteKey());
    EXPECT_EQ(QV_CloseFile(stream), EQV_File_Success);
  }
  varez::FileInfo info;
  ASSERT_TRUE(varez::InspectFile(path.data(), &info, nullptr));
  // No keys are configured any more, so the name cannot be found; the identifier is read from the
  // file itself and can still be compared.
  EXPECT_EQ(info.key_id_hex, varez::KeyIdHex(kKeyName));
}

// One info object serves all the calls, so each call must also reset what the one before it filled
// in, such as the key name and the identifier.
TEST_F(KeyFileTest, InspectFileTellsPlainFromEncryptedAndKnownFromUnknownKeys) {
  ConfiguredKeys keys;
  std::vector<char> path = Chars(dir_.File("mapping"));
  varez::FileInfo info;
  std::string error;

  // A file that does not exist is an answer and not a failure: the call succeeds and says so in
  // the result.
  ASSERT_TRUE(varez::InspectFile(dir_.File("missing").c_str(), &info, &error));
  EXPECT_FALSE(info.exists);

  WriteBytes(dir_.File("mapping"), "VER: 1\n");
  ASSERT_TRUE(varez::InspectFile(path.data(), &info, &error));
  EXPECT_TRUE(info.exists);
  EXPECT_FALSE(info.encrypted);
  EXPECT_TRUE(info.key_id_hex.empty());

  EXPECT_EQ(WriteAndInspect(), kKeyName);
  ASSERT_TRUE(varez::InspectFile(path.data(), &info, &error));
  EXPECT_TRUE(info.encrypted);
  EXPECT_TRUE(info.key_known);
  EXPECT_EQ(info.key_id_hex, varez::KeyIdHex(kKeyName));

  varez::ClearKeys();
  ASSERT_TRUE(varez::InspectFile(path.data(), &info, &error));
  EXPECT_TRUE(info.encrypted);
  EXPECT_FALSE(info.key_known);
  EXPECT_TRUE(info.key_name.empty());
  EXPECT_EQ(info.key_id_hex, varez::KeyIdHex(kKeyName)) << "the identifier shows without its key";

  // The 8 header bytes are enough to call a file encrypted. Only 3 of the 32 identifier bytes
  // follow, so none is reported.
  WriteBytes(dir_.File("mapping"), std::string("\1\0\0\0\1\0\0\0abc", 11));
  ASSERT_TRUE(varez::InspectFile(path.data(), &info, &error));
  EXPECT_TRUE(info.encrypted);
  EXPECT_TRUE(info.key_id_hex.empty()) << "too short to hold an identifier";

  // A directory exists but cannot be inspected, so here the call itself fails and its message
  // names the path.
  EXPECT_FALSE(varez::InspectFile(dir_.path().c_str(), &info, &error));
  EXPECT_NE(error.find(dir_.path()), std::string::npos) << error;
}

}  // namespace
}  // namespace streams_test
