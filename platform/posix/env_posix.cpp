// The file operations on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/env.h"
#include "platform/env_common.h"

namespace varez::platform {
namespace {

// As many links as the kernel follows in one path lookup.
constexpr int kMaxLinks = 40;

FileType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::kRegular;
  if (S_ISDIR(mode)) return FileType::kDirectory;
  return FileType::kOther;
}

// Copies what a stat result holds. It leaves `writable` alone, since that depends on who asks and
// GetInfo finds it separately.
void Describe(const struct stat& status, FileInfo* info) {
  info->type = TypeOf(status.st_mode);
  info->size = static_cast<std::uint64_t>(status.st_size);
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type: 0100644 becomes
  // 0644.
  info->mode = static_cast<unsigned>(status.st_mode & 07777);
  info->owner = static_cast<unsigned>(status.st_uid);
  info->group = static_cast<unsigned>(status.st_gid);
  info->device = static_cast<std::uint64_t>(status.st_dev);
  info->inode = static_cast<std::uint64_t>(status.st_ino);
  // Widened before multiplying, so that the product is computed in 64 bits even where time_t is
  // narrower. 5 s and 250 ns give 5000000250.
  info->modified_ns = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                      static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  info->links = static_cast<unsigned>(status.st_nlink);
}

// Repeats a call on a descriptor while a signal interrupts it. On any other failure errno is still
// that of the last call, which the callers report.
int Retry(int (*call)(int), int fd) {
  int result = 0;
  do {
    result = call(fd);
  } while (result != 0 && errno == EINTR);
  return result;
}

// The text of the link at `path`, or false with errno set.
bool ReadLink(const std::string& path, std::string* contents) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0) return false;
    // readlink cuts a long text without saying so and adds no terminator. A completely filled
    // buffer may therefore hold a cut text: a link of exactly 256 bytes is read again with 512.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      contents->assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

class PosixEnv : public Env {
 public:
  bool GetInfo(const std::string& path, FileInfo* info, FileError* error) override {
    *info = FileInfo();
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) return true;
      return FailErrno(error, Step::kInspect, path, errno);
    }
    Describe(status, info);
    info->writable = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    return true;
  }

  bool ReadFile(const std::string& path, std::size_t limit, std::string* bytes,
                FileError* error) override {
    return ReadWhileOpen(path, bytes, error,
                         [&](int fd) { return ReadOpened(fd, path, limit, bytes, error); });
  }

  bool ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t length,
                     std::string* bytes, FileError* error) override {
    return ReadWhileOpen(path, bytes, error,
                         [&](int fd) { return ReadRange(fd, path, offset, length, bytes, error); });
  }

  bool ResolveWriteTarget(const std::string& path, std::string* target, FileError* error) override {
    std::string current = path;
    for (int links = 0;; ++links) {
      struct stat status {};
      if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
        // A missing file is created; other failures surface when it is used.
        *target = current;
        return true;
      }
      if (links == kMaxLinks) return FailErrno(error, Step::kResolve, path, ELOOP);
      std::string link;
      if (!ReadLink(current, &link)) return FailErrno(error, Step::kResolve, current, errno);
      if (link.empty() || link[0] == '/') {
        current = link;
      } else {
        const std::string::size_type slash = current.rfind('/');
        current = slash == std::string::npos ? link : current.substr(0, slash + 1) + link;
      }
    }
  }

  std::FILE* CreateExclusive(const std::string& path, const NewFileMode& mode,
                             FileError* error) override {
    int fd = -1;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                  static_cast<mode_t>(mode.bits & 07777));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      FailErrno(error, Step::kCreate, path, errno);
      return nullptr;
    }
    auto bits = static_cast<mode_t>(mode.bits & 07777);
    if (mode.copy_owner) {
      if (mode.owner != ::geteuid() || mode.group != ::getegid()) {
        // Only a privileged writer may hand a file to another owner; a member
        // of the group may still hand it the group.
        if (::fchown(fd, static_cast<uid_t>(mode.owner), static_cast<gid_t>(mode.group)) != 0) {
          static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(mode.group)));
        }
      }
      // A group that could not be given would get the model's group bits:
      // access the model gave no one.
      struct stat status {};
      if (::fstat(fd, &status) != 0 || status.st_gid != static_cast<gid_t>(mode.group)) {
        bits &= static_cast<mode_t>(~070);
      }
    }
    if (mode.exact && ::fchmod(fd, bits) != 0) return Abandon(fd, path, error);
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) return Abandon(fd, path, error);
    return file;
  }

  bool SyncFile(std::FILE* file, const std::string& path, FileError* error) override {
    if (std::fflush(file) != 0) return FailErrno(error, Step::kWrite, path, errno);
    if (Retry(::fsync, ::fileno(file)) != 0) return FailErrno(error, Step::kFlush, path, errno);
    return true;
  }

  bool CloseFile(std::FILE* file, const std::string& path, FileError* error) override {
    if (std::fclose(file) != 0) return FailErrno(error, Step::kClose, path, errno);
    return true;
  }

  bool MoveFile(const std::string& from, const std::string& to, bool replace,
                FileError* error) override {
    if (replace) {
      if (::rename(from.c_str(), to.c_str()) != 0)
        return FailErrno(error, Step::kReplace, to, errno);
      return true;
    }
    // link() never replaces an existing name: the new name is given whole or
    // fails with EEXIST. The old name is the caller's to remove.
    if (::link(from.c_str(), to.c_str()) != 0) return FailErrno(error, Step::kReplace, to, errno);
    return true;
  }

  bool SyncDirectoryOf(const std::string& path, FileError* error) override {
    const std::string directory = DirectoryOf(path);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FailErrno(error, Step::kSyncDirectory, directory, errno);
    const int result = Retry(::fsync, fd);
    const int saved = errno;
    ::close(fd);
    if (result != 0) return FailErrno(error, Step::kSyncDirectory, directory, saved);
    return true;
  }

  bool LinkFile(const std::string& existing, const std::string& link, FileError* error) override {
    if (::link(existing.c_str(), link.c_str()) != 0)
      return FailErrno(error, Step::kLink, link, errno);
    return true;
  }

  bool RemoveFile(const std::string& path, FileError* error) override {
    if (::unlink(path.c_str()) != 0) return FailErrno(error, Step::kRemove, path, errno);
    return true;
  }

 private:
  // The file just created at `path` did not become a stream: it goes again
  // (RemoveAbandoned).
  std::FILE* Abandon(int fd, const std::string& path, FileError* error) {
    FailErrno(error, Step::kCreate, path, errno);
    ::close(fd);
    RemoveAbandoned(*this, path, error);
    return nullptr;
  }

  // Opens `path` for reading, gives the descriptor to `read` and closes it
  // again; *bytes holds nothing (and no storage) when the read fails.
  template <class Read>
  static bool ReadWhileOpen(const std::string& path, std::string* bytes, FileError* error,
                            Read read) {
    bytes->clear();
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    int fd = -1;
    do {
      fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return FailErrno(error, Step::kRead, path, errno);
    const bool done = read(fd);
    ::close(fd);
    if (!done) std::string().swap(*bytes);
    return done;
  }

  // What ReadFile refuses before it reads: anything but a regular file.
  // Leaves the descriptor blocking.
  static bool CheckRegular(int fd, const std::string& path, struct stat* status, FileError* error) {
    if (::fstat(fd, status) != 0) return FailErrno(error, Step::kRead, path, errno);
    if (S_ISDIR(status->st_mode)) {
      return Refuse(error, Step::kRead, path, ErrorKind::kNotRegular, "is a directory, not a file");
    }
    if (!S_ISREG(status->st_mode)) {
      return Refuse(error, Step::kRead, path, ErrorKind::kNotRegular,
                    "is not a regular file (a pipe, a device or a socket)");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return true;
  }

  // The one read loop: into the `size` bytes at `data`, from the
  // descriptor's position, until they are full or the file ends. *filled
  // says how many came.
  static bool ReadInto(int fd, const std::string& path, char* data, std::size_t size,
                       std::size_t* filled, FileError* error) {
    *filled = 0;
    while (*filled < size) {
      const ssize_t got = ::read(fd, data + *filled, size - *filled);
      if (got < 0) {
        if (errno == EINTR) continue;
        return FailErrno(error, Step::kRead, path, errno);
      }
      if (got == 0) break;
      *filled += static_cast<std::size_t>(got);
    }
    return true;
  }

  static bool ReadRange(int fd, const std::string& path, std::uint64_t offset, std::size_t length,
                        std::string* bytes, FileError* error) {
    struct stat status {};
    if (!CheckRegular(fd, path, &status, error)) return false;
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const std::uint64_t left = offset < size ? size - offset : 0;
    bytes->resize(static_cast<std::size_t>(left < length ? left : length));
    if (!bytes->empty() && ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
      return FailErrno(error, Step::kRead, path, errno);
    }
    std::size_t filled = 0;
    if (!ReadInto(fd, path, bytes->data(), bytes->size(), &filled, error)) return false;
    bytes->resize(filled);
    return true;
  }

  static bool ReadOpened(int fd, const std::string& path, std::size_t limit, std::string* bytes,
                         FileError* error) {
    struct stat status {};
    if (!CheckRegular(fd, path, &status, error)) return false;
    return ReadWhole(path, static_cast<std::uint64_t>(status.st_size), limit, bytes, error,
                     [&](char* data, std::size_t size, std::size_t* filled) {
                       return ReadInto(fd, path, data, size, filled, error);
                     });
  }
};

}  // namespace

Env& PlatformEnv() {
  // Built on the first call, which the language makes safe across threads; every caller gets the
  // same object.
  static PosixEnv env;
  return env;
}

// `a/b.txt` gives `a`, and `b.txt` gives `.`, so that the result can always be opened as a
// directory. For `/b.txt` the part before the slash is empty, hence the case for the root.
std::string DirectoryOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  // A path that ends in a slash, such as `a/`, gives an empty name.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace varez::platform
