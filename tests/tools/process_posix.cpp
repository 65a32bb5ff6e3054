/*
 * Starts a program with posix_spawnp, its three standard streams redirected to files, waits for it
 * to end and returns its status with the text read back from those files. With files instead of
 * pipes, no reader has to run alongside the child, however much it prints. The file names carry
 * this process's id, so runs that share a scratch folder must follow one another within a process.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "portable.h"
#include "process.h"
#include "secrets.h"
#include "test_support.h"

extern char** environ;

namespace varez_test {
namespace {

// Drops an inherited entry whose name is also in `extra`, so that the old value cannot stand
// beside its replacement: with VISUAL=vi inherited and an empty VISUAL in `extra`, only "VISUAL="
// is passed on.
std::vector<std::string> Environment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string line = *entry;
    const std::string name = line.substr(0, line.find('='));
    if (extra.count(name) == 0) env.push_back(line);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// The result borrows the buffers of `strings`, which must outlive it and stay unchanged; the
// closing null marks the end for posix_spawnp.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  const std::string scratch = options.scratchDir.empty() ? TempRoot() : options.scratchDir;
  const std::string base = scratch + "/process." + std::to_string(getpid());
  const std::string inPath = base + ".in";
  const std::string outPath = base + ".out";
  const std::string errPath = base + ".err";
  std::ofstream(inPath, std::ios::binary) << options.input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
  const std::string& stdoutPath = options.stdoutFails          ? std::string("/dev/full")
                                  : options.stdoutPath.empty() ? outPath
                                                               : options.stdoutPath;
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // File actions run in the order they were added: the streams are opened first, so relative paths
  // to them still resolve from this process's directory, not from `workingDir`.
  if (!options.workingDir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingDir.c_str());
  }

  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> env = Environment(options.env);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);

  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argvPointers.data(),
                                   envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, so errno is not consulted.
  if (spawned != 0) {
    throw std::runtime_error("cannot run " + program + ": " + std::strerror(spawned));
  }
  int wait = 0;
  // A signal handled in this process can interrupt the wait, which is then taken up again.
  while (waitpid(pid, &wait, 0) < 0 && errno == EINTR) {
  }

  ProcessResult result;
  result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
  if (options.stdoutPath.empty() && !options.stdoutFails) result.out = ReadBytes(outPath);
  result.err = ReadBytes(errPath);
  // No run of the tool ever prints key bytes, whatever it is asked.
  std::string command = program;
  for (const std::string& arg : args) command += " " + arg;
  ExpectNoKeyBytes(command, result.out + result.err);
  unlink(inPath.c_str());
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return result;
}

}  // namespace varez_test
