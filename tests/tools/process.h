// Runs a program as a separate process, as a user or a script would run it,
// and captures what it prints and how it exits.
#ifndef VAREZ_TESTS_TOOLS_PROCESS_H
#define VAREZ_TESTS_TOOLS_PROCESS_H

#include <map>
#include <string>
#include <vector>

namespace varez_test {

struct ProcessResult {
  // The exit status; 128 + the signal's number when a signal ended it.
  int status = -1;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Variables to set (or, with an empty value, to set empty) on top of this
  // process's environment.
  std::map<std::string, std::string> env;
  // Fed to the program's standard input (which is empty otherwise).
  std::string input;
  // Where the program's standard streams are kept while it runs (empty: the
  // temp folder).
  std::string scratchDir;
  // Sends standard output there instead; `out` stays empty.
  std::string stdoutPath;
  // Gives the program a standard output on which every write fails: /dev/full
  // on POSIX, a pipe without a reader on Windows; `out` stays empty.
  bool stdoutFails = false;
  // The program's working directory (empty: this process's).
  std::string workingDir;
};

// Runs `program` with `args` (args[0] is not the program name) and waits for
// it. One implementation per platform: process_posix.cpp, process_windows.cpp.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options);

}  // namespace varez_test

#endif  // VAREZ_TESTS_TOOLS_PROCESS_H
