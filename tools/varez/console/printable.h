// Text of mapping files shown on a terminal, and the wording of messages.
// Values come from files that may hold any byte; control characters are shown
// escaped so that a value can neither break the output's lines nor send
// commands to the terminal.
#ifndef VAREZ_TOOL_CONSOLE_PRINTABLE_H
#define VAREZ_TOOL_CONSOLE_PRINTABLE_H

#include <cstddef>
#include <string>
#include <vector>

namespace varez_tool {

// `text` with every control character written as \xHH, byte by byte: the C0
// controls (below 0x20) and DEL (0x7F), the C1 controls as single bytes
// (0x80 to 0x9F, which some terminals obey) and as UTF-8 characters (U+0080 to
// U+009F, the bytes C2 80 to C2 9F). Every other byte stands as it is.
std::string Printable(const std::string& text);

// `text` in double quotes as a mapping file quotes it (inner quotes doubled),
// made printable.
std::string Quoted(const std::string& text);

// How messages name a factory part: "NAME", or "NAME" cell "CELL".
std::string FactoryLabel(const std::string& name, const std::string& cell);

// How messages name a file given on the command line: the path made
// printable; "-" is "standard input".
std::string ShownPath(const std::string& path);

// "1 factory part", "2 factory parts": the count and the noun, singular or
// plural as the count asks. `plural` defaults to `singular` + "s".
std::string Counted(std::size_t count, const std::string& singular, std::string plural = "");

// `words` in their order with `separator` between them ("a, b, c"); empty
// when there are none.
std::string Joined(const std::vector<std::string>& words, const std::string& separator = ", ");

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CONSOLE_PRINTABLE_H
