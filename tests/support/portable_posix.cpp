// The suite's operating-system needs on POSIX systems.
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "portable.h"

namespace varez_test {

bool OnWindows() { return false; }

bool IgnoresPermissions() { return ::geteuid() == 0; }

std::string TempRoot() {
  const char* base = std::getenv("TMPDIR");
  std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::string MakeUniqueDirectory(const std::string& parent, const std::string& prefix) {
  std::string pattern = parent + "/" + prefix + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a directory " + pattern + ": " + std::strerror(errno));
  }
  return pattern;
}

std::filesystem::path FsPath(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::FILE* OpenCommand(const std::string& command) { return ::popen(command.c_str(), "r"); }

int CloseCommand(std::FILE* pipe) {
  const int status = ::pclose(pipe);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool SetReadOnly(const std::string& path, bool read_only) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  const mode_t mode = read_only ? (status.st_mode & 07555) : (status.st_mode | 0200);
  return ::chmod(path.c_str(), mode & 07777) == 0;
}

HeldOpen::HeldOpen(const std::string& /*path*/) {}

HeldOpen::~HeldOpen() = default;

void HeldOpen::Release() {}

}  // namespace varez_test
