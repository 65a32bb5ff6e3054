// Where a command that makes a new file (-o) puts it: a file, replaced only
// once the new one is whole on the disk; standard output ("-"); or a pipe or
// device named by its path (/dev/stdout, a process substitution), written
// straight through.
#ifndef VAREZ_TOOL_IO_OUTPUT_H
#define VAREZ_TOOL_IO_OUTPUT_H

#include <string>

namespace varez_tool {

// Whether `path` ("-" included) is written as a stream rather than replaced.
bool IsStreamTarget(const std::string& path);

// Writes `bytes` to the stream target `path` ("-": standard output).
void WriteToStream(const std::string& path, const std::string& bytes);

// Writes the mapping text `text` to the stream target `path` as a mapping
// file holds it: plain, or encrypted with the write key (and its integrity
// record) when `encrypted`. Throws a Failure naming `path` when it cannot be
// encoded or written.
void WriteTextToStream(const std::string& path, const std::string& text, bool encrypted);

// How messages name an output: "standard output" for "-".
std::string ShownOutput(const std::string& path);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_IO_OUTPUT_H
