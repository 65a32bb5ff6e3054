// The system functions on Windows: the environment is read through the wide
// API, since the narrow one gives it in the process's code page and loses
// every character outside it.
#include <windows.h>

#include <ctime>
#include <string>

#include "platform/system.h"

namespace varez::platform {

const char kNativePathDelimiter = '\\';
const char kForeignPathDelimiter = '/';

bool LocalTime(std::time_t when, std::tm* out) { return localtime_s(out, &when) == 0; }

namespace {

bool WideName(const char* name, std::wstring* wide) {
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
  if (size <= 0) return false;
  wide->assign(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, &(*wide)[0], size);
  wide->resize(static_cast<std::size_t>(size - 1));
  return true;
}

}  // namespace

bool GetEnvironment(const char* name, std::string* value) {
  value->clear();
  std::wstring wide_name;
  if (!WideName(name, &wide_name)) return false;
  std::wstring wide(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length =
        ::GetEnvironmentVariableW(wide_name.c_str(), &wide[0], static_cast<DWORD>(wide.size()));
    if (length == 0) {
      // Zero is both "not set" and "set to the empty string".
      return ::GetLastError() != ERROR_ENVVAR_NOT_FOUND;
    }
    if (length < wide.size()) {
      wide.resize(length);
      break;
    }
    wide.assign(length, L'\0');  // `length` counts the terminating zero here
  }
  const int wide_length = static_cast<int>(wide.size());
  const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wide_length,
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  value->assign(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), wide_length, &(*value)[0], size,
                        nullptr, nullptr);
  return true;
}

}  // namespace varez::platform
