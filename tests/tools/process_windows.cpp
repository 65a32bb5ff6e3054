// Programs run by the tests on Windows: CreateProcessW with a command line
// quoted so that the program's C runtime splits it into the same arguments,
// the standard streams in files of the scratch directory.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "portable.h"
#include "process.h"
#include "secrets.h"
#include "test_support.h"
#include "windows_text.h"

namespace varez_test {
namespace {

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// This process's environment with `extra` on top, as the block that
// CreateProcessW takes. Names are compared without case, as Windows does.
std::wstring Environment(const std::map<std::string, std::string>& extra) {
  std::wstring block;
  wchar_t* strings = ::GetEnvironmentStringsW();
  for (const wchar_t* entry = strings; entry != nullptr && *entry != L'\0';
       entry += std::wcslen(entry) + 1) {
    const std::wstring line = entry;
    // Entries such as "=C:=C:\dir" begin with '='; their name includes it.
    const std::size_t equals = line.find(L'=', 1);
    const std::wstring name = Upper(line.substr(0, equals));
    bool replaced = false;
    for (const auto& item : extra) replaced = replaced || Upper(Wide(item.first)) == name;
    if (!replaced) block += line + L'\0';
  }
  if (strings != nullptr) ::FreeEnvironmentStringsW(strings);
  for (const auto& item : extra) block += Wide(item.first) + L"=" + Wide(item.second) + L'\0';
  block += L'\0';
  return block;
}

HANDLE Open(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return ::CreateFileW(Wide(path).c_str(), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                       disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  const std::string scratch = options.scratchDir.empty() ? TempRoot() : options.scratchDir;
  const std::string base = scratch + "\\process." + std::to_string(::GetCurrentProcessId());
  const std::string inPath = base + ".in";
  const std::string outPath = base + ".out";
  const std::string errPath = base + ".err";
  std::ofstream(FsPath(inPath), std::ios::binary) << options.input;

  HANDLE in = Open(inPath, GENERIC_READ, OPEN_EXISTING);
  HANDLE err = Open(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE out = INVALID_HANDLE_VALUE;
  if (options.stdoutFails) {
    // A pipe whose reading end is gone: every write fails (ERROR_NO_DATA).
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE reader = nullptr;
    if (::CreatePipe(&reader, &out, &inherit, 0)) {
      ::CloseHandle(reader);
    } else {
      out = INVALID_HANDLE_VALUE;
    }
  } else {
    out = Open(options.stdoutPath.empty() ? outPath : options.stdoutPath, GENERIC_WRITE,
               CREATE_ALWAYS);
  }
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot set up the standard streams in " + scratch);
  }

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::wstring command_line = CommandLine(argv);
  std::wstring environment = Environment(options.env);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring directory = Wide(options.workingDir);
  const BOOL started = ::CreateProcessW(
      Wide(program).c_str(), &command_line[0], nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
      &environment[0], directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  const DWORD start_error = ::GetLastError();
  ::CloseHandle(in);
  ::CloseHandle(out);
  ::CloseHandle(err);
  if (!started) {
    throw std::runtime_error("cannot run " + program + ": error " + std::to_string(start_error));
  }
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  ProcessResult result;
  result.status = ::GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
  ::CloseHandle(process.hProcess);
  ::CloseHandle(process.hThread);

  if (options.stdoutPath.empty() && !options.stdoutFails) result.out = ReadBytes(outPath);
  result.err = ReadBytes(errPath);
  // No run of the tool ever prints key bytes, whatever it is asked.
  std::string command = program;
  for (const std::string& arg : args) command += " " + arg;
  ExpectNoKeyBytes(command, result.out + result.err);
  for (const std::string& path : {inPath, outPath, errPath}) ::DeleteFileW(Wide(path).c_str());
  return result;
}

}  // namespace varez_test
