// What the tests need of the operating system beyond standard C++, for POSIX
// and for Windows alike: the one place in the suite that names a platform
// (portable_posix.cpp, portable_windows.cpp). Suites ask here instead of
// calling POSIX or Windows functions themselves, and skip, saying why, where
// a check means nothing on the platform they run on (OnWindows()).
//
// Paths are UTF-8 throughout, as the library takes them.
#ifndef VAREZ_TESTS_SUPPORT_PORTABLE_H
#define VAREZ_TESTS_SUPPORT_PORTABLE_H

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace varez_test {

// Whether the suite runs on Windows (natively or under wine).
bool OnWindows();

// Whether permission checks do not apply to this process (root on POSIX),
// so that a file without write permission can still be written.
bool IgnoresPermissions();

// The directory for scratch files, without a trailing delimiter: $TMPDIR
// (else /tmp) on POSIX, the user's temp folder (GetTempPathW) on Windows.
std::string TempRoot();

// Makes a new directory with a unique name beginning with `prefix` in
// `parent` and returns its path; throws std::runtime_error when it cannot.
std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix);

// Makes the directory `path` (mode 0755 on POSIX). False when that fails.
bool MakeDirectory(const std::string& path);

// The path named by the UTF-8 text `path`, for std::filesystem and the
// file streams (a plain std::string would be taken in the process's code
// page on Windows), and back.
std::filesystem::path FsPath(const std::string& path);
std::string Utf8(const std::filesystem::path& path);

// An entry of a directory: its name, and whether it is a directory (a
// symbolic link or a junction is not: it is never followed).
struct DirectoryEntry {
  std::string name;
  bool directory = false;
};

// The entries of the directory `path`, without "." and "..", in no
// particular order; empty when it cannot be read. On Windows through the
// wide API with "\\?\" in front, since the standard library's listing there
// stops at 260 characters.
std::vector<DirectoryEntry> ListDirectory(const std::string& path);

// Removes `path` with everything in it, however deep (read-only files
// too); links inside are removed, never followed. False when something
// stays.
bool RemoveTree(const std::string& path);

// Sets the environment variable `name` to `value` (empty stays set, empty)
// where std::getenv sees it. False when that fails.
bool SetEnvironment(const std::string& name, const std::string& value);

// `time` as the local time of this process.
std::tm LocalTime(std::time_t time);

// Makes the file at `path` read-only (no write bits on POSIX, the read-only
// attribute on Windows), or writable again. False when that fails.
bool SetReadOnly(const std::string& path, bool read_only);

// POSIX permission bits (07777) of the file at `path`, and setting them;
// the process's umask. Windows has none: PermissionBits is 0,
// SetPermissionBits false, SetUmask does nothing there.
unsigned PermissionBits(const std::string& path);
bool SetPermissionBits(const std::string& path, unsigned bits);
// Sets the umask to `mask` and returns the one before.
unsigned SetUmask(unsigned mask);

// The hidden attribute of Windows, which a replaced file keeps; POSIX has
// none (SetHidden is false there).
bool SetHidden(const std::string& path);
bool IsHidden(const std::string& path);

// The access list (DACL) of the file at `path` in the system's notation
// (SDDL, "D:P(A;;FA;;;WD)"), and setting it; POSIX has none (empty, false).
std::string AccessList(const std::string& path);
bool SetAccessList(const std::string& path, const std::string& sddl);

// The creation time of the file at `path`, in the system's ticks (100 ns
// since 1601 on Windows), and setting it; POSIX keeps none that can be set
// (false).
bool CreationTime(const std::string& path, long long* ticks);
bool SetCreationTime(const std::string& path, long long ticks);

// Gives the file `existing` the second name `link` (a hard link). False when
// that fails.
bool MakeHardLink(const std::string& existing, const std::string& link);

// Makes `link` a symbolic link to `target` (taken relative to the link's
// directory). False where the platform does not let the tests make links
// (Windows requires a privilege for them).
bool MakeSymlink(const std::string& target, const std::string& link);

// The system's words for a file that does not exist, as the library's
// messages carry them: "No such file or directory" on POSIX; on Windows the
// text of ERROR_FILE_NOT_FOUND, without its full stop.
std::string MissingFileReason();

// Makes a FIFO (a named pipe in the file system) at `path`. False where the
// platform has none (Windows keeps its named pipes apart, under \\.\pipe\).
bool MakeFifo(const std::string& path);
// Whether `path` names a FIFO (not following a link).
bool IsFifo(const std::string& path);

// Ends the process with a message after `seconds` unless destroyed first:
// for a test that must not hang on a call that waits (alarm on POSIX, a
// watching thread on Windows).
class Deadline {
 public:
  explicit Deadline(unsigned seconds);
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline();

  struct State;

 private:
  State* state_ = nullptr;
};

// A device that swallows every write: /dev/null, NUL. Only for tests that
// check that the library never writes to one.
const char* NullDevice();

// Runs `command` with the build machine's shell (/bin/sh on POSIX; cmd.exe
// on Windows, or the Linux machine's /bin/sh when the suite runs under
// wine), with `input` on its standard input. Its standard output replaces
// *output; its standard error is dropped. Returns the exit status, or -1
// when it could not run or was ended by a signal. The command should name no
// file: under wine, the build machine's programs do not see Windows paths.
int RunShell(const std::string& command, const std::string& input, std::string* output);

// Another handle on a file that, on Windows, lets no one else write,
// rename or delete it (no FILE_SHARE_WRITE or FILE_SHARE_DELETE), as an
// editor or a virus scanner may hold it. POSIX has no such thing: held()
// is false there.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path);
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  ~HeldOpen();

  bool held() const { return handle_ != nullptr; }
  // Closes the handle; may be called from another thread while the owner
  // waits for the file.
  void Release();

 private:
  void* handle_ = nullptr;
};

// A shared library loaded at run time (dlopen, LoadLibraryW).
class SharedLibrary {
 public:
  explicit SharedLibrary(const std::string& path);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;
  ~SharedLibrary();

  bool loaded() const { return handle_ != nullptr; }
  // Why loading failed.
  const std::string& error() const { return error_; }
  // The address the library exports under `name`, or null.
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// A stdio handle for writing that records what reaches it: the bytes, and
// how often it is closed. A cookie stream on POSIX; on Windows a file of its
// own, whose handle tells whether it is still open (a second close is not
// seen there: it would fail inside the C runtime).
class RecordingFile {
 public:
  RecordingFile();
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;
  // Closes the handle if nobody did.
  ~RecordingFile();

  // The handle, unbuffered (every fwrite reaches the recording at once); the
  // code under test owns it and closes it with fclose. Null when it cannot
  // be made.
  std::FILE* file() const { return file_; }
  // From now on every write to the handle fails.
  void FailWrites();
  // What reached the handle so far.
  std::string bytes();
  // How often the handle was closed (on Windows: 1 once the reading end has
  // seen the end of the pipe; waits a moment for it).
  int closes();

  struct State;

 private:
  std::FILE* file_ = nullptr;
  State* state_ = nullptr;
};

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_PORTABLE_H
