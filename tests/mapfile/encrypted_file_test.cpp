// Encrypted mapping files: what Write puts on the disk decrypts with the
// openssl command line to the plain text, and what does not open is told
// apart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mapfile_support.h"
#include "varez/diagnostics.h"
#include "varez/keys.h"

namespace mapfile_test {
namespace {

// Keeps the newline that ends the first line. Text without a newline would make substr throw
// std::out_of_range, since find then gives npos.
std::string WithoutFirstLine(const std::string& text) { return text.substr(text.find('\n')); }

// The values are awkward on purpose: quotes and a tab inside names, backslashes, a byte outside
// ASCII, empty strings and a 511-character value, so the comparison of plain and decrypted text
// covers them too.
void AddSample(OwnedDocument& document) {
  document.Add({"CAP \"100N\"",
                "SMD0603",
                "C:\\lib\\fp\\cap.fp",
                "",
                false,
                {{"CAP_A", "X7R", true, false, false, "C:\\gen\\\xe9", "", "K12"},
                 {"CAP_B", "", false, true, false, "", "C:\\parts\\capb", ""}}});
  document.Add({"DIODE\t1",
                "",
                std::string(511, 'd'),
                "",
                false,
                {{"D", "", false, false, true, "", "", ""}}});
}

TEST(EncryptedFile, DecryptsWithTheOpensslCommandLineToThePlainText) {
  if (!HaveOpenssl()) {
    GTEST_SKIP() << "the openssl command line is not installed";
  }
  TempDir dir;
  // Declared after the folder it is given, so it is destroyed first.
  TestKey key(dir);
  OwnedDocument document;
  AddSample(document);
  std::vector<char> plain = Chars(dir.File("plain.map")), sealed = Chars(dir.File("sealed.map"));
  // The order counts: each write raises the version, so the plain file says 1 and the encrypted
  // one 2, which is why the first lines are compared apart from the rest.
  ASSERT_TRUE(document->Write(plain.data(), false, false));
  ASSERT_TRUE(document->Write(sealed.data(), false, true));

  const std::string container = ReadBytes(sealed.data());
  // 56 bytes come before the cipher text: 8 of header words, 32 of key identifier (bytes 8 to 39)
  // and 16 of IV (bytes 40 to 55).
  ASSERT_GT(container.size(), 56u);
  EXPECT_EQ(container.substr(0, 8), std::string("\1\0\0\0\1\0\0\0", 8));
  EXPECT_EQ(ToHex(container.substr(8, 32)), varez::KeyIdHex("mapfile-test"));
  const std::string decrypted =
      OpensslDecrypt(container.substr(56), TestKey::Hex(), ToHex(container.substr(40, 16)));
  const std::string text = ReadBytes(plain.data());
  EXPECT_EQ(decrypted.substr(0, 10), "Version: 2");
  EXPECT_EQ(text.substr(0, 10), "Version: 1");
  // The text, then its integrity record as openssl computes it.
  ASSERT_GT(decrypted.size(), 70u);
  // The record takes the last 70 bytes. The size check above keeps this unsigned subtraction from
  // wrapping round.
  const std::string body = decrypted.substr(0, decrypted.size() - 70);
  EXPECT_EQ(WithoutFirstLine(body), WithoutFirstLine(text));
  EXPECT_EQ(decrypted.substr(body.size()), OpensslCheckRecord(body, TestKey::Hex()));
}

TEST(EncryptedFile, ReadTellsWhyAFileDidNotOpen) {
  TempDir dir;
  const std::string sealed = dir.File("sealed.map");
  {
    // The key lives only in this block, so each case below decides whether one is configured.
    TestKey key(dir);
    OwnedDocument document;
    AddSample(document);
    std::vector<char> path = Chars(sealed);
    ASSERT_TRUE(document->Write(path.data(), false, true));
  }
  std::string damaged = ReadBytes(sealed);
  // One byte less leaves cipher text that is no whole number of 16-byte blocks, while the header
  // and key identifier stay intact.
  damaged.pop_back();
  WriteBytes(dir.File("damaged.map"), damaged);

  struct Case {
    std::string path;
    bool with_key;
    EQV_File_RetVal open_result;
    std::string reason;
  };
  const Case cases[] = {
      {dir.File("missing.map"), true, EQV_File_CannotOpen, "cannot open the file"},
      {sealed, false, EQV_File_NoKey, "the file is encrypted under a key that is not configured"},
      {dir.File("damaged.map"), true, EQV_File_Damaged,
       "the encrypted file is damaged: it does not decrypt"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<TestKey> key(c.with_key ? new TestKey(dir) : nullptr);
    OwnedDocument document;
    // Contents and a version of its own let the test tell an untouched document from one that was
    // emptied or partly read.
    document.Add({"KEPT", "", "", "", false, {{"k", "", false, false, false, "", "", ""}}});
    document->SetVersion(5);
    const std::vector<FactoryValues> before = Snapshot(*document);

    varez::ReadReport report;
    std::vector<char> path = Chars(c.path);
    EXPECT_EQ(varez::ReadMappingFile(*document, path.data(), true, &report), EQV_RM_Failure);
    EXPECT_EQ(report.result, EQV_RM_Failure);
    EXPECT_EQ(report.open_result, c.open_result) << c.path;
    EXPECT_EQ(report.line, 0u);
    EXPECT_EQ(report.reason, c.reason);
    EXPECT_EQ(document->Read(path.data(), true), EQV_RM_Failure);
    EXPECT_EQ(Snapshot(*document), before) << "a file that does not open changes nothing";
    EXPECT_EQ(document->GetVersion(), 5u);
  }
}

TEST(EncryptedFile, ReportGivesTheLineOfAMalformedRecordInAFile) {
  TempDir dir;
  const std::string file = dir.File("bad.map");
  // The fifth line, counting the empty second one, has a word after its value.
  WriteBytes(file, "Version: 2\r\n\r\nFPT: \"A\"\r\nQVP: \"a\"\r\nFPT: \"B\" more\r\n");
  OwnedDocument document;
  varez::ReadReport report;
  std::vector<char> path = Chars(file);
  EXPECT_EQ(varez::ReadMappingFile(*document, path.data(), false, &report), EQV_RM_Failure);
  EXPECT_EQ(report.open_result, EQV_File_Success);
  EXPECT_EQ(report.line, 5u);
  EXPECT_EQ(report.reason, "\"FPT:\" needs exactly one value");
  EXPECT_EQ(document->GetNumOfFactoryParts(), 1);
}

}  // namespace
}  // namespace mapfile_test
