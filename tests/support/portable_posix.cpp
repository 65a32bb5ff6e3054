// The suite's operating-system needs on POSIX systems.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "portable.h"

namespace varez_test {
namespace {

// The command line's word for `text`, quoted for /bin/sh.
std::string ShellQuoted(const std::string& text) {
  // Within single quotes sh takes each character literally, so spaces, $ and backslashes in a path
  // need no treatment of their own.
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // A single quote cannot be escaped inside single quotes, so the word is closed, an escaped
      // quote added and the word reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

bool OnWindows() { return false; }

bool IgnoresPermissions() { return ::geteuid() == 0; }

std::string TempRoot() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. The loop below then drops trailing slashes but never the last
  // character: /var/tmp// gives /var/tmp, while / stays as it is.
  std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix) {
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and after
  // success it holds the path to return.
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a directory " + pattern + ": " + std::strerror(errno));
  }
  return pattern;
}

bool MakeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

std::filesystem::path FsPath(const std::string& path) { return std::filesystem::path(path); }

std::string Utf8(const std::filesystem::path& path) { return path.string(); }

std::vector<DirectoryEntry> ListDirectory(const std::string& path) {
  std::vector<DirectoryEntry> entries;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code type_error;
    entries.push_back({entry->path().filename().string(),
                       entry->is_directory(type_error) && !entry->is_symlink(type_error)});
  }
  return entries;
}

bool RemoveTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  return !error;
}

bool SetEnvironment(const std::string& name, const std::string& value) {
  return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  ::localtime_r(&time, &local);
  return local;
}

bool SetReadOnly(const std::string& path, bool read_only) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  // Read-only clears the write bits of owner, group and others, but writable gives back the
  // owner's alone: 0664 becomes 0444 and then 0644, so a round trip need not restore the mode.
  const mode_t mode = read_only ? (status.st_mode & 07555) : (status.st_mode | 0200);
  return ::chmod(path.c_str(), mode & 07777) == 0;
}

unsigned PermissionBits(const std::string& path) {
  struct stat status {};
  // A failed stat also gives 0, the value of a file with no permission bits set.
  if (::stat(path.c_str(), &status) != 0) return 0;
  return static_cast<unsigned>(status.st_mode & 07777);
}

bool SetPermissionBits(const std::string& path, unsigned bits) {
  return ::chmod(path.c_str(), static_cast<mode_t>(bits & 07777)) == 0;
}

unsigned SetUmask(unsigned mask) {
  return static_cast<unsigned>(::umask(static_cast<mode_t>(mask)));
}

bool SetHidden(const std::string& /*path*/) { return false; }

bool IsHidden(const std::string& /*path*/) { return false; }

std::string AccessList(const std::string& /*path*/) { return std::string(); }

bool SetAccessList(const std::string& /*path*/, const std::string& /*sddl*/) { return false; }

bool CreationTime(const std::string& /*path*/, long long* /*ticks*/) { return false; }

bool SetCreationTime(const std::string& /*path*/, long long /*ticks*/) { return false; }

bool MakeHardLink(const std::string& existing, const std::string& link) {
  return ::link(existing.c_str(), link.c_str()) == 0;
}

bool MakeSymlink(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

std::string MissingFileReason() { return std::strerror(ENOENT); }

bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

bool IsFifo(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

struct Deadline::State {};

// A process has a single alarm, so a second Deadline replaces the time of the first, and
// destroying either one cancels it.
Deadline::Deadline(unsigned seconds) { ::alarm(seconds); }

Deadline::~Deadline() { ::alarm(0); }

const char* NullDevice() { return "/dev/null"; }

int RunShell(const std::string& command, const std::string& input, std::string* output) {
  output->clear();
  const std::string dir = MakeUniqueDirectory(TempRoot(), "varez-shell-");
  const std::string input_path = dir + "/input";
  // The temporary stream is closed at the end of this statement, so the input is complete on disk
  // before the shell opens it.
  std::ofstream(input_path, std::ios::binary) << input;
  int result = -1;
  // popen offers one pipe, used here for the output, so the input comes from the file. The
  // parentheses make both redirections cover the whole command; for "a; b" they would otherwise
  // apply to b alone.
  std::FILE* pipe =
      ::popen(("(" + command + ") <" + ShellQuoted(input_path) + " 2>/dev/null").c_str(), "r");
  if (pipe != nullptr) {
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output->append(chunk, got);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not an exit code, so it has to be taken apart before use.
    result = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return result;
}

HeldOpen::HeldOpen(const std::string& /*path*/) {}

HeldOpen::~HeldOpen() = default;

void HeldOpen::Release() {}

SharedLibrary::SharedLibrary(const std::string& path) {
  // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = ::dlerror();
    error_ = reason != nullptr ? reason : "dlopen failed";
  }
}

SharedLibrary::~SharedLibrary() {
  // Addresses obtained from Symbol must not be used after this.
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* SharedLibrary::Symbol(const char* name) const {
  return handle_ != nullptr ? ::dlsym(handle_, name) : nullptr;
}

// The stream's callbacks get this object as their cookie. It is separate from the stream, so the
// bytes and the count can still be read after the code under test has closed the handle.
struct RecordingFile::State {
  std::string bytes;
  int closes = 0;
  bool fail_writes = false;
};

RecordingFile::RecordingFile() : state_(new State) {
  cookie_io_functions_t io{};
  io.write = [](void* cookie, const char* data, size_t size) -> ssize_t {
    auto* state = static_cast<State*>(cookie);
    if (state->fail_writes) {
      errno = EIO;
      return -1;
    }
    state->bytes.append(data, size);
    return static_cast<ssize_t>(size);
  };
  io.close = [](void* cookie) -> int {
    ++static_cast<State*>(cookie)->closes;
    return 0;
  };
  file_ = ::fopencookie(state_, "wb", io);
  if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
}

RecordingFile::~RecordingFile() {
  // file_ keeps its value when the code under test closes the stream, so the count decides whether
  // a close is still due. The state goes last because fclose calls back into it.
  if (file_ != nullptr && state_->closes == 0) std::fclose(file_);
  delete state_;
}

void RecordingFile::FailWrites() { state_->fail_writes = true; }

std::string RecordingFile::bytes() { return state_->bytes; }

int RecordingFile::closes() { return state_->closes; }

}  // namespace varez_test
