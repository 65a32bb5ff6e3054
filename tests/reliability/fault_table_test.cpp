// Every file operation of a read or a write fails in turn, with each error of
// its kind, on the model file system: the result says so, the file keeps its
// old text whole, no temporary file is left, the backup is there exactly
// when the write needs it, and the message names the step and the system's
// reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mapfile/document_access.h"
#include "model_env.h"
#include "reliability_support.h"
#include "streams/buffer_access.h"
#include "varez/diagnostics.h"
#include "varez/document.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"
#include "varez/write_report.h"

namespace reliability_test {
namespace {

using varez::platform::Step;
using varez_test::ModelEnv;
using varez_test::ModelOp;

const char kDirectory[] = "/maps";
const char kTarget[] = "/maps/board.map";

struct Fault {
  int code;
  // For a write: bytes taken before the failure (a short write); kAll for
  // half of what was offered.
  std::size_t accepted;
  const char* label;
  // The failed operation is one the backup makes before the write's own
  // begin (it may inspect and read the file it backs up).
  bool before_the_write = false;
};
constexpr std::size_t kHalf = static_cast<std::size_t>(-1);

// The errors each step can meet on a real system.
std::vector<Fault> FaultsFor(Step step) {
  switch (step) {
    case Step::kInspect:
      return {{EACCES, 0, "EACCES"}, {EIO, 0, "EIO"}};
    case Step::kRead:
      return {{EACCES, 0, "EACCES"}, {EIO, 0, "EIO"}, {EMFILE, 0, "EMFILE"}};
    case Step::kResolve:
      return {{EACCES, 0, "EACCES"}, {ELOOP, 0, "ELOOP"}};
    case Step::kCreate:
      return {{EMFILE, 0, "EMFILE"},
              {EACCES, 0, "EACCES"},
              {ENOSPC, 0, "ENOSPC"},
              {EEXIST, 0, "EEXIST"}};
    case Step::kWrite:
      return {{ENOSPC, 0, "ENOSPC"}, {EIO, 0, "EIO"}, {ENOSPC, kHalf, "short write"}};
    case Step::kFlush:
      return {{EIO, 0, "EIO"}};
    case Step::kClose:
      return {{EIO, 0, "EIO"}};
    case Step::kReplace:
      return {{EXDEV, 0, "EXDEV"}, {EIO, 0, "EIO"}};
    case Step::kSyncDirectory:
      return {{EIO, 0, "EIO"}};
    case Step::kLink:
      return {{EIO, 0, "EIO"}};
    case Step::kRemove:
      return {{EIO, 0, "EIO"}, {EACCES, 0, "EACCES"}};
  }
  return {};
}

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool OnBackup(const ModelOp& op) {
  const std::string name = NameOf(op.path);
  const std::size_t mark = name.rfind(".tmp-");
  return IsBackupName(mark == std::string::npos ? name : name.substr(0, mark));
}

// One run of an operation on a fresh model, with at most one fault.
class Scenario {
 public:
  virtual ~Scenario() = default;
  // Puts the model in its starting state; nothing recorded.
  virtual void SetUp(ModelEnv& model) = 0;
  // Runs the operation and checks what it left; `fault` is null on the run
  // that only counts the operations.
  virtual void Run(ModelEnv& model, const ModelOp* failed, const Fault* fault,
                   const std::string& where) = 0;
};

struct Figures {
  std::size_t operations = 0;  // steps of the operation, over all scenarios
  std::size_t faults = 0;      // runs with one fault injected
  std::size_t full_disks = 0;  // runs on a disk that stays full
};

// Temporary files left where every removal of them failed, each named by
// the report; counted over all runs.
std::size_t g_named_leftovers = 0;

// Fails each operation of the scenario in turn with each error of its step,
// then runs it on disks too small for it.
Figures EveryFault(const std::function<std::unique_ptr<Scenario>()>& make, const std::string& label,
                   bool full_disks) {
  Figures figures;
  std::vector<ModelOp> trace;
  std::size_t used_before = 0;
  {
    ModelEnv model;
    std::unique_ptr<Scenario> scenario = make();
    scenario->SetUp(model);
    model.ClearOps();
    for (const auto& [path, bytes] : model.Files()) used_before += bytes.size();
    scenario->Run(model, nullptr, nullptr, label + ", no fault");
    trace = model.ops();
  }
  figures.operations = trace.size();
  // A write's own work begins with its resolve of the target before it
  // creates its temporary file; what comes before is the backup's.
  std::size_t write_begins = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].step != Step::kCreate || OnBackup(trace[i])) continue;
    for (std::size_t j = i; j-- > 0;) {
      if (trace[j].step == Step::kResolve && trace[j].path == kTarget) {
        write_begins = j;
        break;
      }
    }
    break;
  }
  std::size_t written = 0;
  for (std::size_t n = 0; n < trace.size(); ++n) {
    if (trace[n].step == Step::kWrite) written += trace[n].size;
    for (Fault fault : FaultsFor(trace[n].step)) {
      fault.before_the_write = n < write_begins;
      ModelEnv model;
      std::unique_ptr<Scenario> scenario = make();
      scenario->SetUp(model);
      model.ClearOps();
      const std::size_t accepted = fault.accepted == kHalf ? trace[n].size / 2 : fault.accepted;
      model.FailOperation(n, fault.code, accepted);
      const std::string where = label + ", operation " + std::to_string(n) + " (" +
                                varez::platform::StepName(trace[n].step) + " " + trace[n].path +
                                ") fails with " + fault.label;
      scenario->Run(model, &trace[n], &fault, where);
      ++figures.faults;
      if (::testing::Test::HasFailure()) return figures;
    }
  }
  if (!full_disks) return figures;
  // A disk that stays full: room for the files there and `extra` bytes more.
  const std::size_t step = written / 97 + 1;
  for (std::size_t extra = 0; extra <= written; extra += step) {
    ModelEnv model;
    std::unique_ptr<Scenario> scenario = make();
    scenario->SetUp(model);
    model.ClearOps();
    model.SetCapacity(used_before + extra);
    scenario->Run(model, nullptr, nullptr,
                  label + ", disk full after " + std::to_string(extra) + " more bytes");
    ++figures.full_disks;
    if (::testing::Test::HasFailure()) return figures;
  }
  return figures;
}

// Whether the message of a failure names the step and the system's reason.
void ExpectMessage(const varez::platform::FileError& error, const ModelOp& failed,
                   const Fault& fault, const std::string& where) {
  const std::string message = error.Describe();
  const Step shown = failed.step == Step::kWrite ? Step::kWrite : failed.step;
  EXPECT_EQ(error.step, shown) << where << ": " << message;
  EXPECT_NE(message.find(varez::platform::StepName(shown)), std::string::npos)
      << where << ": " << message;
  EXPECT_NE(message.find(std::strerror(fault.code)), std::string::npos) << where << ": " << message;
  // The file it names (a temporary name differs from run to run).
  const std::string name = NameOf(failed.path);
  EXPECT_NE(message.find(name.substr(0, name.rfind(".tmp-"))), std::string::npos)
      << where << ": " << message;
}

class FaultTableTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { totals_ = Figures(); }
  static void TearDownTestSuite() {
    std::printf(
        "fault table: %zu operations of %zu scenarios, %zu faults injected, %zu full disks, %zu "
        "temporary files left where their removal failed (all named)\n",
        totals_.operations, scenarios_, totals_.faults, totals_.full_disks, g_named_leftovers);
  }
  void Add(const Figures& figures) {
    totals_.operations += figures.operations;
    totals_.faults += figures.faults;
    totals_.full_disks += figures.full_disks;
    ++scenarios_;
  }

  TestKeys keys_;
  static Figures totals_;
  static std::size_t scenarios_;
};
Figures FaultTableTest::totals_;
std::size_t FaultTableTest::scenarios_ = 0;

// --- Write ----------------------------------------------------------------------

class WriteScenario : public Scenario {
 public:
  // With `removals_fail`, besides the fault of the run, every removal of a
  // temporary name fails (each is tried twice).
  WriteScenario(bool encrypted, bool keep_backup, bool after_remove, bool removals_fail)
      : encrypted_(encrypted),
        keep_backup_(keep_backup),
        after_remove_(after_remove),
        removals_fail_(removals_fail) {}

  void SetUp(ModelEnv& model) override {
    model.AddDirectory(kDirectory);
    std::vector<char> path = Chars(kTarget);
    {
      OwnedDocument old_document;
      Fill(old_document, Generation(1));
      old_document->SetVersion(0);
      ASSERT_TRUE(old_document->Write(path.data(), false, encrypted_));
    }
    old_bytes_ = model.Bytes(kTarget);
    old_text_ = *PlainText(old_bytes_);
    std::vector<FactoryValues> next;
    if (after_remove_) {
      // The old file read back, less one factory part.
      ASSERT_EQ(document_->Read(path.data(), encrypted_), EQV_RM_Success);
      next = Generation(1);
      for (FactoryValues& factory : next) {
        for (LibPartValues& part : factory.parts) {
          // As the reader takes them: paths with the platform's delimiter.
          QV_FixPathDelimiters(part.generic_path.data());
          QV_FixPathDelimiters(part.path.data());
          if (part.subseries.empty()) part.subseries = "NoSeries";
        }
      }
      ASSERT_EQ(RemoveAndFree(document_, next[1]), EQV_RM_Success);
      next.erase(next.begin() + 1);
    } else {
      next = Generation(2);
      Fill(document_, next);
      document_->SetVersion(1);
    }
    version_before_ = document_->GetVersion();
    new_text_ = TextOf(next, version_before_ + 1);
    if (removals_fail_) model.FailRemovals(".tmp-", EIO);
  }

  void Run(ModelEnv& model, const ModelOp* failed, const Fault* fault,
           const std::string& where) override {
    std::vector<char> path = Chars(kTarget);
    // Write, with the report that says what failed.
    varez::WriteReport report;
    const bool result =
        varez::WriteMappingFile(*document_, kTarget, keep_backup_, encrypted_, report);

    // What the operations say happened.
    bool backup_made = false, backup_removal_failed = false, opened = true;
    for (const ModelOp& op : model.ops()) {
      // A backup is moved to its name, or linked to it directly (a second
      // name of the file, which never replaces one).
      if ((op.step == Step::kReplace || op.step == Step::kLink) && !op.failed &&
          IsBackupName(NameOf(op.path))) {
        backup_made = true;
      }
      if (op.step == Step::kRemove && op.failed && IsBackupName(NameOf(op.path))) {
        backup_removal_failed = true;
      }
    }
    bool fatal = false;
    bool durable = true;
    if (failed != nullptr) {
      // The write goes on without a backup when the backup fails (or makes it
      // another way), and a failed directory sync after the rename leaves the
      // new text in place.
      const bool tolerated = OnBackup(*failed) || fault->before_the_write ||
                             failed->step == Step::kSyncDirectory ||
                             (failed->step == Step::kRead && failed->path == kTarget) ||
                             (failed->step == Step::kCreate && fault->code == EEXIST);
      fatal = !tolerated;
      durable = failed->step != Step::kSyncDirectory || OnBackup(*failed);
      opened = tolerated || !(failed->step == Step::kResolve || failed->step == Step::kInspect ||
                              failed->step == Step::kCreate);
    }
    if (failed != nullptr) {
      EXPECT_EQ(result, !fatal) << where;
      // The report names the step and the system's reason.
      if (fatal) {
        EXPECT_NE(report.message().find(std::strerror(fault->code)), std::string::npos)
            << where << ": " << report.message();
        EXPECT_NE(report.failed_step(), varez::WriteStep::kNone) << where;
      }
    }
    if (failed == nullptr && !result) {
      // Only a full disk fails a run without an injected fault.
      EXPECT_NE(report.message().find(std::strerror(ENOSPC)), std::string::npos)
          << where << ": " << report.message();
    }

    if (result) {
      EXPECT_EQ(PlainText(model.Bytes(kTarget)), new_text_) << where;
      if (durable) {
        EXPECT_EQ(PlainText(model.DurableState()[kTarget]), new_text_) << where;
      }
    } else {
      EXPECT_EQ(model.Bytes(kTarget), old_bytes_) << where << ": the old file is not whole";
      EXPECT_EQ(model.DurableState()[kTarget], old_bytes_) << where;
    }
    EXPECT_EQ(document_->GetVersion(), version_before_ + (opened ? 1 : 0)) << where;

    // A temporary file stays only where its removal failed, and then the
    // report names it; one of a backup holds the old text whole.
    const std::vector<std::string>& leftovers = report.leftover_paths();
    std::size_t temporaries = 0;
    std::size_t backups = 0;
    for (const std::string& name : model.Names(kDirectory)) {
      const std::string path = std::string(kDirectory) + "/" + name;
      if (name.find(".tmp-") != std::string::npos) {
        ++temporaries;
        EXPECT_TRUE(removals_fail_) << where << ": left " << name;
        EXPECT_NE(std::find(leftovers.begin(), leftovers.end(), path), leftovers.end())
            << where << ": " << name << " is left but not named";
        // One that was moved to a backup's name is that backup under a second
        // name; one thrown away may hold part of a text.
        const bool moved =
            std::any_of(model.ops().begin(), model.ops().end(), [&](const ModelOp& op) {
              return op.step == Step::kReplace && !op.failed && op.from == path;
            });
        if (moved) {
          EXPECT_TRUE(IsBackupName(name.substr(0, name.rfind(".tmp-")))) << where << ": " << name;
          EXPECT_EQ(PlainText(model.Bytes(path)), old_text_) << where << ": " << name;
        }
        continue;
      }
      if (!IsBackupName(name)) continue;
      ++backups;
      EXPECT_EQ(PlainText(model.Bytes(std::string(kDirectory) + "/" + name)), old_text_)
          << where << ": backup " << name << " is not the old text whole";
    }
    EXPECT_EQ(leftovers.size(), temporaries) << where << ": every name the report gives is left";
    g_named_leftovers += temporaries;
    const bool backup_stays = backup_made && (keep_backup_ || !result || backup_removal_failed);
    EXPECT_EQ(backups, backup_stays ? 1u : 0u) << where;
    EXPECT_EQ(model.OpenHandles(), 0u) << where;
  }

 private:
  bool encrypted_, keep_backup_, after_remove_, removals_fail_;
  OwnedDocument document_;
  std::string old_bytes_, old_text_, new_text_;
  unsigned version_before_ = 0;
};

TEST_F(FaultTableTest, WriteKeepsTheOldTextWholeAtEveryFailure) {
  for (bool removals_fail : {false, true}) {
    for (bool encrypted : {false, true}) {
      for (bool keep : {false, true}) {
        for (bool after_remove : {false, true}) {
          const std::string label =
              std::string("Write ") + (encrypted ? "encrypted" : "plain") +
              (keep ? ", backup kept" : ", backup dropped") +
              (after_remove ? ", after Read and Remove" : "") +
              (removals_fail ? ", every removal of a temporary name failing" : "");
          const std::size_t left_before = g_named_leftovers;
          Add(EveryFault(
              [=] {
                return std::make_unique<WriteScenario>(encrypted, keep, after_remove,
                                                       removals_fail);
              },
              label, true));
          if (HasFailure()) return;
          // Every write makes and removes temporary names: failing their
          // removals must leave some.
          EXPECT_TRUE(!removals_fail || g_named_leftovers > left_before) << label;
        }
      }
    }
  }
}

// --- The backup copy over an existing file ----------------------------------------

// VAREZ::CopyMappingFile over a destination that exists: the source, a file
// under the write key, gets the destination as a second name put in place
// through a temporary name (or, where that fails, a copy).
class CopyScenario : public Scenario {
 public:
  explicit CopyScenario(bool removals_fail) : removals_fail_(removals_fail) {}

  void SetUp(ModelEnv& model) override {
    model.AddDirectory(kDirectory);
    std::vector<char> path = Chars(kTarget);
    OwnedDocument document;
    Fill(document, Generation(1));
    ASSERT_TRUE(document->Write(path.data(), false, true));
    source_bytes_ = model.Bytes(kTarget);
    model.PutFile(kCopy, "an older copy");
    if (removals_fail_) model.FailRemovals(".tmp-", EIO);
  }

  void Run(ModelEnv& model, const ModelOp*, const Fault*, const std::string& where) override {
    std::vector<char> source = Chars(kTarget), copy = Chars(kCopy);
    OwnedDocument document;
    const bool copied =
        varez::detail::DocumentAccess::CopyMappingFile(*document, source.data(), copy.data());
    EXPECT_EQ(model.Bytes(kTarget), source_bytes_) << where << ": the source changed";
    if (copied) {
      EXPECT_EQ(PlainText(model.Bytes(kCopy)), PlainText(source_bytes_)) << where;
    } else {
      EXPECT_EQ(model.Bytes(kCopy), "an older copy") << where << ": a failed copy changed it";
    }
    for (const std::string& name : model.Names(kDirectory)) {
      if (name == "board.map" || name == "board_copy.edm") continue;
      // Only where removals fail may a temporary name stay.
      EXPECT_TRUE(removals_fail_ && name.find(".tmp-") != std::string::npos)
          << where << ": left " << name;
    }
    EXPECT_EQ(model.OpenHandles(), 0u) << where;
  }

 private:
  static constexpr const char* kCopy = "/maps/board_copy.edm";
  bool removals_fail_;
  std::string source_bytes_;
};

TEST_F(FaultTableTest, BackupCopyKeepsBothFilesWholeAtEveryFailure) {
  for (bool removals_fail : {false, true}) {
    Add(EveryFault([=] { return std::make_unique<CopyScenario>(removals_fail); },
                   std::string("CopyMappingFile over a file") +
                       (removals_fail ? ", every removal of a temporary name failing" : ""),
                   false));
    if (HasFailure()) return;
  }
}

// --- Read -----------------------------------------------------------------------

class ReadScenario : public Scenario {
 public:
  explicit ReadScenario(bool encrypted) : encrypted_(encrypted) {}

  void SetUp(ModelEnv& model) override {
    model.AddDirectory(kDirectory);
    std::vector<char> path = Chars(kTarget);
    OwnedDocument old_document;
    Fill(old_document, Generation(1));
    ASSERT_TRUE(old_document->Write(path.data(), false, encrypted_));
    Fill(document_, Generation(7, 2));
    document_->SetVersion(77);
    before_ = mapfile_test::Snapshot(*document_);
  }

  void Run(ModelEnv&, const ModelOp* failed, const Fault* fault,
           const std::string& where) override {
    std::vector<char> path = Chars(kTarget);
    if (failed == nullptr) {
      VAREZ fresh;
      EXPECT_EQ(fresh.Read(path.data(), encrypted_), EQV_RM_Success) << where;
      OwnedDocument owner;
      *owner = fresh;
      return;
    }
    varez::ReadReport report;
    EXPECT_EQ(varez::ReadMappingFile(*document_, path.data(), encrypted_, &report), EQV_RM_Failure)
        << where;
    EXPECT_EQ(report.open_result, EQV_File_CannotOpen) << where;
    EXPECT_EQ(document_->GetVersion(), 77u) << where;
    EXPECT_EQ(mapfile_test::Snapshot(*document_), before_) << where << ": the document changed";
    static_cast<void>(fault);
  }

 private:
  bool encrypted_;
  OwnedDocument document_;
  std::vector<FactoryValues> before_;
};

TEST_F(FaultTableTest, ReadFailsAndLeavesTheDocumentAsItWas) {
  for (bool encrypted : {false, true}) {
    Add(EveryFault([=] { return std::make_unique<ReadScenario>(encrypted); },
                   std::string("Read ") + (encrypted ? "encrypted" : "plain"), false));
  }
}

// --- The messages of the streams --------------------------------------------------

// A write or a read through the streams, whose failure is told by the last
// error of the stream's buffer.
class StreamScenario : public Scenario {
 public:
  StreamScenario(bool encrypted, bool reading) : encrypted_(encrypted), reading_(reading) {}

  void SetUp(ModelEnv& model) override {
    model.AddDirectory(kDirectory);
    model.PutFile(kTarget, "Version: 1\n\n");
  }

  void Run(ModelEnv& model, const ModelOp* failed, const Fault* fault,
           const std::string& where) override {
    std::vector<char> path = Chars(kTarget);
    const varez::platform::FileError* error = nullptr;
    bool succeeded = false;
    roz_iefstream input;
    roz_oefstream output;
    if (reading_) {
      succeeded =
          QV_OpenFile(path.data(), EQV_OpenFile_Read, input, encrypted_) == EQV_File_Success;
      error = &varez::detail::BufferAccess::LastError(*input.rdbuf());
    } else {
      if (QV_OpenFile(path.data(), EQV_OpenFile_Write, output, encrypted_) == EQV_File_Success) {
        output << std::string(20000, 'x') << '\n';
        succeeded = QV_CloseFile(output) == EQV_File_Success;
      }
      error = &varez::detail::BufferAccess::LastError(*output.rdbuf());
    }
    if (failed == nullptr) {
      EXPECT_TRUE(succeeded) << where;
      return;
    }
    const bool tolerated = failed->step == Step::kSyncDirectory ||
                           (failed->step == Step::kCreate && fault->code == EEXIST);
    EXPECT_EQ(succeeded, tolerated) << where;
    if (!succeeded) ExpectMessage(*error, *failed, *fault, where);
    if (!reading_ && !succeeded) {
      EXPECT_EQ(model.Bytes(kTarget), "Version: 1\n\n") << where;
      EXPECT_EQ(model.Names(kDirectory), std::vector<std::string>{"board.map"}) << where;
    }
  }

 private:
  bool encrypted_, reading_;
};

TEST_F(FaultTableTest, EveryFailureNamesItsStepAndTheSystemsReason) {
  for (bool encrypted : {false, true}) {
    for (bool reading : {false, true}) {
      Add(EveryFault([=] { return std::make_unique<StreamScenario>(encrypted, reading); },
                     std::string(reading ? "stream read " : "stream write ") +
                         (encrypted ? "encrypted" : "plain"),
                     false));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace reliability_test

namespace reliability_test {
namespace {

// Another program makes the same copy of the same file at the same moment
// (VAREZ::CopyMappingFile, which replaces its destination): it gives the
// destination's name to the file while this copy's second name is on its way
// there. The move between two names of one file does nothing, and the
// temporary name must not stay behind.
TEST(ConcurrentBackup, ANameGivenMeanwhileLeavesNoTemporaryFile) {
  TestKeys keys;
  ModelEnv model;
  model.AddDirectory(kDirectory);
  std::vector<char> path = Chars(kTarget);
  OwnedDocument document;
  Fill(document, Generation(1));
  ASSERT_TRUE(document->Write(path.data(), false, true));
  bool raced = false;
  model.SetObserver([&](std::size_t index) {
    const ModelOp& op = model.ops()[index];
    const std::size_t mark = op.path.rfind(".tmp-");
    if (op.step != Step::kLink || op.failed || mark == std::string::npos) return;
    model.AddName(kTarget, op.path.substr(0, mark));
    raced = true;
  });
  std::vector<char> copy = Chars(std::string(kDirectory) + "/board_copy.edm");
  EXPECT_TRUE(varez::detail::DocumentAccess::CopyMappingFile(*document, path.data(), copy.data()));
  model.SetObserver(nullptr);
  ASSERT_TRUE(raced) << "the copy was not made as a second name";
  for (const std::string& name : model.Names(kDirectory)) {
    EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "left " << name;
  }
}

}  // namespace
}  // namespace reliability_test
