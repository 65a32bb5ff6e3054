// The tool's system functions on Windows.
#include "os/os.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <windows.h>
// After <windows.h>, whose types it uses.
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace varez_tool {
namespace os {
namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

// UTF-8 to UTF-16; false when `text` is no valid UTF-8.
bool StrictWide(const std::string& text, std::wstring* wide) {
  wide->clear();
  if (text.empty()) return true;
  const int length = static_cast<int>(text.size());
  const int size =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, nullptr, 0);
  if (size <= 0) return false;
  wide->assign(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, &(*wide)[0], size);
  return true;
}

std::string Utf8(const wchar_t* text, std::size_t length) {
  if (length == 0) return std::string();
  const int wide_length = static_cast<int>(length);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, wide_length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, wide_length, &narrow[0], size, nullptr, nullptr);
  return narrow;
}

std::string LastErrorText() {
  char* text = nullptr;
  const DWORD size = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, GetLastError(), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = size > 0 && text != nullptr ? std::string(text, size) : "system error";
  LocalFree(text);
  while (!reason.empty() &&
         (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
    reason.pop_back();
  }
  return reason;
}

constexpr int kSlots = 4;
struct Removal {
  std::wstring file;
  std::wstring dir;
  volatile LONG armed = 0;
};
Removal g_removals[kSlots];
bool g_handlerSet = false;

BOOL WINAPI RemoveOnControl(DWORD) {
  for (Removal& removal : g_removals) {
    if (!removal.armed) continue;
    if (!removal.file.empty()) DeleteFileW(removal.file.c_str());
    if (!removal.dir.empty()) RemoveDirectoryW(removal.dir.c_str());
  }
  return FALSE;  // the default handler ends the process
}

// `argument` as one word of a command line, quoted as the C runtime and
// CommandLineToArgvW split it back: in double quotes when it holds a space,
// a tab or a quote, a quote escaped with a backslash, and backslashes doubled
// only where they come before a quote (the closing one included).
std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    return argument;
  }
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    quoted.append(backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

// While the editor runs, Ctrl-C and Ctrl-Break are the editor's (it shares
// the console and gets them too); the tool waits for it. Closing the console
// or logging off still ends the tool through its other handlers.
BOOL WINAPI IgnoreInterrupt(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

}  // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (words == nullptr) {
    // Without the wide command line, the code page's arguments are all there
    // is.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    return arguments;
  }
  for (int i = 1; i < count; ++i) arguments.push_back(Utf8(words[i], wcslen(words[i])));
  LocalFree(words);
  return arguments;
}

bool GetEnvironment(const char* name, std::string* value) {
  value->clear();
  std::wstring wide_name;
  if (!StrictWide(name, &wide_name)) return false;
  std::wstring wide(64, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableW(wide_name.c_str(), &wide[0], static_cast<DWORD>(wide.size()));
    // Zero is both "not set" and "set to the empty string".
    if (length == 0) return GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    if (length < wide.size()) {
      *value = Utf8(wide.data(), length);
      return true;
    }
    wide.assign(length, L'\0');  // `length` counts the terminating zero here
  }
}

TemporaryDirectory FindTemporaryDirectory() {
  TemporaryDirectory found;
  found.variables = "TMP or TEMP";
  std::string value;
  if (GetEnvironment("TMP", &value) && !value.empty()) {
    found.origin = "from TMP";
  } else if (GetEnvironment("TEMP", &value) && !value.empty()) {
    found.origin = "from TEMP";
  } else {
    found.origin = "neither TMP nor TEMP is set";
  }
  wchar_t wide[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, wide);
  if (length > 0 && length <= MAX_PATH) {
    found.path = Utf8(wide, length);
    // "C:\Temp\" reads "C:\Temp"; a drive's root keeps its backslash.
    if (found.path.size() > 3 && found.path.back() == '\\') found.path.pop_back();
  } else {
    found.path = value;
  }
  return found;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
  std::wstring wide_path, wide_mode;
  if (!StrictWide(path, &wide_path) || !StrictWide(mode, &wide_mode) || wide_path.empty()) {
    errno = path.empty() ? ENOENT : EINVAL;
    return nullptr;
  }
  return _wfopen(wide_path.c_str(), wide_mode.c_str());
}

namespace {

// The bytes of a UTF-8 sequence that the last write to a console cut off,
// for standard output and standard error.
std::string g_console_carry[2];

// How many bytes at the end of `text` begin a UTF-8 sequence that is not
// complete yet.
std::size_t IncompleteTail(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

}  // namespace

bool WriteText(std::FILE* stream, std::string_view text) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode) ||
      (stream != stdout && stream != stderr)) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  }
  std::fflush(stream);  // what went out through stdio comes first
  std::string& carry = g_console_carry[stream == stdout ? 0 : 1];
  std::string whole = carry + std::string(text);
  const std::size_t tail = IncompleteTail(whole);
  carry = whole.substr(whole.size() - tail);
  whole.resize(whole.size() - tail);
  if (whole.empty()) return true;
  // Bytes that are no UTF-8 show as U+FFFD.
  const int length = static_cast<int>(whole.size());
  const int size = MultiByteToWideChar(CP_UTF8, 0, whole.data(), length, nullptr, 0);
  if (size <= 0) {
    errno = EILSEQ;
    return false;
  }
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, whole.data(), length, &wide[0], size);
  std::size_t done = 0;
  while (done < wide.size()) {
    const DWORD chunk = static_cast<DWORD>(wide.size() - done < 8192 ? wide.size() - done : 8192);
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0) {
      errno = EIO;
      return false;
    }
    done += written;
  }
  return true;
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

void ReportBrokenPipeAsError() {
  // Windows has no signal for a closed pipe: a write fails with an error.
}

bool MakePrivateDirectory(const std::string& path, std::string* error) {
  // A new directory under the user's temporary directory inherits its access
  // list, which admits the user alone.
  if (CreateDirectoryW(Wide(path).c_str(), nullptr)) return true;
  if (error) *error = LastErrorText();
  return false;
}

bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string* error) {
  const std::wstring wide = Wide(path);
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = LastErrorText();
    return false;
  }
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    DWORD written = 0;
    const std::size_t chunk = bytes.size() - done > 1u << 20 ? 1u << 20 : bytes.size() - done;
    ok = WriteFile(file, bytes.data() + done, static_cast<DWORD>(chunk), &written, nullptr) &&
         written > 0;
    done += written;
  }
  if (!ok && error) *error = LastErrorText();
  if (!CloseHandle(file) && ok) {
    ok = false;
    if (error) *error = LastErrorText();
  }
  if (!ok) DeleteFileW(wide.c_str());
  return ok;
}

bool ReadableByOthers(const std::string&) {
  // Access lists, not permission bits, decide this on Windows; the tool does
  // not judge them.
  return false;
}

std::string MakePrivateHint(const std::string& path) {
  // No Windows path holds a double quote: the quotes keep blanks and the
  // like in it.
  return "remove other users from the file's access list (icacls \"" + path + "\")";
}

int RemoveOnExitSignal(const std::string& file, const std::string& dir) {
  for (int slot = 0; slot < kSlots; ++slot) {
    if (g_removals[slot].armed) continue;
    RemoveOnExitSignalAt(slot, file, dir);
    if (!g_handlerSet) g_handlerSet = SetConsoleCtrlHandler(RemoveOnControl, TRUE) != 0;
    return slot;
  }
  return -1;
}

void RemoveOnExitSignalAt(int slot, const std::string& file, const std::string& dir) {
  if (slot < 0 || slot >= kSlots) return;
  g_removals[slot].armed = 0;
  g_removals[slot].file = Wide(file);
  g_removals[slot].dir = Wide(dir);
  g_removals[slot].armed = 1;
}

void ForgetOnExitSignal(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  g_removals[slot].armed = 0;
}

EditorResult RunEditor(const std::string& editor, const std::string& file) {
  // The editor's text begins the command line as the user wrote it (a
  // program, quoted where its path holds spaces, and its arguments); the file
  // follows as one more argument, quoted for the C runtime. No shell comes in
  // between: cmd.exe would take %, ^ and & in the file's name as syntax.
  EditorResult result;
  std::wstring wide_editor;
  std::wstring wide_file;
  if (!StrictWide(editor, &wide_editor) || !StrictWide(file, &wide_file)) {
    result.failure = "could not be started: the command or the file name is not valid UTF-8";
    return result;
  }
  std::wstring command_line = wide_editor + L" " + QuotedArgument(wide_file);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool ignoring = SetConsoleCtrlHandler(IgnoreInterrupt, TRUE) != 0;
  if (!CreateProcessW(nullptr, &command_line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    result.failure = "could not be started: " + LastErrorText();
    if (ignoring) SetConsoleCtrlHandler(IgnoreInterrupt, FALSE);
    return result;
  }
  CloseHandle(process.hThread);
  DWORD status = 1;
  const bool waited = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                      GetExitCodeProcess(process.hProcess, &status);
  const std::string wait_failure = waited ? std::string() : LastErrorText();
  CloseHandle(process.hProcess);
  if (ignoring) SetConsoleCtrlHandler(IgnoreInterrupt, FALSE);
  if (!waited) {
    result.failure = "could not be waited for: " + wait_failure;
  } else if (status != 0) {
    result.failure = "exited with status " + std::to_string(status);
  } else {
    result.succeeded = true;
  }
  return result;
}

}  // namespace os
}  // namespace varez_tool
