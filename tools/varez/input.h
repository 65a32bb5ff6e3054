// Files named on the command line: what is at a path, and reading a file's
// bytes exactly once ("-" is standard input), so that pipes, process
// substitutions and devices work like files.
#ifndef VAREZ_TOOL_INPUT_H
#define VAREZ_TOOL_INPUT_H

#include <string>

namespace varez_tool {

enum class PathKind {
  kMissing,
  kRegular,
  kDirectory,
  // A pipe, a device, a socket: it can be read (or written) once, as a
  // stream, but not replaced.
  kStream,
};

// What `path` names, following symbolic links; "-" is a stream.
PathKind KindOf(const std::string& path);

// Every byte of `path` ("-": standard input), read once. Throws a Failure
// that names the file and the system's reason.
std::string ReadAllBytes(const std::string& path);

// Why `path` cannot be read, for a message: "no such file", "is a
// directory", or the system's reason.
std::string DescribeUnreadable(const std::string& path);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_INPUT_H
