// The options that several commands share, each defined here once.
#include <string>

#include "cli/command.h"

namespace varez_tool {

// Each bit is tested on its own, so kNoCommonOptions adds nothing and kEveryCommonOption adds
// both.
void AddCommonOptions(CLI::App& command, unsigned which, CommonOptions& values) {
  if ((which & kKeyFileOption) != 0) {
    command
        .add_option("--key-file", values.key_file,
                    "The key file for encrypted files (overrides VAREZ_KEY_FILE)")
        ->type_name("PATH")
        ->check(CLI::Validator(
            [](std::string& path) {
              // CLI11 takes an empty result as acceptance and any other text as the error message.
              return path.empty() ? std::string("an empty path names no key file") : std::string();
            },
            ""));
  }
  if ((which & kQuietOption) != 0) {
    command.add_flag("-q,--quiet", values.quiet, "Print only errors");
  }
}

// The flag lets AddCommands call this after each registration: if the registration already did,
// the second call returns before CLI11 would reject a duplicate option name.
void CommandOptions::AddCommonOptionsHere() {
  if (added_) return;
  added_ = true;
  AddCommonOptions(command_, common_options_, values_);
}

// CLI11 and file_arguments_ get the same string, which Expand later rewrites in place, so it must
// outlive the parse.
CLI::Option* CommandOptions::AddFile(const std::string& name, std::string* file,
                                     const std::string& description) {
  CLI::Option* option = command_.add_option(name, *file, description);
  file_arguments_.Add(option, file);
  return option;
}

CLI::Option* CommandOptions::AddFiles(const std::string& name, std::vector<std::string>* files,
                                      const std::string& description) {
  CLI::Option* option = command_.add_option(name, *files, description);
  file_arguments_.Add(option, files);
  return option;
}

}  // namespace varez_tool
