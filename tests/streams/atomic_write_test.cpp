// A write-out that fails, at whatever step, or a writer that dies, leaves the
// previous file whole and no temporary file behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "fault_env.h"
#include "stream_support.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace streams_test {
namespace {

using varez::platform::ErrorKind;
using varez::platform::Step;
using varez_test::FaultEnv;

// The children of the tests below, on the file given as their first
// argument, the text encrypted when the second is "encrypted".
bool EncryptedArgument(const std::vector<std::string>& arguments) {
  // A missing second argument counts as plain.
  return arguments.size() > 1 && arguments[1] == "encrypted";
}

// Writes a text too large for the child's file size limit; the exit status
// is the result of the write.
int WriteLargeText(const std::vector<std::string>& arguments) {
  ConfiguredKeys keys;
  // The enum value becomes the exit status, which the parent compares with EQV_File_WriteFailed.
  return static_cast<int>(
      Write(arguments.at(0), std::string(100000, 'n'), EncryptedArgument(arguments)));
}
// The name must match the one the test hands to ChildProcess.
const varez_test::ChildRegistration kWriteLargeText("write-large-text", &WriteLargeText);

// The two texts the killed writer alternates between. Each begins with a
// record: an encrypted file opens only as mapping text.
std::string FirstText() { return "Version: 1\n" + std::string(4 << 20, 'a'); }
// The texts differ in length and letter, 4194315 bytes against 3145740, so a cut or a mixture of
// them equals neither.
std::string SecondText() { return "Version: 2\n" + std::string(3 << 20, 'b') + "\n"; }

// Writes the two texts by turns until it is killed.
int WriteForever(const std::vector<std::string>& arguments) {
  ConfiguredKeys keys;
  const std::string first = FirstText();
  const std::string second = SecondText();
  // There is no end condition: the parent has to kill this process.
  for (int i = 0;; ++i) {
    // Starts with the second text because the test puts the first one in the file, so the first
    // write already changes the content.
    Write(arguments.at(0), i % 2 == 0 ? second : first, EncryptedArgument(arguments));
  }
}
const varez_test::ChildRegistration kWriteForever("write-forever", &WriteForever);

// Gives each test its own directory and a key setup, so that plain and encrypted writes can both
// be made.
class AtomicWriteTest : public ::testing::Test {
 protected:
  // Members are built in this order and destroyed in reverse, so no_keys_ is in place before keys_
  // and outlasts it.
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
  // One case for each step from creating the temporary file to the rename. The directory sync is
  // left out because its failure has a different result, tested further down.
  const std::vector<Case> cases = {{"create", Step::kCreate, ErrorKind::kAccessDenied, EACCES},
                                   {"write", Step::kWrite, ErrorKind::kNoSpace, ENOSPC},
                                   {"flush", Step::kFlush, ErrorKind::kIo, EIO},
                                   {"close", Step::kClose, ErrorKind::kIo, EIO},
                                   {"rename", Step::kReplace, ErrorKind::kCrossDevice, EXDEV}};
  for (const Case& c : cases) {
    for (const bool encrypted : {false, true}) {
      // Written anew for each combination, so every check starts from the same previous text.
      WriteBytes(dir_.File("f"), "previous text\n");
      {
        // The inner block ends the fault before the directory and the file are checked.
        FaultEnv faulty;
        faulty.FailStep(c.step, c.kind, c.code);
        // A failed create is reported as a file that cannot be opened; from the first write
        // onwards the result is a failed write.
        const EQV_File_RetVal expected =
            c.step == Step::kCreate ? EQV_File_CannotOpen : EQV_File_WriteFailed;
        EXPECT_EQ(Write(dir_.File("f"), "new text\n", encrypted), expected) << c.label;
        // The same fault with no previous file: the name must still not exist afterwards.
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
  // No fault is set here; the object only records the calls.
  FaultEnv recording;
  ASSERT_EQ(Write(dir_.File("f"), "new text\n", false), EQV_File_Success);
  // The text is on the disk before the rename, and the rename is made
  // durable after it.
  const std::vector<Step> expected = {Step::kResolve, Step::kInspect,      Step::kCreate,
                                      Step::kWrite,   Step::kFlush,        Step::kClose,
                                      Step::kReplace, Step::kSyncDirectory};
  EXPECT_EQ(recording.steps(), expected);
  // Call 6 is the rename and call 2 the create, so these two checks show that the file created is
  // the very one moved onto the target.
  EXPECT_EQ(recording.calls()[6].path, dir_.File("f"));
  EXPECT_EQ(recording.calls()[6].from, recording.calls()[2].path);
}

TEST_F(AtomicWriteTest, TemporaryNameThatExistsIsNotReusedButRetried) {
  WriteBytes(dir_.File("f"), "previous text\n");
  FaultEnv faulty;
  int creates = 0;
  faulty.SetFault(
      [&creates](const varez_test::FileCall& call, std::size_t, varez::platform::FileError* e) {
        // Only the first create fails: the counter is 0 then and 1 at the second. Other steps
        // return before the counter is touched.
        if (call.step != Step::kCreate || creates++ > 0) return false;
        *e = varez_test::SystemError(call.step, ErrorKind::kExists, EEXIST, call.path);
        return true;
      });
  ASSERT_EQ(Write(dir_.File("f"), "new text\n", false), EQV_File_Success);
  std::vector<std::string> created;
  for (const varez_test::FileCall& call : faulty.calls()) {
    if (call.step == Step::kCreate) created.push_back(call.path);
  }
  // The failed create is recorded too, hence two names. The assertion stops the test before the
  // indexing below could go out of range.
  ASSERT_EQ(created.size(), 2u);
  EXPECT_NE(created[0], created[1]);
  EXPECT_EQ(ReadBytes(dir_.File("f")), "new text\n");
}

TEST_F(AtomicWriteTest, FailedDirectorySyncAfterTheRenameStillReportsTheNewText) {
  WriteBytes(dir_.File("f"), "previous text\n");
  {
    FaultEnv faulty;
    // By this step the rename has taken effect, so reporting a failure would wrongly suggest that
    // the old text is still there.
    faulty.FailStep(Step::kSyncDirectory, ErrorKind::kIo, EIO);
    EXPECT_EQ(Write(dir_.File("f"), "new text\n", false), EQV_File_Success);
  }
  EXPECT_EQ(ReadBytes(dir_.File("f")), "new text\n");
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"});
}

TEST_F(AtomicWriteTest, FileSizeLimitFailsTheWritePartWay) {
  if (!varez_test::CanLimitFileSize()) {
    GTEST_SKIP() << "Windows has no file size limit per process; a failed write of the text "
                    "is injected in FailureAtAnyStepKeepsThePreviousFile instead";
  }
  // The 3000 bytes lie below the 4096 limit given to the child, while its text of 100000 letters
  // goes well beyond it.
  const std::string previous(3000, 'p');
  WriteBytes(dir_.File("f"), previous);
  for (const bool encrypted : {false, true}) {
    varez_test::ChildProcess child("write-large-text",
                                   {dir_.File("f"), encrypted ? "encrypted" : "plain"}, 4096);
    // The child must survive the limit and return the result itself; being killed by it would not
    // give this status.
    EXPECT_EQ(child.Wait(), EQV_File_WriteFailed) << (encrypted ? "encrypted" : "plain");
    EXPECT_EQ(ReadBytes(dir_.File("f")), previous);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"f"});
  }
}

TEST_F(AtomicWriteTest, WriterKilledMidWayLeavesOldOrNewText) {
  // Large texts, so that a kill often lands inside a write-out.
  const std::string first = FirstText();
  const std::string second = SecondText();
  ASSERT_EQ(Write(dir_.File("f"), first, false), EQV_File_Success);
  // The file is not reset between rounds, so each writer starts from whatever the one before left.
  for (int round = 0; round < 8; ++round) {
    varez_test::ChildProcess child("write-forever",
                                   {dir_.File("f"), round % 2 == 1 ? "encrypted" : "plain"});
    // The delay grows from 5 to 54 milliseconds, so the kills fall at different points of the
    // writing.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 + 7 * round));
    child.Kill();
    // A result of -1 stands for a killed child. A writer that ended by itself would make the round
    // prove nothing.
    ASSERT_EQ(child.Wait(), -1) << "round " << round << ": the writer was not killed";
    std::string text;
    roz_iefstream stream;
    std::vector<char> name = Chars(dir_.File("f"));
    // The file may be plain or encrypted, even left from an earlier round if the kill came soon,
    // so it is opened through the library to get its text instead of comparing raw bytes.
    ASSERT_EQ(QV_OpenFile(name.data(), EQV_OpenFile_Read, stream, false), EQV_File_Success)
        << "round " << round;
    text.assign(stream.rdbuf()->view());
    EXPECT_TRUE(text == first || text == second)
        << "round " << round << ": " << text.size() << " bytes";
  }
}

}  // namespace
}  // namespace streams_test
