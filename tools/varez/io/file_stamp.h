// What a file was when a command read it, so that a command that changes it
// can tell, just before it replaces the file, whether another program has
// changed it in between (and then refuse instead of losing that change).
#ifndef VAREZ_TOOL_IO_FILE_STAMP_H
#define VAREZ_TOOL_IO_FILE_STAMP_H

#include <cstdint>
#include <string>

namespace varez_tool {

struct FileStamp {
  // Size and modification time as the file system gives them.
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  // A digest of the bytes read.
  std::uint64_t digest = 0;
};

// Reads the bytes of the regular file `path` once into *bytes and stamps
// them. Throws a Failure when it cannot be read.
FileStamp ReadAndStamp(const std::string& path, std::string* bytes);

// Throws "PATH changed since it was read; nothing written" unless the file at
// `path` still has the stamp's size, modification time and content.
void RequireUnchanged(const std::string& path, const FileStamp& stamp);

}  // namespace varez_tool

#endif  // VAREZ_TOOL_IO_FILE_STAMP_H
