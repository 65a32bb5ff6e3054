// Text and paths between the tool's UTF-8 and the wide (UTF-16) API, shared
// by the tool's Windows sources.
#ifndef VAREZ_TOOL_OS_WINDOWS_WIDE_H
#define VAREZ_TOOL_OS_WINDOWS_WIDE_H

#include <windows.h>

#include <cstddef>
#include <string>

namespace varez_tool {
namespace os {
namespace win {

// UTF-8 to UTF-16; false when `text` is no valid UTF-8.
bool WideText(const std::string& text, std::wstring* wide);

// UTF-16 to UTF-8.
std::string Utf8(const wchar_t* text, std::size_t length);
std::string Utf8(const std::wstring& text);

// The UTF-16 path that the system calls get for the UTF-8 `path`: the full
// path, as GetFullPathNameW makes it from the working directory (and, for a
// drive-relative "C:board.map", from that drive's own one), with "\\?\" (or
// "\\?\UNC\") in front when it is too long for the plain API; a "\\?\" path
// as it is. False when `path` is empty or no valid UTF-8; a path the system
// cannot make full goes as it is, for the call to fail on it.
bool SystemPath(const std::string& path, std::wstring* wide);

// The system's text for `code`, in UTF-8, without the line end and the full
// stop it ends with.
std::string ErrorText(DWORD code = GetLastError());

}  // namespace win
}  // namespace os
}  // namespace varez_tool

#endif  // VAREZ_TOOL_OS_WINDOWS_WIDE_H
