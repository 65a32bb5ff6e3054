// What every Env shares: the names of the steps, the messages, the kinds of
// errno values, and which Env is in use.
#include "platform/env.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>

#include "base/no_throw.h"
#include "platform/env_common.h"

namespace varez::platform {
namespace {

// Turns failed file operations into FileErrors and picks the Env that callers work through. An
// errno value passes through KindOfErrno into a FileError, which Describe later renders as one
// line of text; refusals by the library skip errno and bring their own kind. The reporting
// functions return false whether or not an error object was given, so a caller can report and
// return in one statement. The one piece of shared state is this pointer, where null means the
// platform's own Env.
std::atomic<Env*> replacement{nullptr};

}  // namespace

const char* StepName(Step step) {
  switch (step) {
    case Step::kInspect:
      return "inspect";
    case Step::kRead:
      return "read";
    case Step::kResolve:
      return "resolve";
    case Step::kCreate:
      return "create";
    case Step::kWrite:
      return "write";
    case Step::kFlush:
      return "flush";
    case Step::kClose:
      return "close";
    case Step::kReplace:
      return "rename";
    case Step::kSyncDirectory:
      return "directory sync";
    case Step::kLink:
      return "link";
    case Step::kRemove:
      return "remove";
  }
  // Reached only by a value outside the enumerators. Without a default label, compilers can warn
  // when a new Step has no case.
  return "file operation";
}

ErrorKind KindOfErrno(int code) {
  switch (code) {
    case ENOENT:
    case ENOTDIR:
      return ErrorKind::kNotFound;
    case EEXIST:
      return ErrorKind::kExists;
    case EACCES:
    case EPERM:
      return ErrorKind::kAccessDenied;
    case EROFS:
      return ErrorKind::kReadOnly;
    case ENOSPC:
#if defined(EDQUOT)
    // Guarded, like the other conditional cases, because not every system defines the macro.
    case EDQUOT:
#endif
    case EFBIG:
      return ErrorKind::kNoSpace;
    case EBUSY:
#if defined(ETXTBSY)
    case ETXTBSY:
#endif
      return ErrorKind::kInUse;
    case EISDIR:
      return ErrorKind::kNotRegular;
    case ENOMEM:
#if defined(EOVERFLOW)
    case EOVERFLOW:
#endif
      return ErrorKind::kTooLarge;
    case EXDEV:
      return ErrorKind::kCrossDevice;
#if defined(EOPNOTSUPP)
    case EOPNOTSUPP:
#endif
    case EMLINK:
      return ErrorKind::kNotSupported;
    case EIO:
      return ErrorKind::kIo;
    default:
      return ErrorKind::kOther;
  }
}

bool FailErrno(FileError* error, Step step, const std::string& path, int code) {
  if (error != nullptr) {
    error->step = step;
    error->kind = KindOfErrno(code);
    error->code = code;
    error->path = path;
    error->reason = std::strerror(code);
  }
  return false;
}

bool Refuse(FileError* error, Step step, const std::string& path, ErrorKind kind,
            const char* reason) {
  if (error != nullptr) {
    error->step = step;
    error->kind = kind;
    error->code = 0;
    error->path = path;
    error->reason = reason;
  }
  return false;
}

bool RefuseTooLarge(FileError* error, Step step, const std::string& path) noexcept {
  if (error != nullptr) {
    // The plain fields come first: they need no memory, so step and kind are recorded even if the
    // strings below cannot be stored.
    error->step = step;
    error->kind = ErrorKind::kTooLarge;
    error->code = 0;
    base::Say(&error->path, path);
    base::Say(&error->reason, "is too large to hold in memory");
  }
  return false;
}

std::string FileError::Describe() const {
  std::string text = StepName(step);
  if (!path.empty()) text += " " + path;
  text += ": ";
  // A default FileError gives "inspect: failed".
  text += reason.empty() ? "failed" : reason;
  return text;
}

bool Env::ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t length,
                        std::string* bytes, FileError* error) {
  // The sum may wrap; end is then below offset and the limit stays at its maximum. Offset 10 and
  // length 5 read at most 15 bytes.
  const std::uint64_t end = offset + length;
  std::size_t limit = std::numeric_limits<std::size_t>::max();
  if (end >= offset && end < limit) limit = static_cast<std::size_t>(end);
  if (!ReadFile(path, limit, bytes, error)) return false;
  // With 12 bytes read and offset 10, 2 remain. An offset at or past the end leaves an empty
  // string, and the call still succeeds.
  bytes->erase(0, offset < bytes->size() ? static_cast<std::size_t>(offset) : bytes->size());
  // Matters when no tighter limit could be set above.
  if (bytes->size() > length) bytes->resize(length);
  return true;
}

bool RemoveTemporary(Env& env, const std::string& path, FileError* error) {
  FileError failure;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (env.RemoveFile(path, &failure) || failure.kind == ErrorKind::kNotFound) return true;
  }
  // Written only after both attempts fail, so success leaves the caller's error untouched.
  if (error != nullptr) *error = failure;
  return false;
}

void RemoveAbandoned(Env& env, const std::string& path, FileError* error) {
  FileError failure;
  // The removal runs even when error is null.
  if (RemoveTemporary(env, path, &failure) || error == nullptr) return;
  // Appends, so *error must already hold the create's failure, whose step, kind and code stay.
  error->reason += "; the empty file could not be removed: " + failure.reason;
}

Env& CurrentEnv() {
  // Pairs with the release store in SetEnvForTesting: a thread that sees the pointer also sees the
  // Env built before it was stored.
  Env* env = replacement.load(std::memory_order_acquire);
  return env != nullptr ? *env : PlatformEnv();
}

void SetEnvForTesting(Env* env) { replacement.store(env, std::memory_order_release); }

}  // namespace varez::platform
