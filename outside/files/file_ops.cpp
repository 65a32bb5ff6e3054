/*
 * Thin defaults over POSIX and stdio calls that pass the result straight back, with errno left to
 * explain a failure. Callers reach them through CurrentFileOps, which reads one atomic pointer and
 * falls back to a function-local object when it is null. SetFileOpsForTesting writes that pointer,
 * so a switch affects the next lookup, not a reference already handed out.
 */
#include "outside/files/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace varez::files {
namespace {

FileOps& RealFileOps() {
  static FileOps real;
  return real;
}

std::atomic<FileOps*> replacement{nullptr};

}  // namespace

int FileOps::CreateExclusive(const char* path, unsigned mode) {
  int fd = -1;
  do {
    // O_EXCL makes an existing name, even a symbolic link, fail with EEXIST.
    fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  return fd;
}

std::FILE* FileOps::OpenStream(int fd) { return ::fdopen(fd, "wb"); }

int FileOps::Flush(std::FILE* file) { return std::fflush(file); }

int FileOps::Sync(int fd) {
  int result = 0;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

int FileOps::Close(std::FILE* file) { return std::fclose(file); }

int FileOps::Rename(const char* from, const char* to) { return ::rename(from, to); }

int FileOps::SyncDirectory(const char* directory) {
  const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  // Sync is virtual, so an override of it also takes effect here.
  const int result = Sync(fd);
  ::close(fd);
  return result;
}

int FileOps::Remove(const char* path) { return ::unlink(path); }

FileOps& CurrentFileOps() {
  FileOps* ops = replacement.load(std::memory_order_acquire);
  return ops != nullptr ? *ops : RealFileOps();
}

void SetFileOpsForTesting(FileOps* ops) { replacement.store(ops, std::memory_order_release); }

}  // namespace varez::files
