// A mapping file under names outside any one code page (a Greek letter in
// the directory, a German one in the file): Read, Write with its backup, and
// an encrypted round trip find and make exactly those files, on Windows
// (through the wide API) as elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "mapfile_support.h"
#include "portable.h"
#include "varez/read_result.h"

namespace mapfile_test {
namespace {

const std::string kBefore =
    "Version: 3\n\nFPT: \"R1\" \nFPH: \"\"\n"
    "QVP: \"a\" \"NoSeries\" T F F\nQVP: \"b\" \"NoSeries\" F F F\n\n";
// "Übersicht" and "Bauteile-Ω" in UTF-8.
const char kFileName[] =
    "\xC3\x9C"
    "bersicht.map";
const char kDirectoryName[] = "Bauteile-\xCE\xA9";

TEST(NonAsciiPath, ReadWriteAndBackupFindAndMakeTheFilesOfThoseNames) {
  TempDir root;
  const std::string dir = root.File(kDirectoryName);
  ASSERT_TRUE(varez_test::MakeDirectory(dir));
  const std::string file = dir + "/" + kFileName;
  WriteBytes(file, kBefore);

  {
    OwnedDocument document;
    ASSERT_EQ(document->Read(Chars(file).data(), false), EQV_RM_Success);
    ASSERT_EQ(document->GetNumOfFactoryParts(), 1);
    document->SelectLibPartForFactory(Chars("R1").data(), Chars("").data(), Chars("b").data());
    ASSERT_TRUE(document->Write(Chars(file).data(), true, false));
  }
  const std::string after = ReadBytes(file);
  EXPECT_EQ(after.rfind("Version: 4\n", 0), 0u) << after;
  EXPECT_NE(after.find("QVP: \"b\" \"NoSeries\" T F F"), std::string::npos) << after;

  // The backup lies beside the file, named after it, with the text before.
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(varez_test::FsPath(dir))) {
    entries.push_back(varez_test::Utf8(entry.path().filename()));
  }
  ASSERT_EQ(entries.size(), 2u);
  const std::regex backup_name(
      "\xC3\x9C"
      "bersicht_[0-9]{8}_[0-9]{6}\\.edm");
  const std::string backup = entries[0] == kFileName ? entries[1] : entries[0];
  EXPECT_TRUE(std::regex_match(backup, backup_name)) << backup;
  EXPECT_EQ(ReadBytes(dir + "/" + backup), kBefore);

  // Encrypted, under the test key, and read back.
  TestKey key(root);
  {
    OwnedDocument document;
    ASSERT_EQ(document->Read(Chars(file).data(), false), EQV_RM_Success);
    ASSERT_TRUE(document->Write(Chars(file).data(), false, true));
  }
  EXPECT_EQ(ReadBytes(file).find("FPT:"), std::string::npos) << "the file is encrypted";
  OwnedDocument document;
  ASSERT_EQ(document->Read(Chars(file).data(), true), EQV_RM_Success);
  EXPECT_EQ(document->GetVersion(), 5u);
  EXPECT_EQ(document->GetNumOfFactoryParts(), 1);
}

}  // namespace
}  // namespace mapfile_test
