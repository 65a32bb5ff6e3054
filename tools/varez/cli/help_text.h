// The tool's help: one usage line, a description, examples and the exit
// statuses for every command, in one form (`varez help CMD` and
// `varez CMD --help` print the same).
#ifndef VAREZ_TOOL_CLI_HELP_TEXT_H
#define VAREZ_TOOL_CLI_HELP_TEXT_H

#include <string>

#include <CLI/CLI.hpp>

namespace varez_tool {

struct CommandHelp {
  // The command's name, as typed.
  const char* name;
  // What follows "varez " in the usage line, e.g. "show [--json] FILE".
  const char* usage;
  // One line for the list of commands.
  const char* summary;
  // More about it, or null.
  const char* details;
  // Example lines, each "$ varez ..." optionally followed by what it prints.
  const char* examples;
  // Whether the command can change a file (its exit statuses include 3).
  bool writes;
  // The exit statuses, when they are not those of a command that reads (or,
  // with `writes`, changes) files.
  const char* exit_status = nullptr;
};

// Registers a command with its help; returns it for its options.
CLI::App* AddCommand(CLI::App& app, const CommandHelp& help);

// Sets up the top level's help (usage, the list of commands, exit statuses).
void SetUpTopHelp(CLI::App& app);

// The help text of `command`, as `varez help` and `--help` print it.
std::string HelpOf(const CLI::App* command);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CLI_HELP_TEXT_H
