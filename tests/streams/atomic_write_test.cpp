// A write-out that fails, at whatever step, or a writer that dies, leaves the
// previous file whole and no temporary file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "outside/files/file_ops.h"
#include "stream_support.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace streams_test {
namespace {

using varez::files::FileOps;

enum class Step { kNone, kWrite, kFlush, kSync, kClose, kRename, kSyncDirectory };

// The real calls, except that the chosen step fails as a failing disk would.
class FaultyFileOps : public FileOps {
 public:
  explicit FaultyFileOps(Step step) : step_(step) {}

  std::FILE* OpenStream(int fd) override {
    // A stream that refuses every write makes the write-out itself fail.
    return step_ == Step::kWrite ? fdopen(fd, "rb") : FileOps::OpenStream(fd);
  }
  int Flush(std::FILE* file) override {
    return step_ == Step::kFlush ? Fail(EOF) : FileOps::Flush(file);
  }
  int Sync(int fd) override { return step_ == Step::kSync ? Fail(-1) : FileOps::Sync(fd); }
  int Close(std::FILE* file) override {
    const int result = FileOps::Close(file);
    return step_ == Step::kClose ? Fail(EOF) : result;
  }
  int Rename(const char* from, const char* to) override {
    return step_ == Step::kRename ? Fail(-1) : FileOps::Rename(from, to);
  }
  int SyncDirectory(const char* directory) override {
    return step_ == Step::kSyncDirectory ? Fail(-1) : FileOps::SyncDirectory(directory);
  }

 private:
  static int Fail(int result) {
    errno = EIO;
    return result;
  }
  Step step_;
};

class AtomicWriteTest : public ::testing::Test {
 protected:
  ~AtomicWriteTest() override { varez::files::SetFileOpsForTesting(nullptr); }

  NoKeys no_keys_;
  ConfiguredKeys keys_;
  TempDir dir_;
};

TEST_F(AtomicWriteTest, FailureAtAnyStepKeepsThePreviousFile) {
  struct Case {
    const char* label;
    Step step;
  };
  const std::vector<Case> cases = {{"write", Step::kWrite},
                                   {"flush", Step::kFlush},
                                   {"sync", Step::kSync},
                                   {"close", Step::kClose},
                                   {"rename", Step::kRename}};
  for (const Case& c : cases) {
    for (const bool encrypted : {false, true}) {
      WriteBytes(dir_.File("f"), "previous text\n");
      FaultyFileOps faulty(c.step);
      varez::files::SetFileOpsForTesting(&faulty);
      EXPECT_EQ(Write(dir_.File("f"), "new text\n", encrypted), EQV_File_WriteFailed) << c.label;
      EXPECT_EQ(Write(dir_.File("fresh"), "new text\n", encrypted), EQV_File_WriteFailed)
          << c.label;
      varez::files::SetFileOpsForTesting(nullptr);
      EXPECT_EQ(ReadBytes(dir_.File("f")), "previous text\n") << c.label;
      EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"})
          << c.label << ": no temporary file, and no new file where there was none";
    }
  }
}

TEST_F(AtomicWriteTest, FailedDirectorySyncAfterTheRenameStillReportsTheNewText) {
  WriteBytes(dir_.File("f"), "previous text\n");
  FaultyFileOps faulty(Step::kSyncDirectory);
  varez::files::SetFileOpsForTesting(&faulty);
  EXPECT_EQ(Write(dir_.File("f"), "new text\n", false), EQV_File_Success);
  varez::files::SetFileOpsForTesting(nullptr);
  EXPECT_EQ(ReadBytes(dir_.File("f")), "new text\n");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"});
}

TEST_F(AtomicWriteTest, FileSizeLimitFailsTheWritePartWay) {
  const std::string previous(3000, 'p');
  WriteBytes(dir_.File("f"), previous);
  for (const bool encrypted : {false, true}) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
      _exit(static_cast<int>(Write(dir_.File("f"), std::string(100000, 'n'), encrypted)));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), EQV_File_WriteFailed) << (encrypted ? "encrypted" : "plain");
    EXPECT_EQ(ReadBytes(dir_.File("f")), previous);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"});
  }
}

TEST_F(AtomicWriteTest, WriterKilledMidWayLeavesOldOrNewText) {
  // Large texts, so that a kill often lands inside a write-out.
  const std::string first(4 << 20, 'a');
  const std::string second = std::string(3 << 20, 'b') + "\n";
  ASSERT_EQ(Write(dir_.File("f"), first, false), EQV_File_Success);
  for (int round = 0; round < 8; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) Write(dir_.File("f"), i % 2 == 0 ? second : first, round % 2 == 1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string text;
    roz_iefstream stream;
    std::vector<char> name = Chars(dir_.File("f"));
    ASSERT_EQ(QV_OpenFile(name.data(), EQV_OpenFile_Read, stream, false), EQV_File_Success)
        << "round " << round;
    text.assign(stream.rdbuf()->view());
    EXPECT_TRUE(text == first || text == second)
        << "round " << round << ": " << text.size() << " bytes";
  }
}

}  // namespace
}  // namespace streams_test
