// The tool's system functions on Windows.
#include "os/os.h"

#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <sys/stat.h>
#include <windows.h>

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

}  // namespace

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
  return "remove other users from the file's access list (icacls " + path + ")";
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
  // cmd.exe runs the editor's text followed by the quoted file name (a
  // temporary path, which holds no double quote).
  const std::string command = "\"" + editor + " \"" + file + "\"\"";
  const int status = std::system(command.c_str());
  EditorResult result;
  if (status == -1) {
    result.failure = std::string("could not be started: ") + std::strerror(errno);
  } else if (status != 0) {
    result.failure = "exited with status " + std::to_string(status);
  } else {
    result.succeeded = true;
  }
  return result;
}

}  // namespace os
}  // namespace varez_tool
