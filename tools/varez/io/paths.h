// Paths between the tool's UTF-8 strings and std::filesystem. A path built
// from a plain std::string is taken in the process's code page on Windows,
// which loses every character outside it; these take and give UTF-8 on every
// system.
#ifndef VAREZ_TOOL_IO_PATHS_H
#define VAREZ_TOOL_IO_PATHS_H

#include <filesystem>
#include <string>

namespace varez_tool {

inline std::filesystem::path FsPath(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace varez_tool

#endif  // VAREZ_TOOL_IO_PATHS_H
