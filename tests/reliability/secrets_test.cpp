// Key bytes and decrypted text: the library's own buffers that held them are
// wiped before they are freed (every block freed while the library works is
// looked at), no message names key bytes, and the temporary files of an
// encrypted write are no more open to others than the file they replace.
#include "secrets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <gtest/gtest-spi.h>

#include "counting_new.h"
#include "model_env.h"
#include "reliability_support.h"
#include "streams/keys/key_file.h"
#include "varez/diagnostics.h"
#include "varez/keys.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"
#include "varez/write_report.h"

namespace reliability_test {
namespace {

using varez::platform::Step;
using varez_test::ModelEnv;

const char kMarker[] = "MARKER-4f1c-DECRYPTED";

std::string KeyBytes() { return varez_test::FromHex(varez_test::kKeyHex); }

// The key as bytes and as its hexadecimal digits, in either case.
std::vector<std::string> KeyNeedles() {
  std::string upper = varez_test::kKeyHex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return {KeyBytes(), varez_test::kKeyHex, upper};
}

roz_keytable TestTable() {
  roz_keytable table;
  table.names = {"secret-test"};
  table.numbers = {1};
  const std::string key = KeyBytes();
  table.keys = {std::vector<unsigned char>(key.begin(), key.end())};
  return table;
}

std::vector<FactoryValues> Marked() {
  std::vector<FactoryValues> parts = Generation(3);
  parts[0].name = kMarker;
  return parts;
}

TEST(Secrets, KeyBytesAreWipedBeforeTheirMemoryIsFreed) {
  varez_test::TempDir dir;
  const std::string key_file = dir.File("keys");
  varez_test::WriteBytes(key_file, std::string("secret-test ") + varez_test::kKeyHex + "\n");
  const roz_keytable table = TestTable();
  const std::vector<std::string> needles = KeyNeedles();
  std::vector<char> path = Chars(dir.File("board.map"));
  OwnedDocument document;
  Fill(document, Generation(1));
  OwnedDocument read;
  std::string error;
  std::size_t blocks = 0, hits = 0;
  {
    FreedMemoryWatch watch(needles);
    EXPECT_TRUE(varez::InstallKeyTable(table, &error)) << error;
    EXPECT_TRUE(document->Write(path.data(), false, true));
    EXPECT_TRUE(document->Write(path.data(), true, true));  // a backup too
    EXPECT_EQ(read->Read(path.data(), true), EQV_RM_Success);
    varez::ClearKeys();  // the table's copy goes
    EXPECT_TRUE(varez::UseKeyFile(key_file.c_str(), &error)) << error;
    EXPECT_EQ(read->DoesQvmContainQuotes(path.data(), true), EQV_RM_Success);
    varez::ClearKeys();
    blocks = watch.blocks();
    hits = watch.hits();
  }
  EXPECT_GT(blocks, 10u);
  EXPECT_EQ(hits, 0u) << "key bytes were left in freed memory";
}

TEST(Secrets, DecryptedTextIsWipedBeforeItsMemoryIsFreed) {
  TestKeys keys;
  varez_test::TempDir dir;
  std::vector<char> path = Chars(dir.File("board.map"));
  OwnedDocument document;
  Fill(document, Marked());
  ASSERT_TRUE(document->Write(path.data(), false, true));
  const std::vector<std::string> needles = {kMarker};
  std::size_t blocks = 0, hits = 0;
  {
    FreedMemoryWatch watch(needles);
    {
      // The whole decrypted text, in a stream that is read and let go.
      roz_iefstream stream;
      EXPECT_EQ(QV_OpenFile(path.data(), EQV_OpenFile_Read, stream, true), EQV_File_Success);
      EXPECT_NE(stream.rdbuf()->view().find(kMarker), std::string::npos);
      QV_CloseFile(stream);
    }
    EXPECT_EQ(document->DoesQvmContainQuotes(path.data(), true), EQV_RM_Success);
    // The plain text of an encrypted write, and of its backup.
    EXPECT_TRUE(document->Write(path.data(), true, true));
    blocks = watch.blocks();
    hits = watch.hits();
  }
  EXPECT_GT(blocks, 3u);
  EXPECT_EQ(hits, 0u) << "decrypted text was left in freed memory";
}

TEST(Secrets, NoMessageNamesKeyBytes) {
  // Key file lines that hold key material and are wrong: the messages name
  // the line and the reason, never the digits.
  const std::string hex = varez_test::kKeyHex;
  const std::vector<std::string> files = {
      "name " + hex.substr(0, 31) + "\n",
      "name " + hex + " " + hex + "\n",
      "name " + hex + "\x0b\n",
      "name:" + hex + "\n",
      hex + "\n",
      "name " + hex.substr(0, 30) + "zz\n",
  };
  ModelEnv model;
  for (const std::string& text : files) {
    model.PutFile("/keys", text);
    std::string error;
    EXPECT_FALSE(varez::UseKeyFile("/keys", &error));
    for (const std::string& needle : KeyNeedles()) {
      EXPECT_EQ(error.find(needle.substr(0, 8)), std::string::npos) << error;
    }
    varez::ClearKeys();
  }
  // A write and a read that fail for want of the key, and their reports.
  model.AddDirectory("/maps");
  std::vector<char> path = Chars("/maps/board.map");
  {
    TestKeys keys;
    OwnedDocument document;
    Fill(document, Generation(1));
    ASSERT_TRUE(document->Write(path.data(), false, true));
  }
  OwnedDocument read;
  varez::ReadReport report;
  EXPECT_EQ(varez::ReadMappingFile(*read, path.data(), true, &report), EQV_RM_Failure);
  varez::WriteReport write_report;
  EXPECT_FALSE(varez::WriteMappingFile(*read, "/maps/board.map", false, true, write_report));
  for (const std::string& message :
       std::vector<std::string>{report.reason, write_report.message()}) {
    for (const std::string& needle : KeyNeedles()) {
      EXPECT_EQ(message.find(needle.substr(0, 8)), std::string::npos) << message;
    }
  }
}

// The check that every run of the tool in the suite goes through
// (tests/tools/process.cpp) finds a key however it is written.
TEST(Secrets, TheOutputCheckFindsKeyBytesInEveryForm) {
  const std::string hex = varez_test::SuiteKeys()[1];
  std::string upper = hex;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const std::string& output :
       {"key " + hex + "\n", "KEY=" + upper, "raw:" + varez_test::FromHex(hex) + "."}) {
    EXPECT_NONFATAL_FAILURE(varez_test::ExpectNoKeyBytes("a run", output), "gave out the bytes");
  }
  varez_test::ExpectNoKeyBytes("a run", "varez: keys:3: the key must be exactly 32 digits");
}

TEST(Secrets, TemporaryFilesOfAnEncryptedWriteAreNoWiderThanTheTarget) {
  TestKeys keys;
  for (const unsigned target_mode : {0600u, 0640u, 0644u, 0660u}) {
    for (const bool keep : {false, true}) {
      ModelEnv model;
      model.AddDirectory("/maps");
      std::vector<char> path = Chars("/maps/board.map");
      {
        OwnedDocument old_document;
        Fill(old_document, Generation(1));
        ASSERT_TRUE(old_document->Write(path.data(), false, true));
      }
      model.SetMode("/maps/board.map", target_mode);
      std::vector<std::string> wider;
      model.SetObserver([&](std::size_t index) {
        const varez_test::ModelOp& op = model.ops()[index];
        if (op.step != Step::kCreate || op.failed) return;
        if ((model.Mode(op.path) & ~target_mode & 0777) != 0) wider.push_back(op.path);
      });
      OwnedDocument document;
      Fill(document, Generation(2));
      EXPECT_TRUE(document->Write(path.data(), keep, true));
      model.SetObserver(nullptr);
      EXPECT_TRUE(wider.empty()) << "target mode " << std::oct << target_mode << ": " << wider[0];
      for (const std::string& name : model.Names("/maps")) {
        EXPECT_EQ(model.Mode("/maps/" + name) & ~target_mode & 0777, 0u) << name;
      }
    }
  }
}

}  // namespace
}  // namespace reliability_test
