// Files named on the command line: what is at a path, and reading a file's
// bytes exactly once ("-" is standard input), so that pipes, process
// substitutions and devices work like files.
#ifndef VAREZ_TOOL_IO_INPUT_H
#define VAREZ_TOOL_IO_INPUT_H

#include <istream>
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

// A file's bytes as a stream, read in large blocks as they are asked for
// (for input too big to hold whole). "-" is standard input. Throws a Failure
// when the file cannot be opened; a read error later sets the stream's bad
// state, and failed() and reason() tell it.
class InputFile {
 public:
  explicit InputFile(const std::string& path);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  std::istream& stream();
  bool failed() const;
  std::string reason() const;

 private:
  class Buffer;
  Buffer* buffer_;
  std::istream* stream_;
};

// Why `path` cannot be read, for a message: "no such file", "is a
// directory", or the system's reason.
std::string DescribeUnreadable(const std::string& path);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_IO_INPUT_H
