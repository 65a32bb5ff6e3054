// The tool's system functions on Windows: the wide API throughout, every
// path made full first, as the library's own file operations take them.
#include "os/os.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <windows.h>
// <windows.h> maps ReplaceFile to ReplaceFileW; here it is the tool's own.
#undef ReplaceFile

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "os/windows/wide.h"

namespace varez_tool {
namespace os {
namespace {

using win::ErrorText;
using win::Utf8;
using win::WideText;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// SystemPath, or an empty path (which every call refuses) when it fails.
std::wstring SystemPathOrNone(const std::string& path) {
  std::wstring wide;
  if (!win::SystemPath(path, &wide)) wide.clear();
  return wide;
}

// The C runtime's errno for a system error of a file function, as its own
// functions map it.
int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EINVAL;
  }
}

// Whether `code` says that nothing is at a path: a name that cannot be a
// file's (a pattern that matched nothing, "a*.map") included.
bool IsMissing(DWORD code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ||
         code == ERROR_INVALID_NAME || code == ERROR_BAD_PATHNAME || code == ERROR_INVALID_DRIVE ||
         code == ERROR_BAD_NETPATH || code == ERROR_BAD_NET_NAME;
}

std::int64_t Ticks(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                   time.dwLowDateTime);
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

bool GetEnvironment(const char* name, std::string* value) {
  value->clear();
  std::wstring wide_name;
  if (!WideText(name, &wide_name)) return false;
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
  const bool write = mode[0] == 'w';
  const std::wstring wide = SystemPathOrNone(path);
  if (wide.empty()) {
    errno = path.empty() ? ENOENT : EINVAL;
    return nullptr;
  }
  const HANDLE handle =
      CreateFileW(wide.c_str(), write ? GENERIC_WRITE : GENERIC_READ, kShareAll, nullptr,
                  write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle),
                                 (write ? _O_WRONLY : _O_RDONLY) | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, write ? "wb" : "rb");
  if (file == nullptr) _close(fd);  // closes the handle as well
  return file;
}

FileFacts Inspect(const std::string& path) {
  FileFacts facts;
  const std::wstring wide = SystemPathOrNone(path);
  if (wide.empty()) {
    facts.type = path.empty() ? FileType::kMissing : FileType::kUnknown;
    return facts;
  }
  // Opening with no access right at all succeeds whoever holds the file, and
  // follows links.
  const HANDLE file = CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION status{};
  if (file != INVALID_HANDLE_VALUE) {
    const bool on_disk = GetFileType(file) == FILE_TYPE_DISK;
    const bool described = on_disk && GetFileInformationByHandle(file, &status);
    CloseHandle(file);
    if (!on_disk) {
      facts.type = FileType::kOther;
      return facts;
    }
    if (described) {
      facts.type = (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::kDirectory
                                                                             : FileType::kRegular;
      facts.size = (static_cast<std::uint64_t>(status.nFileSizeHigh) << 32) | status.nFileSizeLow;
      facts.modified = Ticks(status.ftLastWriteTime);
      return facts;
    }
  } else if (IsMissing(GetLastError())) {
    return facts;
  }
  // A file that cannot be opened at all (held exclusively by the system):
  // its attributes still tell.
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    facts.type = IsMissing(GetLastError()) ? FileType::kMissing : FileType::kUnknown;
    return facts;
  }
  facts.type = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileType::kDirectory
                                                                       : FileType::kRegular;
  facts.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  facts.modified = Ticks(data.ftLastWriteTime);
  return facts;
}

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  std::wstring pattern = SystemPathOrNone(path);
  if (pattern.empty()) return false;
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries->push_back(
        {Utf8(name), (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                         (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0});
  } while (FindNextFileW(search, &found));
  const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(search);
  return complete;
}

bool RemoveFile(const std::string& path) {
  const std::wstring wide = SystemPathOrNone(path);
  return !wide.empty() && DeleteFileW(wide.c_str());
}

void RemoveTree(const std::string& path) {
  std::vector<DirectoryEntry> entries;
  ListDirectory(path, &entries);
  for (const DirectoryEntry& entry : entries) {
    const std::string inner = path + "\\" + entry.name;
    if (entry.directory) {
      RemoveTree(inner);
    } else if (!RemoveFile(inner)) {
      // A link to a folder is removed as a folder, never followed.
      RemoveDirectoryW(SystemPathOrNone(inner).c_str());
    }
  }
  RemoveDirectoryW(SystemPathOrNone(path).c_str());
}

bool ReplaceFile(const std::string& from, const std::string& to, std::string* error) {
  const std::wstring wide_from = SystemPathOrNone(from);
  const std::wstring wide_to = SystemPathOrNone(to);
  if (!wide_from.empty() && !wide_to.empty() &&
      MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  if (error != nullptr) *error = ErrorText();
  return false;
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
  if (CreateDirectoryW(SystemPathOrNone(path).c_str(), nullptr)) return true;
  if (error) *error = ErrorText();
  return false;
}

bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string* error) {
  const std::wstring wide = SystemPathOrNone(path);
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = ErrorText();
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
  if (!ok && error) *error = ErrorText();
  if (!CloseHandle(file) && ok) {
    ok = false;
    if (error) *error = ErrorText();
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
  g_removals[slot].file = file.empty() ? std::wstring() : SystemPathOrNone(file);
  g_removals[slot].dir = dir.empty() ? std::wstring() : SystemPathOrNone(dir);
  g_removals[slot].armed = 1;
}

void ForgetOnExitSignal(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  g_removals[slot].armed = 0;
}

const char* DefaultEditor() { return "notepad.exe"; }

EditorResult RunEditor(const std::string& editor, const std::string& file) {
  // The editor's text begins the command line as the user wrote it (a
  // program, quoted where its path holds spaces, and its arguments); the file
  // follows as one more argument, quoted for the C runtime. No shell comes in
  // between: cmd.exe would take %, ^ and & in the file's name as syntax.
  EditorResult result;
  std::wstring wide_editor;
  std::wstring wide_file;
  if (!WideText(editor, &wide_editor) || !WideText(file, &wide_file)) {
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
    result.failure = "could not be started: " + ErrorText();
    if (ignoring) SetConsoleCtrlHandler(IgnoreInterrupt, FALSE);
    return result;
  }
  CloseHandle(process.hThread);
  DWORD status = 1;
  const bool waited = WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                      GetExitCodeProcess(process.hProcess, &status);
  const std::string wait_failure = waited ? std::string() : ErrorText();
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
