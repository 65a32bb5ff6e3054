// varez encrypt, decrypt, rekey, keyid and the key options: the text survives
// every change of form byte for byte, an independent decrypter reads what the
// tool encrypts, and no output ever shows a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

#include "tool_fixture.h"

namespace varez_test {
namespace {

using KeyCommandsTest = ToolTest;

// Drops at most one trailing newline, so the output of keyid can be compared with a bare
// identifier. The empty check comes first because back() on an empty string is undefined.
std::string WithoutNewline(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Goes through both ways of converting: with -o into another file, which leaves the source as it
// was, and in place without it.
TEST_F(KeyCommandsTest, EncryptThenDecryptGivesTheOriginalText) {
  const std::string keys = AlphaKeys();
  // The extra text is no well-formed mapping line: a quoted value broken by CRLF, then the byte
  // 0xff, which cannot occur in UTF-8. Encrypt and decrypt must carry it through all the same.
  const std::string text = ExampleText() + "FPT: \"CRLF\r\nkept\" \xff\n";
  const std::string map = WriteFile("board.map", text);

  VarezOk({"encrypt", map, "-o", PathOf("enc.map")}, keys);
  EXPECT_EQ(ReadFile("board.map"), text);
  EXPECT_TRUE(LooksEncrypted(ReadFile("enc.map")));
  VarezOk({"decrypt", PathOf("enc.map"), "-o", PathOf("plain.map")}, keys);
  EXPECT_EQ(ReadFile("plain.map"), std::string(ExampleText() + "FPT: \"CRLF\nkept\" \xff\n"))
      << "a carriage return before a line feed is dropped on reading; nothing else changes";

  // With line feeds alone nothing is dropped on reading, so here the round trip must give back the
  // very same bytes.
  const std::string lf = WriteFile("lf.map", ExampleText());
  VarezOk({"encrypt", lf}, keys);
  EXPECT_TRUE(LooksEncrypted(ReadFile("lf.map")));
  VarezOk({"decrypt", lf}, keys);
  EXPECT_EQ(ReadFile("lf.map"), ExampleText());
  // The exact set of names also shows that no temporary file stays behind after four conversions.
  EXPECT_EQ(Files(), (std::set<std::string>{"board.map", "enc.map", "plain.map", "lf.map"}));
}

// Takes the container apart by hand: the key identifier at bytes 8 to 39, 16 bytes at 40 that go
// to the decrypter along with the key, and the encrypted text from 56 on (8 + 32 + 16 = 56).
TEST_F(KeyCommandsTest, OpensslDecryptsWhatEncryptWrites) {
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, AlphaKeys());
  const std::string container = ReadFile("board.map");
  // This must stop the test, not just note a failure: substr(56) below throws on a container
  // shorter than that. It stands before the skip so that the size is checked without openssl too.
  ASSERT_GT(container.size(), 56u);
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl command line";
  // The decrypted bytes are the text followed by its integrity record, since the record is
  // encrypted together with the text.
  EXPECT_EQ(OpensslDecrypt(container.substr(56), kAlphaHex, ToHex(container.substr(40, 16))),
            ExampleText() + varez_test::OpensslCheckRecord(ExampleText(), kAlphaHex));
}

// A file an older writer encrypted without an integrity record reads, and
// check says so; rekey (under the same key too) gives it its record.
TEST_F(KeyCommandsTest, RekeyGivesAnOlderWritersFileItsIntegrityRecord) {
  const std::string map = WriteFile(
      "old.map", ReadBytes(std::string(VAREZ_SOURCE_DIR) + "/tests/mapfile/data/older_writer.map"));
  const std::string keys =
      KeyFile("old.keys", {std::string("mapfile-test ") + "000102030405060708090a0b0c0d0e0f"});
  std::string out = VarezOk({"check", map}, keys).out;
  EXPECT_NE(out.find("), no integrity record (written by an older writer)\n"), std::string::npos)
      << out;
  // The key file holds a single key, so this rekeys from that key to itself. The file must still
  // be rewritten, or the second check would go on reporting no record.
  VarezOk({"rekey", map}, keys);
  out = VarezOk({"check", map}, keys).out;
  EXPECT_NE(out.find("), integrity verified\n"), std::string::npos) << out;
  // Writing to standard output leaves the map alone. The text must come out without the record
  // that rekey added.
  EXPECT_EQ(VarezOk({"decrypt", map, "-o", "-"}, keys).out, ExampleText());
}

// A plain text that ends with a record (a decryption by another program left
// it) is read with the record named for what it is; encrypt replaces it.
TEST_F(KeyCommandsTest, EncryptReplacesTheRecordAnotherDecryptionLeft) {
  const std::string example = ExampleText();
  const std::string map = WriteFile("copy.map", example + "CHK: " + std::string(64, '0') + "\n");
  const std::string lines = std::to_string(std::count(example.begin(), example.end(), '\n') + 1);
  const ProcessResult checked = Varez({"check", map});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out.rfind(map + ":" + lines + ": an integrity record checks nothing here", 0),
            0u)
      << checked.out;
  EXPECT_EQ(checked.out.find("unknown tag"), std::string::npos) << checked.out;
  // The same finding fails a plain check with status 1 and passes with --lenient.
  EXPECT_EQ(VarezOk({"check", "--lenient", map}).status, 0);
  // A change writes the plain text back without it: it checked nothing.
  const std::string changed = WriteFile("changed.map", ReadFile("copy.map"));
  // The change is made to a second copy, because select drops the record and copy.map must still
  // have it when encrypt runs below.
  VarezOk({"select", changed, "CAP_100N", "CAP_100N_B", "--cell", "SMD0603"});
  EXPECT_EQ(ReadFile("changed.map").find("CHK:"), std::string::npos);

  VarezOk({"encrypt", map}, AlphaKeys());
  const std::string out = VarezOk({"check", map}, AlphaKeys()).out;
  EXPECT_NE(out.find("), integrity verified\n"), std::string::npos) << out;
  // Comparing with the bare example proves that the old CHK line was not encrypted as part of the
  // text.
  EXPECT_EQ(VarezOk({"decrypt", map, "-o", "-"}, AlphaKeys()).out, example);
}

TEST_F(KeyCommandsTest, KeyIdIsTheIdentifierInTheHeader) {
  // No key file is given: the identifier comes from the name alone.
  const std::string alpha = WithoutNewline(VarezOk({"keyid", "alpha"}).out);
  const std::string beta = WithoutNewline(VarezOk({"keyid", "beta"}).out);
  EXPECT_EQ(alpha.size(), 64u);
  // The cast matters because isxdigit is undefined for a negative char.
  EXPECT_TRUE(std::all_of(alpha.begin(), alpha.end(),
                          [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }));
  EXPECT_NE(alpha, beta);

  VarezOk({"encrypt", CopyExample()}, AlphaKeys());
  // The header holds the identifier as 32 raw bytes from offset 8, which ToHex turns into the 64
  // digits that keyid prints.
  EXPECT_EQ(ToHex(ReadFile("board.map").substr(8, 32)), alpha);
}

TEST_F(KeyCommandsTest, RekeyMovesTheFileToTheWriteKey) {
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, AlphaKeys());
  const std::string beta = WithoutNewline(VarezOk({"keyid", "beta"}).out);

  // Rekey needs both keys here: alpha to open the file as it stands and beta to write it again.
  const ProcessResult rekeyed = VarezOk({"rekey", map}, BetaThenAlphaKeys());
  EXPECT_NE(rekeyed.out.find("key beta"), std::string::npos) << rekeyed.out;
  EXPECT_EQ(ToHex(ReadFile("board.map").substr(8, 32)), beta);

  const ProcessResult oldKey = Varez({"decrypt", map}, AlphaKeys());
  EXPECT_EQ(oldKey.status, 1);
  // The error must give the identifier of the missing key, so that a user can tell which key to
  // look for.
  EXPECT_NE(oldKey.err.find(beta), std::string::npos) << oldKey.err;

  const std::string betaOnly = KeyFile("beta.keys", {std::string("beta ") + kBetaHex});
  VarezOk({"decrypt", map}, betaOnly);
  EXPECT_EQ(ReadFile("board.map"), ExampleText());
}

// One row of the test below: the command, the state the file is in beforehand, and a piece of the
// error text it must give.
struct RefusedConversion {
  const char* title;
  bool encryptFirst;
  std::vector<std::string> args;  // MAP stands for the file
  bool withKeys;
  const char* reason;
};

TEST_F(KeyCommandsTest, RefusedConversionsChangeNothing) {
  const RefusedConversion cases[] = {
      {"encrypt without a key", false, {"encrypt", "MAP"}, false, "no key for writing"},
      {"encrypt twice", true, {"encrypt", "MAP"}, true, "already encrypted"},
      {"decrypt a plain file", false, {"decrypt", "MAP"}, true, "is not encrypted"},
      {"rekey a plain file", false, {"rekey", "MAP"}, true, "is not encrypted"},
      {"rekey without the file's key", true, {"rekey", "MAP"}, false, "key that is not configured"},
      {"output in a missing directory",
       false,
       {"encrypt", "MAP", "-o", "/nonexistent/x.map"},
       true,
       // The path, the step that failed and the system's reason.
       "varez: cannot write /nonexistent/x.map: temp file /nonexistent/x.map.tmp-"},
  };
  // Each round copies the example afresh, since an earlier one may have left board.map encrypted.
  for (const RefusedConversion& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string map = CopyExample();
    if (c.encryptFirst) VarezOk({"encrypt", map}, AlphaKeys());
    // Taken after the optional encryption, so a refused command is held to the encrypted bytes
    // where the case starts from them.
    const std::string before = ReadFile("board.map");
    std::vector<std::string> args = c.args;
    // Replaces arguments that equal MAP as a whole; a path such as /nonexistent/x.map is not
    // touched.
    std::replace(args.begin(), args.end(), std::string("MAP"), map);
    const ProcessResult result = Varez(args, c.withKeys ? AlphaKeys() : "");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile("board.map"), before);
    EXPECT_EQ(Files(), std::set<std::string>{"board.map"});
  }
}

TEST_F(KeyCommandsTest, KeyFileOptionOverridesTheEnvironmentAnywhereOnTheLine) {
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, AlphaKeys());
  const std::string betaOnly = KeyFile("beta.keys", {std::string("beta ") + kBetaHex});

  // Shows first that the environment's key file cannot open the map, so the two successes below
  // must come from the option, once before the command and once after it.
  EXPECT_EQ(Varez({"show", map}, betaOnly).status, 1);
  VarezOk({"--key-file", AlphaKeys(), "show", map}, betaOnly);
  VarezOk({"show", map, "--key-file", AlphaKeys()}, betaOnly);
}

TEST_F(KeyCommandsTest, AnUnusableKeyFileIsNamedButItsKeysNeverShown) {
  const std::string map = CopyExample();
  const std::string bad = KeyFile("bad.keys", {"# keys", std::string("alpha ") + kAlphaHex + "0"});

  const ProcessResult option = Varez({"--key-file", bad, "show", map});
  EXPECT_EQ(option.status, 1);
  EXPECT_NE(option.err.find("bad.keys"), std::string::npos) << option.err;
  EXPECT_NE(option.err.find(":2"), std::string::npos) << option.err;

  // From the environment, it only warns: plain files still work.
  const ProcessResult env = Varez({"show", map}, bad);
  EXPECT_EQ(env.status, 0) << env.err;
  EXPECT_NE(env.err.find("warning"), std::string::npos) << env.err;

  // The key is looked for in upper case as well, in case a message prints it in another form. The
  // faulty key begins with the good one, so a search for the good one finds it too.
  std::string upper = kAlphaHex;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  for (const ProcessResult& r : {option, env}) {
    for (const std::string& key : {std::string(kAlphaHex), upper}) {
      EXPECT_EQ(r.err.find(key), std::string::npos) << r.err;
      EXPECT_EQ(r.out.find(key), std::string::npos) << r.out;
    }
  }
}

TEST_F(KeyCommandsTest, CommandsThatNeedNoKeyLeaveTheKeyFileAlone) {
  // The identifier without any key file is the yardstick: the runs with a missing or malformed key
  // file must print exactly this.
  const std::string id = VarezOk({"keyid", "x"}).out;
  const std::string map = CopyExample();
  const std::string bad = KeyFile("bad.keys", {"alpha 0011"});
  for (const std::string& keys : {PathOf("missing.keys"), bad}) {
    SCOPED_TRACE(keys);
    const ProcessResult option = Varez({"--key-file", keys, "keyid", "x"});
    const ProcessResult env = Varez({"keyid", "x"}, keys);
    for (const ProcessResult& result : {option, env}) {
      EXPECT_EQ(result.status, 0) << result.err;
      // An empty error output rules out even a warning, which a bad key file from the environment
      // gives for commands such as show.
      EXPECT_EQ(result.err, "");
      EXPECT_EQ(result.out, id);
    }
    for (const std::vector<std::string>& help :
         {std::vector<std::string>{"help"}, {"help", "keyid"}, {"keyid", "--help"}}) {
      const ProcessResult result = Varez(help, keys);
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(result.err, "");
    }
    // A command that may need keys still fails on a key file it cannot use.
    EXPECT_EQ(Varez({"--key-file", keys, "show", map}).status, 1);
  }

  if (OnWindows()) return;  // who may read a file is told by POSIX permission bits only
  const std::string open = AlphaKeys();
  // Adds the two read bits to those the file has; without the add option the call would replace
  // them and take the owner's access away.
  std::filesystem::permissions(
      open, std::filesystem::perms::group_read | std::filesystem::perms::others_read,
      std::filesystem::perm_options::add);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"keyid", "x"}, {"help"}, {"help", "key"}}) {
    EXPECT_EQ(Varez(args, open).err, "") << args[0];
  }
  // The counterpart of the loop above: the same file does bring the warning once a command reads
  // keys, so the silence there is due to the commands.
  EXPECT_NE(Varez({"show", map}, open).err.find("can be read by other users"), std::string::npos);
}

TEST_F(KeyCommandsTest, AKeyFileOthersCanReadIsNamedWithTheFix) {
  if (OnWindows())
    GTEST_SKIP() << "who may read a file is POSIX permission bits here; the tool does not judge "
                    "Windows access lists";
  namespace fs = std::filesystem;
  const std::string map = CopyExample();
  // A name that a shell would split and unquote: the fix quotes it.
  const std::string keys = KeyFile("it's my.keys", {std::string("alpha ") + kAlphaHex});
  std::string quoted = "'";
  // Within single quotes a shell takes no escapes, so a quote in the name closes the string, adds
  // an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (const char c : keys) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  // Without an option this sets the bits outright, to 640: a read bit for the group alone must be
  // enough for the warning.
  fs::permissions(keys, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const std::string warning = "varez: warning: the key file " + keys +
                              " can be read by other users; make it private: chmod 600 " + quoted +
                              "\n";
  for (const ProcessResult& result :
       {Varez({"show", map}, keys), Varez({"--key-file", keys, "show", map}),
        Varez({"key", "list"}, keys), Varez({"key", "list", "--key-file", keys})}) {
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find(warning), std::string::npos) << result.err;
  }
  // Adding a key to the file keeps its permissions, so this message is worded differently: the
  // file stays readable until the user runs the command.
  const ProcessResult added = Varez({"key", "new", "beta", "--key-file", keys});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_NE(added.err.find(" can be read by other users; it stays so: chmod 600 " + quoted + "\n"),
            std::string::npos)
      << added.err;

  EXPECT_EQ(Varez({"--quiet", "--key-file", keys, "show", map}).err, "");

  // The fix as shown, pasted into a shell, makes the file private.
  const std::string shown = warning.substr(warning.find("chmod"));
  // The last character, the line feed that ends the warning, is cut off to leave the bare command.
  EXPECT_EQ(Shell(shown.substr(0, shown.size() - 1)).status, 0);
  EXPECT_EQ(fs::status(keys).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Varez({"show", map}, keys).err, "");
  EXPECT_EQ(Varez({"key", "list"}, keys).err, "");
}

TEST_F(KeyCommandsTest, CopiesAndBackupsAreNoMoreReadableThanTheirSource) {
  if (OnWindows())
    GTEST_SKIP() << "who may read a file is POSIX permission bits here; Windows files take the "
                    "access rules of their folder";
  namespace fs = std::filesystem;
  const std::string keys = AlphaKeys();
  const std::string map = CopyExample();
  VarezOk({"encrypt", map}, keys);
  // Narrowed after encrypt has rewritten the file, so that the decrypted copy and the backup below
  // both start from a source with mode 600.
  fs::permissions(map, fs::perms::owner_read | fs::perms::owner_write);
  const auto bits = [](const std::string& path) {
    return fs::status(path).permissions() & fs::perms::mask;
  };
  VarezOk({"decrypt", map, "-o", PathOf("plain.map")}, keys);
  EXPECT_EQ(bits(PathOf("plain.map")), fs::perms::owner_read | fs::perms::owner_write);
  VarezOk({"select", map, "DIODE_1", "DIODE_1_STD", "--keep-backup"}, keys);
  // Goes over whatever files are there, so the backup is checked without the test knowing its
  // name; board.map itself, rewritten by select, is checked too.
  for (const std::string& name : Files()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(bits(PathOf(name)), fs::perms::owner_read | fs::perms::owner_write);
  }
  // Without this count the loop would also pass if no backup had been made.
  EXPECT_EQ(Files().size(), 3u);  // board.map, plain.map and the backup
}

TEST_F(KeyCommandsTest, NoCommandPrintsAKey) {
  const std::string keys = BetaThenAlphaKeys();
  const std::string map = CopyExample();
  // The order matters, as the commands share one file: it is encrypted, read, rekeyed and changed,
  // then decrypted. The second decrypt meets a plain file and is refused, so an error message is
  // searched as well.
  const std::vector<std::vector<std::string>> commands = {
      {"encrypt", map},   {"check", map},
      {"show", map},      {"show", map, "--json"},
      {"rekey", map},     {"select", map, "DIODE_1", "DIODE_1_STD"},
      {"decrypt", map},   {"decrypt", map},
      {"keyid", "alpha"}, {"--help"}};
  for (const auto& args : commands) {
    // The status is not checked, because one of the commands is meant to fail.
    const ProcessResult result = Varez(args, keys);
    for (const char* key : {kAlphaHex, kBetaHex}) {
      EXPECT_EQ(result.out.find(key), std::string::npos) << args[0];
      EXPECT_EQ(result.err.find(key), std::string::npos) << args[0];
    }
  }
}

}  // namespace
}  // namespace varez_test
