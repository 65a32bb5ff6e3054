// The commands of the varez tool. Each Add... function registers its
// subcommands with their options; when one of them is chosen on the command
// line, it stores in `chosen` what to run once parsing has succeeded. A
// command reports failure by throwing a Failure; returning means success.
#ifndef VAREZ_TOOL_COMMANDS_H
#define VAREZ_TOOL_COMMANDS_H

#include <functional>

#include <CLI/CLI.hpp>

namespace varez_tool {

using Command = std::function<void()>;

void AddShowCommand(CLI::App& app, Command& chosen);
void AddCheckCommand(CLI::App& app, Command& chosen);
void AddSelectCommand(CLI::App& app, Command& chosen);
void AddImportCommand(CLI::App& app, Command& chosen);
// encrypt, decrypt, rekey and keyid.
void AddKeyCommands(CLI::App& app, Command& chosen);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_COMMANDS_H
