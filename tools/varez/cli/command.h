// The commands of the varez tool. Each Add... function registers its
// commands with their options and help; when one of them is chosen on the
// command line, it stores in `chosen` what to run once parsing has
// succeeded. A command reports failure by throwing a Failure, or returns its
// exit status (kExitSuccess when it did what it was asked).
#ifndef VAREZ_TOOL_CLI_COMMAND_H
#define VAREZ_TOOL_CLI_COMMAND_H

#include <functional>
#include <string>

#include <CLI/CLI.hpp>

namespace varez_tool {

using Command = std::function<int()>;

// How a command comes by its keys.
enum class KeyUse {
  // From --key-file or VAREZ_KEY_FILE, set up before the command runs.
  kConfigured,
  // The command reads or changes the key file itself (key new, key list).
  kOwn,
  // It needs none (keyid): no key file is loaded or judged.
  kNone,
};

// What every command may read from the command line.
struct CommonOptions {
  std::string key_file;
  bool quiet = false;
  KeyUse key_use = KeyUse::kConfigured;
};

void AddShowCommand(CLI::App& app, Command& chosen, CommonOptions& common);
void AddCheckCommand(CLI::App& app, Command& chosen, CommonOptions& common);
void AddSelectCommand(CLI::App& app, Command& chosen, CommonOptions& common);
void AddImportCommand(CLI::App& app, Command& chosen, CommonOptions& common);
void AddEditCommand(CLI::App& app, Command& chosen, CommonOptions& common);
void AddDiffCommand(CLI::App& app, Command& chosen, CommonOptions& common);
// key new and key list.
void AddKeyFileCommands(CLI::App& app, Command& chosen, CommonOptions& common);
// The commands besides select that change a file: deselect, add, remove,
// rename and set.
void AddEditingVerbs(CLI::App& app, Command& chosen, CommonOptions& common);
// encrypt, decrypt, rekey and keyid.
void AddKeyCommands(CLI::App& app, Command& chosen, CommonOptions& common);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CLI_COMMAND_H
