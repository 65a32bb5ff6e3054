/*
 * Counts lines in memory, reads a file into one buffer and replaces a file durably, with plain
 * system calls. The public functions share no state. Reading and writing loop, since one call may
 * move fewer bytes than asked, and a call that a signal interrupts is repeated.
 */
#include "bench/references/file_floor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace varez_bench {
namespace {

bool Fail(const std::string& step, std::string* error) {
  *error = step + ": " + std::strerror(errno);
  return false;
}

// "out/a.map" gives "out", "/a.map" gives "/" and a bare "a.map" gives ".".
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::size_t CountLines(const char* text, std::size_t size) {
  std::size_t lines = 0;
  const char* end = text + size;
  for (const char* at = text; at < end; ++lines) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    // The loop's increment has not run for this unfinished line, hence the plus one: "a\nb"
    // returns 2, "a\n" returns 1.
    if (feed == nullptr) return lines + 1;
    at = static_cast<const char*>(feed) + 1;
  }
  return lines;
}

bool ReadWholeFile(const std::string& path, FileBytes* file) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < 0) {
    ::close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  file->bytes.reset(new char[size == 0 ? 1 : size]);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, file->bytes.get() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // A read error, or an early end because the file shrank after fstat, leaves got below size and
    // makes the result false.
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  file->size = got;
  return got == size;
}

bool WriteAndSync(const std::string& target, const char* text, std::size_t size,
                  std::string* error) {
  const std::string temporary = target + ".floor-tmp";
  // O_EXCL makes a leftover temporary an error instead of writing into it.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return Fail("create " + temporary, error);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, text + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      ::unlink(temporary.c_str());
      return Fail("write " + temporary, error);
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on
  // incomplete content.
  if (::fsync(fd) != 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return Fail("fsync " + temporary, error);
  }
  if (::close(fd) != 0) return Fail("close " + temporary, error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return Fail("rename " + temporary, error);
  // The new name is an entry in the directory, which needs its own sync. From here on false means
  // that the target is already replaced, but perhaps not durably.
  const int directory = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return Fail("open directory of " + target, error);
  const bool synced = ::fsync(directory) == 0;
  ::close(directory);
  return synced || Fail("fsync directory of " + target, error);
}

}  // namespace varez_bench
