// Children of the tests on POSIX: a fork that runs the body and exits.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "child_process.h"

// POSIX leaves the declaration of this variable to the program; StartProgram passes it on so that
// the tool runs with the test's environment.
extern char** environ;

namespace varez_test {

bool CanLimitFileSize() { return true; }

std::string ChildCommand(const std::string& role) {
  std::string program(4096, '\0');
  // readlink writes no terminating null, so the count it returns sets the length; a failure (-1)
  // leaves an empty program name.
  const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
  program.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  std::string quoted = "'";
  // Within single quotes the shell takes every character literally, so a quote has to close the
  // string, stand escaped and reopen it: a'b becomes 'a'\''b'.
  for (char c : program) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "' --varez-child=" + role;
}

ChildProcess::ChildProcess(const std::string& role, const std::vector<std::string>& arguments,
                           std::uint64_t file_size_limit) {
  // Looked up before the fork, so that an unknown role throws in the test rather than in the
  // child.
  const ChildBody body = FindChildBody(role);
  if (body == nullptr) throw std::runtime_error("no child body registered as " + role);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
  // The child works on a copy of the test's memory. It leaves through _exit, which runs no static
  // destructors or atexit handlers and flushes no stdio buffers, so output the test had buffered
  // is not written twice; a body must flush its own.
  if (pid == 0) {
    if (file_size_limit > 0) {
      // A write past the limit then fails with EFBIG instead of killing.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::_exit(body(arguments));
  }
  pid_ = pid;
}

std::unique_ptr<ChildProcess> ChildProcess::StartProgram(
    const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers lead into `words`, which must be complete by now (growing it could move the
  // strings) and must outlive the spawn call.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int stream = 0; stream < 3; ++stream) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                     stream == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = -1;
  // posix_spawn returns the error number instead of setting errno, and takes the path as given,
  // without a search of PATH.
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
  }
  std::unique_ptr<ChildProcess> child(new ChildProcess());
  child->pid_ = pid;
  return child;
}

ChildProcess::~ChildProcess() {
  if (!waited_) {
    Kill();
    Wait();
  }
}

void ChildProcess::Kill() {
  // Once the child has been waited for, the system may give its pid to another process, which this
  // signal would then hit.
  if (!waited_) ::kill(static_cast<pid_t>(pid_), SIGKILL);
}

int ChildProcess::Wait() {
  // waitpid hands out a child's status once, so later calls answer from the stored one.
  if (waited_) return status_;
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  } while (result < 0 && errno == EINTR);
  waited_ = true;
  // An exit with status 3 gives 3; an end by a signal, or a failed waitpid, gives -1.
  status_ = result == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

bool ChildProcess::Ended() {
  if (waited_) return true;
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
  } while (result < 0 && errno == EINTR);
  // With WNOHANG, 0 means that the child still runs. Any other result is final and is stored just
  // as Wait stores it, because this call has already reaped the child.
  if (result == 0) return false;
  waited_ = true;
  status_ = result == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool RunChildIfAsked(int argc, char** argv, int* status) {
  // Children of ChildProcess are forks; a program started with the flag (a
  // test that hands the tool this program as its editor, say) runs the body.
  const std::string flag = "--varez-child=";
  // Without the flag *status stays untouched. With "--varez-child=writer" the role is "writer"; an
  // unregistered role gives 127, as a shell does for a command it cannot find.
  if (argc < 2 || std::string(argv[1]).compare(0, flag.size(), flag) != 0) return false;
  const ChildBody body = FindChildBody(std::string(argv[1]).substr(flag.size()));
  *status = body != nullptr ? body(std::vector<std::string>(argv + 2, argv + argc)) : 127;
  return true;
}

}  // namespace varez_test
