// The integrity record of encrypted mapping files as readers meet it: a file
// an older writer made without one still reads; a written file verifies,
// and its record is no part of the text or the document; a file whose record
// fails does not open, unless the read asks to recover what it holds; and a
// reader that does not know the record (given the decrypted text) reads the
// same document and gives the same quote check.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mapfile_support.h"
#include "streams/container.h"
#include "varez/diagnostics.h"
#include "varez/write_report.h"

namespace mapfile_test {
namespace {

const std::string kKey = varez_test::FromHex(TestKey::Hex());

// The decrypted text of a container under the test key, the record
// included, as any program that decrypts it gets it.
std::string Decrypted(const std::string& bytes) {
  std::string plain;
  EXPECT_TRUE(varez::streams::container::Decrypt(
      bytes, reinterpret_cast<const unsigned char*>(kKey.data()), &plain));
  return plain;
}

class IntegrityTest : public ::testing::Test {
 protected:
  // Writes the worked example, encrypted, to `name`; its path.
  std::string WriteExample(const std::string& name) {
    const std::string path = dir_.File(name);
    WriteBytes(dir_.File("plain.map"),
               ReadBytes(std::string(VAREZ_SOURCE_DIR) + "/examples/board.map"));
    OwnedDocument document;
    std::vector<char> plain = Chars(dir_.File("plain.map")), target = Chars(path);
    EXPECT_EQ(document->Read(plain.data(), false), EQV_RM_Success);
    EXPECT_TRUE(document->Write(target.data(), false, true));
    return path;
  }

  TempDir dir_;
  TestKey key_{dir_};
};

// Made with the openssl command line from examples/board.map, as a writer
// without integrity records wrote it (key "mapfile-test" = 000102...0f, IV
// 0f0e...00): header words, key identifier, IV, then the cipher text of
//   openssl enc -aes-128-cbc -K 000102030405060708090a0b0c0d0e0f
//       -iv 0f0e0d0c0b0a09080706050403020100 < examples/board.map
TEST_F(IntegrityTest, AFileOfAnOlderWriterWithoutARecordStillReads) {
  const std::string file = dir_.File("older.map");
  WriteBytes(file, ReadBytes(std::string(VAREZ_TEST_DATA_DIR) + "/data/older_writer.map"));
  const std::string example = ReadBytes(std::string(VAREZ_SOURCE_DIR) + "/examples/board.map");
  WriteBytes(dir_.File("example.map"), example);

  OwnedDocument from_old, from_example;
  varez::ReadDiagnostics diagnostics;
  ASSERT_EQ(varez::ReadMappingFile(*from_old, file.c_str(), true, diagnostics), EQV_RM_Success)
      << diagnostics.open_reason();
  EXPECT_TRUE(diagnostics.encrypted());
  EXPECT_EQ(diagnostics.integrity(), varez::Integrity::kNoRecord);
  EXPECT_EQ(diagnostics.total(), 0u);
  std::vector<char> example_path = Chars(dir_.File("example.map"));
  ASSERT_EQ(from_example->Read(example_path.data(), false), EQV_RM_Success);
  EXPECT_EQ(Snapshot(*from_old), Snapshot(*from_example));
  std::vector<char> path = Chars(file);
  EXPECT_EQ(from_old->DoesQvmContainQuotes(path.data(), true), EQV_RM_Success);

  std::string text, reason;
  const std::string bytes = ReadBytes(file);
  EXPECT_EQ(varez::DecodeMappingBytes(bytes.data(), bytes.size(), &text, &reason),
            EQV_File_Success);
  EXPECT_EQ(text, example);
}

TEST_F(IntegrityTest, AWrittenFileVerifiesAndItsRecordIsNoPartOfItsText) {
  const std::string file = WriteExample("board.map");
  const std::string bytes = ReadBytes(file);
  const std::string whole = Decrypted(bytes);
  ASSERT_GT(whole.size(), 70u);
  EXPECT_EQ(whole.substr(whole.size() - 70, 5), "CHK: ");

  std::string text, reason;
  varez::Integrity integrity = varez::Integrity::kNotEncrypted;
  ASSERT_EQ(varez::DecodeMappingBytes(bytes.data(), bytes.size(), &text, &reason,
                                      varez::IntegrityCheck::kRequire, &integrity),
            EQV_File_Success);
  EXPECT_EQ(integrity, varez::Integrity::kVerified);
  EXPECT_EQ(text, whole.substr(0, whole.size() - 70));

  OwnedDocument document;
  varez::ReadDiagnostics diagnostics;
  ASSERT_EQ(varez::ReadMappingFile(*document, file.c_str(), true, diagnostics), EQV_RM_Success);
  EXPECT_EQ(diagnostics.integrity(), varez::Integrity::kVerified);
  EXPECT_TRUE(diagnostics.Passes(varez::CheckMode::kStrict)) << "no unknown tag, nothing at all";

  // An empty document takes no record: its text stays what it was.
  OwnedDocument empty;
  std::vector<char> empty_path = Chars(dir_.File("empty.map"));
  ASSERT_TRUE(empty->Write(empty_path.data(), false, true));
  EXPECT_EQ(Decrypted(ReadBytes(dir_.File("empty.map"))), "Version: 1\n\n");
  EXPECT_EQ(empty->DoesQvmContainQuotes(empty_path.data(), true), EQV_RM_Failure);
}

// One changed cipher byte spoils its block of text: the record no longer
// matches, and nothing opens the file but a read that asks to recover it.
TEST_F(IntegrityTest, AFileWhoseRecordFailsOpensOnlyToRecoverWhatItHolds) {
  const std::string file = WriteExample("board.map");
  std::string bytes = ReadBytes(file);
  const std::string whole = Decrypted(bytes);
  // A byte of the cipher block of the text's block where the path of
  // CAP_100N_B begins: that block turns into noise, and one byte of the next
  // changes.
  const std::size_t value = whole.find("QVP2: ");
  ASSERT_NE(value, std::string::npos);
  const std::size_t changed = 56 + (value / 16) * 16 + 3;
  bytes[changed] = static_cast<char>(bytes[changed] ^ 0x40);
  WriteBytes(file, bytes);

  OwnedDocument document;
  document.Add({"KEPT", "", "", "", false, {{"k", "", false, false, false, "", "", ""}}});
  const std::vector<FactoryValues> before = Snapshot(*document);
  varez::ReadDiagnostics diagnostics;
  EXPECT_EQ(varez::ReadMappingFile(*document, file.c_str(), true, diagnostics), EQV_RM_Failure);
  EXPECT_EQ(diagnostics.open_result(), EQV_File_Damaged);
  EXPECT_EQ(diagnostics.integrity(), varez::Integrity::kFailed);
  EXPECT_EQ(diagnostics.open_reason(),
            "the integrity check failed under the key \"mapfile-test\": its integrity record does "
            "not match its text: the file is damaged or was changed");
  EXPECT_EQ(Snapshot(*document), before);
  std::vector<char> path = Chars(file);
  EXPECT_EQ(document->Read(path.data(), true), EQV_RM_Failure);
  EXPECT_EQ(document->DoesQvmContainQuotes(path.data(), true), EQV_RM_Failure);

  std::string text, reason;
  varez::Integrity integrity = varez::Integrity::kNotEncrypted;
  EXPECT_EQ(varez::DecodeMappingBytes(bytes.data(), bytes.size(), &text, &reason,
                                      varez::IntegrityCheck::kRequire, &integrity),
            EQV_File_Damaged);
  EXPECT_EQ(integrity, varez::Integrity::kFailed);
  EXPECT_EQ(reason, diagnostics.open_reason());
  EXPECT_TRUE(text.empty());
  ASSERT_EQ(varez::DecodeMappingBytes(bytes.data(), bytes.size(), &text, &reason,
                                      varez::IntegrityCheck::kIgnore, &integrity),
            EQV_File_Success);
  EXPECT_EQ(integrity, varez::Integrity::kFailed);
  const std::string written = whole.substr(0, whole.size() - 70);
  ASSERT_EQ(text.size(), written.size()) << "the text as it stands, without its record";
  std::size_t differ = 0;
  for (std::size_t i = 0; i < text.size(); ++i) differ += text[i] != written[i];
  EXPECT_GE(differ, 1u);
  EXPECT_LE(differ, 17u) << "one block of noise and one changed byte";

  OwnedDocument recovered;
  varez::ReadMappingBytes(*recovered, bytes.data(), bytes.size(), diagnostics,
                          varez::IntegrityCheck::kIgnore);
  EXPECT_EQ(diagnostics.open_result(), EQV_File_Success);
  EXPECT_EQ(diagnostics.integrity(), varez::Integrity::kFailed);
  EXPECT_GE(recovered->GetNumOfFactoryParts(), 1);
}

// Another program decrypts the file (the record is then a line of its text)
// and reads it: the same document, the same quote check, and for the strict
// reader a line of its own kind, not an unknown tag.
TEST_F(IntegrityTest, AReaderThatDoesNotKnowTheRecordReadsTheSameDocument) {
  const std::string file = WriteExample("board.map");
  const std::string whole = Decrypted(ReadBytes(file));
  const std::string plain_file = dir_.File("decrypted.map");
  WriteBytes(plain_file, whole);

  OwnedDocument from_file, from_decrypted;
  std::vector<char> path = Chars(file), plain_path = Chars(plain_file);
  ASSERT_EQ(from_file->Read(path.data(), true), EQV_RM_Success);
  ASSERT_EQ(from_decrypted->Read(plain_path.data(), false), EQV_RM_Success);
  EXPECT_EQ(Snapshot(*from_decrypted), Snapshot(*from_file));
  EXPECT_EQ(from_decrypted->GetVersion(), from_file->GetVersion());
  EXPECT_EQ(from_decrypted->DoesQvmContainQuotes(plain_path.data(), false),
            from_file->DoesQvmContainQuotes(path.data(), true));

  OwnedDocument strict;
  varez::ReadDiagnostics diagnostics;
  ASSERT_EQ(varez::ReadMappingText(*strict, whole.data(), whole.size(), diagnostics),
            EQV_RM_Success);
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(diagnostics.at(0).kind, varez::DiagnosticKind::kIntegrityRecord);
  EXPECT_EQ(diagnostics.at(0).line,
            static_cast<unsigned>(std::count(whole.begin(), whole.end(), '\n')));
  EXPECT_TRUE(diagnostics.Passes(varez::CheckMode::kLenient));
  EXPECT_STREQ(varez::DiagnosticKindName(diagnostics.at(0).kind), "integrity-record");
}

}  // namespace
}  // namespace mapfile_test
