// The suite's operating-system needs on Windows: the wide API throughout,
// so that non-ASCII names work as the library's own file operations make
// them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>
// After <windows.h>, whose types they use.
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "portable.h"
#include "test_support.h"
#include "windows_text.h"

namespace varez_test {
namespace {

// The status line with which the Linux machine's shell ends its output.
const char kStatusMark[] = "varez-shell-status";

// Whether this Windows is wine, whose programs may start the Linux
// machine's programs as well.
bool UnderWine() {
  // ntdll is loaded in every Windows process, so looking it up is enough and there is no reference
  // to release. Wine's copy exports wine_get_version, which the one of Windows lacks.
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A child process receives only handles marked inheritable, hence the security attributes. Sharing
// everything lets the output file be opened for reading while the child still writes to it.
// Failure gives INVALID_HANDLE_VALUE, not null.
HANDLE OpenInheritable(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(Wide(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs `command_line` (`program` when not null) with the standard streams
// given; true with *status once it has ended. Under wine a program of the
// Linux machine gives no handle to wait on: then `done` is asked instead
// until it says the program has ended.
template <typename Done>
bool RunWith(const wchar_t* program, std::wstring command_line, HANDLE in, HANDLE out, HANDLE err,
             Done done, int* status) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without this flag the three handles set below would be ignored.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write to the command line it is given, so the string is taken by value and
  // passed as a writable buffer. The TRUE lets the child inherit the handles.
  if (!::CreateProcessW(program, &command_line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return false;
  }
  bool ended = false;
  if (process.hProcess != nullptr &&
      ::WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeProcess(process.hProcess, &code)) {
      *status = static_cast<int>(code);
      ended = true;
    }
  }
  // Asked only when no exit code could be read from a process handle, so a normally awaited
  // program never reaches the polling.
  if (!ended) ended = done(status);
  if (process.hProcess != nullptr) ::CloseHandle(process.hProcess);
  if (process.hThread != nullptr) ::CloseHandle(process.hThread);
  return ended;
}

}  // namespace

bool OnWindows() { return true; }

bool IgnoresPermissions() { return false; }

std::string TempRoot() {
  // Not $TMPDIR: under wine that is the Linux machine's path.
  wchar_t buffer[MAX_PATH + 1] = {};
  // The result is the length without the terminator, 0 on failure, or the size needed when the
  // buffer is too small. In the last two cases the text is taken as empty and the current
  // directory serves instead.
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
  std::string root = Narrow(std::wstring(buffer, length <= MAX_PATH ? length : 0));
  if (root.empty()) root = ".";
  while (root.size() > 3 && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  return root;
}

std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id and the tick count set processes and runs apart; the counter does so for
    // calls within one tick. The products may wrap around, which is well defined for unsigned
    // numbers.
    const unsigned value = (::GetCurrentProcessId() * 2654435761u) ^ (::GetTickCount() * 40503u) ^
                           (++counter * 2246822519u);
    std::string suffix;
    // Each digit takes five bits, lowest first, which index the 32 digits exactly. A value of 33
    // gives 1, then 1, then four zeros: 110000.
    for (int i = 0; i < 6; ++i) suffix.push_back(kDigits[(value >> (5 * i)) & 31]);
    const std::string path = parent + "\\" + prefix + suffix;
    // Creating the directory is also the test for a free name: the call fails when the name
    // exists, so two processes cannot both get the same one.
    if (::CreateDirectoryW(Wide(path).c_str(), nullptr)) return path;
    // Only a name already taken is worth another attempt; a missing parent or a refused access
    // would fail again, so it throws at once.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot make a directory " + path + ": error " +
                               std::to_string(::GetLastError()));
    }
  }
  throw std::runtime_error("cannot make a unique directory in " + parent);
}

bool MakeDirectory(const std::string& path) {
  return ::CreateDirectoryW(Wide(path).c_str(), nullptr) != 0;
}

std::filesystem::path FsPath(const std::string& path) { return std::filesystem::path(Wide(path)); }

std::string Utf8(const std::filesystem::path& path) { return Narrow(path.wstring()); }

namespace {

// `path` in the form that no length limit applies to: "\\?\" in front of
// its full path.
std::wstring Unlimited(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.compare(0, 4, L"\\\\?\\") == 0) return wide;
  std::wstring full(::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD length =
      ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  if (length == 0 || length >= full.size()) return wide;
  full.resize(length);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool RemoveTreeAt(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ::DeleteFileW(path.c_str()) != 0;
  bool removed = true;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") removed = RemoveTreeAt(path + L"\\" + name) && removed;
      } while (::FindNextFileW(search, &found));
      ::FindClose(search);
    }
  }
  return ::RemoveDirectoryW(path.c_str()) != 0 && removed;
}

}  // namespace

std::vector<DirectoryEntry> ListDirectory(const std::string& path) {
  std::vector<DirectoryEntry> entries;
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((Unlimited(path) + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back(
        {Narrow(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                           (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0});
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  return entries;
}

bool RemoveTree(const std::string& path) { return RemoveTreeAt(Unlimited(path)); }

bool SetEnvironment(const std::string& name, const std::string& value) {
  // _wputenv_s changes the C runtime's copies (which getenv reads) and the
  // process's own.
  return ::_wputenv_s(Wide(name).c_str(), Wide(value).c_str()) == 0;
}

std::tm LocalTime(std::time_t time) {
  std::tm local{};
  ::localtime_s(&local, &time);
  return local;
}

bool SetReadOnly(const std::string& path, bool read_only) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  DWORD changed = read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                            : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  // A file whose only attribute was read-only would end up with 0, and FILE_ATTRIBUTE_NORMAL is
  // the value that stands for no other attributes.
  if (changed == 0) changed = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileAttributesW(wide.c_str(), changed) != 0;
}

unsigned PermissionBits(const std::string& /*path*/) { return 0; }

bool SetPermissionBits(const std::string& /*path*/, unsigned /*bits*/) { return false; }

unsigned SetUmask(unsigned /*mask*/) { return 0; }

bool SetHidden(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is removed before the hidden attribute
  // joins the others, which are kept.
  return ::SetFileAttributesW(wide.c_str(),
                              (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) |
                                  FILE_ATTRIBUTE_HIDDEN) != 0;
}

bool IsHidden(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Wide(path).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing file would count
  // as hidden.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

std::string AccessList(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL access = nullptr;
  if (::GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &access, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::string();
  }
  wchar_t* text = nullptr;
  std::string sddl;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    sddl = Narrow(text);
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return sddl;
}

bool SetAccessList(const std::string& path, const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(Wide(sddl).c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
    return false;
  }
  const BOOL set = ::SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, descriptor);
  ::LocalFree(descriptor);
  return set != 0;
}

bool CreationTime(const std::string& path, long long* ticks) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &data)) return false;
  *ticks = static_cast<long long>(data.ftCreationTime.dwHighDateTime) << 32 |
           data.ftCreationTime.dwLowDateTime;
  return true;
}

bool SetCreationTime(const std::string& path, long long ticks) {
  HANDLE file = ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  const BOOL set = ::SetFileTime(file, &time, nullptr, nullptr);
  ::CloseHandle(file);
  return set != 0;
}

bool MakeHardLink(const std::string& existing, const std::string& link) {
  // CreateHardLinkW takes the new name first, the reverse of this function's order.
  return ::CreateHardLinkW(Wide(link).c_str(), Wide(existing).c_str(), nullptr) != 0;
}

bool MakeSymlink(const std::string& /*target*/, const std::string& /*link*/) { return false; }

std::string MissingFileReason() {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
  // pointer; LocalFree below has to release it.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? Narrow(std::wstring(buffer, length)) : std::string();
  if (buffer != nullptr) ::LocalFree(buffer);
  // System messages end with a full stop and a line break, so all of these characters are stripped
  // from the end in whatever order they come.
  while (!text.empty() &&
         (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text;
}

bool MakeFifo(const std::string& /*path*/) { return false; }

bool IsFifo(const std::string& /*path*/) { return false; }

// Shared by the owner and the watching thread. The mutex guards finished, and the condition
// variable wakes the watcher early when the test ends in time.
struct Deadline::State {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread watcher;
};

Deadline::Deadline(unsigned seconds) : state_(new State) {
  State* state = state_;
  state->watcher = std::thread([state, seconds] {
    std::unique_lock<std::mutex> lock(state->mutex);
    // The predicate covers a destructor that sets finished before this wait begins, and wakeups
    // without a cause. The result is false only if the time ran out with finished still unset.
    if (!state->done.wait_for(lock, std::chrono::seconds(seconds),
                              [state] { return state->finished; })) {
      std::fprintf(stderr, "a deadline of %u seconds passed: the test hangs\n", seconds);
      // TerminateProcess runs no exit handlers and flushes no streams, so the message has to be
      // pushed out first.
      std::fflush(stderr);
      ::TerminateProcess(::GetCurrentProcess(), 124);
    }
  });
}

Deadline::~Deadline() {
  {
    // The lock ends with this block. The watcher needs the mutex to return from its wait, so
    // joining it with the lock held would never finish.
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->finished = true;
  }
  state_->done.notify_all();
  // The watcher uses the state until it ends, so the state may be deleted only after the join.
  state_->watcher.join();
  delete state_;
}

const char* NullDevice() { return "NUL"; }

int RunShell(const std::string& command, const std::string& input, std::string* output) {
  output->clear();
  const std::string dir = MakeUniqueDirectory(TempRoot(), "varez-shell-");
  const std::string in_path = dir + "\\input";
  const std::string out_path = dir + "\\output";
  const std::string err_path = dir + "\\error";
  std::ofstream(FsPath(in_path), std::ios::binary) << input;
  HANDLE in = OpenInheritable(in_path, GENERIC_READ, OPEN_EXISTING);
  HANDLE out = OpenInheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = OpenInheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);

  int status = -1;
  bool ran = false;
  // How many bytes at the end of the output are the status line.
  std::size_t trailer = 0;
  if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
    if (UnderWine()) {
      // The Linux machine's shell. Wine starts it as a process that gives no
      // handle to wait on, and hands it the standard input and output only,
      // so the shell ends its output with a line that carries its status.
      const std::string script =
          "{ " + command + "\n} 2>/dev/null; printf '\\n%s %d\\n' " + kStatusMark + " $?";
      // Polls the output file until the status line is there. The script prints a line break
      // before the mark, so the mark begins a line even when the command's output does not end
      // with one.
      const auto done = [&out_path, &trailer](int* result) {
        // Bounds the wait in case the shell never writes its status; RunShell then returns -1 and
        // leaves the output empty.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
          const std::string text = ReadBytes(out_path);
          // The search runs from the end, so the same words printed earlier by the command are not
          // taken for the status.
          const std::size_t mark = text.rfind("\n" + std::string(kStatusMark) + " ");
          // The closing line break shows that the line has been written in full; without it the
          // number could still be cut short, so the loop reads again.
          if (mark != std::string::npos && text.back() == '\n') {
            *result = std::atoi(text.c_str() + mark + 2 + std::strlen(kStatusMark));
            // Counts from the line break before the mark. For a command that prints "ok" and a
            // line break with status 0, the file has 25 bytes and the mark is at 3, so the trailer
            // is 22 and the first 3 bytes remain.
            trailer = text.size() - mark;
            return true;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
      };
      ran = RunWith(L"Z:\\bin\\sh", CommandLine({"sh", "-c", script}), in, out, err, done, &status);
    } else {
      // cmd.exe gives a process handle to wait on, so there is nothing to poll, and a failed wait
      // simply counts as not run.
      const auto no_more = [](int*) { return false; };
      HANDLE null = OpenInheritable("NUL", GENERIC_WRITE, OPEN_EXISTING);
      // /d skips the AutoRun commands of the registry. /s makes cmd.exe strip just the outer pair
      // of quotes, so quotes inside the command survive.
      ran = RunWith(nullptr, L"cmd.exe /d /s /c \"" + Wide(command) + L"\"", in, out, null, no_more,
                    &status);
      if (null != INVALID_HANDLE_VALUE) ::CloseHandle(null);
    }
  }
  // The handles have to be closed before the directory is removed, because Windows keeps a deleted
  // file's name in place while a handle on it is open.
  for (HANDLE handle : {in, out, err}) {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
  if (ran) {
    *output = ReadBytes(out_path);
    // Cuts off the status line; under cmd.exe the trailer is 0 and the output stays whole.
    output->resize(output->size() - trailer);
  }
  std::error_code ignored;
  std::filesystem::remove_all(FsPath(dir), ignored);
  return ran ? status : -1;
}

HeldOpen::HeldOpen(const std::string& path) {
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, while held() tests for null, so a failed
  // open leaves the member null.
  if (handle != INVALID_HANDLE_VALUE) handle_ = handle;
}

HeldOpen::~HeldOpen() { Release(); }

void HeldOpen::Release() {
  if (handle_ != nullptr) {
    ::CloseHandle(static_cast<HANDLE>(handle_));
    // Clearing the member keeps the destructor from closing the handle a second time after an
    // explicit Release.
    handle_ = nullptr;
  }
}

SharedLibrary::SharedLibrary(const std::string& path) {
  HMODULE module = ::LoadLibraryW(Wide(path).c_str());
  if (module == nullptr) {
    error_ = "LoadLibraryW failed with error " + std::to_string(::GetLastError());
  } else {
    handle_ = module;
  }
}

SharedLibrary::~SharedLibrary() {
  if (handle_ != nullptr) ::FreeLibrary(static_cast<HMODULE>(handle_));
}

void* SharedLibrary::Symbol(const char* name) const {
  if (handle_ == nullptr) return nullptr;
  // GetProcAddress takes narrow names only, so the name is passed on without conversion.
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(handle_), name));
}

// A file in a directory of its own takes the writes. A handle that lets
// nobody else open the file tells whether the handle of the recording is
// still open. To make writes fail, the descriptor of the handle is moved
// onto a read-only handle of the same file.
struct RecordingFile::State {
  std::string dir;
  std::string path;
};

RecordingFile::RecordingFile() : state_(new State) {
  state_->dir = MakeUniqueDirectory(TempRoot(), "varez-recording-");
  state_->path = state_->dir + "\\handle";
  file_ = ::_wfopen(Wide(state_->path).c_str(), L"wb");
  // The buffering has to be set before anything is written to the stream.
  if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
}

RecordingFile::~RecordingFile() {
  // The handle must be closed before the directory is removed, and file_ does not change when the
  // code under test closes it, so the probe in closes() decides.
  if (file_ != nullptr && closes() == 0) std::fclose(file_);
  std::error_code ignored;
  std::filesystem::remove_all(FsPath(state_->dir), ignored);
  delete state_;
}

void RecordingFile::FailWrites() {
  if (file_ == nullptr) return;
  // The stream keeps its descriptor number, and _dup2 puts the read-only handle behind that
  // number, closing the writable one. Later writes fail while the bytes already in the file stay.
  // The extra descriptor can then be closed, since the stream holds its own duplicate.
  const int read_only = ::_wopen(Wide(state_->path).c_str(), _O_RDONLY | _O_BINARY);
  if (read_only < 0) return;
  ::_dup2(read_only, ::_fileno(file_));
  ::_close(read_only);
}

std::string RecordingFile::bytes() { return ReadBytes(state_->path); }

int RecordingFile::closes() {
  // A share mode of 0 is refused while any other handle on the file is open, so success means that
  // the recording's handle is closed. The probe is closed at once so that it does not block later
  // opens.
  HANDLE probe = ::CreateFileW(Wide(state_->path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) return 0;
  ::CloseHandle(probe);
  return 1;
}

}  // namespace varez_test
