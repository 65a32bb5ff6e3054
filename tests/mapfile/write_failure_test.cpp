// A write whose text cannot reach the disk: a child process whose file size
// limit lets the backup through but not the new text.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "mapfile_support.h"

namespace mapfile_test {
namespace {

constexpr rlim_t kFileSizeLimit = 64 * 1024;

// Runs in the child: exit status 0 when Write reported the failure and
// counted the version up as an opened write does, 1 when it claimed
// success, 2 when the version is off.
[[noreturn]] void WriteOverTheLimit(const std::string& file) {
  struct rlimit limit = {kFileSizeLimit, kFileSizeLimit};
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing

  OwnedDocument document;
  document->SetVersion(10);
  for (int i = 0; i < 400; ++i) {
    FactoryValues factory;
    factory.name = "FP" + std::to_string(i);
    factory.path = std::string(300, 'p');
    factory.parts.push_back({"L" + std::to_string(i), "", false, false, false, "", "", ""});
    document.Add(factory);
  }
  std::vector<char> path = Chars(file);
  const bool written = document->Write(path.data(), false, false);
  _exit(written ? 1 : document->GetVersion() == 11 ? 0 : 2);
}

TEST(WriteFailure, FalseThePreviousTextStaysAndSoDoesTheBackup) {
  TempDir dir;
  const std::string file = dir.File("board.map");
  const std::string previous =
      "Version: 10\n\nFPT: \"OLD\" \nFPH: \"\"\nQVP: \"o\" \"NoSeries\" F F F\n\n";
  WriteBytes(file, previous);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) WriteOverTheLimit(file);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: Write claimed success; 2: version off";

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
