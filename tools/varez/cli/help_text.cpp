/*
 * Builds the help text of a command-line tool on top of CLI11. AddCommand creates a subcommand,
 * records its usage line in a map keyed by the command's address and joins its description,
 * examples and exit statuses into the footer; SetUpTopHelp does the same for the top level with
 * fixed text. One shared formatter looks the usage line up in that map when help is printed, so
 * the full line appears only for a command registered beforehand.
 */
#include "cli/help_text.h"

#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace varez_tool {
namespace {

const char kExitRead[] =
    "Exit status:\n"
    "  0  done\n"
    "  1  the operation failed (a missing, damaged or malformed file, no key); nothing changed\n"
    "  2  usage error (an unknown command or option, a missing argument)\n";

const char kExitWrite[] =
    "Exit status:\n"
    "  0  done (also when there was nothing to change)\n"
    "  1  the operation failed (a missing, damaged or malformed file, no key, no such part);\n"
    "     nothing changed\n"
    "  2  usage error (an unknown command or option, a missing argument)\n"
    "  3  the file was changed, but what followed failed (the report could not be printed)\n";

// Usage lines by command, for the formatter.
std::map<const CLI::App*, std::string>& Usages() {
  // Keys are addresses and no entry is removed here, so a CLI::App has to stay in place for as
  // long as its help may be asked for.
  static std::map<const CLI::App*, std::string> usages;
  return usages;
}

class Formatter : public CLI::Formatter {
 public:
  std::string make_usage(const CLI::App* app, std::string) const override {
    const auto found = Usages().find(app);
    // An app that was not registered through AddCommand or SetUpTopHelp still gets a usage line,
    // made of its bare name.
    const std::string usage = found == Usages().end() ? app->get_name() : found->second;
    return "Usage: varez " + usage + "\n";
  }
  // A flag with a negated form ("--user,!--no-user") is named without the
  // value CLI11 keeps for it ("--no-user{false}"): that is no part of what
  // a user types.
  std::string make_option_name(const CLI::Option* option, bool is_positional) const override {
    std::string name = CLI::Formatter::make_option_name(option, is_positional);
    // Each pass cuts out one braced part, so "--user,--no-user{false}" becomes "--user,--no-user".
    // An opening brace without a closing one must end the loop: nothing would be erased and the
    // same brace would be found again forever.
    for (std::size_t open = name.find('{'); open != std::string::npos; open = name.find('{')) {
      const std::size_t close = name.find('}', open);
      if (close == std::string::npos) break;
      name.erase(open, close - open + 1);
    }
    return name;
  }
};

std::shared_ptr<Formatter> TheFormatter() {
  // Made on the first call and shared from then on, so column width and labels are the same in
  // every help text. An empty label blanks the word CLI11 would otherwise print there.
  static std::shared_ptr<Formatter> formatter = [] {
    auto made = std::make_shared<Formatter>();
    made->column_width(26);
    made->label("REQUIRED", "");
    made->label("TEXT", "");
    return made;
  }();
  return formatter;
}

}  // namespace

CLI::App* AddCommand(CLI::App& app, const CommandHelp& help) {
  CLI::App* command = app.add_subcommand(help.name, help.summary);
  command->group("Commands");
  command->formatter(TheFormatter());
  // The map stores a std::string, so the usage text is copied out of `help`.
  Usages()[command] = help.usage;
  std::string footer;
  if (help.details != nullptr) footer += std::string(help.details) + "\n\n";
  if (help.examples != nullptr) footer += std::string("Examples:\n") + help.examples + "\n\n";
  // A command's own exit statuses win over `writes`, which only picks between the two standard
  // texts.
  if (help.exit_status != nullptr) {
    footer += help.exit_status;
  } else {
    footer += help.writes ? kExitWrite : kExitRead;
  }
  command->footer(footer);
  return command;
}

void SetUpTopHelp(CLI::App& app) {
  app.formatter(TheFormatter());
  Usages()[&app] = "[--key-file PATH] [--quiet] COMMAND [ARGS...]";
  app.footer(
      "Run 'varez help COMMAND' (or 'varez COMMAND --help') for a command's options and "
      "examples.\n"
      "FILE may be - for standard input; -o - writes to standard output.\n\n"
      "Environment:\n"
      "  VAREZ_KEY_FILE   the key file for encrypted files (--key-file overrides it)\n"
      "  VISUAL, EDITOR   the editor of 'varez edit' (else vi)\n"
      "  TMPDIR           where private scratch directories are made\n\n"
      "Exit status:\n"
      "  0  done\n"
      "  1  the operation failed (a missing, damaged or malformed file, no key, no such part);\n"
      "     nothing changed\n"
      "  2  usage error (an unknown command or option, a missing argument)\n"
      "  3  a file was changed, but what followed failed (the report could not be printed)\n"
      "'varez diff' exits as diff does: 0 the same, 1 different, 2 trouble; 'varez merge' as\n"
      "git's merge drivers: 0 merged, 1 conflicts, 2 trouble.\n");
}

std::string HelpOf(const CLI::App* command) {
  // Straight from the formatter: App::help() would show the help of a
  // command that was read instead (the top level's, of the help command).
  return command->get_formatter()->make_help(command, command->get_name(),
                                             CLI::AppFormatMode::Normal);
}

}  // namespace varez_tool
