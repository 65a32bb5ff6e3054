// varez help [COMMAND [COMMAND]]: the help of a command (of a command of a
// command: help key new), or of varez; the same text as `varez COMMAND
// --help` prints. The words after "help" are taken as they stand, options
// included, as the names of commands.
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "commands/commands.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/printable.h"

namespace varez_tool {
namespace {

// The command of that name among those of `parent`, or null.
const CLI::App* FindCommand(const CLI::App& parent, const std::string& name) {
  for (const CLI::App* command : parent.get_subcommands({})) {
    if (command->get_name() == name) return command;
  }
  return nullptr;
}

int Help(const CLI::App& help) {
  const CLI::App& top = *help.get_parent();
  const std::vector<std::string> words = help.remaining();
  if (words.empty()) {
    Out(HelpOf(&top));
    return kExitSuccess;
  }
  if (words.size() > 2) throw UsageFailure("help: takes one command; see 'varez --help'");
  const std::string& topic = words[0];
  if (words.size() == 2) {
    const CLI::App* parent = FindCommand(top, topic);
    if (parent == nullptr) throw UnknownCommand(topic, top);
    const CLI::App* command = FindCommand(*parent, words[1]);
    if (command == nullptr) {
      throw UsageFailure("help: '" + Printable(topic) + "' has no command '" + Printable(words[1]) +
                         "'; see 'varez help " + topic + "'");
    }
    Out(HelpOf(command));
    return kExitSuccess;
  }
  if (topic == kHelpHelp.name) {
    Out(std::string("Usage: varez ") + kHelpHelp.usage + "\n" + kHelpHelp.summary + "\n");
    return kExitSuccess;
  }
  const CLI::App* command = FindCommand(top, topic);
  if (command == nullptr) throw UnknownCommand(topic, top);
  Out(HelpOf(command));
  return kExitSuccess;
}

}  // namespace

// Its own help is these two lines; the help's list of commands does not name
// it.
const CommandHelp kHelpHelp = {
    "help", "help [COMMAND]", "Prints the help of COMMAND, or of varez.", nullptr, nullptr, false};

Run AddHelp(CommandOptions& options) {
  CLI::App& command = options.command();
  // Every word after it is its own, not CLI11's to judge.
  command.prefix_command();
  command.set_help_flag();
  return [&command] { return Help(command); };
}

}  // namespace varez_tool
