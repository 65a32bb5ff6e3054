// The tool on a file named in every way a user types a path
// (tests/support/path_forms.h), run in the working directory the path is
// spelled from: a change and a check reach exactly that file, with the
// backup beside it, for every form; every command that takes a file does
// so for the forms that the system resolves least alike.
#include "path_forms.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "child_process.h"
#include "tool_fixture.h"

namespace varez_test {
namespace {

class ToolPathForms : public ToolTest {
 protected:
  // The forms of `other_drive` (false: those of the working directory's
  // drive) that this platform has, and among them those labelled `labels`
  // when it is not empty.
  static std::vector<const PathForm*> Forms(bool other_drive,
                                            const std::set<std::string>& labels = {}) {
    std::vector<const PathForm*> forms;
    for (const PathForm& form : PathForms()) {
      if ((form.windows_only && !OnWindows()) || form.other_drive != other_drive) continue;
      if (!labels.empty() && labels.count(form.label) == 0) continue;
      forms.push_back(&form);
    }
    return forms;
  }

  void SelectAndCheck(const PathForm& form) {
    SCOPED_TRACE(form.label);
    PathFormCase named(form);
    WriteBytes(named.file(), ExampleText());
    const std::string& path = named.spelled();
    const ProcessResult selected =
        VarezIn(named.work(),
                {"select", "--keep-backup", path, "CAP_100N", "CAP_100N_B", "--cell", "SMD0603"});
    EXPECT_EQ(selected.status, 0) << selected.err;
    const ProcessResult checked = VarezIn(named.work(), {"check", path});
    EXPECT_EQ(checked.out.rfind(path + ": read without errors\n", 0), 0u)
        << checked.out << checked.err;
    EXPECT_NE(ReadBytes(named.file()).find("QVP: \"CAP_100N_B\" \"NoSeries\" T"),
              std::string::npos);
    std::string backup;
    ASSERT_TRUE(named.HoldsFileAndBackup(ExampleText(), &backup));
    // The report names the backup as the path spells its folder.
    const std::string folder = path.substr(0, path.size() - std::string(form.name).size());
    EXPECT_EQ(selected.out, path +
                                ": selected \"CAP_100N_B\" for \"CAP_100N\" cell \"SMD0603\" "
                                "(version 8, plain text, backup " +
                                folder + backup.substr(backup.find_last_of("/\\") + 1) + ")\n");
  }

  // Every other command that takes a file, on the file as `form` spells it:
  // each of them reaches it (the key file named in that form too).
  void EveryCommand(const PathForm& form) {
    SCOPED_TRACE(form.label);
    PathFormCase named(form);
    WriteBytes(named.file(), ExampleText());
    const std::string& path = named.spelled();
    const std::string& work = named.work();
    const std::string keys = AlphaKeys();

    EXPECT_EQ(VarezIn(work, {"encrypt", path}, {}, keys).status, 0);
    EXPECT_TRUE(LooksEncrypted(ReadBytes(named.file())));
    const ProcessResult edited =
        VarezIn(work, {"edit", path}, {{"VISUAL", ChildCommand("vendor-editor")}}, keys);
    EXPECT_EQ(edited.status, 0) << edited.err;
    EXPECT_NE(VarezIn(work, {"show", path}, {}, keys).out.find("vendor \"K13\""),
              std::string::npos);
    EXPECT_EQ(VarezIn(work, {"rekey", path}, {}, keys).status, 0);
    EXPECT_EQ(VarezIn(work, {"decrypt", path}, {}, keys).status, 0);
    EXPECT_NE(ReadBytes(named.file()).find("VND: \"K13\""), std::string::npos);

    // diff against the example: the one vendor code differs.
    const ProcessResult diff = VarezIn(work, {"diff", CopyExample(), path});
    EXPECT_EQ(diff.status, 1) << diff.err;
    EXPECT_NE(diff.out.find("K13"), std::string::npos) << diff.out;

    // The JSON of the example, imported over the file.
    const std::string json =
        WriteFile("board.json", VarezOk({"show", "--json", CopyExample()}).out);
    const ProcessResult imported = VarezIn(work, {"import", json, "-o", path});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(ReadBytes(named.file()).find("VND: \"K12\""), std::string::npos);

    // A key file named in this form: made, then given a key.
    RemoveTree(named.file());
    const ProcessResult made = VarezIn(work, {"--key-file", path, "key", "new", "gamma"});
    EXPECT_EQ(made.status, 0) << made.err;
    const ProcessResult added = VarezIn(work, {"--key-file", path, "key", "new", "delta"});
    EXPECT_EQ(added.status, 0) << added.err;
    const std::string key_file = ReadBytes(named.file());
    EXPECT_EQ(key_file.rfind("gamma ", 0), 0u) << key_file;
    EXPECT_NE(key_file.find("\ndelta "), std::string::npos) << key_file;
  }
};

TEST_F(ToolPathForms, AChangeAndACheckReachTheFileNamed) {
  for (const PathForm* form : Forms(false)) SelectAndCheck(*form);
}

TEST_F(ToolPathForms, EveryCommandReachesTheFileNamed) {
  // Those the system resolves least alike a plain absolute path.
  const std::set<std::string> windows = {"drive-relative", "verbatim \\\\?\\",
                                         "beyond 260 characters", "spaces and non-ASCII letters"};
  const std::set<std::string> posix = {"beyond 260 characters, absolute with '/'",
                                       "spaces and non-ASCII letters with '/'"};
  for (const PathForm* form : Forms(false, OnWindows() ? windows : posix)) EveryCommand(*form);
}

TEST_F(ToolPathForms, AFileOnAnotherDriveIsReachedAsWell) {
  std::string why;
  if (OtherDrive(&why).empty()) GTEST_SKIP() << why;
  for (const PathForm* form : Forms(true)) SelectAndCheck(*form);
  for (const PathForm* form : Forms(true, {"another drive, drive-relative"})) EveryCommand(*form);
}

}  // namespace
}  // namespace varez_test
