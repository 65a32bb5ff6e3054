// How a write tells what it did: the failed step with its path and the
// system's reason, the backup it kept; backups that never replace one
// another and take their file's permission bits; the document's iterators on
// a failed open; paths that are no regular file; the write-outs beside Write.
#include "varez/write_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "fault_env.h"
#include "mapfile/backup.h"
#include "mapfile/document_access.h"
#include "mapfile/messages.h"
#include "mapfile/writer.h"
#include "mapfile_support.h"
#include "portable.h"
#include "varez/diagnostics.h"
#include "varez/outside/rirarav.h"

namespace mapfile_test {
namespace {

using varez::WriteReport;
using varez::WriteStep;
using varez::platform::ErrorKind;
using varez::platform::Step;
using varez_test::FaultEnv;

const std::string kPrevious =
    "Version: 6\n\nFPT: \"OLD\" \nFPH: \"\"\nQVP: \"o\" \"NoSeries\" F F F\n\n";

FactoryValues Factory(const std::string& name, const std::vector<std::string>& parts) {
  FactoryValues factory;
  factory.name = name;
  for (const std::string& part : parts)
    factory.parts.push_back({part, "", false, false, false, "", "", ""});
  return factory;
}

unsigned ModeOf(const std::string& path) { return varez_test::PermissionBits(path); }

// Sets the process's umask for a test and puts the old one back.
class Umask {
 public:
  explicit Umask(unsigned mask) : old_(varez_test::SetUmask(mask)) {}
  ~Umask() { varez_test::SetUmask(old_); }

 private:
  unsigned old_;
};

// Permission bits are POSIX's.
#define VAREZ_SKIP_WITHOUT_PERMISSION_BITS()                                            \
  if (varez_test::OnWindows())                                                          \
  GTEST_SKIP() << "Windows files have no permission bits; a new file takes the access " \
                  "rules its folder passes on"

class WriteReportTest : public testing::Test {
 protected:
  WriteReportTest() : file_(dir_.File("board.map")) {
    document_.Add(Factory("NEW", {"n"}));
    document_->SetVersion(6);
  }

  bool Write(bool keep_backup, bool encrypted = false) {
    return varez::WriteMappingFile(*document_, file_.c_str(), keep_backup, encrypted, report_);
  }

  std::vector<std::string> Backups() const {
    std::vector<std::string> found;
    for (const std::string& entry : dir_.Entries()) {
      if (std::regex_match(entry, std::regex("board_[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.edm"))) {
        found.push_back(entry);
      }
    }
    return found;
  }

  TempDir dir_;
  const std::string file_;
  OwnedDocument document_;
  WriteReport report_;
};

TEST_F(WriteReportTest, ASuccessTellsNothingFailedAndTheBackupKept) {
  WriteBytes(file_, kPrevious);
  ASSERT_TRUE(Write(true));
  EXPECT_TRUE(report_.written());
  EXPECT_EQ(report_.failed_step(), WriteStep::kNone);
  EXPECT_EQ(report_.message(), "");
  EXPECT_EQ(report_.backup_failure(), "");
  ASSERT_EQ(Backups().size(), 1u);
  EXPECT_EQ(report_.backup_path(), dir_.File(Backups()[0]));
  EXPECT_EQ(ReadBytes(report_.backup_path()), kPrevious);

  ASSERT_TRUE(Write(false));
  EXPECT_EQ(report_.backup_path(), "") << "deleted after success";
  EXPECT_EQ(Backups().size(), 1u) << "only the earlier, kept one";

  TempDir empty;
  const std::string fresh = empty.File("new.map");
  ASSERT_TRUE(varez::WriteMappingFile(*document_, fresh.c_str(), true, false, report_));
  EXPECT_EQ(report_.backup_path(), "") << "nothing to back up";
  EXPECT_EQ(report_.backup_failure(), "");
}

TEST_F(WriteReportTest, AFailedStepIsNamedWithItsPathAndTheSystemsReason) {
  struct Case {
    Step step;
    ErrorKind kind;
    int code;
    WriteStep told;
  };
  const std::vector<Case> cases = {
      {Step::kCreate, ErrorKind::kNoSpace, ENOSPC, WriteStep::kTempFile},
      {Step::kWrite, ErrorKind::kNoSpace, ENOSPC, WriteStep::kTempFile},
      {Step::kFlush, ErrorKind::kIo, EIO, WriteStep::kFlush},
      {Step::kClose, ErrorKind::kIo, EIO, WriteStep::kClose},
      {Step::kReplace, ErrorKind::kAccessDenied, EACCES, WriteStep::kRename},
  };
  for (const Case& c : cases) {
    WriteBytes(file_, kPrevious);
    for (const std::string& backup : Backups()) QV_DeleteFile(Chars(dir_.File(backup)).data());
    document_->SetVersion(6);
    {
      FaultEnv faulty;
      // The backup of a plain file without keys is a second name of it (a
      // link): the steps of the write-out are the first of their kind.
      faulty.FailStep(c.step, c.kind, c.code);
      EXPECT_FALSE(Write(false)) << varez::WriteStepName(c.told);
    }
    const std::string reason = std::strerror(c.code);
    EXPECT_FALSE(report_.written());
    EXPECT_EQ(report_.failed_step(), c.told);
    EXPECT_EQ(report_.reason(), reason);
    const std::string expected_path = c.step == Step::kReplace ? file_ : file_ + ".tmp-";
    EXPECT_EQ(report_.failed_path().substr(0, expected_path.size()), expected_path);
    EXPECT_EQ(report_.message(), std::string(varez::WriteStepName(c.told)) + " " +
                                     report_.failed_path() + ": " + reason);
    EXPECT_EQ(ReadBytes(file_), kPrevious);
    ASSERT_EQ(Backups().size(), 1u) << "the backup stays after a failure";
    EXPECT_EQ(report_.backup_path(), dir_.File(Backups()[0]));
  }
  // The message a tool prints.
  WriteBytes(file_, kPrevious);
  {
    FaultEnv faulty;
    faulty.FailStep(Step::kCreate, ErrorKind::kNoSpace, ENOSPC);
    EXPECT_FALSE(Write(false));
  }
  EXPECT_TRUE(std::regex_match(
      report_.message(),
      std::regex("temp file .*/board\\.map\\.tmp-[0-9a-f]{12}: No space left on device")))
      << report_.message();
  // A file that cannot be read gets no backup, and the write goes on.
  for (const std::string& backup : Backups()) QV_DeleteFile(Chars(dir_.File(backup)).data());
  FaultEnv faulty;
  faulty.FailStep(Step::kRead, ErrorKind::kIo, EIO);
  EXPECT_TRUE(Write(true)) << report_.message();
  EXPECT_EQ(report_.backup_failure(), "cannot be read: Input/output error");
  EXPECT_EQ(report_.backup_path(), "");
  EXPECT_TRUE(Backups().empty());
}

TEST_F(WriteReportTest, AReplaceThatRemovedTheTargetKeepsTheNewTextWhereItLies) {
  // Windows' ReplaceFileW (which an EFS-encrypted file takes) can give up
  // halfway: the old file is gone, the new text still lies under the
  // temporary name, and the move after it fails too. That file is then the
  // one copy of the new text: it stays, and the report names it.
  WriteBytes(file_, kPrevious);
  std::string temporary;
  {
    FaultEnv faulty;
    faulty.SetFault(
        [&](const varez_test::FileCall& call, std::size_t, varez::platform::FileError* error) {
          if (call.step != Step::kReplace) return false;
          varez::platform::FileError ignored;
          varez::platform::PlatformEnv().RemoveFile(call.path, &ignored);
          temporary = call.from;
          *error = varez_test::SystemError(call.step, ErrorKind::kTargetGone, EACCES, call.from);
          error->reason += "; " + call.path + " was removed, and its new text is kept in this file";
          return true;
        });
    EXPECT_FALSE(Write(true));
  }
  ASSERT_FALSE(temporary.empty());
  EXPECT_FALSE(report_.written());
  EXPECT_EQ(report_.failed_step(), WriteStep::kRename);
  EXPECT_EQ(report_.failed_path(), temporary);
  EXPECT_NE(report_.message().find("its new text is kept in this file"), std::string::npos)
      << report_.message();
  EXPECT_FALSE(varez_test::Exists(file_));
  const std::string kept = ReadBytes(temporary);
  EXPECT_EQ(kept.rfind("Version: 7\n", 0), 0u) << kept;
  EXPECT_NE(kept.find("FPT: \"NEW\""), std::string::npos) << kept;
  ASSERT_EQ(Backups().size(), 1u);
  EXPECT_EQ(ReadBytes(dir_.File(Backups()[0])), kPrevious) << "the old text lives on in the backup";
}

TEST_F(WriteReportTest, RefusalsBeforeAnyFileIsTouched) {
  WriteBytes(file_, kPrevious);
  OwnedDocument spoiled;
  FactoryValues factory = Factory("R1", {"p"});
  factory.cell_name = "C";
  factory.parts[0].vendor_code = "v\x1b";
  factory.parts[0].path = "a\nb";
  spoiled.Add(factory);
  EXPECT_FALSE(varez::WriteMappingFile(*spoiled, file_.c_str(), true, false, report_));
  EXPECT_EQ(report_.failed_step(), WriteStep::kValue);
  EXPECT_EQ(report_.reason(),
            "factory part \"R1\" (cell \"C\"): library part \"p\": the path \"a\\x0ab\" holds a "
            "line feed, which a mapping file cannot carry");
  EXPECT_EQ(report_.message(), "value: " + report_.reason());
  EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"board.map"});
  {
    // Without the line feed, the escape byte goes in as it is, encrypted as
    // well: the file opens again by its integrity record.
    TempDir key_dir;
    TestKey key(key_dir);
    std::vector<char> name = Chars("R1"), cell = Chars("C"), no_path = Chars("");
    QV_MapLibList* parts = spoiled->GetPartLibList(name.data(), cell.data());
    ASSERT_NE(parts, nullptr);
    parts->ResetIter();
    parts->Iter()->SetPath(no_path.data());
    ASSERT_TRUE(varez::WriteMappingFile(*spoiled, file_.c_str(), false, true, report_))
        << report_.message();
    OwnedDocument read;
    std::vector<char> path = Chars(file_);
    ASSERT_EQ(read->Read(path.data(), true), EQV_RM_Success);
    QV_MapLibList* read_parts = read->GetPartLibList(name.data(), cell.data());
    ASSERT_NE(read_parts, nullptr);
    read_parts->ResetIter();
    EXPECT_STREQ(read_parts->Iter()->GetVendorCode(), "v\x1b");
    WriteBytes(file_, kPrevious);
  }

  EXPECT_FALSE(Write(true, true)) << "no key is configured";
  EXPECT_EQ(report_.failed_step(), WriteStep::kKey);
  EXPECT_EQ(report_.reason(), "no write key is configured");
  EXPECT_EQ(ReadBytes(file_), kPrevious);

  ASSERT_TRUE(varez_test::MakeDirectory(dir_.File("sub")));
  EXPECT_FALSE(
      varez::WriteMappingFile(*document_, dir_.File("sub").c_str(), false, false, report_));
  EXPECT_EQ(report_.failed_step(), WriteStep::kTarget);
  EXPECT_EQ(report_.message(), "target " + dir_.File("sub") + ": is a directory");
}

// The next free name, never over a file, whatever stands at the name.
TEST_F(WriteReportTest, BackupsInTheSameSecondNeverReplaceOneAnother) {
  std::vector<char> path = Chars(file_);
  std::string base;
  for (;;) {
    base = varez::detail::DocumentAccess::CreateBackupPath(*document_, path.data());
    WriteBytes(base, "an earlier backup\n");
    WriteBytes(varez::mapfile::NumberedBackupName(base, 2), "another\n");
    // A dangling link where the platform lets the tests make one, a folder
    // otherwise.
    const std::string third = varez::mapfile::NumberedBackupName(base, 3);
    ASSERT_TRUE(varez_test::MakeSymlink(dir_.File("elsewhere"), third) ||
                varez_test::MakeDirectory(third) || varez_test::Exists(third));
    WriteBytes(file_, kPrevious);
    ASSERT_TRUE(Write(true));
    // Made within the same second as the names above, or try again.
    if (report_.backup_path().rfind(base.substr(0, base.size() - 4), 0) == 0) break;
    for (const std::string& entry : dir_.Entries()) QV_DeleteFile(Chars(dir_.File(entry)).data());
  }
  EXPECT_EQ(report_.backup_path(), varez::mapfile::NumberedBackupName(base, 4));
  EXPECT_EQ(ReadBytes(report_.backup_path()), kPrevious);
  EXPECT_EQ(ReadBytes(base), "an earlier backup\n");
  EXPECT_EQ(ReadBytes(varez::mapfile::NumberedBackupName(base, 2)), "another\n");
  EXPECT_FALSE(varez_test::Exists(dir_.File("elsewhere")))
      << "a link at a backup name is no way out";

  // And one write after another, each keeping its backup.
  const std::string first = report_.backup_path();
  ASSERT_TRUE(Write(true));
  EXPECT_NE(report_.backup_path(), first);
  EXPECT_EQ(ReadBytes(first), kPrevious);
}

// Where a file system has no hard links, the backup still never replaces a
// file: its name is looked at first.
TEST_F(WriteReportTest, WithoutHardLinksABackupIsStillMadeAndStillReplacesNothing) {
  WriteBytes(file_, kPrevious);
  // No link can be made, and the first move that must not replace fails as
  // it does there; the write-out's own move replaces, as always.
  FaultEnv faulty;
  int moves = 0;
  faulty.SetFault([&moves](const varez_test::FileCall& call, std::size_t,
                           varez::platform::FileError* error) {
    const bool fails = call.step == Step::kLink || (call.step == Step::kReplace && moves++ == 0);
    if (fails)
      *error = varez_test::SystemError(call.step, ErrorKind::kNotSupported, EPERM, call.path);
    return fails;
  });
  ASSERT_TRUE(Write(true)) << report_.message();
  EXPECT_EQ(report_.backup_failure(), "");
  ASSERT_EQ(Backups().size(), 1u);
  EXPECT_EQ(ReadBytes(report_.backup_path()), kPrevious);

  // A name taken already is passed over there as well.
  const std::string first = report_.backup_path();
  WriteBytes(first, "kept\n");
  faulty.SetFault(
      [&first](const varez_test::FileCall& call, std::size_t, varez::platform::FileError* error) {
        const bool fails =
            call.step == Step::kLink || (call.step == Step::kReplace && call.path == first);
        if (fails)
          *error = varez_test::SystemError(call.step, ErrorKind::kNotSupported, EPERM, call.path);
        return fails;
      });
  ASSERT_TRUE(Write(true)) << report_.message();
  if (report_.backup_path().rfind(first.substr(0, first.size() - 4), 0) == 0) {
    EXPECT_EQ(report_.backup_path(), varez::mapfile::NumberedBackupName(first, 2));
  }
  EXPECT_EQ(ReadBytes(first), "kept\n");
}

TEST(BackupNames, NumberedBeforeTheExtension) {
  EXPECT_EQ(varez::mapfile::NumberedBackupName("C:\\maps\\board_20261223_101500.edm", 2),
            "C:\\maps\\board_20261223_101500_2.edm");
  EXPECT_EQ(varez::mapfile::NumberedBackupName("board_20261223_101500.edm", 13),
            "board_20261223_101500_13.edm");
  EXPECT_EQ(varez::mapfile::NumberedBackupName("x", 2), "x_2");
}

TEST_F(WriteReportTest, ABackupHasItsFilesPermissionBits) {
  VAREZ_SKIP_WITHOUT_PERMISSION_BITS();
  Umask mask(022);
  for (const unsigned mode : {0600u, 0640u, 0604u, 0644u}) {
    WriteBytes(file_, kPrevious);
    ASSERT_TRUE(varez_test::SetPermissionBits(file_, mode));
    ASSERT_TRUE(Write(true));
    EXPECT_EQ(ModeOf(report_.backup_path()), mode) << std::oct << mode;
    EXPECT_EQ(ModeOf(file_), mode) << "the file keeps its bits";
    QV_DeleteFile(Chars(report_.backup_path()).data());
  }
}

TEST_F(WriteReportTest, TextWrittenFromAnotherFileIsNeverWiderThanItsSource) {
  VAREZ_SKIP_WITHOUT_PERMISSION_BITS();
  Umask mask(0);
  const std::string text = "Version: 1\n\n";
  const std::string source = dir_.File("source.map");
  const std::string missing = dir_.File("missing");
  WriteBytes(source, text);
  ASSERT_TRUE(varez_test::SetPermissionBits(source, 0640));
  struct Case {
    const char* permissions_of;
    bool private_text;
    unsigned expected;
  };
  const std::vector<Case> cases = {
      {nullptr, false, 0666},         // a new file: 0666 less the umask (here none)
      {source.c_str(), false, 0640},  // no more than the source's bits
      {nullptr, true, 0600},          // decrypted text: no more than 0600
      {source.c_str(), true, 0600},  {missing.c_str(), false, 0666},  // standard input has no bits
  };
  for (const Case& c : cases) {
    const std::string out = dir_.File("out.map");
    QV_DeleteFile(Chars(out).data());
    ASSERT_TRUE(varez::WriteMappingText(out.c_str(), text.data(), text.size(), false,
                                        c.permissions_of, c.private_text, report_))
        << report_.message();
    EXPECT_EQ(ModeOf(out), c.expected) << (c.permissions_of ? c.permissions_of : "-");
    EXPECT_EQ(ReadBytes(out), text);
  }
  // An existing output keeps its bits, but never more than the limit.
  const std::string out = dir_.File("out.map");
  ASSERT_TRUE(varez_test::SetPermissionBits(out, 0644));
  ASSERT_TRUE(varez::WriteMappingText(out.c_str(), text.data(), text.size(), false, nullptr, true,
                                      report_));
  EXPECT_EQ(ModeOf(out), 0600u);
}

TEST_F(WriteReportTest, AFailedOpenLeavesTheIteratorsAndTheVersionAsTheyWere) {
  OwnedDocument document;
  document.Add(Factory("A", {"a1", "a2", "a3"}));
  document->SetVersion(4);
  std::vector<char> name = Chars("A"), cell = Chars("");
  QV_MapLibList* list = document->GetPartLibList(name.data(), cell.data());
  ASSERT_NE(list, nullptr);
  list->ResetIter();
  ASSERT_NE(list->Iter(), nullptr);  // the walk stands after a1

  std::vector<char> missing = Chars(dir_.File("no/such/dir/board.map"));
  EXPECT_FALSE(document->Write(missing.data(), false, false));
  EXPECT_EQ(document->GetVersion(), 4u);
  QV_MapLibPart* next = list->Iter();
  ASSERT_NE(next, nullptr);
  char part[QV_MAP_NAME_SIZE];
  next->GetName(part);
  EXPECT_STREQ(part, "a2") << "the walk goes on where it stood";

  std::vector<char> good = Chars(file_);
  ASSERT_TRUE(document->Write(good.data(), false, false));
  EXPECT_EQ(document->GetVersion(), 5u);
  EXPECT_EQ(list->Iter(), nullptr) << "a written list's walk stands after its last part";
}

// Over a file, Write makes the text in one pass, in room the old file's length
// suggests, before it opens anything. Whatever that length (none, far too
// short, exactly the text's, far too long) and whatever the values (a double
// quote sends the text back to being measured first), the file gets the
// document's text; a failed open leaves the walk of a list and the version
// as they were, and a written list's walk stands after its last part.
TEST_F(WriteReportTest, OverAFileTheTextIsTheDocumentsWhateverTheOldFilesLength) {
  for (const bool quoted : {false, true}) {
    OwnedDocument document;
    document.Add(Factory(quoted ? "A \"1\"" : "A", {"a1", "a2", "a3"}));
    document.Add(Factory("B", {"b1"}));
    document->SetVersion(9);
    std::string expected;
    ASSERT_TRUE(varez::mapfile::FormatMappingText(*document, 10, expected));
    std::vector<char> name = Chars(quoted ? "A \"1\"" : "A"), cell = Chars("");
    QV_MapLibList* list = document->GetPartLibList(name.data(), cell.data());
    ASSERT_NE(list, nullptr);
    for (const std::string& old : {std::string(), std::string(10, 'x'),
                                   std::string(expected.size(), 'x'), std::string(1 << 20, 'x')}) {
      const std::string where = std::string(quoted ? "quoted, " : "") + "old file of " +
                                std::to_string(old.size()) + " bytes";
      WriteBytes(file_, old);
      document->SetVersion(9);
      list->ResetIter();
      ASSERT_NE(list->Iter(), nullptr) << where;  // the walk stands after a1
      std::vector<char> path = Chars(file_);
      {
        FaultEnv faulty;
        faulty.FailStep(Step::kCreate, ErrorKind::kNoSpace, ENOSPC);
        EXPECT_FALSE(document->Write(path.data(), false, false)) << where;
      }
      EXPECT_EQ(document->GetVersion(), 9u) << where;
      EXPECT_EQ(ReadBytes(file_), old) << where;
      QV_MapLibPart* next = list->Iter();
      ASSERT_NE(next, nullptr) << where;
      char part[QV_MAP_NAME_SIZE];
      next->GetName(part);
      EXPECT_STREQ(part, "a2") << where << ": the walk goes on where it stood";
      for (const std::string& backup : Backups()) QV_DeleteFile(Chars(dir_.File(backup)).data());

      ASSERT_TRUE(document->Write(path.data(), false, false)) << where;
      EXPECT_EQ(document->GetVersion(), 10u) << where;
      EXPECT_EQ(ReadBytes(file_), expected) << where;
      EXPECT_EQ(list->Iter(), nullptr) << where << ": a written list's walk stands after its end";
      EXPECT_TRUE(Backups().empty()) << where;
    }
  }
}

// Nothing blocks on a pipe, and nothing is put in place of one or of a
// directory.
TEST_F(WriteReportTest, PipesAndDirectoriesAreRefusedNotWaitedOn) {
  const std::string pipe = dir_.File("pipe.map");
  // Windows has no FIFOs among its files: the folder alone there.
  std::vector<std::string> paths = {dir_.File("sub.map")};
  std::vector<std::string> entries = {"sub.map"};
  if (varez_test::MakeFifo(pipe)) {
    paths.insert(paths.begin(), pipe);
    entries.insert(entries.begin(), "pipe.map");
  }
  ASSERT_TRUE(varez_test::MakeDirectory(dir_.File("sub.map")));
  {
    const varez_test::Deadline deadline(20);  // a call that waits on the pipe ends the test
    for (const std::string& path : paths) {
      std::vector<char> chars = Chars(path);
      VAREZ document;
      EXPECT_EQ(document.Read(chars.data(), false), EQV_RM_Failure) << path;
      EXPECT_EQ(document.DoesQvmContainQuotes(chars.data(), false), EQV_RM_Failure) << path;
      EXPECT_FALSE(document.Write(chars.data(), true, false)) << path;
      varez::ReadDiagnostics diagnostics;
      EXPECT_EQ(varez::ReadMappingFile(document, path.c_str(), false, diagnostics), EQV_RM_Failure);
      EXPECT_EQ(diagnostics.open_result(), EQV_File_CannotOpen);
      EXPECT_FALSE(varez::WriteMappingFile(document, path.c_str(), true, false, report_));
      EXPECT_EQ(report_.failed_step(), WriteStep::kTarget) << path;
      EXPECT_EQ(report_.backup_path(), "") << path;
    }
  }
  if (paths.size() == 2) {
    EXPECT_TRUE(varez_test::IsFifo(pipe)) << "the pipe is still a pipe";
  }
  EXPECT_EQ(dir_.Entries(), entries);
}

TEST_F(WriteReportTest, TheTextAndTheBytesOfAWriteWithoutTheWrite) {
  std::string text, reason;
  ASSERT_TRUE(varez::FormatMappingText(*document_, &text, &reason));
  EXPECT_EQ(text, "Version: 7\n\nFPT: \"NEW\" \nFPH: \"\"\nQVP: \"n\" \"NoSeries\" F F F\n\n");
  EXPECT_EQ(document_->GetVersion(), 6u) << "nothing changes";

  std::string bytes;
  ASSERT_TRUE(varez::EncodeMappingText(text.data(), text.size(), false, &bytes, &reason));
  EXPECT_EQ(bytes, text);
  EXPECT_FALSE(varez::EncodeMappingText(text.data(), text.size(), true, &bytes, &reason));
  EXPECT_EQ(reason, "no write key is configured");

  TestKey key(dir_);
  ASSERT_TRUE(varez::EncodeMappingText(text.data(), text.size(), true, &bytes, &reason)) << reason;
  // The text and its integrity record of 70 bytes.
  EXPECT_EQ(bytes.size(), 56 + 16 * ((text.size() + 70) / 16 + 1));
  std::string decoded;
  ASSERT_EQ(varez::DecodeMappingBytes(bytes.data(), bytes.size(), &decoded, &reason),
            EQV_File_Success);
  EXPECT_EQ(decoded, text);
  // What would not open again once encrypted is not encrypted.
  const std::string junk = "# a note\nVersion: 1\n";
  EXPECT_FALSE(varez::EncodeMappingText(junk.data(), junk.size(), true, &bytes, &reason));
  EXPECT_EQ(bytes, "");
  EXPECT_FALSE(varez::WriteMappingText(file_.c_str(), junk.data(), junk.size(), true, nullptr,
                                       false, report_));
  EXPECT_EQ(report_.failed_step(), WriteStep::kValue);
  EXPECT_FALSE(varez_test::Exists(file_));
}

// An encrypted write-out takes a text whose first line is a record as the
// reader finds it: its tag behind any white space the reader skips, carriage
// returns among it. What it takes reads back with the reader's version.
TEST_F(WriteReportTest, AnEncryptedTextNeedsAFirstRecordAsTheReaderFindsIt) {
  TestKey key(dir_);
  struct Case {
    std::string text;
    bool taken;
  };
  const Case cases[] = {
      {"\rVersion: 3\n\n", true},
      {" \t\r Version: 3\n", true},
      {"\xEF\xBB\xBF\rVersion: 3\n", true},
      {"Version:\r3\n", true},
      {"\rFPT: \"A\"\nVersion: 3\n", true},
      {"\r\nVersion: 3\n", false},  // the first line is empty
      {"\rVersion:3\n", false},     // a tag joined to its value is no tag
      {"\rversion: 3\n", false},
  };
  for (const Case& c : cases) {
    const std::string shown = varez::mapfile::Shown(c.text);
    std::string bytes, reason;
    EXPECT_EQ(varez::EncodeMappingText(c.text.data(), c.text.size(), true, &bytes, &reason),
              c.taken)
        << shown << ": " << reason;
    EXPECT_EQ(varez::WriteMappingText(file_.c_str(), c.text.data(), c.text.size(), true, nullptr,
                                      false, report_),
              c.taken)
        << shown;
    if (!c.taken) continue;
    OwnedDocument read;
    std::vector<char> path = Chars(file_);
    ASSERT_EQ(read->Read(path.data(), true), EQV_RM_Success) << shown;
    EXPECT_EQ(read->GetVersion(), 3u) << shown;
  }
}

}  // namespace
}  // namespace mapfile_test
