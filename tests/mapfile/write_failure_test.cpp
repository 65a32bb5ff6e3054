// A write whose text cannot reach the disk: a child process whose file size
// limit lets the backup through but not the new text.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "mapfile_support.h"

namespace mapfile_test {
namespace {

constexpr std::uint64_t kFileSizeLimit = 64 * 1024;

// Runs in the child, under the file size limit, on the file given: exit
// status 0 when Write reported the failure and counted the version up as an
// opened write does, 1 when it claimed success, 2 when the version is off.
int WriteOverTheLimit(const std::vector<std::string>& arguments) {
  OwnedDocument document;
  document->SetVersion(10);
  for (int i = 0; i < 400; ++i) {
    FactoryValues factory;
    factory.name = "FP" + std::to_string(i);
    factory.path = std::string(300, 'p');
    factory.parts.push_back({"L" + std::to_string(i), "", false, false, false, "", "", ""});
    document.Add(factory);
  }
  std::vector<char> path = Chars(arguments.at(0));
  const bool written = document->Write(path.data(), false, false);
  return written ? 1 : document->GetVersion() == 11 ? 0 : 2;
}
const varez_test::ChildRegistration kWriteOverTheLimit("write-over-the-limit", &WriteOverTheLimit);

TEST(WriteFailure, FalseThePreviousTextStaysAndSoDoesTheBackup) {
  if (!varez_test::CanLimitFileSize()) {
    GTEST_SKIP() << "Windows has no file size limit per process; the write path's failures "
                    "are injected at every step in the fault tests instead";
  }
  TempDir dir;
  const std::string file = dir.File("board.map");
  const std::string previous =
      "Version: 10\n\nFPT: \"OLD\" \nFPH: \"\"\nQVP: \"o\" \"NoSeries\" F F F\n\n";
  WriteBytes(file, previous);

  varez_test::ChildProcess child("write-over-the-limit", {file}, kFileSizeLimit);
  EXPECT_EQ(child.Wait(), 0) << "1: Write claimed success; 2: version off; -1: killed";

  EXPECT_EQ(ReadBytes(file), previous);
  std::vector<std::string> backups;
  for (const std::string& entry : dir.Entries()) {
    if (std::regex_match(entry, std::regex("board_[0-9]{8}_[0-9]{6}\\.edm"))) {
      backups.push_back(entry);
    }
  }
  ASSERT_EQ(backups.size(), 1u) << "the backup stays although keepBackup is false";
  EXPECT_EQ(ReadBytes(dir.File(backups[0])), previous);
  EXPECT_EQ(dir.Entries().size(), 2u) << "no temporary file is left";
}

}  // namespace
}  // namespace mapfile_test
