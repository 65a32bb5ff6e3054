// What the tests need of the operating system beyond standard C++, for POSIX
// and for Windows alike: the one place in the suite that names a platform.
// Suites ask here instead of calling POSIX or Windows functions themselves,
// and skip, saying why, where a check means nothing on the platform they run
// on (OnWindows()).
#ifndef VAREZ_TESTS_SUPPORT_PORTABLE_H
#define VAREZ_TESTS_SUPPORT_PORTABLE_H

#include <cstdio>
#include <filesystem>
#include <string>

namespace varez_test {

// Whether the suite runs on Windows (natively or under wine).
bool OnWindows();

// Whether permission checks do not apply to this process (root on POSIX),
// so that a file without write permission can still be written.
bool IgnoresPermissions();

// Makes a new directory with a unique name beginning with `prefix` in
// `parent` and returns its path; throws std::runtime_error when it cannot.
std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix);

// The directory for scratch files: $TMPDIR (or %TEMP% on Windows), else the
// system's default, without a trailing delimiter.
std::string TempRoot();

// The path named by the UTF-8 text `path`, for std::filesystem and the
// file streams (a plain std::string would be taken in the process's code
// page on Windows), and back.
std::filesystem::path FsPath(const std::string& path);
std::string Utf8(const std::filesystem::path& path);

// Starts `command` with the system's shell (/bin/sh, cmd.exe) and returns
// the read end of a pipe from its standard output, in binary mode, or null.
std::FILE* OpenCommand(const std::string& command);
// Closes what OpenCommand returned and waits for the command: its exit
// status, or -1 when it could not run or was ended by a signal.
int CloseCommand(std::FILE* pipe);

// Makes the file at `path` read-only (no write bits on POSIX, the read-only
// attribute on Windows), or writable again. False when that fails.
bool SetReadOnly(const std::string& path, bool read_only);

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
  // Closes the handle (also from another thread than the one that opened it).
  void Release();

 private:
  void* handle_ = nullptr;
};

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_PORTABLE_H
