// How a command of the varez tool reports that it failed: it throws a Failure
// whose text goes to standard error as it stands, and the tool exits with
// status 1.
#ifndef VAREZ_TOOL_FAILURE_H
#define VAREZ_TOOL_FAILURE_H

#include <stdexcept>
#include <string>

namespace varez_tool {

enum ExitStatus { kExitSuccess = 0, kExitFailed = 1, kExitUsage = 2 };

class Failure : public std::runtime_error {
 public:
  explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

// "varez: reason", for failures that concern no one file.
inline Failure ToolFailure(const std::string& reason) { return Failure("varez: " + reason); }

// "PATH: reason", the form compilers use, so that editors can jump to it.
inline Failure FileFailure(const std::string& path, const std::string& reason) {
  return Failure(path + ": " + reason);
}

}  // namespace varez_tool

#endif  // VAREZ_TOOL_FAILURE_H
