#include "platform/windows/utf16.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <limits>

namespace varez::platform {
namespace {

// Whether a text of `size` units fits the conversion functions' int.
bool FitsTheSystem(std::size_t size) {
  if (size <= static_cast<std::size_t>(std::numeric_limits<int>::max())) return true;
  ::SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

bool ToUtf16(std::string_view utf8, std::wstring* wide) {
  wide->clear();
  if (utf8.empty()) return true;
  if (!FitsTheSystem(utf8.size())) return false;
  const int length = static_cast<int>(utf8.size());
  const int size =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
  if (size <= 0) return false;
  wide->resize(static_cast<std::size_t>(size));
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, &(*wide)[0],
                            size) != size) {
    wide->clear();
    return false;
  }
  return true;
}

bool ToUtf8(std::wstring_view wide, std::string* utf8) {
  utf8->clear();
  if (wide.empty()) return true;
  if (!FitsTheSystem(wide.size())) return false;
  const int length = static_cast<int>(wide.size());
  const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length,
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return false;
  utf8->resize(static_cast<std::size_t>(size));
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), length, &(*utf8)[0], size,
                            nullptr, nullptr) != size) {
    utf8->clear();
    return false;
  }
  return true;
}

}  // namespace varez::platform
