// The ways a user names a file, for the tests that run the library and the
// tool on each: a bare name, ".\" and "..\", a folder with either delimiter,
// absolute paths with either delimiter, a drive-relative "C:board.map", a
// root-relative "\...", the verbatim "\\?\" form, paths beyond the old
// 260-character limit, names with spaces and non-ASCII letters, and a file
// on another drive. Each form is laid out in a fresh scratch root; its path
// is spelled from a working directory, as a user in a console types it.
#ifndef VAREZ_TESTS_SUPPORT_PATH_FORMS_H
#define VAREZ_TESTS_SUPPORT_PATH_FORMS_H

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "test_support.h"

namespace varez_test {

struct PathForm {
  const char* label;
  // The path as typed from the working directory. {root} stands for the
  // scratch root's full path with the platform's delimiter ('\' on
  // Windows), {root/} for it with '/', {drive} for its drive ("C:"),
  // {below-drive} for what follows the drive and its delimiter, {long} for
  // a folder name of 150 characters.
  const char* spelled;
  // The folder the file lies in, from the root ('/' between names, {long}
  // as above; empty: the root itself).
  const char* folder;
  const char* name;
  bool windows_only;
  // The root lies on another drive (OtherDrive()) than the working
  // directory; otherwise the working directory is the root's folder work/.
  bool other_drive;
};

// Every form, for the platform the suite runs on (those of another drive
// included; OtherDrive() tells whether they can run).
std::span<const PathForm> PathForms();

// The drive the forms of another drive use ("Y:", which the test run maps
// under wine) when it exists; empty otherwise (and always on POSIX). *why
// says why it is empty.
std::string OtherDrive(std::string* why);

// One form laid out: a fresh root with work/ and work/sub/, the file's
// folder made, the working directory (which the form's path is spelled
// from) and the file's path. The directories are removed when it goes.
class PathFormCase {
 public:
  explicit PathFormCase(const PathForm& form);
  PathFormCase(const PathFormCase&) = delete;
  PathFormCase& operator=(const PathFormCase&) = delete;
  ~PathFormCase();

  const PathForm& form() const { return form_; }
  // The path as the user types it.
  const std::string& spelled() const { return spelled_; }
  const std::string& work() const { return work_; }
  // The file's full path, and its folder's.
  const std::string& file() const { return file_; }
  const std::string& folder() const { return folder_; }

  // Whether the root holds nothing but the file and, beside it, a backup of
  // it (named "<name without extension>_<date>_<time>.edm") that holds
  // `backup_text`; and whether the working directory, where it lies apart,
  // holds nothing. *backup is the backup's full path.
  ::testing::AssertionResult HoldsFileAndBackup(const std::string& backup_text,
                                                std::string* backup = nullptr) const;

 private:
  const PathForm& form_;
  std::unique_ptr<TempDir> root_;
  std::unique_ptr<TempDir> apart_;
  std::string work_;
  std::string folder_;
  std::string file_;
  std::string spelled_;
};

// Makes `path` the working directory while it lives, then goes back.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path);
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;
  ~WorkingDirectory();

 private:
  std::string before_;
};

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_PATH_FORMS_H
