// The suite's operating-system needs on Windows: the wide API, so that
// non-ASCII names work as the library's own file operations make them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <stdio.h>

#include <atomic>
#include <stdexcept>

#include "portable.h"

namespace varez_test {
namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  }
  return wide;
}

std::string Narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0],
                          size, nullptr, nullptr);
  }
  return narrow;
}

std::string Variable(const wchar_t* name) {
  const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::string();
  std::wstring value(size, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, &value[0], size);
  value.resize(length < size ? length : 0);
  return Narrow(value);
}

}  // namespace

bool OnWindows() { return true; }

bool IgnoresPermissions() { return false; }

std::string TempRoot() {
  std::string root = Variable(L"TMPDIR");
  if (root.empty()) {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    root = Narrow(std::wstring(buffer, length <= MAX_PATH ? length : 0));
  }
  if (root.empty()) root = ".";
  while (root.size() > 3 && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  return root;
}

std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const unsigned value =
        (::GetCurrentProcessId() * 2654435761u) ^ (::GetTickCount() * 40503u) ^ (++counter * 97u);
    char suffix[16];
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    for (int i = 0; i < 6; ++i) suffix[i] = kDigits[(value >> (5 * i)) & 31];
    suffix[6] = '\0';
    const std::string path = parent + "\\" + prefix + suffix;
    if (::CreateDirectoryW(Wide(path).c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      throw std::runtime_error("cannot make a directory " + path + ": error " +
                               std::to_string(::GetLastError()));
    }
  }
  throw std::runtime_error("cannot make a unique directory in " + parent);
}

std::filesystem::path FsPath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::FILE* OpenCommand(const std::string& command) {
  // _wpopen, so that non-ASCII paths in the command survive; binary mode, so
  // that the output arrives byte for byte.
  return ::_wpopen(Wide(command).c_str(), L"rb");
}

int CloseCommand(std::FILE* pipe) { return ::_pclose(pipe); }

bool SetReadOnly(const std::string& path, bool read_only) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  DWORD changed = read_only ? (attributes | FILE_ATTRIBUTE_READONLY)
                            : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (changed == 0) changed = FILE_ATTRIBUTE_NORMAL;
  return ::SetFileAttributesW(wide.c_str(), changed) != 0;
}

HeldOpen::HeldOpen(const std::string& path) {
  HANDLE handle = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) handle_ = handle;
}

HeldOpen::~HeldOpen() { Release(); }

void HeldOpen::Release() {
  if (handle_ != nullptr) {
    ::CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
}

}  // namespace varez_test
