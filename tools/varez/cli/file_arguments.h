// The file arguments of the commands, and the wildcards in them. On Windows
// no shell expands a wildcard: the program does, as Windows programs do. The
// tool expands one where it stands for files: in a command's file argument
// (the mapping files, JSON and A, B that the commands read or change), never
// in a name, a value of an option (-o, --key-file, --path) or "-". An
// argument with a wildcard (os::Argument::wildcard) reaches CLI11 as a
// placeholder of its own, so that what took it is known once the command
// line is read: a file argument gets the files it matches
// (os::MatchWildcard), or the pattern as typed when none does, so that the
// message names it; every other value and every message gets the text as
// typed. On POSIX, where the shell has expanded what it would, no argument
// is a wildcard and nothing changes.
#ifndef VAREZ_TOOL_CLI_FILE_ARGUMENTS_H
#define VAREZ_TOOL_CLI_FILE_ARGUMENTS_H

#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "os/os.h"

namespace varez_tool {

class FileArguments {
 public:
  FileArguments() = default;
  FileArguments(const FileArguments&) = delete;
  FileArguments& operator=(const FileArguments&) = delete;

  // Registers `option` of a command as its file argument: files that take
  // any number of files, file one.
  void Add(CLI::Option* option, std::vector<std::string>* files);
  void Add(CLI::Option* option, std::string* file);
  bool IsFileArgument(const CLI::Option* option) const;

  // The command line's arguments as CLI11 is to read them: a placeholder
  // for each wildcard that is not an option (it begins with '-'). Replaces
  // those of an earlier call.
  std::vector<std::string> Prepare(const std::vector<os::Argument>& arguments);

  // `text` with every placeholder in it replaced by its argument as typed.
  std::string Typed(std::string text) const;

  // Puts in place of every placeholder among the values of the file
  // arguments of `command` the files its pattern matches, or the pattern as
  // typed. Throws a usage failure, naming `command_path` ("show"), when a
  // pattern of a file argument that takes one file matches several.
  void Expand(const CLI::App& command, const std::string& command_path) const;

 private:
  struct Target {
    std::vector<std::string>* files = nullptr;
    std::string* file = nullptr;
  };

  // The files `value` stands for: those a placeholder's pattern matches, or
  // the value as typed.
  std::vector<std::string> FilesOf(const std::string& value) const;

  std::map<const CLI::Option*, Target> targets_;
  // Placeholder to the argument as typed.
  std::map<std::string, std::string> typed_;
  // What every placeholder begins with; no argument holds it.
  std::string mark_;
};

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CLI_FILE_ARGUMENTS_H
