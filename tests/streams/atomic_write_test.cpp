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

#include "fault_env.h"
#include "stream_support.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace streams_test {
namespace {

using varez::platform::ErrorKind;
using varez::platform::Step;
using varez_test::FaultEnv;

class AtomicWriteTest : public ::testing::Test {
 protected:
  NoKeys no_keys_;
  ConfiguredKeys keys_;
  TempDir dir_;
};

TEST_F(AtomicWriteTest, FailureAtAnyStepKeepsThePreviousFile) {
  struct Case {
    const char* label;
    Step step;
    ErrorKind kind;
    int code;
  };
  const std::vector<Case> cases = {{"create", Step::kCreate, ErrorKind::kAccessDenied, EACCES},
                                   {"write", Step::kWrite, ErrorKind::kNoSpace, ENOSPC},
                                   {"flush", Step::kFlush, ErrorKind::kIo, EIO},
                                   {"close", Step::kClose, ErrorKind::kIo, EIO},
                                   {"rename", Step::kReplace, ErrorKind::kCrossDevice, EXDEV}};
  for (const Case& c : cases) {
    for (const bool encrypted : {false, true}) {
      WriteBytes(dir_.File("f"), "previous text\n");
      {
        FaultEnv faulty;
        faulty.FailStep(c.step, c.kind, c.code);
        const EQV_File_RetVal expected =
            c.step == Step::kCreate ? EQV_File_CannotOpen : EQV_File_WriteFailed;
        EXPECT_EQ(Write(dir_.File("f"), "new text\n", encrypted), expected) << c.label;
        EXPECT_EQ(Write(dir_.File("fresh"), "new text\n", encrypted), expected) << c.label;
      }
      EXPECT_EQ(ReadBytes(dir_.File("f")), "previous text\n") << c.label;
      EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"})
          << c.label << ": no temporary file, and no new file where there was none";
    }
  }
}

TEST_F(AtomicWriteTest, StepsComeInTheOrderThatKeepsOldOrNewText) {
  WriteBytes(dir_.File("f"), "previous text\n");
  FaultEnv recording;
  ASSERT_EQ(Write(dir_.File("f"), "new text\n", false), EQV_File_Success);
  // The text is on the disk before the rename, and the rename is made
  // durable after it.
  const std::vector<Step> expected = {Step::kResolve, Step::kInspect,      Step::kCreate,
                                      Step::kWrite,   Step::kFlush,        Step::kClose,
                                      Step::kReplace, Step::kSyncDirectory};
  EXPECT_EQ(recording.steps(), expected);
  EXPECT_EQ(recording.calls()[6].path, dir_.File("f"));
  EXPECT_EQ(recording.calls()[6].from, recording.calls()[2].path);
}

TEST_F(AtomicWriteTest, TemporaryNameThatExistsIsNotReusedButRetried) {
  WriteBytes(dir_.File("f"), "previous text\n");
  FaultEnv faulty;
  int creates = 0;
  faulty.SetFault(
      [&creates](const varez_test::FileCall& call, std::size_t, varez::platform::FileError* e) {
        if (call.step != Step::kCreate || creates++ > 0) return false;
        *e = varez_test::SystemError(call.step, ErrorKind::kExists, EEXIST, call.path);
        return true;
      });
  ASSERT_EQ(Write(dir_.File("f"), "new text\n", false), EQV_File_Success);
  std::vector<std::string> created;
  for (const varez_test::FileCall& call : faulty.calls()) {
    if (call.step == Step::kCreate) created.push_back(call.path);
  }
  ASSERT_EQ(created.size(), 2u);
  EXPECT_NE(created[0], created[1]);
  EXPECT_EQ(ReadBytes(dir_.File("f")), "new text\n");
}

TEST_F(AtomicWriteTest, FailedDirectorySyncAfterTheRenameStillReportsTheNewText) {
  WriteBytes(dir_.File("f"), "previous text\n");
  {
    FaultEnv faulty;
    faulty.FailStep(Step::kSyncDirectory, ErrorKind::kIo, EIO);
    EXPECT_EQ(Write(dir_.File("f"), "new text\n", false), EQV_File_Success);
  }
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
  // Each begins with a record: an encrypted file opens only as mapping text.
  const std::string first = "Version: 1\n" + std::string(4 << 20, 'a');
  const std::string second = "Version: 2\n" + std::string(3 << 20, 'b') + "\n";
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
