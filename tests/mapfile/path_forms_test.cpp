// Read, the quote check and Write with its backup on a file named in every
// way a user types a path (tests/support/path_forms.h), from the working
// directory the path is spelled from: each finds, replaces and backs up
// exactly that file, and leaves nothing else behind.
#include "path_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "mapfile_support.h"
#include "portable.h"
#include "varez/read_result.h"

namespace mapfile_test {
namespace {

using varez_test::PathForm;
using varez_test::PathFormCase;

const std::string kBefore =
    "Version: 3\n\nFPT: \"R1\" \nFPH: \"\"\n"
    "QVP: \"a\" \"NoSeries\" T F F\nQVP: \"b\" \"NoSeries\" F F F\n\n";
const std::string kAfter =
    "Version: 5\n\nFPT: \"R1\" \nFPH: \"\"\n"
    "QVP: \"a\" \"NoSeries\" F F F\nQVP: \"b\" \"NoSeries\" T F F\n\n";

// The forms of `other_drive` (false: those of the working directory's
// drive) that this platform has.
void ReadWriteAndCheckEachForm(bool other_drive) {
  for (const PathForm& form : varez_test::PathForms()) {
    if ((form.windows_only && !varez_test::OnWindows()) || form.other_drive != other_drive) {
      continue;
    }
    SCOPED_TRACE(form.label);
    PathFormCase named(form);
    WriteBytes(named.file(), kBefore);
    {
      varez_test::WorkingDirectory working(named.work());
      std::vector<char> path = Chars(named.spelled());
      SCOPED_TRACE(named.spelled());
      OwnedDocument document;
      EXPECT_EQ(document->DoesQvmContainQuotes(path.data(), false), EQV_RM_Success);
      ASSERT_EQ(document->Read(path.data(), false), EQV_RM_Success);
      ASSERT_EQ(document->GetNumOfFactoryParts(), 1);
      document->SelectLibPartForFactory(Chars("R1").data(), Chars("").data(), Chars("b").data());
      ASSERT_TRUE(document->Write(path.data(), true, false));
      // Once more without keeping the backup: the one it makes goes again.
      ASSERT_TRUE(document->Write(path.data(), false, false));
    }
    EXPECT_EQ(ReadBytes(named.file()), kAfter);
    EXPECT_TRUE(named.HoldsFileAndBackup(kBefore));
  }
}

TEST(PathForms, ReadWriteBackupAndQuoteCheckReachTheFileNamed) { ReadWriteAndCheckEachForm(false); }

TEST(PathForms, AFileOnAnotherDriveIsReachedAsWell) {
  std::string why;
  if (varez_test::OtherDrive(&why).empty()) GTEST_SKIP() << why;
  ReadWriteAndCheckEachForm(true);
}

}  // namespace
}  // namespace mapfile_test
