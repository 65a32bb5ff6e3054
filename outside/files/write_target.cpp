#include "outside/files/write_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace varez::files {
namespace {

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

void Split(const std::string& path, WriteTarget* target) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) {
    target->directory = ".";
    target->name = path;
  } else {
    target->directory = slash == 0 ? "/" : path.substr(0, slash);
    target->name = path.substr(slash + 1);
  }
  target->path = path;
}

// The text of the link at `path`, or false with errno set.
bool ReadLink(const std::string& path, std::string* contents) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      contents->assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

bool ResolveWriteTarget(const std::string& path, WriteTarget* target) {
  std::string current = path;
  for (int links = 0;; ++links) {
    Split(current, target);
    if (target->name.empty()) {
      errno = EISDIR;
      return false;
    }
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      // A missing file is created; other failures surface when the directory
      // is used.
      return true;
    }
    if (links == kMaxLinks) {
      errno = ELOOP;
      return false;
    }
    std::string link;
    if (!ReadLink(current, &link)) return false;
    current = (link.empty() || link[0] == '/') ? link : target->directory + "/" + link;
  }
}

}  // namespace varez::files
