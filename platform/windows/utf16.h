// UTF-8, the library's text, and UTF-16, the wide API's, converted one way
// and the other with one policy for text that is not valid in its own
// encoding: it is refused, never mended. A name with a stray byte or a lone
// surrogate would otherwise come through as another name (the replacement
// character in its place) and name another file.
//
// Threads: any thread.
#ifndef VAREZ_PLATFORM_WINDOWS_UTF16_H
#define VAREZ_PLATFORM_WINDOWS_UTF16_H

#include <string>
#include <string_view>

namespace varez::platform {

// The UTF-16 form of `utf8` in *wide. False, with *wide empty and the
// thread's last error set (ERROR_NO_UNICODE_TRANSLATION for bytes that are
// not UTF-8), when it cannot be converted.
bool ToUtf16(std::string_view utf8, std::wstring* wide);

// The UTF-8 form of `wide` in *utf8. False, with *utf8 empty and the
// thread's last error set (ERROR_NO_UNICODE_TRANSLATION for a lone
// surrogate), when it cannot be converted.
bool ToUtf8(std::wstring_view wide, std::string* utf8);

}  // namespace varez::platform

#endif  // VAREZ_PLATFORM_WINDOWS_UTF16_H
