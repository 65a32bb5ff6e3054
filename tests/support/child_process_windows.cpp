// Children of the tests on Windows: the test program started again with
// "--varez-child=<role>" and the arguments, which its main hands to the
// registered body.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
// After <windows.h>, whose types they use.
#include <shellapi.h>

#include <stdexcept>

#include "child_process.h"
#include "windows_text.h"

namespace varez_test {
namespace {

// The constructor and ChildCommand write this flag and RunChildIfAsked looks for it, so all three
// must share one spelling.
const char kChildFlag[] = "--varez-child=";
// The exit status of a child that Kill ended.
constexpr UINT kKilledStatus = 0xdead;

std::string ThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A path that does not fit is cut and the buffer's size returned, so a length equal to the
    // size means another try with twice the room: 260, 520, 1040 characters. Failure gives an
    // empty string.
    const DWORD length = ::GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    if (length < path.size()) {
      path.resize(length);
      return Narrow(path);
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

bool CanLimitFileSize() { return false; }

std::string ChildCommand(const std::string& role) {
  // A Windows path cannot contain a double quote, so the program needs no escaping; the role is
  // appended unquoted.
  return "\"" + ThisProgram() + "\" " + kChildFlag + role;
}

ChildProcess::ChildProcess(const std::string& role, const std::vector<std::string>& arguments,
                           std::uint64_t /*file_size_limit*/) {
  // The child is the same program with the same registrations, so a role missing here would be
  // missing there too; checking first turns that into an exception in the test.
  if (FindChildBody(role) == nullptr) {
    throw std::runtime_error("no child body registered as " + role);
  }
  std::vector<std::string> line{ThisProgram(), kChildFlag + role};
  line.insert(line.end(), arguments.begin(), arguments.end());
  std::wstring command_line = CommandLine(line);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // With no application name, the program is taken from the first word of the command line.
  // CreateProcessW may write into that buffer, hence a string of our own and not a constant.
  if (!::CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    throw std::runtime_error("cannot start a child: error " + std::to_string(::GetLastError()));
  }
  ::CloseHandle(process.hThread);
  // The open handle keeps the process object after the child ends, so its exit code can still be
  // read; the destructor closes it.
  handle_ = process.hProcess;
  pid_ = process.dwProcessId;
}

std::unique_ptr<ChildProcess> ChildProcess::StartProgram(
    const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> line{program};
  line.insert(line.end(), arguments.begin(), arguments.end());
  std::wstring command_line = CommandLine(line);
  // The child gets the null device only if the handle is inheritable and CreateProcessW is told to
  // inherit handles; both are needed.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE null_device =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inherit, OPEN_EXISTING, 0, nullptr);
  if (null_device == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open NUL: error " + std::to_string(::GetLastError()));
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_device;
  startup.hStdOutput = null_device;
  startup.hStdError = null_device;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
  // Read before CloseHandle, which may overwrite the last error.
  const DWORD code = ::GetLastError();
  ::CloseHandle(null_device);
  if (!started) {
    throw std::runtime_error("cannot start " + program + ": error " + std::to_string(code));
  }
  ::CloseHandle(process.hThread);
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->handle_ = process.hProcess;
  child->pid_ = process.dwProcessId;
  return child;
}

ChildProcess::~ChildProcess() {
  if (!waited_) {
    Kill();
    Wait();
  }
  // Closed last, because Kill and Wait above still use it.
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
}

void ChildProcess::Kill() {
  // TerminateProcess fails for a child that has already ended; killed_ then stays false and Wait
  // reports the child's own status.
  if (!waited_ && ::TerminateProcess(static_cast<HANDLE>(handle_), kKilledStatus)) {
    killed_ = true;
  }
}

int ChildProcess::Wait() {
  if (waited_) return status_;
  // Set before waiting, so a wait that fails is final as well: later calls return the same -1
  // without trying again.
  waited_ = true;
  DWORD code = 0;
  if (::WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(static_cast<HANDLE>(handle_), &code)) {
    return status_ = -1;
  }
  // Both conditions count: a child that itself exits with 0xdead, without a Kill, is reported as
  // 57005 and not as -1.
  status_ = killed_ && code == kKilledStatus ? -1 : static_cast<int>(code);
  return status_;
}

bool ChildProcess::Ended() {
  if (waited_) return true;
  // A timeout of 0 only polls. Once the process has ended, Wait returns without blocking and
  // stores the status for later calls.
  if (::WaitForSingleObject(static_cast<HANDLE>(handle_), 0) == WAIT_TIMEOUT) return false;
  Wait();
  return true;
}

bool RunChildIfAsked(int argc, char** argv, int* status) {
  const std::string flag = kChildFlag;
  if (argc < 2 || std::string(argv[1]).compare(0, flag.size(), flag) != 0) return false;
  // The wide command line, so that the arguments arrive as UTF-8 whatever
  // the code page.
  int count = 0;
  // The first word is the program, the second the flag with the role, and the body's arguments
  // start at the third. A line that cannot be split gives status 126.
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr || count < 2) {
    *status = 126;
    return true;
  }
  const std::string role = Narrow(words[1]).substr(flag.size());
  std::vector<std::string> arguments;
  // Copied out before LocalFree, which releases the array and its strings together.
  for (int i = 2; i < count; ++i) arguments.push_back(Narrow(words[i]));
  ::LocalFree(words);
  const ChildBody body = FindChildBody(role);
  *status = body != nullptr ? body(arguments) : 127;
  return true;
}

}  // namespace varez_test
