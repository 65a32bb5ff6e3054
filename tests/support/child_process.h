// A function of a test run in a process of its own: a writer that another
// process kills part-way, or one that runs under a file size limit. On POSIX
// the child is a fork of the test; on Windows the test program started again
// (its main, test_main.cpp, runs the registered function instead of the
// tests), so the function gets everything it needs in its arguments, not
// from the state of the test that starts it.
#ifndef VAREZ_TESTS_SUPPORT_CHILD_PROCESS_H
#define VAREZ_TESTS_SUPPORT_CHILD_PROCESS_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace varez_test {

// Runs in the child; its result is the child's exit status (0 to 125).
using ChildBody = int (*)(const std::vector<std::string>& arguments);

// Registers `body` under `role`, at static initialisation:
//   const varez_test::ChildRegistration kWriter("writer", &Writer);
class ChildRegistration {
 public:
  ChildRegistration(const char* role, ChildBody body);
};

// Whether a child can be started with a file size limit (POSIX
// RLIMIT_FSIZE, a write past it failing with EFBIG); Windows has none.
bool CanLimitFileSize();

class ChildProcess {
 public:
  // Starts the body registered as `role` with `arguments`; with a
  // `file_size_limit` above 0 (where CanLimitFileSize()), no file of the
  // child may grow beyond it. Throws std::runtime_error when the child
  // cannot be started.
  ChildProcess(const std::string& role, const std::vector<std::string>& arguments,
               std::uint64_t file_size_limit = 0);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills the child if it still runs, and waits for it.
  ~ChildProcess();

  // Starts the program at `program` (a path) with `arguments` and this
  // process's environment, its standard input, output and error on the null
  // device: a tool that another process kills part-way. Throws
  // std::runtime_error when it cannot be started.
  static std::unique_ptr<ChildProcess> StartProgram(const std::string& program,
                                                    const std::vector<std::string>& arguments);

  // Ends the child at once, wherever it is (SIGKILL, TerminateProcess).
  void Kill();
  // Waits for the child to end: its exit status, or -1 when it was killed
  // (by Kill or otherwise).
  int Wait();
  // Whether the child has ended, without waiting; once it has, Wait returns
  // its status at once.
  bool Ended();

 private:
  ChildProcess() = default;

  long long pid_ = -1;
  void* handle_ = nullptr;
  bool waited_ = false;
  bool killed_ = false;
  int status_ = -1;
};

// For the test program's main: when the command line asks for a child
// ("PROGRAM --varez-child=ROLE ARGUMENTS..."), runs the body of ROLE with the
// arguments, stores its exit status in *status and returns true. Other
// programs may start the test program that way too (as an editor).
bool RunChildIfAsked(int argc, char** argv, int* status);

// The command line that starts this test program as the child `role`,
// quoted for the system's shell; the caller appends the arguments.
std::string ChildCommand(const std::string& role);

// What the registered bodies see; for the implementations.
ChildBody FindChildBody(const std::string& role);

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_CHILD_PROCESS_H
