// Backups: their names, their lifetime around a write, and the copy itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fault_env.h"
#include "mapfile/document_access.h"
#include "mapfile_support.h"
#include "portable.h"
#include "varez/keys.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace mapfile_test {
namespace {

using varez::detail::DocumentAccess;

// Checks the backup that a document write makes: how its name is built, whether it stays after the
// write, and which bytes it holds. Some tests reach the path and copy steps directly through
// DocumentAccess; the others call Write and look for the backup in a temporary directory. Keys are
// configured outside any document and outlast it, so the tests that call UseKeyFile end with
// ClearKeys. LocalStamp gives the present local time in the form used in a backup's name; one
// stamp taken before a call and one after it bracket the stamp in the name.
std::string LocalStamp() {
  std::time_t now = std::time(nullptr);
  const std::tm local = varez_test::LocalTime(now);
  char stamp[16];
  std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
  return stamp;
}

std::string BackupPathOf(VAREZ& document, const std::string& path) {
  std::vector<char> chars = Chars(path);
  return DocumentAccess::CreateBackupPath(document, chars.data());
}

// The text a file holds, as a read stream delivers it (decrypted when it is
// encrypted under a configured key).
std::string OpenedText(const std::string& path) {
  roz_iefstream stream;
  std::vector<char> chars = Chars(path);
  // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
  // value; after a failure the text is still read and returned.
  EXPECT_EQ(QV_OpenFile(chars.data(), EQV_OpenFile_Read, stream, true), EQV_File_Success) << path;
  // Copied into a string before the close, since the view points into the stream's own buffer.
  std::string text(stream.rdbuf()->view());
  QV_CloseFile(stream);
  return text;
}

// The one entry of `dir` that is a backup of board.map.
std::string BackupIn(const TempDir& dir) {
  std::vector<std::string> backups;
  for (const std::string& entry : dir.Entries()) {
    if (std::regex_match(entry, std::regex("board_[0-9]{8}_[0-9]{6}\\.edm"))) {
      backups.push_back(entry);
    }
  }
  // With none or several the test fails here but goes on: the caller gets an empty string or the
  // first match, and has to cope with either.
  EXPECT_EQ(backups.size(), 1u);
  return backups.empty() ? std::string() : backups[0];
}

bool LooksEncrypted(const std::string& bytes) {
  // The length is given because the literal holds zero bytes and would otherwise end after its
  // first byte. Bytes shorter than eight compare unequal, so an empty file counts as not
  // encrypted.
  return bytes.compare(0, 8, std::string("\1\0\0\0\1\0\0\0", 8)) == 0;
}

TEST(BackupPath, NamesTheBackupAfterTheFileAndTheLocalTime) {
  struct Case {
    const char* path;
    const char* before_stamp;
  };
  const Case cases[] = {
      {"C:\\maps\\board.map", "C:\\maps\\board_"},
      {"C:\\maps\\board.rev.map", "C:\\maps\\board.rev_"},
      {"C:\\maps.old\\board", "C:\\maps.old\\board_"},  // the dot is the directory's
      {"C:\\maps\\.map", "C:\\maps\\_"},                // the name is its extension
      {"C:\\maps\\", "C:\\maps\\_"},
      // Forward slashes end the directory part as well, and a name without
      // an extension is kept whole.
      {"/home/u/maps/board.map", "/home/u/maps/board_"},
      {"C:/maps/board.map", "C:/maps/board_"},
      {"C:\\maps/sub\\board.v2.map", "C:\\maps/sub\\board.v2_"},
      {"./x.tar.gz", "./x.tar_"},
      {"board.map", "board_"},
      {"board", "board_"},
      {"", "_"},
  };
  VAREZ document;
  for (const Case& c : cases) {
    const std::string earliest = LocalStamp();
    const std::string backup = BackupPathOf(document, c.path);
    const std::string latest = LocalStamp();
    const std::string prefix = c.before_stamp;
    // 15 is the stamp (eight digits, an underscore, six digits) and 4 is ".edm": "board.map" gives
    // "board_" and so 6 + 15 + 4 = 25 characters. It is an ASSERT because substr below throws when
    // the name is shorter than the prefix.
    ASSERT_EQ(backup.size(), prefix.size() + 15 + 4) << c.path << " -> " << backup;
    EXPECT_EQ(backup.substr(0, prefix.size()), prefix) << c.path;
    const std::string stamp = backup.substr(prefix.size(), 15);
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-9]{8}_[0-9]{6}"))) << backup;
    // The stamps have a fixed width and run from year to second, so comparing them as strings
    // compares them as times. Equality is allowed, as the calls may fall within one second.
    EXPECT_LE(earliest, stamp);
    EXPECT_GE(latest, stamp);
    EXPECT_EQ(backup.substr(backup.size() - 4), ".edm") << c.path;
  }
}

TEST(BackupLifetime, KeptOnlyWhenAskedFor) {
  for (bool keep : {true, false}) {
    TempDir dir;
    const std::string file = dir.File("board.map");
    WriteBytes(file, "Version: 1\n\nprevious text\n");
    OwnedDocument document;
    const std::string earliest = LocalStamp();
    std::vector<char> path = Chars(file);
    ASSERT_TRUE(document->Write(path.data(), keep, false));
    const std::string latest = LocalStamp();

    std::vector<std::string> entries = dir.Entries();
    // The empty document writes just its version record and an empty line, so the old text is gone
    // from the file whether or not a backup is kept.
    EXPECT_EQ(ReadBytes(file), "Version: 1\n\n") << keep;
    if (!keep) {
      EXPECT_EQ(entries, std::vector<std::string>{"board.map"});
      continue;
    }
    ASSERT_EQ(entries.size(), 2u);
    const std::string backup = BackupIn(dir);
    // 21 characters are "board_" (6) and the stamp (15); the extension is left out of the
    // comparison.
    EXPECT_LE("board_" + earliest, backup.substr(0, 21));
    EXPECT_GE("board_" + latest, backup.substr(0, 21));
    EXPECT_EQ(ReadBytes(dir.File(backup)), "Version: 1\n\nprevious text\n");
  }
}

TEST(BackupCopy, ASourceThatDoesNotOpenMakesNoCopy) {
  TempDir dir;
  VAREZ document;
  std::vector<char> source = Chars(dir.File("missing.map")), copy = Chars(dir.File("copy.edm"));
  EXPECT_FALSE(DocumentAccess::CopyMappingFile(document, source.data(), copy.data()));
  // An empty directory shows more than a missing copy: no temporary file stays behind either.
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(BackupCopy, WithoutAKeyThePlainSourceIsKeptByteForByte) {
  TempDir dir;
  // With a write key configured the copy would be encrypted and the byte comparison below would
  // mean nothing.
  ASSERT_FALSE(varez::HasWriteKey());
  // The \xe9 bytes are not valid UTF-8 and a blank ends the line; with the CRLF text and the empty
  // one, a change of encoding, line ends or blanks would show.
  const std::string text = "Version: 3\n\nFPT: \"\xe9t\xe9\" \n";
  const std::string windows = "Version: 3\r\n\r\nFPT: \"A\" \r\n";
  for (const std::string& content : {text, windows, std::string()}) {
    WriteBytes(dir.File("board.map"), content);
    VAREZ document;
    std::vector<char> source = Chars(dir.File("board.map")), copy = Chars(dir.File("copy.edm"));
    // From the second round on copy.edm already exists with other content, so this also checks
    // that an old copy is replaced.
    EXPECT_TRUE(DocumentAccess::CopyMappingFile(document, source.data(), copy.data()));
    EXPECT_EQ(ReadBytes(dir.File("copy.edm")), content);
  }
}

TEST(BackupCopy, WithAKeyTheCopyIsEncrypted) {
  TempDir dir;
  TestKey key(dir);
  const std::string text = "Version: 3\n\nFPT: \"A\" \n";
  for (const std::string& content : {text, std::string()}) {
    WriteBytes(dir.File("board.map"), content);
    VAREZ document;
    std::vector<char> source = Chars(dir.File("board.map")), copy = Chars(dir.File("copy.edm"));
    EXPECT_TRUE(DocumentAccess::CopyMappingFile(document, source.data(), copy.data()));
    const std::string bytes = ReadBytes(dir.File("copy.edm"));
    EXPECT_TRUE(LooksEncrypted(bytes));
    if (content.empty()) {
      // An empty text still makes a complete container, not an empty file.
      EXPECT_EQ(bytes.size(), 72u);
    }
    EXPECT_EQ(OpenedText(dir.File("copy.edm")), content);
  }
}

TEST(BackupCopy, AnEncryptedSourceIsBackedUpEncrypted) {
  TempDir dir;
  TestKey key(dir);
  OwnedDocument document;
  const std::string file = dir.File("board.map");
  std::vector<char> path = Chars(file);
  ASSERT_TRUE(document->Write(path.data(), false, true));
  // Taken before the second write, which replaces the file; the backup must open to this text.
  const std::string written = OpenedText(file);
  ASSERT_TRUE(document->Write(path.data(), true, true));

  ASSERT_EQ(dir.Entries().size(), 3u);  // board.map, its backup, the key file
  const std::string backup = dir.File(BackupIn(dir));
  EXPECT_TRUE(LooksEncrypted(ReadBytes(backup)));
  EXPECT_EQ(OpenedText(backup), written);
}

// Writes `text` to `path` as a container under the first key of `key_file`.
void WriteEncryptedUnder(const std::string& key_file, const std::string& path,
                         const std::string& text) {
  std::string error;
  // UseKeyFile replaces the configured keys and they stay in place after the return, so a caller
  // that needs others must set them afterwards.
  ASSERT_TRUE(varez::UseKeyFile(key_file.c_str(), &error)) << error;
  roz_oefstream stream;
  std::vector<char> name = Chars(path);
  ASSERT_EQ(QV_OpenFile(name.data(), EQV_OpenFile_Write, stream, true), EQV_File_Success);
  stream << text;
  ASSERT_EQ(QV_CloseFile(stream), EQV_File_Success);
}

TEST(BackupCopy, AContainerIsCopiedAsItIsOnlyWhenUnderTheWriteKeyAndWhole) {
  TempDir dir;
  const std::string old_only = dir.File("old.keys"), both = dir.File("both.keys");
  WriteBytes(old_only, "old ffeeddccbbaa99887766554433221100\n");
  // "new" comes first and is the key written with; "old" stays configured, so files under it can
  // still be opened.
  WriteBytes(both, "new 00112233445566778899aabbccddeeff\nold ffeeddccbbaa99887766554433221100\n");
  const std::string text = "Version: 4\n\nFPT: \"A\" \n";
  const std::string source = dir.File("board.map"), backup = dir.File("copy.edm");
  std::vector<char> from = Chars(source), to = Chars(backup);
  VAREZ document;

  // Under another configured key: encrypted again, under the write key.
  WriteEncryptedUnder(old_only, source, text);
  std::string error;
  ASSERT_TRUE(varez::UseKeyFile(both.c_str(), &error)) << error;
  EXPECT_TRUE(DocumentAccess::CopyMappingFile(document, from.data(), to.data()));
  // The 32 bytes from offset 8 of a container are its key identifier, compared here as hex digits.
  // Finding "new" there shows that the copy was encrypted again, although its source was under
  // "old".
  EXPECT_EQ(ToHex(ReadBytes(backup).substr(8, 32)), varez::KeyIdHex("new"));
  EXPECT_EQ(OpenedText(backup), text);

  // Under the write key: the very bytes.
  WriteEncryptedUnder(both, source, text);
  EXPECT_TRUE(DocumentAccess::CopyMappingFile(document, from.data(), to.data()));
  // Encrypting again would take a new IV and give other bytes, so equality shows a plain copy.
  EXPECT_EQ(ReadBytes(backup), ReadBytes(source));

  varez::ClearKeys();
}

// A file that does not open would be lost to the write that replaces it: its
// backup keeps its bytes as they are, whatever they are.
TEST(BackupCopy, AFileThatDoesNotOpenIsKeptAsItsBytesAre) {
  TempDir dir;
  const std::string old_only = dir.File("old.keys"), other = dir.File("other.keys");
  WriteBytes(old_only, "old ffeeddccbbaa99887766554433221100\n");
  WriteBytes(other, "other 00112233445566778899aabbccddeeff\n");
  const std::string text = "Version: 4\n\nFPT: \"A\" \nFPH: \"\"\nQVP: \"a\" \"s\" F F F\n\n";
  const std::string file = dir.File("board.map");

  struct Case {
    const char* label;
    bool damage;
  };
  for (const Case c : {Case{"under a key that is not configured", false}, Case{"damaged", true}}) {
    WriteEncryptedUnder(old_only, file, text);
    std::string bytes = ReadBytes(file);
    if (c.damage) {
      bytes.pop_back();  // the cipher text is no longer whole blocks
      WriteBytes(file, bytes);
    }
    std::string error;
    // The undamaged container meets a file without its key; the damaged one meets the right key,
    // so the byte cut from it is the sole reason it does not open.
    ASSERT_TRUE(varez::UseKeyFile((c.damage ? old_only : other).c_str(), &error)) << error;
    OwnedDocument document;
    std::vector<char> path = Chars(file);
    ASSERT_TRUE(document->Write(path.data(), true, true)) << c.label;
    const std::string backup = BackupIn(dir);
    ASSERT_FALSE(backup.empty()) << c.label << ": the old bytes must not be lost";
    EXPECT_EQ(ReadBytes(dir.File(backup)), bytes) << c.label;
    // Removed so that BackupIn finds a single backup in the next round.
    QV_DeleteFile(Chars(dir.File(backup)).data());
  }
  varez::ClearKeys();
}

// Appends to the file at `path` in place, as an editor that keeps a file's
// identity writes it.
void ChangeInPlace(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "ab");
  ASSERT_NE(file, nullptr) << path;
  std::fputs("changed in place\n", file);
  std::fclose(file);
}

// The backup may be the old file itself under a second name; whatever it is,
// nothing done to the mapping file afterwards may reach it.
TEST(BackupIdentity, AKeptBackupIsAFileOfItsOwn) {
  for (bool encrypted : {false, true}) {
    TempDir dir;
    std::unique_ptr<TestKey> key;
    // Declared after `dir`, the key is destroyed before the directory that holds its key file.
    if (encrypted) key = std::make_unique<TestKey>(dir);
    const std::string file = dir.File("board.map");
    OwnedDocument document;
    std::vector<char> path = Chars(file);
    ASSERT_TRUE(document->Write(path.data(), false, encrypted));
    const std::string previous = ReadBytes(file);
    ASSERT_TRUE(document->Write(path.data(), true, encrypted));
    const std::string backup = dir.File(BackupIn(dir));
    EXPECT_EQ(ReadBytes(backup), previous) << encrypted;
    // Makes sure the write really put new bytes in place; if nothing had changed, the checks on
    // the backup would prove little.
    EXPECT_NE(ReadBytes(file), previous) << "a new IV or a new version";
    ChangeInPlace(file);
    // Were the backup a second name of the file now at this path, the appended line would show in
    // it.
    EXPECT_EQ(ReadBytes(backup), previous) << encrypted;
    varez::ClearKeys();
  }
}

TEST(BackupIdentity, AFileWithAnotherNameIsCopied) {
  TempDir dir;
  const std::string file = dir.File("board.map"), other = dir.File("other.map");
  const std::string previous = "Version: 1\n\n";
  WriteBytes(file, previous);
  // The old file now has a name that the write does not touch. A backup that merely took over the
  // old file would still share its data with other.map, so here the bytes have to be copied.
  ASSERT_TRUE(varez_test::MakeHardLink(file, other));
  OwnedDocument document;
  std::vector<char> path = Chars(file);
  ASSERT_TRUE(document->Write(path.data(), true, false));
  const std::string backup = dir.File(BackupIn(dir));
  EXPECT_EQ(ReadBytes(backup), previous);
  ChangeInPlace(other);  // the old file, through its other name
  EXPECT_EQ(ReadBytes(backup), previous);
}

TEST(BackupIdentity, AfterAFailedWriteTheBackupIsAFileOfItsOwn) {
  TempDir dir;
  const std::string file = dir.File("board.map");
  const std::string previous = "Version: 1\n\nprevious text\n";
  WriteBytes(file, previous);
  varez_test::FaultEnv env;
  // The write's own temporary file cannot be made; the backup's can.
  env.SetFault(
      [](const varez_test::FileCall& call, std::size_t, varez::platform::FileError* error) {
        // Returning false lets a call go through. Both conditions are needed: the backup's
        // temporary file is made in the same step, under another name.
        if (call.step != varez::platform::Step::kCreate ||
            call.path.find("board.map.tmp-") == std::string::npos) {
          return false;
        }
        // Returning true makes the call fail with the error filled in here.
        error->step = call.step;
        error->kind = varez::platform::ErrorKind::kNoSpace;
        error->path = call.path;
        error->reason = "No space left on device";
        return true;
      });
  OwnedDocument document;
  std::vector<char> path = Chars(file);
  // No backup is asked for, and a write that succeeds would remove it; after a failure it has to
  // stay.
  EXPECT_FALSE(document->Write(path.data(), false, false));
  const std::string backup = dir.File(BackupIn(dir));
  EXPECT_EQ(ReadBytes(backup), previous) << "the backup stays";
  // The failed write left the old file at this path, which is where a backup sharing its data
  // would be caught.
  ChangeInPlace(file);
  EXPECT_EQ(ReadBytes(backup), previous);
  EXPECT_EQ(dir.Entries().size(), 2u) << "no temporary file is left";
}

}  // namespace
}  // namespace mapfile_test
