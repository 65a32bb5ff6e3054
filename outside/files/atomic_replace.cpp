#include "outside/files/atomic_replace.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "outside/files/file_ops.h"

namespace varez::files {
namespace {

// Room left in a 255-byte file name for the decoration of the temporary name.
constexpr std::size_t kMaxNameKept = 200;
constexpr int kNameAttempts = 16;

std::string RandomSuffix() {
  unsigned char bytes[6] = {};
  if (RAND_bytes(bytes, sizeof bytes) != 1) {
    // Uniqueness, not secrecy, is what matters here; O_EXCL guards the rest.
    static std::atomic<unsigned> counter{0};
    const unsigned value = ++counter ^ static_cast<unsigned>(::getpid());
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      bytes[i] = static_cast<unsigned char>(value >> (i % 4 * 8));
    }
  }
  static const char kDigits[] = "0123456789abcdef";
  std::string suffix;
  for (unsigned char byte : bytes) {
    suffix.push_back(kDigits[byte >> 4]);
    suffix.push_back(kDigits[byte & 0x0f]);
  }
  return suffix;
}

// A hidden name in the target's directory, so that the rename stays within
// one file system.
std::string TemporaryName(const WriteTarget& target) {
  return target.directory + "/." + target.name.substr(0, kMaxNameKept) + "." + RandomSuffix() +
         ".tmp";
}

// What an existing target looks like, so the new file can look the same.
struct ExistingTarget {
  bool exists = false;
  struct stat info {};
};

bool InspectTarget(const std::string& path, ExistingTarget* existing) {
  if (::stat(path.c_str(), &existing->info) != 0) {
    return errno == ENOENT;
  }
  existing->exists = true;
  if (S_ISDIR(existing->info.st_mode)) {
    errno = EISDIR;
    return false;
  }
  // Renaming over a device or a pipe would replace it with a plain file.
  if (!S_ISREG(existing->info.st_mode)) {
    errno = EINVAL;
    return false;
  }
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Gives the new file the target's owner (where allowed) and permission bits.
bool CopyAttributes(int fd, const struct stat& info) {
  // Only a privileged writer may hand a file to another owner; otherwise the
  // new file keeps the writer's, as a newly written file would.
  if ((info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
      ::fchown(fd, info.st_uid, info.st_gid) != 0) {
    errno = 0;
  }
  return ::fchmod(fd, info.st_mode & 07777) == 0;
}

}  // namespace

std::unique_ptr<AtomicReplace> AtomicReplace::Begin(const std::string& path, std::FILE** file) {
  WriteTarget target;
  ExistingTarget existing;
  if (!ResolveWriteTarget(path, &target) || !InspectTarget(target.path, &existing)) {
    return nullptr;
  }
  FileOps& ops = CurrentFileOps();
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temporary = TemporaryName(target);
    fd = ops.CreateExclusive(temporary.c_str(), 0666);
    if (fd < 0 && errno != EEXIST) return nullptr;
  }
  if (fd < 0) return nullptr;

  std::FILE* stream = nullptr;
  if (!existing.exists || CopyAttributes(fd, existing.info)) stream = ops.OpenStream(fd);
  if (stream == nullptr) {
    const int saved = errno;
    ::close(fd);
    ops.Remove(temporary.c_str());
    errno = saved;
    return nullptr;
  }
  *file = stream;
  return std::unique_ptr<AtomicReplace>(new AtomicReplace(std::move(target), std::move(temporary)));
}

AtomicReplace::AtomicReplace(WriteTarget target, std::string temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {}

AtomicReplace::~AtomicReplace() {
  if (pending_) Discard();
}

void AtomicReplace::Discard() {
  CurrentFileOps().Remove(temporary_.c_str());
  pending_ = false;
}

bool AtomicReplace::Finish(std::FILE* file, bool commit) {
  FileOps& ops = CurrentFileOps();
  if (!commit) {
    ops.Close(file);
    Discard();
    return true;
  }
  bool complete = ops.Flush(file) == 0 && ops.Sync(::fileno(file)) == 0;
  if (ops.Close(file) != 0) complete = false;
  if (complete && ops.Rename(temporary_.c_str(), target_.path.c_str()) != 0) complete = false;
  if (!complete) {
    Discard();
    return false;
  }
  pending_ = false;
  // The text is on the disk under the target's name; a failed directory sync
  // only leaves the rename itself to the file system's own schedule, and a
  // crash then still finds the old or the new complete text.
  static_cast<void>(ops.SyncDirectory(target_.directory.c_str()));
  return true;
}

}  // namespace varez::files
