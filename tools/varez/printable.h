// Text of mapping files shown on a terminal. Values come from files that may
// hold any byte; control characters are shown escaped so that a value can
// neither break the output's lines nor send commands to the terminal.
#ifndef VAREZ_TOOL_PRINTABLE_H
#define VAREZ_TOOL_PRINTABLE_H

#include <string>

namespace varez_tool {

// `text` with every control byte (below 32, and 127) written as \xHH.
std::string Printable(const std::string& text);

// `text` in double quotes as a mapping file quotes it (inner quotes doubled),
// made printable.
std::string Quoted(const std::string& text);

// How messages name a factory part: "NAME", or "NAME" cell "CELL".
std::string FactoryLabel(const std::string& name, const std::string& cell);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_PRINTABLE_H
