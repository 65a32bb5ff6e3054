// The system functions on Windows: the environment is read through the wide
// API, since the narrow one gives it in the process's code page and loses
// every character outside it.
#include <windows.h>

#include <ctime>
#include <string>

#include "platform/system.h"
#include "platform/windows/utf16.h"

namespace varez::platform {

const char kNativePathDelimiter = '\\';
const char kForeignPathDelimiter = '/';

bool LocalTime(std::time_t when, std::tm* out) { return localtime_s(out, &when) == 0; }

bool GetEnvironment(const char* name, std::string* value) {
  value->clear();
  std::wstring wide_name;
  if (!ToUtf16(name, &wide_name)) return false;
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
  return ToUtf8(wide, value);
}

}  // namespace varez::platform
