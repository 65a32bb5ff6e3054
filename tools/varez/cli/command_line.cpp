// CLI11 reads the command line once. The top level takes its own options
// (--key-file, --quiet, --help, --version) and then a command. What it could
// not take before the command (an unknown option, a word that names no
// command) is the command line's first mistake: it is told when the command
// begins, or when help or the version is asked for, before anything of the
// command is judged. A mistake within a command is CLI11's, told in the
// tool's words and naming the command.
#include "cli/command_line.h"

#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/help_text.h"
#include "console/console.h"
#include "console/near_names.h"
#include "console/printable.h"
#include "io/key_setup.h"

namespace varez_tool {
namespace {

const char kHelpFlag[] = "-h,--help";
const char kHelpFlagText[] = "Print this help and exit";

bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

// The commands the parse went into, outermost first: a command, and the
// command of it that it ran into (key new).
std::vector<const CLI::App*> ParsedCommands(const CLI::App& top) {
  std::vector<const CLI::App*> parsed;
  for (std::vector<CLI::App*> inner = top.get_subcommands(); !inner.empty();
       inner = inner.front()->get_subcommands()) {
    parsed.push_back(inner.front());
  }
  return parsed;
}

// The names of the commands of `parent`, in the order of the help.
std::vector<std::string> CommandNames(const CLI::App& parent) {
  std::vector<std::string> names;
  for (const CLI::App* command : parent.get_subcommands({})) names.push_back(command->get_name());
  return names;
}

Failure UnknownTopOption(const std::string& typed) {
  const std::vector<std::string> options = {"--help", "--version", "--key-file", "--quiet"};
  std::string near = Nearest(typed, options);
  // A single letter: the long option that starts with it (-V, --version).
  if (near.empty() && typed.size() == 2 && typed[0] == '-') {
    for (const std::string& option : options) {
      if (std::tolower(static_cast<unsigned char>(option[2])) ==
          std::tolower(static_cast<unsigned char>(typed[1]))) {
        near = option;
      }
    }
  }
  return UsageFailure("unknown option '" + Printable(typed) + "'" +
                      (near.empty() ? "" : "; did you mean '" + near + "'?") +
                      "\nvarez: see 'varez --help'");
}

// "The following argument was not expected: --bogus" in the tool's words.
std::string DescribeParseError(const CLI::ParseError& error, CLI::App& app,
                               const std::string& command) {
  std::string what = error.what();
  const std::string extras = "not expected: ";
  const std::size_t at = what.find(extras);
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && at != std::string::npos) {
    // The arguments as given: CLI11's message lists them backwards, joined
    // by blanks that may also stand inside one of them.
    std::vector<std::string> left = app.remaining(true);
    if (left.empty()) left.push_back(what.substr(at + extras.size()));
    for (const std::string& arg : left) {
      if (LooksLikeOption(arg)) return "unknown option '" + Printable(arg) + "'";
    }
    std::string listed;
    for (const std::string& arg : left) listed += " '" + Printable(arg) + "'";
    return (left.size() == 1 ? "unexpected argument" : "unexpected arguments") + listed;
  }
  if (what == "A subcommand is required" && !command.empty()) {
    return "say what to do: " + Joined(CommandNames(*app.get_subcommand(command)));
  }
  // "The option..." reads "the option..." after "varez: show: "; names in
  // capitals (FILE is required) stay.
  if (what.size() > 1 && std::islower(static_cast<unsigned char>(what[1]))) {
    what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
  }
  return what;
}

// The refusal of a flag's value, for the first "--flag=value" among
// `arguments` (the one CLI11 could not take as a flag's value).
CLI::ConversionError FlagValueError(const std::vector<os::Argument>& arguments) {
  for (const os::Argument& argument : arguments) {
    const std::string& arg = argument.text;
    const std::size_t equals = arg.find('=');
    if (LooksLikeOption(arg) && equals != std::string::npos) {
      return CLI::ConversionError(Printable(arg.substr(0, equals)),
                                  std::vector<std::string>{Printable(arg.substr(equals + 1))});
    }
  }
  return CLI::ConversionError("a flag was given a value that is no number and no truth value",
                              CLI::ExitCodes::ConversionError);
}

// A command made of commands (key new, key list) given a word that is none
// of them: told as an unknown command is at the top level (and an unknown
// option as such, not as a missing command). Returns normally when that is
// not what went wrong.
void RejectUnknownSubcommand(CLI::App& app, const std::string& command,
                             const FileArguments& files) {
  if (command.empty()) return;
  CLI::App* parent = app.get_subcommand(command);
  const std::vector<std::string> names = CommandNames(*parent);
  if (names.empty() || !parent->get_subcommands().empty()) return;
  for (const std::string& left : parent->remaining()) {
    const std::string arg = files.Typed(left);
    if (LooksLikeOption(arg)) {
      throw UsageFailure(command + ": unknown option '" + Printable(arg) +
                         "'\nvarez: see 'varez help " + command + "'");
    }
    const std::string near = Nearest(arg, names);
    throw UsageFailure("unknown " + command + " command '" + Printable(arg) + "'" +
                       (near.empty() ? "" : "; did you mean '" + near + "'?") + "\nvarez: the " +
                       command + " commands are: " + Joined(names) + "\nvarez: see 'varez help " +
                       command + "'");
  }
}

class CommandLine {
 public:
  explicit CommandLine(std::span<const CommandRow> table);
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  int Execute(const std::vector<os::Argument>& arguments);

 private:
  struct Runnable {
    Run run;
    KeyUse key_use;
  };

  void AddCommands(CLI::App& parent, std::span<const CommandRow> rows);
  // Gives every value that is no file argument, in `command` and its
  // commands, its text as typed.
  void KeepValuesAsTyped(CLI::App& command);
  // Reads `arguments` and expands the chosen command's file arguments;
  // returns what runs it, or null when help or the version was asked for
  // (and shown).
  const Runnable* Parse(const std::vector<os::Argument>& arguments);
  // Throws for the first thing the top level could not take so far.
  void RejectWhatTheTopLevelLeft() const;
  void CommandBegins(const CLI::App& command);
  void HelpOrVersionAsked();
  [[noreturn]] void ThrowUsage(const CLI::ParseError& error);

  CLI::App app_{"varez: list, check, change and encrypt VAREZ mapping files", "varez"};
  CommonOptions common_;
  FileArguments files_;
  std::map<const CLI::App*, Runnable> runnables_;
  bool command_begun_ = false;
  // --help or --version came before any command.
  bool help_asked_ = false;
  // The command as the top level met it; empty when help or the version was
  // asked for first.
  std::string command_;
};

CommandLine::CommandLine(std::span<const CommandRow> table) {
  // A command takes over what its parent has when it is added (the help
  // formatter and footer, -h,--help, one command at a time), so the top level
  // is set up first.
  SetUpTopHelp(app_);
  app_.set_version_flag("--version", std::string("varez ") + VAREZ_TOOL_VERSION,
                        "Print the version and exit")
      ->trigger_on_parse()
      ->each([this](const std::string&) { HelpOrVersionAsked(); });
  app_.set_help_flag(kHelpFlag, kHelpFlagText)
      ->trigger_on_parse()
      ->each([this](const std::string&) { HelpOrVersionAsked(); });
  app_.require_subcommand(0, 1);
  AddCommands(app_, table);
  AddCommonOptions(app_, kEveryCommonOption, common_);
  // The top level's options are judged where they stand (an empty key file
  // path, a flag given a value that is none), before what follows.
  for (CLI::Option* option : app_.get_options()) option->trigger_on_parse();
  // A command lists -h,--help after its own options; the commands of a
  // command list it first.
  for (CLI::App* command : app_.get_subcommands({})) {
    if (command->get_help_ptr() != nullptr) command->set_help_flag(kHelpFlag, kHelpFlagText);
  }
  KeepValuesAsTyped(app_);
}

void CommandLine::KeepValuesAsTyped(CLI::App& command) {
  for (CLI::Option* option : command.get_options()) {
    if (option->get_type_size() == 0 || files_.IsFileArgument(option)) continue;
    option->transform([this](std::string value) { return files_.Typed(std::move(value)); });
  }
  for (CLI::App* inner : command.get_subcommands({})) KeepValuesAsTyped(*inner);
}

void CommandLine::AddCommands(CLI::App& parent, std::span<const CommandRow> rows) {
  for (const CommandRow& row : rows) {
    CLI::App* command = AddCommand(parent, *row.help);
    if (!row.listed) command->group("");
    CommandOptions options(*command, row.common, common_, files_);
    Run run = row.add != nullptr ? row.add(options) : Run();
    options.AddCommonOptionsHere();
    if (!row.commands.empty()) {
      command->require_subcommand(1);
      AddCommands(*command, row.commands);
    }
    command->preparse_callback([this, command](std::size_t) { CommandBegins(*command); });
    if (run) runnables_[command] = Runnable{std::move(run), row.key_use};
  }
}

void CommandLine::RejectWhatTheTopLevelLeft() const {
  // After "--", the next word is the command whatever it looks like.
  bool words_only = false;
  for (const std::string& left : app_.remaining()) {
    const std::string arg = files_.Typed(left);
    if (!words_only && arg == "--") {
      words_only = true;
      continue;
    }
    if (!words_only && LooksLikeOption(arg)) throw UnknownTopOption(arg);
    throw UnknownCommand(arg, app_);
  }
}

void CommandLine::CommandBegins(const CLI::App& command) {
  // The first to begin is the command; a command of it (key new) follows.
  if (command_begun_) return;
  command_begun_ = true;
  if (help_asked_) return;
  RejectWhatTheTopLevelLeft();
  command_ = command.get_name();
}

void CommandLine::HelpOrVersionAsked() {
  if (!command_begun_ && !help_asked_) RejectWhatTheTopLevelLeft();
  help_asked_ = true;
}

void CommandLine::ThrowUsage(const CLI::ParseError& error) {
  if (!command_begun_ && !help_asked_) {
    // No command yet: the mistake is in the top level's own options.
    RejectWhatTheTopLevelLeft();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
      // --key-file is the one option there that takes a value.
      throw UsageFailure("--key-file needs a PATH\nvarez: see 'varez --help'");
    }
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) {
      throw UsageFailure(error.what());
    }
    throw UsageFailure(DescribeParseError(error, app_, "") + "\nvarez: see 'varez --help'");
  }
  RejectUnknownSubcommand(app_, command_, files_);
  // The command as typed, with the command of a command it ran into (key
  // new).
  std::string path = command_;
  if (!path.empty()) {
    const std::vector<CLI::App*> inner = app_.get_subcommand(command_)->get_subcommands();
    if (!inner.empty()) path += " " + inner.front()->get_name();
  }
  const std::string where = path.empty() ? "" : path + ": ";
  throw UsageFailure(where + DescribeParseError(error, app_, command_) +
                     "\nvarez: see 'varez help " + path + "'");
}

const CommandLine::Runnable* CommandLine::Parse(const std::vector<os::Argument>& arguments) {
  // CLI11 takes its arguments last first. It reads "--key-file=" as
  // "--key-file" taking the next argument; the tool reads it as an empty
  // path.
  const std::vector<std::string> texts = files_.Prepare(arguments);
  std::vector<std::string> reversed;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    if (*it == "--key-file=") {
      reversed.emplace_back();
      reversed.emplace_back("--key-file");
    } else {
      reversed.push_back(*it);
    }
  }
  try {
    app_.parse(std::move(reversed));
  } catch (const CLI::CallForHelp&) {
    // The help of the command asked about (key new --help: key new's); the
    // help command has none of its own, so --help before it asks for the
    // top level's.
    const std::vector<const CLI::App*> parsed = ParsedCommands(app_);
    const CLI::App* asked = parsed.empty() ? &app_ : parsed.back();
    if (asked->get_help_ptr() == nullptr) asked = &app_;
    Out(HelpOf(asked));
    return nullptr;
  } catch (const CLI::CallForVersion& version) {
    Out(std::string(version.what()) + "\n");
    return nullptr;
  } catch (const CLI::ParseError& error) {
    ThrowUsage(error);
  } catch (const std::invalid_argument&) {
    // A flag that counts (--user,!--no-user) given a value that is no number
    // and no truth value: CLI11 throws this instead of a ParseError. It is
    // the same mistake as --quiet=x, and told the same way.
    ThrowUsage(FlagValueError(arguments));
  }
  if (!command_begun_ && !help_asked_) {
    RejectWhatTheTopLevelLeft();
    throw UsageFailure("no command given; the commands are: " + Joined(CommandNames(app_)) +
                       "\nvarez: see 'varez --help'");
  }
  // The command that was read to its end: the last of a command of commands.
  const std::vector<const CLI::App*> parsed = ParsedCommands(app_);
  const CLI::App* chosen = parsed.empty() ? nullptr : parsed.back();
  std::vector<std::string> path;
  for (const CLI::App* command : parsed) path.push_back(command->get_name());
  const auto found = runnables_.find(chosen);
  if (found == runnables_.end()) throw UsageFailure("no command given; see 'varez --help'");
  files_.Expand(*chosen, Joined(path, " "));
  return &found->second;
}

int CommandLine::Execute(const std::vector<os::Argument>& arguments) {
  const Runnable* runnable = nullptr;
  try {
    runnable = Parse(arguments);
  } catch (const Failure& failure) {
    // What the command line's messages show of an argument is what was
    // typed.
    throw Failure(files_.Typed(failure.what()), failure.status());
  }
  if (runnable == nullptr) {
    FinishOut();
    return kExitSuccess;
  }
  SetQuiet(common_.quiet);
  if (runnable->key_use == KeyUse::kConfigured) SetUpKeys(common_.key_file);
  const int status = runnable->run();
  // A result that could not be delivered (a full disk, a closed pipe) is a
  // failure, not a success.
  FinishOut();
  return status;
}

}  // namespace

Failure UnknownCommand(const std::string& typed, const CLI::App& top) {
  const std::vector<std::string> names = CommandNames(top);
  const std::string near = Nearest(typed, names);
  return UsageFailure("unknown command '" + Printable(typed) + "'" +
                      (near.empty() ? "" : "; did you mean '" + near + "'?") +
                      "\nvarez: the commands are: " + Joined(names) +
                      "\nvarez: see 'varez --help'");
}

int RunCommandLine(const std::vector<os::Argument>& arguments, std::span<const CommandRow> table) {
  CommandLine command_line(table);
  return command_line.Execute(arguments);
}

}  // namespace varez_tool
