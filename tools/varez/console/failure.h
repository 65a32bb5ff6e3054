// How a command of the varez tool reports that it failed: it throws a Failure
// whose text goes to standard error as it stands, and the tool exits with the
// Failure's status.
#ifndef VAREZ_TOOL_CONSOLE_FAILURE_H
#define VAREZ_TOOL_CONSOLE_FAILURE_H

#include <stdexcept>
#include <string>

namespace varez_tool {

// The tool's exit statuses; `varez --help` names them.
enum ExitStatus {
  kExitSuccess = 0,
  // The operation failed (a missing or damaged file, a malformed line, no
  // key, a part that does not exist); nothing was changed.
  kExitFailed = 1,
  // A usage error: an unknown command or option, a missing argument.
  kExitUsage = 2,
  // The change took effect (the file holds its new text), but what came after
  // it failed: the report could not be printed, or the file could not be
  // looked at again.
  kExitAfterChange = 3,
};

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message, ExitStatus status = kExitFailed)
      : std::runtime_error(message), status_(status) {}
  ExitStatus status() const { return status_; }

 private:
  ExitStatus status_;
};

// "varez: reason".
inline Failure ToolFailure(const std::string& reason, ExitStatus status = kExitFailed) {
  return Failure("varez: " + reason, status);
}

// "varez: PATH: reason" (or "varez: PATH:LINE: reason"), the place first as
// compilers write it.
Failure FileFailure(const std::string& path, const std::string& reason);
Failure LineFailure(const std::string& path, unsigned line, const std::string& reason);

inline Failure UsageFailure(const std::string& reason) { return ToolFailure(reason, kExitUsage); }

}  // namespace varez_tool

#endif  // VAREZ_TOOL_CONSOLE_FAILURE_H
