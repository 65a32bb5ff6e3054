// A command of the varez tool as the command line registers it: a row of the
// table of commands says what the command needs (how it comes by its keys,
// which of the common options it takes) and names the function that adds its
// own arguments and options. That function returns what runs the command
// once the whole command line has been read.
#ifndef VAREZ_TOOL_CLI_COMMAND_H
#define VAREZ_TOOL_CLI_COMMAND_H

#include <functional>
#include <span>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/file_arguments.h"
#include "cli/help_text.h"

namespace varez_tool {

// A command's work. Returns its exit status (kExitSuccess when it did what
// it was asked), or throws a Failure.
using Run = std::function<int()>;

// How a command comes by its keys.
enum class KeyUse {
  // From --key-file or VAREZ_KEY_FILE, set up before the command runs.
  kConfigured,
  // The command reads or changes the key file itself (key new, key list).
  kOwn,
  // It needs none (keyid, help): no key file is loaded or judged.
  kNone,
};

// The options that several commands share, as bits of CommandRow::common.
// Each is defined once (cli/common_options.cpp); the top level takes them
// all, before the command.
enum CommonOption : unsigned {
  // --key-file PATH: the key file, overriding VAREZ_KEY_FILE.
  kKeyFileOption = 1u << 0,
  // -q,--quiet: only errors are printed.
  kQuietOption = 1u << 1,
};
inline constexpr unsigned kNoCommonOptions = 0;
inline constexpr unsigned kEveryCommonOption = kKeyFileOption | kQuietOption;

// The values of the common options: one set for the whole command line, which
// the top level and every command write to.
struct CommonOptions {
  std::string key_file;
  bool quiet = false;
};

// What a command's registration is given: its CLI11 command, to which it
// adds its arguments and options, the common options' values, and where its
// file arguments are registered.
class CommandOptions {
 public:
  CommandOptions(CLI::App& command, unsigned common_options, CommonOptions& values,
                 FileArguments& file_arguments)
      : command_(command),
        common_options_(common_options),
        values_(values),
        file_arguments_(file_arguments) {}
  CommandOptions(const CommandOptions&) = delete;
  CommandOptions& operator=(const CommandOptions&) = delete;

  CLI::App& command() { return command_; }
  // The values as the command line gives them; read them when the command
  // runs.
  const CommonOptions& common() const { return values_; }

  // Adds the common options the command's row names here, among its own
  // options (its help lists them in this order). Once only: when the
  // registration does not call it, they follow its own options.
  void AddCommonOptionsHere();

  // Adds the positional argument `name`, a file the command reads or
  // changes (any number of them for AddFiles): on Windows a wildcard in it
  // stands for the files it matches (cli/file_arguments.h).
  CLI::Option* AddFile(const std::string& name, std::string* file, const std::string& description);
  CLI::Option* AddFiles(const std::string& name, std::vector<std::string>* files,
                        const std::string& description);

 private:
  CLI::App& command_;
  unsigned common_options_;
  CommonOptions& values_;
  FileArguments& file_arguments_;
  bool added_ = false;
};

// Adds a command's own arguments and options; returns what runs it. Null for
// a command made of commands (key), which only its commands run.
using AddFunction = Run (*)(CommandOptions& options);

// A row of the table of commands.
struct CommandRow {
  // Its name, usage, summary, details, examples and exit statuses.
  const CommandHelp* help;
  KeyUse key_use;
  // The CommonOption bits of the common options it takes.
  unsigned common;
  AddFunction add;
  // The commands it is made of (key new, key list); empty for most.
  std::span<const CommandRow> commands = {};
  // Whether the help's list of commands names it (help itself is not).
  bool listed = true;
};

// Adds the common options of `which` (CommonOption bits) to `command`, their
// values going to `values`.
void AddCommonOptions(CLI::App& command, unsigned which, CommonOptions& values);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CLI_COMMAND_H
