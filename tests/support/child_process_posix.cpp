// Children of the tests on POSIX: a fork that runs the body and exits.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "child_process.h"

namespace varez_test {

bool CanLimitFileSize() { return true; }

ChildProcess::ChildProcess(const std::string& role, const std::vector<std::string>& arguments,
                           std::uint64_t file_size_limit) {
  const ChildBody body = FindChildBody(role);
  if (body == nullptr) throw std::runtime_error("no child body registered as " + role);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error(std::string("fork failed: ") + std::strerror(errno));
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

ChildProcess::~ChildProcess() {
  if (!waited_) {
    Kill();
    Wait();
  }
}

void ChildProcess::Kill() {
  if (!waited_) ::kill(static_cast<pid_t>(pid_), SIGKILL);
}

int ChildProcess::Wait() {
  if (waited_) return status_;
  int status = 0;
  pid_t result = 0;
  do {
    result = ::waitpid(static_cast<pid_t>(pid_), &status, 0);
  } while (result < 0 && errno == EINTR);
  waited_ = true;
  status_ = result == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return status_;
}

bool RunChildIfAsked(int /*argc*/, char** /*argv*/, int* /*status*/) { return false; }

}  // namespace varez_test
