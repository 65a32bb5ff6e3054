#include "os/windows/wide.h"

#include <string>
#include <utility>

namespace varez_tool {
namespace os {
namespace win {
namespace {

// Paths at least this long (in UTF-16 units) go through "\\?\": the plain
// API takes MAX_PATH characters with the terminator, and a folder's name
// must leave room for an 8.3 file name in it.
constexpr std::size_t kLongPath = MAX_PATH - 12;

}  // namespace

bool WideText(const std::string& text, std::wstring* wide) {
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

std::string Utf8(const std::wstring& text) { return Utf8(text.data(), text.size()); }

bool SystemPath(const std::string& path, std::wstring* wide) {
  if (path.empty() || !WideText(path, wide)) return false;
  if (wide->compare(0, 4, L"\\\\?\\") == 0) return true;
  const DWORD needed = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (needed == 0) return true;
  std::wstring full(needed, L'\0');
  const DWORD written = GetFullPathNameW(wide->c_str(), needed, &full[0], nullptr);
  if (written == 0 || written >= needed) return true;
  full.resize(written);
  // A device's full path ("NUL" is "\\.\NUL") stays as it is.
  if (full.size() < kLongPath || full.compare(0, 4, L"\\\\.\\") == 0 ||
      full.compare(0, 4, L"\\\\?\\") == 0) {
    *wide = std::move(full);
  } else if (full.compare(0, 2, L"\\\\") == 0) {
    *wide = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    *wide = L"\\\\?\\" + full;
  }
  return true;
}

std::string ErrorText(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = size > 0 && text != nullptr ? Utf8(text, size) : std::string();
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "system error " + std::to_string(code);
  return reason;
}

}  // namespace win
}  // namespace os
}  // namespace varez_tool
