// A power loss at any moment of a write leaves the old text or the new one,
// whole, and a backup that is whole: proved on the model file system, which
// keeps only what was flushed (file data) and synced (directory entries), by
// looking at every state a crash could leave after every operation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model_env.h"
#include "reliability_support.h"
#include "varez/document.h"

namespace reliability_test {
namespace {

using varez::platform::Step;
using varez_test::DiskState;
using varez_test::ModelEnv;

const char kDirectory[] = "/maps";
const char kTarget[] = "/maps/board.map";

struct Case {
  bool encrypted;
  bool keep_backup;
  bool existing;      // an old file is there
  bool after_remove;  // the new document is the old one less a factory part
};

std::string Label(const Case& c) {
  return std::string(c.encrypted ? "encrypted" : "plain") +
         (c.keep_backup ? ", backup kept" : ", backup dropped") +
         (c.existing ? ", over an old file" : ", new file") +
         (c.after_remove ? ", after Remove" : "");
}

// What a crash state holds, judged against the old and the new text.
struct Verdict {
  bool target_old = false;
  bool target_new = false;
  bool target_missing = false;
  int whole_backups = 0;
  std::vector<std::string> problems;
};

Verdict Judge(const DiskState& state, const std::optional<std::string>& old_text,
              const std::string& new_text) {
  Verdict verdict;
  const auto target = state.find(kTarget);
  if (target == state.end()) {
    verdict.target_missing = true;
  } else {
    const std::optional<std::string> text = PlainText(target->second);
    verdict.target_old = text && old_text && *text == *old_text;
    verdict.target_new = text && *text == new_text;
    if (!verdict.target_old && !verdict.target_new) {
      verdict.problems.push_back("the target holds neither the old nor the new text (" +
                                 std::to_string(target->second.size()) + " bytes)");
    }
  }
  for (const auto& [path, bytes] : state) {
    const std::string name = path.substr(path.rfind('/') + 1);
    if (path == kTarget) continue;
    if (IsBackupName(name)) {
      const std::optional<std::string> text = PlainText(bytes);
      if (text && old_text && *text == *old_text) {
        ++verdict.whole_backups;
      } else {
        verdict.problems.push_back("backup " + name + " is not the old text whole");
      }
    } else if (!IsOurTemporaryName(name)) {
      verdict.problems.push_back("an unexpected file " + name);
    }
  }
  return verdict;
}

class PowerLossTest : public ::testing::TestWithParam<Case> {
 protected:
  TestKeys keys_;
};

TEST_P(PowerLossTest, EveryCrashStateHoldsTheOldOrTheNewTextWhole) {
  const Case c = GetParam();
  ModelEnv model;
  model.AddDirectory(kDirectory);
  std::vector<char> path = Chars(kTarget);

  // The old file, written by the library itself.
  std::optional<std::string> old_text;
  OwnedDocument document;
  Fill(document, Generation(1));
  if (c.existing) {
    document->SetVersion(0);
    ASSERT_TRUE(document->Write(path.data(), false, c.encrypted));
    old_text = TextOf(Generation(1), 1);
    ASSERT_EQ(PlainText(model.Bytes(kTarget)), old_text);
  }
  ASSERT_EQ(model.Names(kDirectory).size(), c.existing ? 1u : 0u);

  std::vector<FactoryValues> next = Generation(1);
  if (c.after_remove) {
    ASSERT_EQ(RemoveAndFree(document, next[1]), EQV_RM_Success);
    next.erase(next.begin() + 1);
  }
  const std::string new_text = TextOf(next, document->GetVersion() + 1);

  bool removal_issued = false;
  bool target_replaced = false;
  std::size_t states_checked = 0;
  model.ClearOps();
  model.SetObserver([&](std::size_t index) {
    const varez_test::ModelOp& op = model.ops()[index];
    if (op.step == Step::kRemove && IsBackupName(op.path.substr(op.path.rfind('/') + 1))) {
      removal_issued = true;
    }
    if (op.step == Step::kReplace && op.path == kTarget && !op.failed) target_replaced = true;
    for (const DiskState& state : model.CrashStates()) {
      ++states_checked;
      const Verdict verdict = Judge(state, old_text, new_text);
      for (const std::string& problem : verdict.problems) {
        ADD_FAILURE() << Label(c) << ", crash after operation " << index << " ("
                      << varez::platform::StepName(op.step) << " " << op.path << "): " << problem;
      }
      if (!old_text) continue;
      // The old text is never lost: it is in the target or, once the target
      // holds the new text, in a whole backup until the write removes it.
      if (verdict.target_missing) {
        ADD_FAILURE() << Label(c) << ": the old file is gone after operation " << index;
      }
      if (verdict.target_new && !removal_issued && verdict.whole_backups == 0) {
        ADD_FAILURE() << Label(c) << ": the target holds the new text after operation " << index
                      << " but no whole backup holds the old one";
      }
    }
  });
  ASSERT_TRUE(document->Write(path.data(), c.keep_backup, c.encrypted));
  model.SetObserver(nullptr);
  EXPECT_TRUE(target_replaced);

  // Once Write has returned true, the new text survives any crash, and so
  // does a backup that is kept. A dropped backup's removal is not synced: a
  // crash may bring the whole old text back as a backup, which loses nothing.
  for (const DiskState& state : model.CrashStates()) {
    const Verdict verdict = Judge(state, old_text, new_text);
    EXPECT_TRUE(verdict.target_new) << Label(c) << ": the new text is not durable on return";
    if (c.existing && c.keep_backup) {
      EXPECT_EQ(verdict.whole_backups, 1) << Label(c);
    } else if (!c.existing) {
      EXPECT_EQ(verdict.whole_backups, 0) << Label(c);
    }
  }
  std::size_t backups = 0;
  for (const std::string& name : model.Names(kDirectory)) backups += IsBackupName(name);
  EXPECT_EQ(backups, c.existing && c.keep_backup ? 1u : 0u) << Label(c);
  EXPECT_EQ(model.OpenHandles(), 0u);
  EXPECT_GT(states_checked, model.ops().size());
  RecordProperty("crash_states_checked", static_cast<int>(states_checked));
}

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (bool encrypted : {false, true}) {
    for (bool keep : {false, true}) {
      for (bool existing : {false, true}) {
        for (bool after_remove : {false, true}) {
          cases.push_back(Case{encrypted, keep, existing, after_remove});
        }
      }
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryWrite, PowerLossTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           const Case& c = info.param;
                           return std::string(c.encrypted ? "Encrypted" : "Plain") +
                                  (c.keep_backup ? "KeepBackup" : "DropBackup") +
                                  (c.existing ? "OverOldFile" : "NewFile") +
                                  (c.after_remove ? "AfterRemove" : "");
                         });

// The judge itself: a writer that renames before it flushes, or returns
// before it syncs the directory, is caught.
TEST(PowerLossModel, CatchesAWriterThatRenamesBeforeItFlushes) {
  ModelEnv model;
  model.AddDirectory(kDirectory);
  model.PutFile(kTarget, "old text\n");
  varez::platform::Env& env = varez::platform::CurrentEnv();
  varez::platform::FileError error;
  std::FILE* file = env.CreateExclusive("/maps/board.map.tmp-000000000000",
                                        varez::platform::NewFileMode(), &error);
  ASSERT_NE(file, nullptr);
  std::fputs("new text\n", file);
  ASSERT_TRUE(env.CloseFile(file, "/maps/board.map.tmp-000000000000", &error));
  ASSERT_TRUE(env.MoveFile("/maps/board.map.tmp-000000000000", kTarget, true, &error));
  // The process sees the new text ...
  EXPECT_EQ(model.Bytes(kTarget), "new text\n");
  // ... but a crash may leave the new name over data that never reached the
  // disk, and, without a directory sync, the rename itself may be lost.
  EXPECT_EQ(model.CrashStateWithAllNames().at(kTarget), "");
  EXPECT_EQ(model.DurableState().at(kTarget), "old text\n");
  ASSERT_TRUE(env.SyncDirectoryOf(kTarget, &error));
  EXPECT_EQ(model.DurableState().at(kTarget), "");
}

}  // namespace
}  // namespace reliability_test
