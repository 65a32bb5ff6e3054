// The tool's command line, read once, by CLI11, against a table of commands:
// `varez [--key-file PATH] [--quiet] COMMAND [ARGS...]`. A usage error is
// told in the tool's words (the command named, the nearest known word
// suggested, what was typed shown with its control bytes escaped) with exit
// status 2.
#ifndef VAREZ_TOOL_CLI_COMMAND_LINE_H
#define VAREZ_TOOL_CLI_COMMAND_LINE_H

#include <span>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "console/failure.h"
#include "os/os.h"

namespace varez_tool {

// Reads `arguments` (in UTF-8, without the program's name) against the
// commands of `table`, expands the wildcards of the command's file
// arguments (cli/file_arguments.h), sets up what the command asks for
// (--quiet; the keys as its row says) and runs it. Returns its exit status
// once standard output has taken what it printed; throws a Failure on a
// usage error (status 2), when the command fails, or when standard output
// fails.
int RunCommandLine(const std::vector<os::Argument>& arguments, std::span<const CommandRow> table);

// "unknown command 'TYPED'", with the nearest command, the list of commands
// and where to find help: for a word that names none of the commands of
// `top` (the tool's top level).
Failure UnknownCommand(const std::string& typed, const CLI::App& top);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CLI_COMMAND_LINE_H
