// The varez command-line tool: lists, checks, changes, imports, encrypts and
// decrypts mapping files through the library's public interface.
//
// Exit status: 0 success, 1 the operation failed, 2 a usage error. Messages
// go to standard error; results to standard output.
#include <exception>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"
#include "failure.h"
#include "key_setup.h"

namespace varez_tool {
namespace {

int Run(int argc, char** argv) {
  CLI::App app("varez: list, check, change and encrypt VAREZ mapping files", "varez");
  app.set_version_flag("--version", std::string("varez ") + VAREZ_TOOL_VERSION);
  app.require_subcommand(1);
  Command chosen;
  AddShowCommand(app, chosen);
  AddCheckCommand(app, chosen);
  AddSelectCommand(app, chosen);
  AddImportCommand(app, chosen);
  AddKeyCommands(app, chosen);

  // Accepted before the command and among its own options alike.
  std::string keyFile;
  const char* keyFileHelp = "Key file to use (overrides the VAREZ_KEY_FILE environment variable)";
  app.add_option("--key-file", keyFile, keyFileHelp);
  for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
    command->add_option("--key-file", keyFile, keyFileHelp);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error) == 0 ? kExitSuccess : kExitUsage;
  }
  if (!chosen) return kExitUsage;
  SetUpKeys(keyFile);
  chosen();
  // A result that could not be delivered (a full disk, a closed pipe) is a
  // failure, not a success.
  if (!std::cout.flush()) throw ToolFailure("cannot write to standard output");
  return kExitSuccess;
}

}  // namespace
}  // namespace varez_tool

int main(int argc, char** argv) {
  try {
    return varez_tool::Run(argc, argv);
  } catch (const varez_tool::Failure& failure) {
    std::cerr << failure.what() << '\n';
  } catch (const std::exception& error) {
    std::cerr << "varez: " << error.what() << '\n';
  }
  return varez_tool::kExitFailed;
}
