// What the library needs of the operating system besides files and crypto:
// the local time, the native path delimiter and the environment. One
// implementation per platform (posix/system_posix.cpp,
// windows/system_windows.cpp).
//
// Threads: every function here may be called from any thread.
#ifndef VAREZ_PLATFORM_SYSTEM_H
#define VAREZ_PLATFORM_SYSTEM_H

#include <ctime>
#include <string>

namespace varez::platform {

// The delimiter of the directories of a path as the system writes it: '\\'
// on Windows, '/' elsewhere.
extern const char kNativePathDelimiter;
// The other one, which QV_FixPathDelimiters turns into the native one.
extern const char kForeignPathDelimiter;

// Fills *out with `when` as local time without touching shared state
// (localtime_r / localtime_s). False when the system cannot convert it;
// *out is then unspecified.
bool LocalTime(std::time_t when, std::tm* out);

// The value of the environment variable `name` in UTF-8 (on Windows read
// as UTF-16 and converted, so that a value outside the process's code page
// comes through whole). False when the variable is not set, or (Windows)
// its value cannot be converted; *value is then empty. A variable set to the
// empty string is true with an empty value.
bool GetEnvironment(const char* name, std::string* value);

}  // namespace varez::platform

#endif  // VAREZ_PLATFORM_SYSTEM_H
