/*
 * Lays out one file per way of spelling a path and checks what is left on disk afterwards. A fixed
 * table gives each spelling as a template with placeholders; PathFormCase makes the scratch
 * directories, then fills the template from the root's real path. It does not change the working
 * directory itself: a relative spelling reaches the file only while a WorkingDirectory on work()
 * is alive. HoldsFileAndBackup later walks the root and compares what it finds with the one file
 * and one backup expected there.
 */
#include "path_forms.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <system_error>

#include "portable.h"

namespace varez_test {
namespace {

// "Mäp Ordner" and "Übersicht ω.map" in UTF-8.
#define VAREZ_SPACED_FOLDER "M\xC3\xA4p Ordner"
// The literal is split because a hex escape takes every hex digit that follows: the "b" and "e" of
// "bersicht" would otherwise be read as part of \x9C.
#define VAREZ_SPACED_NAME \
  "\xC3\x9C"              \
  "bersicht \xCF\x89.map"

// The working directory is the root's work/ unless the last flag is set, so "../board.map" goes
// with an empty folder (the root itself) and "sub/board.map" with "work/sub".
const PathForm kForms[] = {
    {"a bare name", "board.map", "work", "board.map", false, false},
    {".\\", ".\\board.map", "work", "board.map", true, false},
    {"./", "./board.map", "work", "board.map", false, false},
    {"..\\", "..\\board.map", "", "board.map", true, false},
    {"../", "../board.map", "", "board.map", false, false},
    {"sub\\", "sub\\board.map", "work/sub", "board.map", true, false},
    {"sub/", "sub/board.map", "work/sub", "board.map", false, false},
    {"absolute", "{root}\\work\\board.map", "work", "board.map", true, false},
    {"absolute with '/'", "{root/}/work/board.map", "work", "board.map", false, false},
    {"drive-relative", "{drive}board.map", "work", "board.map", true, false},
    {"drive-relative in a folder", "{drive}sub/board.map", "work/sub", "board.map", true, false},
    {"root-relative", "\\{below-drive}\\work\\board.map", "work", "board.map", true, false},
    {"verbatim \\\\?\\", "\\\\?\\{root}\\work\\board.map", "work", "board.map", true, false},
    {"beyond 260 characters", "sub\\{long}\\{long}\\board.map", "work/sub/{long}/{long}",
     "board.map", true, false},
    {"beyond 260 characters, absolute with '/'", "{root/}/work/sub/{long}/{long}/board.map",
     "work/sub/{long}/{long}", "board.map", false, false},
    {"spaces and non-ASCII letters", VAREZ_SPACED_FOLDER "\\" VAREZ_SPACED_NAME,
     "work/" VAREZ_SPACED_FOLDER, VAREZ_SPACED_NAME, true, false},
    {"spaces and non-ASCII letters with '/'", VAREZ_SPACED_FOLDER "/" VAREZ_SPACED_NAME,
     "work/" VAREZ_SPACED_FOLDER, VAREZ_SPACED_NAME, false, false},
    {"another drive", "{root}\\board.map", "", "board.map", true, true},
    {"another drive with '/'", "{root/}/board.map", "", "board.map", true, true},
    {"another drive, drive-relative", "{drive}{below-drive}\\board.map", "", "board.map", true,
     true},
};

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// expanded again. `from` must not be empty, or the loop would never end.
void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (std::size_t at = text->find(from); at != std::string::npos;
       at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

std::string WithDelimiter(std::string path, char delimiter) {
  for (char& c : path) {
    // On POSIX a backslash is an ordinary character in a name, so it is left alone there.
    if (c == '/' || (c == '\\' && OnWindows())) c = delimiter;
  }
  return path;
}

// The files under `folder`, each after `prefix`, with '/' between names.
void AddFilesUnder(const std::string& folder, const std::string& prefix,
                   std::vector<std::string>* files) {
  // Only files are listed, so empty directories, such as an unused work/sub, do not count as
  // leftovers.
  for (const DirectoryEntry& entry : ListDirectory(folder)) {
    if (entry.directory) {
      AddFilesUnder(folder + "/" + entry.name, prefix + entry.name + "/", files);
    } else {
      files->push_back(prefix + entry.name);
    }
  }
}

}  // namespace

// Hands out the whole table on every platform; windows_only and other_drive are left for the
// caller to check.
std::span<const PathForm> PathForms() { return kForms; }

std::string OtherDrive(std::string* why) {
  const std::string drive = VAREZ_TEST_OTHER_DRIVE;
  if (!OnWindows()) {
    *why = "POSIX has no drives";
    return "";
  }
  if (drive.empty()) {
    *why = "this test run maps no other drive (under wine it maps Y:, tests/CMakeLists.txt)";
    return "";
  }
  std::error_code error;
  // The delimiter matters: "Y:" alone means the current directory on that drive, "Y:\" its root.
  if (!std::filesystem::is_directory(FsPath(drive + "\\"), error)) {
    *why = "drive " + drive +
           " does not exist: the test run maps it in the wine prefix (cmake/wine-other-drive.sh)";
    return "";
  }
  return drive;
}

// Keeps a reference to `form`, which must outlive this object; the entries of PathForms() are
// static and do.
PathFormCase::PathFormCase(const PathForm& form) : form_(form) {
  std::string why;
  if (form.other_drive) {
    // The reason in `why` is dropped here, so a test asks OtherDrive() itself before it lays out
    // such a form.
    root_ = std::make_unique<TempDir>(OtherDrive(&why));
    apart_ = std::make_unique<TempDir>();
    work_ = apart_->path();
  } else {
    root_ = std::make_unique<TempDir>();
    work_ = root_->File("work");
  }
  const std::string root = root_->path();
  // Two such folders make 300 characters, past 260 whatever the root's length, while each name
  // stays below the usual limit of 255.
  const std::string long_name(150, 'd');
  std::string folder = form.folder;
  ReplaceAll(&folder, "{long}", long_name);
  folder_ = folder.empty() ? root : root + "/" + folder;
  file_ = folder_ + "/" + form.name;
  std::error_code error;
  std::filesystem::create_directories(FsPath(root_->File("work/sub")), error);
  std::filesystem::create_directories(FsPath(folder_), error);

  spelled_ = form.spelled;
  const char native = OnWindows() ? '\\' : '/';
  ReplaceAll(&spelled_, "{root/}", WithDelimiter(root, '/'));
  ReplaceAll(&spelled_, "{root}", WithDelimiter(root, native));
  // "C:" and what follows "C:\".
  const bool has_drive = root.size() >= 3 && root[1] == ':';
  ReplaceAll(&spelled_, "{drive}", has_drive ? root.substr(0, 2) : "");
  // With the root C:\t\r, {drive} becomes "C:" and {below-drive} "t\r", so the root-relative form
  // reads \t\r\work\board.map. Without a drive, {drive} vanishes and {below-drive} is the whole
  // root.
  ReplaceAll(&spelled_, "{below-drive}", WithDelimiter(has_drive ? root.substr(3) : root, native));
  ReplaceAll(&spelled_, "{long}", long_name);
}

PathFormCase::~PathFormCase() = default;

::testing::AssertionResult PathFormCase::HoldsFileAndBackup(const std::string& backup_text,
                                                            std::string* backup) const {
  // The folder relative to the root, as AddFilesUnder spells it: root /t/r and folder /t/r/work
  // give "work/"; the root itself gives "".
  const std::string prefix =
      folder_.size() > root_->path().size() ? folder_.substr(root_->path().size() + 1) + "/" : "";
  const std::string name = form_.name;
  const std::string stem = name.substr(0, name.rfind('.'));
  std::vector<std::string> files;
  AddFilesUnder(root_->path(), "", &files);
  std::sort(files.begin(), files.end());
  std::string listed;
  for (const std::string& file : files) listed += "\n  " + file;
  // The inner replacement puts a backslash before each regex metacharacter, so that the path
  // matches literally. For work/board.map the pattern accepts work/board_12345678_123456.edm, also
  // with a further number such as _2 before the extension.
  const std::regex backup_name(
      std::regex_replace(prefix + stem, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
      "_[0-9]{8}_[0-9]{6}(_[0-9]+)?\\.edm");
  // The count is tested first: the lines below rely on exactly two entries, one of them the file.
  if (files.size() != 2 || std::find(files.begin(), files.end(), prefix + name) == files.end()) {
    return ::testing::AssertionFailure() << "the root holds" << listed;
  }
  const std::string& other = files[0] == prefix + name ? files[1] : files[0];
  if (!std::regex_match(other, backup_name)) {
    return ::testing::AssertionFailure() << "no backup beside the file; the root holds" << listed;
  }
  const std::string backup_path = root_->File(other);
  if (ReadBytes(backup_path) != backup_text) {
    return ::testing::AssertionFailure() << other << " holds " << ReadBytes(backup_path);
  }
  // The walk above covers only the root, so a file wrongly written to a separate working directory
  // would go unnoticed without this check.
  if (apart_ != nullptr && !apart_->Entries().empty()) {
    return ::testing::AssertionFailure() << "the working directory holds " << apart_->Entries()[0];
  }
  if (backup != nullptr) *backup = backup_path;
  return ::testing::AssertionSuccess();
}

// The old directory is saved before the change. If the change throws, the destructor does not run,
// and there is nothing to undo.
WorkingDirectory::WorkingDirectory(const std::string& path)
    : before_(Utf8(std::filesystem::current_path())) {
  std::filesystem::current_path(FsPath(path));
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  // The error_code overload is used because an exception leaving a destructor would end the test
  // process.
  std::filesystem::current_path(FsPath(before_), ignored);
}

}  // namespace varez_test
