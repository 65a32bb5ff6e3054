// The same promises on the real system: a child process whose file size
// limit (RLIMIT_FSIZE) stops its writes at every size from nothing to the
// whole new file. POSIX only: the limit and fork are what the test is about.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "reliability_support.h"

namespace reliability_test {
namespace {

using varez_test::ReadBytes;
using varez_test::TempDir;

// Runs in the child: writes generation 2 over the file and exits 1 when
// Write said true, 0 when it said false.
[[noreturn]] void WriteUnderLimit(const std::string& file, rlim_t limit, bool keep,
                                  bool encrypted) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of killing
  const rlimit size_limit{limit, limit};
  setrlimit(RLIMIT_FSIZE, &size_limit);
  OwnedDocument document;
  Fill(document, Generation(2, 3, 6000));
  document->SetVersion(1);
  std::vector<char> path = Chars(file);
  _exit(document->Write(path.data(), keep, encrypted) ? 1 : 0);
}

TEST(FileSizeLimit, EveryLimitLeavesTheOldOrTheNewTextAndAWholeBackup) {
  TestKeys keys;
  std::size_t runs = 0;
  for (bool encrypted : {false, true}) {
    for (bool keep : {false, true}) {
      TempDir dir;
      const std::string file = dir.File("board.map");
      {
        OwnedDocument old_document;
        Fill(old_document, Generation(1, 3, 3000));
        old_document->SetVersion(0);
        std::vector<char> path = Chars(file);
        ASSERT_TRUE(old_document->Write(path.data(), false, encrypted));
      }
      const std::string old_bytes = ReadBytes(file);
      const std::string old_text = *PlainText(old_bytes);
      const std::string new_text = TextOf(Generation(2, 3, 6000), 2);
      const auto container_size = [](std::size_t text) { return 56 + 16 * (text / 16 + 1); };
      const std::size_t new_size = encrypted ? container_size(new_text.size()) : new_text.size();
      // With a write key configured, every backup is a container.
      const std::size_t backup_size = container_size(old_text.size());
      for (rlim_t limit = 0; limit <= new_size + 16; limit += new_size / 40 + 1) {
        const std::string where = std::string(encrypted ? "encrypted" : "plain") +
                                  (keep ? ", backup kept" : "") + ", limit " +
                                  std::to_string(limit) + " bytes";
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) WriteUnderLimit(file, limit, keep, encrypted);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << where;
        const bool written = WEXITSTATUS(status) == 1;
        ++runs;

        EXPECT_EQ(written, limit >= new_size) << where;
        const std::string now = ReadBytes(file);
        if (written) {
          EXPECT_EQ(PlainText(now), new_text) << where;
        } else {
          EXPECT_EQ(now, old_bytes) << where << ": the old file is not whole";
        }
        std::size_t backups = 0;
        for (const std::string& name : dir.Entries()) {
          EXPECT_EQ(name.find(".tmp-"), std::string::npos) << where << ": left " << name;
          if (!IsBackupName(name)) continue;
          ++backups;
          EXPECT_EQ(PlainText(ReadBytes(dir.File(name))), old_text) << where << ": " << name;
          // Start every run from the old file without backups.
          std::remove(dir.File(name).c_str());
        }
        // A backup needs room for the old text, unless it is the old file
        // itself under a second name (a file under the write key); it stays
        // when it was made and the write failed, or when it is kept.
        const bool backup_made = encrypted || limit >= backup_size;
        EXPECT_EQ(backups, backup_made && (keep || !written) ? 1u : 0u) << where;
        if (written) varez_test::WriteBytes(file, old_bytes);
        if (HasFailure()) return;
      }
    }
  }
  std::printf("file size limit: %zu writes under a limit\n", runs);
}

}  // namespace
}  // namespace reliability_test
