// The tool's system functions on POSIX systems.
#include "os/os.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace varez_tool {
namespace os {
namespace {

// What a signal handler removes. Plain arrays: a handler may not allocate.
constexpr std::size_t kPathCapacity = 4096;
constexpr int kSlots = 4;
// One slot: `file` is removed before `dir`, and an empty string in either means there is nothing
// to remove there. The arrays are only meaningful while `armed` is nonzero.
struct Removal {
  char file[kPathCapacity];
  char dir[kPathCapacity];
  // volatile sig_atomic_t is the type a handler may read while the interrupted code is writing it.
  volatile sig_atomic_t armed;
};
// Static storage starts zeroed, so every slot begins free.
Removal g_removals[kSlots];

// The target always ends in a zero byte, and an empty path leaves target[0] zero, which the
// handler takes as nothing to remove.
void CopyPath(const std::string& path, char* target) {
  const std::size_t size = path.size() < kPathCapacity - 1 ? path.size() : kPathCapacity - 1;
  std::memcpy(target, path.data(), size);
  target[size] = '\0';
}

// `text` as one word of a POSIX shell, whatever bytes it holds: in single
// quotes, each single quote written as '\''.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += "'";
  return quoted;
}

// Runs in signal context, so it may call only async-signal-safe functions such as unlink, rmdir,
// sigaction and raise. The file goes first because rmdir refuses a directory that is not empty.
extern "C" void RemoveAndResignal(int signal) {
  for (Removal& removal : g_removals) {
    if (!removal.armed) continue;
    if (removal.file[0] != '\0') unlink(removal.file);
    if (removal.dir[0] != '\0') rmdir(removal.dir);
  }
  // With the default action restored, the raised signal ends the process as soon as the handler
  // returns and unblocks it, so the parent sees a death by that signal and not an ordinary exit.
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal, &standard, nullptr);
  raise(signal);
}

// SIGKILL cannot be caught, so a process ended by it leaves its scratch files behind.
const int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

}  // namespace

std::vector<Argument> CommandLineArguments(int argc, char** argv) {
  std::vector<Argument> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back({argv[i], false});
  return arguments;
}

std::vector<std::string> MatchWildcard(const std::string& /*pattern*/) { return {}; }

bool GetEnvironment(const char* name, std::string* value) {
  const char* found = std::getenv(name);
  // A variable set to the empty string gives true with an empty value; only an unset one gives
  // false.
  value->assign(found != nullptr ? found : "");
  return found != nullptr;
}

TemporaryDirectory FindTemporaryDirectory() {
  TemporaryDirectory found;
  found.variables = "TMPDIR";
  // An empty TMPDIR counts as unset, as mktemp and the shells take it.
  if (GetEnvironment("TMPDIR", &found.path) && !found.path.empty()) {
    found.origin = "from TMPDIR";
  } else {
    found.path = "/tmp";
    found.origin = "TMPDIR is not set";
  }
  return found;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

FileFacts Inspect(const std::string& path) {
  FileFacts facts;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    // ENOTDIR arises when a component before the last is no folder, as in "a.map/b", so nothing
    // can exist there either.
    facts.type = errno == ENOENT || errno == ENOTDIR ? FileType::kMissing : FileType::kUnknown;
    return facts;
  }
  facts.type = S_ISREG(status.st_mode)   ? FileType::kRegular
               : S_ISDIR(status.st_mode) ? FileType::kDirectory
                                         : FileType::kOther;
  facts.size = static_cast<std::uint64_t>(status.st_size);
  // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005, so two changes within one second
  // can still differ.
  facts.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                   static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  return facts;
}

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  std::error_code error;
  for (std::filesystem::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    // Kept apart from `error`, so an entry whose type cannot be read is listed as no directory and
    // does not stop the listing.
    std::error_code type_error;
    // is_directory follows links, hence the second test: a link to a folder must not count as one.
    entries->push_back({entry->path().filename().string(),
                        entry->is_directory(type_error) && !entry->is_symlink(type_error)});
  }
  // A failure midway also gives false, with the entries read so far left in the list.
  return !error;
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

void RemoveTree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

bool ReplaceFile(const std::string& from, const std::string& to, std::string* error) {
  struct stat status {};
  // Done before the rename, so the new file never stands at `to` with other permissions. The mask
  // drops the file type bits from st_mode. When `to` does not exist, `from` keeps its own bits.
  if (::stat(to.c_str(), &status) == 0) ::chmod(from.c_str(), status.st_mode & 07777);
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (error != nullptr) *error = std::strerror(errno);
  return false;
}

bool WriteText(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

void UseBinaryStandardStreams() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }
bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

void ReportBrokenPipeAsError() { signal(SIGPIPE, SIG_IGN); }

bool MakePrivateDirectory(const std::string& path, std::string* error) {
  if (mkdir(path.c_str(), 0700) == 0) return true;
  if (error) *error = std::strerror(errno);
  return false;
}

bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string* error) {
  // O_EXCL refuses an existing name, even a dangling link. Passing 0600 at creation leaves no
  // moment when others could open the file, and O_CLOEXEC keeps the descriptor out of programs
  // started meanwhile.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write may take only part of the bytes; `done` moves on by what was taken and the loop sends
    // the rest.
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write of zero bytes sets no errno, so EIO stands in. The reason is read before close and
      // unlink, which may change errno.
      if (error) *error = std::strerror(written < 0 ? errno : EIO);
      close(fd);
      unlink(path.c_str());
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  // Some file systems report a failed write only at close, so this counts as a failure too.
  if (close(fd) != 0) {
    if (error) *error = std::strerror(errno);
    unlink(path.c_str());
    return false;
  }
  return true;
}

bool ReadableByOthers(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  return (info.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

std::string MakePrivateHint(const std::string& path) { return "chmod 600 " + ShellQuoted(path); }

int RemoveOnExitSignal(const std::string& file, const std::string& dir) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (g_removals[slot].armed) continue;
    RemoveOnExitSignalAt(slot, file, dir);
    // The handlers stay installed after ForgetOnExitSignal; with no slot armed they only pass the
    // signal on to its default action.
    for (const int signal : kExitSignals) {
      struct sigaction action {};
      action.sa_handler = RemoveAndResignal;
      sigemptyset(&action.sa_mask);
      sigaction(signal, &action, nullptr);
    }
    return slot;
  }
  return -1;
}

void RemoveOnExitSignalAt(int slot, const std::string& file, const std::string& dir) {
  // Lets a caller pass on the -1 it got when all slots were taken.
  if (slot < 0 || slot >= kSlots) return;
  // Disarmed while the paths change, so that a signal arriving midway skips the slot instead of
  // removing a half-copied path.
  g_removals[slot].armed = 0;
  CopyPath(file, g_removals[slot].file);
  CopyPath(dir, g_removals[slot].dir);
  g_removals[slot].armed = 1;
}

void ForgetOnExitSignal(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  g_removals[slot].armed = 0;
}

const char* DefaultEditor() { return "vi"; }

EditorResult RunEditor(const std::string& editor, const std::string& file) {
  // As version control systems do: the shell runs the editor's text followed
  // by the file name, single-quoted so that no byte of the name is taken as
  // shell syntax. std::system ignores interrupts in the tool meanwhile.
  const int status = std::system((editor + " " + ShellQuoted(file)).c_str());
  EditorResult result;
  if (status == -1) {
    result.failure = std::string("could not be started: ") + std::strerror(errno);
  } else if (WIFSIGNALED(status)) {
    result.failure = "was ended by signal " + std::to_string(WTERMSIG(status));
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    result.failure = "could not be started (the shell found no such command)";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
    result.failure = "exited with status " + std::to_string(WEXITSTATUS(status));
  } else {
    result.succeeded = true;
  }
  return result;
}

}  // namespace os
}  // namespace varez_tool
