// Well-formed UTF-8, as the tool judges text for the terminal (what is a
// character to show) and for JSON (what a JSON string can carry): no
// overlong forms, no surrogates, nothing above U+10FFFF.
#ifndef VAREZ_TOOL_CONSOLE_UTF8_H
#define VAREZ_TOOL_CONSOLE_UTF8_H

#include <cstddef>
#include <string_view>

namespace varez_tool {

// The length of the well-formed UTF-8 character that starts at text[at]: 1
// for an ASCII byte, 2 to 4 for a longer one, 0 when none starts there (a
// byte that no character starts with, or a sequence cut short or broken).
// `at` is below text.size().
std::size_t Utf8CharacterLength(std::string_view text, std::size_t at);

// Whether all of `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CONSOLE_UTF8_H
