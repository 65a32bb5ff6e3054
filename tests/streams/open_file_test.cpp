// QV_OpenFile, QV_CloseFile and QV_DeleteFile on real files: plain and
// encrypted round trips, what a read makes of a file whatever the flag says,
// line ends, damaged containers, and what a write leaves on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "portable.h"
#include "stream_support.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace streams_test {
namespace {

using varez_test::MakeDirectory;
using varez_test::OnWindows;

// Drives the open, close and delete calls on real files in a temporary directory and checks both
// the returned codes and the bytes left on disk. Texts go in through Write and come back through
// Read, while WriteBytes and ReadBytes bypass the library, so that each direction can be checked
// on its own. Keys are state of the process: the fixture starts each test without them, and a
// ConfiguredKeys object supplies them for as long as it lives. Many tests end by comparing the
// directory's entries, which shows that a write leaves no helper file behind.
class OpenFileTest : public ::testing::Test {
 protected:
  // The text a read delivers, or the failure.
  EQV_File_RetVal Read(const std::string& path, std::string* text, bool encrypted = false) {
    roz_iefstream stream;
    std::vector<char> name = Chars(path);
    const EQV_File_RetVal opened = QV_OpenFile(name.data(), EQV_OpenFile_Read, stream, encrypted);
    if (opened == EQV_File_Success) {
      // The text is copied while the stream is still attached. After a failed open it is not
      // assigned at all, which is what the checks for "untouched" rely on.
      text->assign(stream.rdbuf()->view());
      EXPECT_EQ(QV_CloseFile(stream), EQV_File_Success);
    }
    return opened;
  }

  // An encrypted container made without the library: fixed IV, cipher text
  // from the openssl command line.
  std::string ForeignContainer(const std::string& text, const std::string& key_hex,
                               const std::string& iv_hex) {
    // The header literal needs its explicit length of 8, since it would otherwise end at its first
    // zero byte. The parts lie at fixed offsets: header 0 to 7, key identifier 8 to 39, IV 40 to
    // 55, cipher text from 56. The damage cases below count on these offsets.
    return std::string("\1\0\0\0\1\0\0\0", 8) + OpensslKeyId(kKeyName) + FromHex(iv_hex) +
           OpensslEncrypt(text, key_hex, iv_hex);
  }

  NoKeys no_keys_;
  TempDir dir_;
};

TEST_F(OpenFileTest, PlainAndEncryptedTextsComeBackWhateverTheReadFlagSays) {
  ConfiguredKeys keys;
  using namespace std::string_literals;
  // Bytes above 0x7f are text like any other: no character set is assumed.
  const std::string text = "Version: 3\nFPT: \"a b\"\n\xc3\xa9\xff end\t\n"s;
  for (const bool encrypted : {false, true}) {
    const std::string path = dir_.File(encrypted ? "enc.qvm" : "plain.qvm");
    ASSERT_EQ(Write(path, text, encrypted), EQV_File_Success);
    const std::string on_disk = ReadBytes(path);
    if (encrypted) {
      // Just the header is compared, as this is what tells a container from plain text. The reads
      // below check the rest by bringing the text back.
      EXPECT_EQ(on_disk.substr(0, 8), std::string("\1\0\0\0\1\0\0\0", 8));
    } else {
      EXPECT_EQ(on_disk, text) << "plain files hold the text as written";
    }
    // The read flag is crossed with both kinds of file, four reads in all: the content decides
    // whether to decrypt, so a wrong flag must change nothing.
    for (const bool flag : {false, true}) {
      std::string read;
      ASSERT_EQ(Read(path, &read, flag), EQV_File_Success);
      EXPECT_EQ(read, text) << "written encrypted=" << encrypted << ", read flag=" << flag;
    }
  }
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"enc.qvm", "plain.qvm"}));
}

// A wrong key and most damage decrypt to noise, not to an error: a decrypted
// text without an integrity record is taken only when it is mapping text as
// a writer writes it. Plain files are taken as they are.
TEST_F(OpenFileTest, EncryptedTextThatIsNoMappingTextDoesNotOpen) {
  ConfiguredKeys keys;
  using namespace std::string_literals;
  struct Case {
    std::string text;
    bool opens;
  };
  // The pairs mark the limits of what counts as mapping text. "VND:" followed by a line end opens,
  // but "Version:1" does not, for lack of a space after the colon. The same zero byte is accepted
  // in an FPT value and refused in a QVP value. Texts with a zero byte need the s suffix, or they
  // would be cut off there.
  const std::vector<Case> cases = {
      {"", true},
      {"Version: 1\n\n", true},
      {"\xEF\xBB\xBFVersion: 1\n", true},
      {" \tFPT: \"A\"\n", true},
      {"VND:\n", true},
      {"Version: 1\r\n\r\n", true},
      {"VER: 1\n", false},
      {"version: 1\n", false},
      {"\nVersion: 1\n", false},
      {"Version:1\n", false},
      // A text with a factory part carries its integrity record: it opens
      // whatever bytes it holds.
      {"Version: 1\nFPT: \"a\0b\"\n"s, true},
      {"Version: 1\nFPT: \"\x01\x1b\x7f\"\n", true},
      {"Version: 1\nQVP: \"a\0b\"\n"s, false},
      {"Version: 1\n\x01\n", false},
      {"Version: 1\n\x1b[0m\n", false},
      {"Version: 1\n\x7f\n", false},
      {"Version: 1\n\f\n", false},
  };
  for (const Case& c : cases) {
    WriteBytes(dir_.File("plain"), c.text);
    std::string read = "untouched";
    EXPECT_EQ(Read(dir_.File("plain"), &read), EQV_File_Success) << ToHex(c.text);
    // Writing succeeds even for a text that will not open again: the test for mapping text belongs
    // to reading, so a writer gets no warning.
    ASSERT_EQ(Write(dir_.File("enc"), c.text, true), EQV_File_Success);
    read = "untouched";
    EXPECT_EQ(Read(dir_.File("enc"), &read), c.opens ? EQV_File_Success : EQV_File_Damaged)
        << ToHex(c.text);
    if (!c.opens) {
      EXPECT_EQ(read, "untouched") << ToHex(c.text);
    }
  }
}

TEST_F(OpenFileTest, ReadsAContainerMadeByAnIndependentWriter) {
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl command line";
  ConfiguredKeys keys;
  const std::string text = "FPT: made elsewhere\n";
  // Nothing follows the cipher text here, so there is no integrity record and the text must pass
  // as mapping text by itself.
  WriteBytes(dir_.File("f"), ForeignContainer(text, kKeyHex, "00112233445566778899aabbccddeeff"));
  std::string read;
  ASSERT_EQ(Read(dir_.File("f"), &read), EQV_File_Success);
  EXPECT_EQ(read, text);
}

TEST_F(OpenFileTest, CarriageReturnOnlyBeforeLineFeedIsDropped) {
  ConfiguredKeys keys;
  struct Case {
    std::string stored;
    std::string read;
  };
  // One carriage return goes per line feed. In "\r\r\n" the first one is followed by another
  // carriage return, not by a line feed, and stays, giving "\r\n"; repeating the step on its own
  // result would wrongly shorten that to "\n". A lone carriage return also does not stop the
  // encrypted form from opening, unlike the control characters tested above.
  const std::vector<Case> cases = {
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb\n", "a\rb\n"},
      {"\r\r\n", "\r\n"},
      {"end\r", "end\r"},
      {"\n\r", "\n\r"},
      {"no line end", "no line end"},
      // A file with Windows line ends may still hold a lone carriage return
      // inside a value: it stays.
      {"FPT: \"A\rB\" \r\nQVP: \"x\r\"\r\n\r\n", "FPT: \"A\rB\" \nQVP: \"x\r\"\n\n"},
  };
  // Behind a first record, so that the encrypted form opens as well.
  const std::string first = "VND: x\r\n";
  for (const Case& c : cases) {
    for (const bool encrypted : {false, true}) {
      ASSERT_EQ(Write(dir_.File("f"), first + c.stored, encrypted), EQV_File_Success);
      std::string read;
      ASSERT_EQ(Read(dir_.File("f"), &read), EQV_File_Success);
      EXPECT_EQ(read, "VND: x\n" + c.read)
          << ToHex(c.stored) << (encrypted ? " encrypted" : " plain");
    }
  }
}

TEST_F(OpenFileTest, EncryptedFileWithoutItsKeyDoesNotOpen) {
  {
    // The block ends the life of the keys, so the first read below happens with none configured.
    ConfiguredKeys keys;
    ASSERT_EQ(Write(dir_.File("f"), "secret\n", true), EQV_File_Success);
  }
  std::string read = "untouched";
  EXPECT_EQ(Read(dir_.File("f"), &read), EQV_File_NoKey) << "no keys at all";
  // The missing key is noticed before the text is judged: "secret" is not mapping text, yet the
  // result is EQV_File_NoKey and not EQV_File_Damaged.
  ConfiguredKeys other(Entries{{kOtherName, kOtherHex}});
  EXPECT_EQ(Read(dir_.File("f"), &read), EQV_File_NoKey) << "only another key";
  EXPECT_EQ(read, "untouched");
}

TEST_F(OpenFileTest, EveryConfiguredKeyIsTriedForReading) {
  {
    ConfiguredKeys keys(Entries{{kKeyName, kKeyHex}});
    ASSERT_EQ(Write(dir_.File("f"), "Version: 1\n", true), EQV_File_Success);
  }
  // The first entry is the writing key, so the file's key is deliberately put second. A reader
  // that looked at the writing key alone would fail here.
  ConfiguredKeys keys(Entries{{kOtherName, kOtherHex}, {kKeyName, kKeyHex}});
  std::string read;
  ASSERT_EQ(Read(dir_.File("f"), &read), EQV_File_Success);
  EXPECT_EQ(read, "Version: 1\n");
}

TEST_F(OpenFileTest, DamagedContainersFailCleanly) {
  if (!HaveOpenssl()) GTEST_SKIP() << "no openssl command line";
  ConfiguredKeys keys;
  // 40 bytes of text: three cipher blocks, 104 bytes in all. The IV is fixed,
  // so every case below is the same on every run.
  const std::string good = ForeignContainer("Version: 1\n" + std::string(29, 't'), kKeyHex,
                                            "0f0e0d0c0b0a09080706050403020100");
  // 8 header bytes, 32 of identifier, 16 of IV and 48 of cipher text: the 40 bytes of text are
  // padded with 8 bytes of value 8 to fill three blocks.
  ASSERT_EQ(good.size(), 104u);
  auto cut = [&](std::size_t size) { return good.substr(0, size); };
  // Changes a copy, so the cases stay independent of each other.
  auto flip = [&](std::size_t at, unsigned char mask) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ mask);
    return bytes;
  };
  // A one-block container, whose padding byte the IV's last byte steers.
  std::string one_block =
      ForeignContainer("Version: 1\n", kKeyHex, "000102030405060708090a0b0c0d0e0f");
  ASSERT_EQ(one_block.size(), 72u);
  // Byte 55 is the last byte of the IV, which is combined with the last plain byte of the first
  // block. The 11 bytes of text are padded with five bytes of value 5, so the flip turns 0x05 into
  // 0x85, or 133, more than a 16-byte block can have as padding.
  one_block[55] = static_cast<char>(one_block[55] ^ 0x80);
  struct Case {
    const char* label;
    std::string bytes;
    EQV_File_RetVal result;
  };
  // A cut inside the identifier is damage, but a whole identifier with a flipped bit is just an
  // unknown key. Without its last block the file still has whole blocks, but the text then ends in
  // 't', which is 116 and no valid padding length. Byte 87 ends the second cipher block and so
  // steers the last byte of the third: 0x08 becomes 0x88, again out of range.
  const std::vector<Case> cases = {
      {"header words only", cut(8), EQV_File_Damaged},
      {"identifier cut", cut(20), EQV_File_Damaged},
      {"no IV", cut(40), EQV_File_Damaged},
      {"IV cut", cut(55), EQV_File_Damaged},
      {"no cipher text", cut(56), EQV_File_Damaged},
      {"one byte of cipher text", cut(57), EQV_File_Damaged},
      {"partial block", cut(71), EQV_File_Damaged},
      {"last byte missing", cut(103), EQV_File_Damaged},
      {"last block missing", cut(88), EQV_File_Damaged},
      {"identifier flipped", flip(20, 0x01), EQV_File_NoKey},
      {"last block flipped", flip(100, 0x01), EQV_File_Damaged},
      {"padding steered out of range", flip(87, 0x80), EQV_File_Damaged},
      {"IV flipped in a one-block file", one_block, EQV_File_Damaged},
  };
  for (const Case& c : cases) {
    WriteBytes(dir_.File("f"), c.bytes);
    std::string read = "untouched";
    EXPECT_EQ(Read(dir_.File("f"), &read), c.result) << c.label;
    EXPECT_EQ(read, "untouched") << c.label;
  }
}

// No text begins with seven of the header's eight bytes: that is a header
// with one byte changed. Bytes that differ more are plain text.
TEST_F(OpenFileTest, OneChangedHeaderByteIsDamageMoreIsPlainText) {
  ConfiguredKeys keys;
  ASSERT_EQ(Write(dir_.File("f"), "Version: 1\n", true), EQV_File_Success);
  const std::string written = ReadBytes(dir_.File("f"));
  // Each round starts from the bytes as written, so exactly one header byte differs: 8 positions
  // with 3 masks make 24 damaged files.
  for (std::size_t at = 0; at < 8; ++at) {
    for (const unsigned char mask : {0x01, 0x80, 0xff}) {
      std::string bytes = written;
      bytes[at] = static_cast<char>(bytes[at] ^ mask);
      WriteBytes(dir_.File("f"), bytes);
      std::string read = "untouched";
      EXPECT_EQ(Read(dir_.File("f"), &read, true), EQV_File_Damaged) << at << " " << int{mask};
      EXPECT_EQ(read, "untouched");
    }
  }
  // Two changed bytes are one too many for a damaged header. The file is then returned as it is,
  // even though the read flag asks for an encrypted one.
  std::string bytes = written;
  bytes[0] = 2;
  bytes[4] = 2;
  WriteBytes(dir_.File("f"), bytes);
  std::string read;
  ASSERT_EQ(Read(dir_.File("f"), &read, true), EQV_File_Success);
  EXPECT_EQ(read, bytes);
}

TEST_F(OpenFileTest, ReadFailures) {
  ASSERT_TRUE(MakeDirectory(dir_.File("sub")));
  std::string read;
  EXPECT_EQ(Read(dir_.File("missing"), &read), EQV_File_CannotOpen);
  EXPECT_EQ(Read(dir_.File("sub"), &read), EQV_File_CannotOpen);
  EXPECT_EQ(Read("", &read), EQV_File_CannotOpen);
  // Read keeps its stream to itself, so the state after a failed open has to be checked on a
  // stream of the test's own.
  roz_iefstream stream;
  EXPECT_EQ(QV_OpenFile(nullptr, EQV_OpenFile_Read, stream, false), EQV_File_CannotOpen);
  EXPECT_FALSE(stream.rdbuf()->is_open) << "a failed open leaves the stream unattached";
  EXPECT_EQ(QV_CloseFile(stream), EQV_File_NotOpen);
}

TEST_F(OpenFileTest, OptionMustFitTheStream) {
  WriteBytes(dir_.File("f"), "old");
  std::vector<char> path = Chars(dir_.File("f"));
  roz_iefstream in;
  roz_oefstream out;
  EXPECT_EQ(QV_OpenFile(path.data(), EQV_OpenFile_Write, in, false), EQV_File_BadOption);
  EXPECT_EQ(QV_OpenFile(path.data(), EQV_OpenFile_Read, out, false), EQV_File_BadOption);
  // 7 is neither the read nor the write option, and must be refused like an option of the wrong
  // direction.
  EXPECT_EQ(QV_OpenFile(path.data(), static_cast<EQV_OpenFile_Options>(7), out, false),
            EQV_File_BadOption);
  EXPECT_FALSE(in.rdbuf()->is_open);
  EXPECT_FALSE(out.rdbuf()->is_open);
  EXPECT_EQ(QV_CloseFile(out), EQV_File_NotOpen);
  // A refused open must not have emptied the existing file.
  EXPECT_EQ(ReadBytes(dir_.File("f")), "old");
}

TEST_F(OpenFileTest, EncryptedWriteWithoutKeyFailsBeforeTouchingTheDisk) {
  WriteBytes(dir_.File("f"), "old");
  EXPECT_EQ(Write(dir_.File("f"), "new", true), EQV_File_NoKey);
  // The second path does not exist yet, so the list of entries below shows that the refused write
  // created neither the file nor a helper beside it.
  EXPECT_EQ(Write(dir_.File("new"), "new", true), EQV_File_NoKey);
  EXPECT_EQ(ReadBytes(dir_.File("f")), "old");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"});
}

TEST_F(OpenFileTest, WrittenTextIsNotOnDiskBeforeClose) {
  WriteBytes(dir_.File("f"), "old");
  std::vector<char> path = Chars(dir_.File("f"));
  {
    roz_oefstream stream;
    ASSERT_EQ(QV_OpenFile(path.data(), EQV_OpenFile_Write, stream, false), EQV_File_Success);
    // Both std::endl and std::flush ask the stream to pass its text on. The old content must
    // survive them, since the text is put in place when the stream is closed.
    stream << "new" << std::endl << std::flush;
    EXPECT_EQ(ReadBytes(dir_.File("f")), "old");
    ASSERT_EQ(QV_CloseFile(stream), EQV_File_Success);
    EXPECT_EQ(ReadBytes(dir_.File("f")), "new\n");
    // Changing the file behind the stream's back makes a repeated write visible, whether from the
    // second close or from the destructor at the end of the block.
    WriteBytes(dir_.File("f"), "changed since");
    EXPECT_EQ(QV_CloseFile(stream), EQV_File_NotOpen) << "no second close";
  }
  EXPECT_EQ(ReadBytes(dir_.File("f")), "changed since") << "destruction writes nothing again";
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"});
}

TEST_F(OpenFileTest, DestroyingAnOpenWriteStreamPutsItsTextInPlace) {
  std::vector<char> path = Chars(dir_.File("f"));
  {
    roz_oefstream stream;
    ASSERT_EQ(QV_OpenFile(path.data(), EQV_OpenFile_Write, stream, false), EQV_File_Success);
    // There is no QV_CloseFile here: the end of the block has to do its work.
    stream << "written at destruction";
  }
  EXPECT_EQ(ReadBytes(dir_.File("f")), "written at destruction");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"});
}

TEST_F(OpenFileTest, StreamsCanBeOpenedAgainAfterClose) {
  std::vector<char> first = Chars(dir_.File("first"));
  std::vector<char> second = Chars(dir_.File("second"));
  roz_oefstream stream;
  ASSERT_EQ(QV_OpenFile(first.data(), EQV_OpenFile_Write, stream, false), EQV_File_Success);
  stream << "one";
  // The refused open must not disturb the first file either: "one" is still written there by the
  // close that follows.
  EXPECT_EQ(QV_OpenFile(second.data(), EQV_OpenFile_Write, stream, false), EQV_File_CannotOpen)
      << "an attached stream keeps its file";
  ASSERT_EQ(QV_CloseFile(stream), EQV_File_Success);
  ASSERT_EQ(QV_OpenFile(second.data(), EQV_OpenFile_Write, stream, false), EQV_File_Success);
  stream << "two";
  ASSERT_EQ(QV_CloseFile(stream), EQV_File_Success);
  EXPECT_EQ(ReadBytes(dir_.File("first")), "one");
  EXPECT_EQ(ReadBytes(dir_.File("second")), "two") << "a new write starts from empty text";

  roz_iefstream in;
  std::string line;
  ASSERT_EQ(QV_OpenFile(first.data(), EQV_OpenFile_Read, in, false), EQV_File_Success);
  std::getline(in, line);
  // "one" has no line end, so the first getline already meets the end and this one fails, setting
  // the stream's fail bit. Unless the next open clears that state, its getline would fail too.
  std::getline(in, line);  // runs into the end
  ASSERT_EQ(QV_CloseFile(in), EQV_File_Success);
  ASSERT_EQ(QV_OpenFile(second.data(), EQV_OpenFile_Read, in, false), EQV_File_Success);
  ASSERT_TRUE(std::getline(in, line)) << "a new read starts from a good stream";
  EXPECT_EQ(line, "two");
}

TEST_F(OpenFileTest, WritePathsThatCannotBeWritten) {
  ASSERT_TRUE(MakeDirectory(dir_.File("sub")));
  WriteBytes(dir_.File("file"), "x");
  // In order: a directory, the same with a trailing slash, a file in a missing folder, a file used
  // as a folder, and an empty path.
  std::vector<std::string> paths = {dir_.File("sub"), dir_.File("sub/"), dir_.File("no-such-dir/f"),
                                    dir_.File("file/f"), std::string()};
  std::vector<std::string> entries = {"file", "sub"};
  // Links where the platform lets the tests make them: one to a directory,
  // one to itself.
  if (varez_test::MakeSymlink("sub", dir_.File("to-sub")) &&
      varez_test::MakeSymlink("loop", dir_.File("loop"))) {
    paths.insert(paths.end(), {dir_.File("to-sub"), dir_.File("loop")});
    entries = {"file", "loop", "sub", "to-sub"};
  }
  for (const std::string& path : paths) {
    EXPECT_EQ(Write(path, "text", false), EQV_File_CannotOpen) << path;
  }
  // Anything but a regular file is never replaced by one: a FIFO of the
  // test's own stands for pipes and devices, where the platform has FIFOs
  // (never the system's own null device, which a fault here would replace).
  if (varez_test::MakeFifo(dir_.File("fifo"))) {
    EXPECT_EQ(Write(dir_.File("fifo"), "text", false), EQV_File_CannotOpen)
        << "a FIFO is never replaced by a file";
    EXPECT_TRUE(varez_test::IsFifo(dir_.File("fifo"))) << "the FIFO is still a FIFO";
    // The expected names are kept in sorted order, and "fifo" comes before "file".
    entries.insert(entries.begin(), "fifo");
  }
  EXPECT_EQ(dir_.Entries(), entries);
}

TEST_F(OpenFileTest, ReplacedFileKeepsItsPermissionBits) {
  if (OnWindows()) {
    GTEST_SKIP() << "Windows files have no permission bits; ReplacedFileKeepsItsAttributes "
                    "checks what a replaced file keeps there";
  }
  // 0444 stands last, so no later round has to overwrite a read-only file.
  for (const unsigned mode : {0600u, 0640u, 0755u, 0444u}) {
    WriteBytes(dir_.File("f"), "old");
    ASSERT_TRUE(varez_test::SetPermissionBits(dir_.File("f"), mode));
    // Read-only bits only stop writers without privilege.
    if (mode == 0444 && !varez_test::IgnoresPermissions()) continue;
    ASSERT_EQ(Write(dir_.File("f"), "new", false), EQV_File_Success);
    EXPECT_EQ(varez_test::PermissionBits(dir_.File("f")), mode);
    EXPECT_EQ(ReadBytes(dir_.File("f")), "new");
  }
}

TEST_F(OpenFileTest, ReplacedFileKeepsItsAttributesCreationTimeAndAccessList) {
  const std::string file = dir_.File("f");
  WriteBytes(file, "old");
  // This doubles as the test for the platform: where files cannot be hidden, there is nothing to
  // check.
  if (!varez_test::SetHidden(file)) {
    GTEST_SKIP() << "POSIX files have no attributes besides their permission bits, which "
                    "ReplacedFileKeepsItsPermissionBits checks";
  }
  // A day in 2001, and an access list of the file's own (not the folder's).
  // Wine keeps neither (it makes a file's access list from its POSIX
  // permission bits, and Linux sets no creation time): there, only the
  // attributes are checked.
  const long long created = 126222624000000000;
  long long now = 0;
  // A successful set is not proof enough, as a platform may accept the time and not keep it. The
  // value is read back and compared before the test relies on it.
  const bool keeps_creation_times = varez_test::SetCreationTime(file, created) &&
                                    varez_test::CreationTime(file, &now) && now == created;
  const std::string own_access = "D:P(A;;FA;;;WD)";
  const bool keeps_access_lists =
      varez_test::SetAccessList(file, own_access) && varez_test::AccessList(file) == own_access;
  ConfiguredKeys keys;
  // The second round replaces the result of the first, so what the file keeps has to survive two
  // replacements, one of them with an encrypted file.
  for (const bool encrypted : {false, true}) {
    ASSERT_EQ(Write(file, "Version: 2\n", encrypted), EQV_File_Success);
    EXPECT_TRUE(varez_test::IsHidden(file));
    if (keeps_creation_times) {
      EXPECT_TRUE(varez_test::CreationTime(file, &now));
      EXPECT_EQ(now, created);
    }
    if (keeps_access_lists) {
      EXPECT_EQ(varez_test::AccessList(file), own_access);
    }
  }
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"});
}

TEST_F(OpenFileTest, ReadOnlyFileIsRefusedAndKept) {
  WriteBytes(dir_.File("f"), "old");
  ASSERT_TRUE(varez_test::SetReadOnly(dir_.File("f"), true));
  if (varez_test::IgnoresPermissions()) {
    GTEST_SKIP() << "permissions do not bind this process (root): a read-only file is written";
  }
  EXPECT_EQ(Write(dir_.File("f"), "new", false), EQV_File_CannotOpen);
  EXPECT_EQ(ReadBytes(dir_.File("f")), "old");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"});
}

TEST_F(OpenFileTest, NewFileGetsTheUsualPermissionBits) {
  if (OnWindows()) {
    GTEST_SKIP() << "Windows files have no permission bits: a new file takes the access rules "
                    "its folder passes on";
  }
  const unsigned old_mask = varez_test::SetUmask(027);
  const EQV_File_RetVal result = Write(dir_.File("f"), "new", false);
  // The mask belongs to the whole process. It is restored before the assertion, because a failing
  // ASSERT leaves the test at once and would pass the mask on to later tests.
  varez_test::SetUmask(old_mask);
  ASSERT_EQ(result, EQV_File_Success);
  // 0666 without the bits of 027 gives 0640.
  EXPECT_EQ(varez_test::PermissionBits(dir_.File("f")), 0640u);
}

TEST_F(OpenFileTest, SymbolicLinkStaysAndItsTargetIsReplaced) {
  ASSERT_TRUE(MakeDirectory(dir_.File("real")));
  WriteBytes(dir_.File("real/file"), "old");
  if (!varez_test::MakeSymlink("real/file", dir_.File("link"))) {
    GTEST_SKIP() << "the tests cannot make symbolic links here (Windows requires a privilege "
                    "for them)";
  }
  // This makes a chain, link2 to link to real/file. A write that followed just one step would
  // replace link with a regular file.
  ASSERT_TRUE(varez_test::MakeSymlink("link", dir_.File("link2")));
  // The target is missing but its folder exists, so a write through this link has to create
  // real/new and keep the link.
  ASSERT_TRUE(varez_test::MakeSymlink("real/new", dir_.File("dangling")));

  ASSERT_EQ(Write(dir_.File("link2"), "through two links", false), EQV_File_Success);
  ASSERT_EQ(Write(dir_.File("dangling"), "created", false), EQV_File_Success);

  EXPECT_TRUE(std::filesystem::is_symlink(varez_test::FsPath(dir_.File("link2"))));
  EXPECT_TRUE(std::filesystem::is_symlink(varez_test::FsPath(dir_.File("link"))));
  EXPECT_EQ(ReadBytes(dir_.File("real/file")), "through two links");
  EXPECT_EQ(ReadBytes(dir_.File("real/new")), "created");
  // The list covers the top folder, not the content of "real".
  EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{"dangling", "link", "link2", "real"}));
}

TEST_F(OpenFileTest, DeleteFile) {
  WriteBytes(dir_.File("f"), "x");
  ASSERT_TRUE(MakeDirectory(dir_.File("sub")));
  std::vector<char> file = Chars(dir_.File("f"));
  std::vector<char> sub = Chars(dir_.File("sub"));
  EXPECT_EQ(QV_DeleteFile(file.data()), EQV_File_Success);
  EXPECT_FALSE(Exists(dir_.File("f")));
  // The file is already gone, and deleting a missing file is a failure, not a success without
  // effect.
  EXPECT_EQ(QV_DeleteFile(file.data()), EQV_File_CannotOpen);
  EXPECT_EQ(QV_DeleteFile(sub.data()), EQV_File_CannotOpen) << "directories are not files";
  EXPECT_TRUE(Exists(dir_.File("sub")));
  EXPECT_EQ(QV_DeleteFile(nullptr), EQV_File_CannotOpen);
}

}  // namespace
}  // namespace streams_test
