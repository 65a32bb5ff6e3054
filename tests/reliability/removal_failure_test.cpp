// A write whose removal of a temporary file fails, on real files: a shim in
// front of the C library (unlink_shim.cpp) fails the unlink of temporary
// names with EIO, once or every time, as a failing disk does. The removal is
// tried again; a name that still cannot be removed leaves the write's result
// as it is, and the report names it. POSIX only (the shim replaces the C
// library's unlink).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "fault_env.h"
#include "reliability_support.h"
#include "varez/keys.h"
#include "varez/write_report.h"

namespace reliability_test {
namespace {

using varez::platform::ErrorKind;
using varez::platform::Step;
using varez_test::TempDir;

TEST(RemovalFailure, ATemporaryNameThatStaysIsNamedAndTheResultStands) {
  struct Case {
    const char* label;
    const char* unlink_fails;  // VAREZ_FAIL_UNLINK
    bool flush_fails;          // the write's own flush fails: its text is thrown away
    bool written;
    std::size_t left;  // temporary files that stay
  };
  const Case cases[] = {
      // The backup's copy is linked to its name; its temporary name goes.
      {"the first removal fails", "1:.tmp-", false, true, 0},
      {"every removal fails", "-1:.tmp-", false, true, 1},
      // The write's own temporary file is thrown away as well.
      {"a failed write, the first removal fails", "1:.tmp-", true, false, 0},
      {"a failed write, every removal fails", "-1:.tmp-", true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir keys_dir;
    TempDir dir;
    const std::string key_file = keys_dir.File("keys");
    varez_test::WriteBytes(key_file, std::string("removal-test ") + varez_test::kKeyHex + "\n");
    std::string error;
    ASSERT_TRUE(varez::UseKeyFile(key_file.c_str(), &error)) << error;
    // A plain file while a write key is configured: its backup is a copy,
    // written to a temporary file and linked to the backup's name.
    const std::string file = dir.File("board.map");
    ASSERT_TRUE(WriteGeneration(file, 1, false, false));
    const std::string old_text = *PlainText(varez_test::ReadBytes(file));

    OwnedDocument document;
    Fill(document, Generation(2));
    document->SetVersion(1);
    varez::WriteReport report;
    bool result = false;
    {
      const varez_test::ScopedEnvironment failing("VAREZ_FAIL_UNLINK", c.unlink_fails);
      varez_test::FaultEnv faulty;
      // The backup's flush comes first, then the write's own.
      if (c.flush_fails) faulty.FailStep(Step::kFlush, ErrorKind::kIo, EIO, 1);
      result = varez::WriteMappingFile(*document, file.c_str(), false, false, report);
    }
    EXPECT_EQ(result, c.written) << report.message();
    EXPECT_EQ(report.written(), c.written);
    EXPECT_EQ(GenerationIn(file), c.written ? 2u : 1u);

    std::set<std::string> left;
    for (const std::string& name : dir.Entries()) {
      if (name == "board.map" || IsBackupName(name)) continue;
      EXPECT_NE(name.find(".tmp-"), std::string::npos) << "an unexpected file " << name;
      left.insert(dir.File(name));
    }
    EXPECT_EQ(left.size(), c.left);
    const std::vector<std::string>& named = report.leftover_paths();
    EXPECT_EQ(std::set<std::string>(named.begin(), named.end()), left)
        << "the report names exactly the temporary files left";
    for (const std::string& path : left) {
      // The backup's copy holds the old text; a thrown-away write's file
      // holds the new one, or part of it.
      const std::string name = path.substr(path.rfind('/') + 1);
      if (name.rfind("board.map.tmp-", 0) == 0) continue;
      EXPECT_EQ(PlainText(varez_test::ReadBytes(path)), old_text) << name;
    }
    varez::ClearKeys();
  }
}

}  // namespace
}  // namespace reliability_test
