// The varez command-line tool: lists, checks, changes, imports, encrypts and
// decrypts mapping files through the library's public interface.
//
// Exit status: 0 success, 1 the operation failed, 2 a usage error, 3 a file
// was changed but what followed failed. Results go to standard output,
// messages to standard error, every error line beginning with "varez: ".
#include <cctype>
#include <exception>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "cli/help_text.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/near_names.h"
#include "console/printable.h"
#include "io/key_setup.h"
#include "os/os.h"

namespace varez_tool {
namespace {

std::vector<std::string> CommandNames(CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
  names.push_back("help");
  return names;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : ", ") + word;
  return joined;
}

// The command of that name, or null.
const CLI::App* FindCommand(CLI::App& app, const std::string& name) {
  for (const CLI::App* sub : app.get_subcommands({})) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

Failure UnknownCommand(const std::string& typed, CLI::App& app) {
  const std::vector<std::string> names = CommandNames(app);
  const std::string near = Nearest(typed, names);
  return UsageFailure("unknown command '" + Printable(typed) + "'" +
                      (near.empty() ? "" : "; did you mean '" + near + "'?") +
                      "\nvarez: the commands are: " + Joined(names) +
                      "\nvarez: see 'varez --help'");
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

// What stands where the command belongs: the first argument that is not one
// of the top level's options. Empty when there is none.
struct CommandWord {
  std::string word;
  std::size_t index = 0;
  bool help_or_version = false;
};

CommandWord FindCommandWord(int argc, char** argv) {
  CommandWord found;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--key-file" || arg == "--key-file=") {
      const bool joined = arg == "--key-file=";
      if (!joined) ++i;
      if (i >= argc) throw UsageFailure("--key-file needs a PATH\nvarez: see 'varez --help'");
      if (joined || argv[i][0] == '\0') {
        throw UsageFailure("--key-file: an empty path names no key file");
      }
    } else if (arg.rfind("--key-file=", 0) == 0 || arg == "-q" || arg == "--quiet") {
    } else if (arg == "-h" || arg == "--help" || arg == "--version") {
      found.help_or_version = true;
      return found;
    } else if (arg == "--") {
      if (i + 1 < argc) {
        found.word = argv[i + 1];
        found.index = static_cast<std::size_t>(i + 1);
      }
      return found;
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw UnknownTopOption(arg);
    } else {
      found.word = arg;
      found.index = static_cast<std::size_t>(i);
      return found;
    }
  }
  return found;
}

bool LooksLikeOption(const std::string& arg) { return arg.size() > 1 && arg[0] == '-'; }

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
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommand(command)->get_subcommands({})) {
      names.push_back(sub->get_name());
    }
    return "say what to do: " + Joined(names);
  }
  // "The option..." reads "the option..." after "varez: show: "; names in
  // capitals (FILE is required) stay.
  if (what.size() > 1 && std::islower(static_cast<unsigned char>(what[1]))) {
    what[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(what[0])));
  }
  return what;
}

// A command made of commands (key new, key list) given a word that is none
// of them: told as an unknown command is at the top level (and an unknown
// option as such, not as a missing command). Returns normally when that is
// not what went wrong.
void RejectUnknownSubcommand(CLI::App& app, const std::string& command) {
  if (command.empty()) return;
  CLI::App* parent = app.get_subcommand(command);
  const std::vector<CLI::App*> subs = parent->get_subcommands({});
  if (subs.empty() || !parent->get_subcommands().empty()) return;
  for (const std::string& arg : parent->remaining()) {
    if (LooksLikeOption(arg)) {
      throw UsageFailure(command + ": unknown option '" + Printable(arg) +
                         "'\nvarez: see 'varez help " + command + "'");
    }
    std::vector<std::string> names;
    for (const CLI::App* sub : subs) names.push_back(sub->get_name());
    const std::string near = Nearest(arg, names);
    throw UsageFailure("unknown " + command + " command '" + Printable(arg) + "'" +
                       (near.empty() ? "" : "; did you mean '" + near + "'?") + "\nvarez: the " +
                       command + " commands are: " + Joined(names) + "\nvarez: see 'varez help " +
                       command + "'");
  }
}

int Run(int argc, char** argv) {
  CLI::App app("varez: list, check, change and encrypt VAREZ mapping files", "varez");
  SetUpTopHelp(app);
  app.set_version_flag("--version", std::string("varez ") + VAREZ_TOOL_VERSION,
                       "Print the version and exit");
  app.set_help_flag("-h,--help", "Print this help and exit");
  app.require_subcommand(0, 1);
  Command chosen;
  CommonOptions common;
  AddShowCommand(app, chosen, common);
  AddCheckCommand(app, chosen, common);
  AddSelectCommand(app, chosen, common);
  AddImportCommand(app, chosen, common);
  AddEditCommand(app, chosen, common);
  AddEditingVerbs(app, chosen, common);
  AddDiffCommand(app, chosen, common);
  AddKeyCommands(app, chosen, common);
  AddKeyFileCommands(app, chosen, common);
  AddKeyFileOption(app, common.key_file);
  AddQuietOption(app, common.quiet);
  for (CLI::App* command : app.get_subcommands({})) {
    command->set_help_flag("-h,--help", "Print this help and exit");
  }

  const CommandWord command = FindCommandWord(argc, argv);
  if (!command.help_or_version) {
    if (command.word.empty()) {
      throw UsageFailure("no command given; the commands are: " + Joined(CommandNames(app)) +
                         "\nvarez: see 'varez --help'");
    }
    if (command.word == "help") {
      const int next = static_cast<int>(command.index) + 1;
      if (next >= argc) {
        Out(HelpOf(&app));
        FinishOut();
        return kExitSuccess;
      }
      const std::string topic = argv[next];
      if (next + 2 < argc) throw UsageFailure("help: takes one command; see 'varez --help'");
      if (next + 1 < argc) {
        // A command of a command: varez help key new.
        const CLI::App* parent = FindCommand(app, topic);
        if (parent == nullptr) throw UnknownCommand(topic, app);
        const std::string word = argv[next + 1];
        for (const CLI::App* sub : parent->get_subcommands({})) {
          if (sub->get_name() == word) {
            Out(HelpOf(sub));
            FinishOut();
            return kExitSuccess;
          }
        }
        throw UsageFailure("help: '" + Printable(topic) + "' has no command '" + Printable(word) +
                           "'; see 'varez help " + topic + "'");
      }
      if (topic == "help") {
        Out("Usage: varez help [COMMAND]\nPrints the help of COMMAND, or of varez.\n");
        FinishOut();
        return kExitSuccess;
      }
      for (const CLI::App* sub : app.get_subcommands({})) {
        if (sub->get_name() == topic) {
          Out(HelpOf(sub));
          FinishOut();
          return kExitSuccess;
        }
      }
      throw UnknownCommand(topic, app);
    }
    bool known = false;
    for (const CLI::App* sub : app.get_subcommands({}))
      known = known || sub->get_name() == command.word;
    if (!known) throw UnknownCommand(command.word, app);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    Out(HelpOf(parsed.empty() ? &app : parsed.front()));
    FinishOut();
    return kExitSuccess;
  } catch (const CLI::CallForVersion& version) {
    Out(std::string(version.what()) + "\n");
    FinishOut();
    return kExitSuccess;
  } catch (const CLI::ParseError& error) {
    RejectUnknownSubcommand(app, command.word);
    // The command as typed, with the command of a command it ran into
    // (key new).
    std::string path = command.word;
    if (!path.empty()) {
      const std::vector<CLI::App*> inner = app.get_subcommand(command.word)->get_subcommands();
      if (!inner.empty()) path += " " + inner.front()->get_name();
    }
    const std::string where = path.empty() ? "" : path + ": ";
    throw UsageFailure(where + DescribeParseError(error, app, command.word) +
                       "\nvarez: see 'varez help " + path + "'");
  }
  if (!chosen) throw UsageFailure("no command given; see 'varez --help'");
  SetQuiet(common.quiet);
  if (common.key_use == KeyUse::kConfigured) SetUpKeys(common.key_file);
  const int status = chosen();
  // A result that could not be delivered (a full disk, a closed pipe) is a
  // failure, not a success.
  FinishOut();
  return status;
}

}  // namespace
}  // namespace varez_tool

int main(int argc, char** argv) {
  varez_tool::os::UseBinaryStandardStreams();
  try {
    // The arguments in UTF-8, as the library and the rest of the tool take
    // paths, behind the program's name as it came.
    std::vector<std::string> arguments = varez_tool::os::Utf8Arguments(argc, argv);
    std::vector<char*> words{argc > 0 ? argv[0] : const_cast<char*>("varez")};
    for (std::string& argument : arguments) words.push_back(argument.data());
    words.push_back(nullptr);
    return varez_tool::Run(static_cast<int>(words.size() - 1), words.data());
  } catch (const varez_tool::Failure& failure) {
    varez_tool::ErrorLines(std::string(failure.what()) + "\n");
    return failure.status();
  } catch (const std::exception& error) {
    varez_tool::ErrorLines(std::string("varez: ") + error.what() + "\n");
  }
  return varez_tool::kExitFailed;
}
