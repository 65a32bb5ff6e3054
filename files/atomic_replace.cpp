#include "files/atomic_replace.h"

#include <atomic>
#include <optional>
#include <utility>

#include "base/hex.h"
#include "base/no_throw.h"
#include "platform/crypto.h"

namespace varez::files {
namespace {

using platform::ErrorKind;
using platform::FileError;
using platform::FileInfo;
using platform::FileType;
using platform::Step;

// Room left in a 255-byte file name for the decoration of the temporary name.
constexpr std::size_t kMaxNameKept = 200;
constexpr int kNameAttempts = 16;
constexpr std::size_t kSuffixBytes = 6;
// How many names a file that must not replace another tries in all.
constexpr unsigned kMaxAlternatives = 1000;

std::string RandomSuffix() {
  unsigned char bytes[kSuffixBytes] = {};
  if (!platform::RandomBytes(bytes, sizeof bytes)) {
    // Uniqueness, not secrecy, is what matters here; the exclusive create
    // guards the rest.
    static std::atomic<unsigned> counter{0};
    const unsigned value = ++counter * 2654435761u;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
      bytes[i] = static_cast<unsigned char>(value >> (i % 4 * 8));
    }
  }
  return base::Hex(bytes, sizeof bytes);
}

bool Refuse(FileError* error, const std::string& path, ErrorKind kind, const char* reason) {
  error->step = Step::kInspect;
  error->kind = kind;
  error->code = 0;
  error->path = path;
  error->reason = reason;
  return false;
}

// Whether the target may be replaced: a plain file that may be written, or
// nothing yet.
bool CheckTarget(const std::string& target, const FileInfo& info, FileError* error) {
  switch (info.type) {
    case FileType::kMissing:
      return true;
    case FileType::kDirectory:
      return Refuse(error, target, ErrorKind::kNotRegular, "is a directory");
    case FileType::kOther:
      // Moving a file over a device or a pipe would replace it with a plain
      // file.
      return Refuse(error, target, ErrorKind::kNotRegular,
                    "is not a regular file (a pipe, a device or a socket)");
    case FileType::kRegular:
      break;
  }
  if (!info.writable) return Refuse(error, target, ErrorKind::kReadOnly, "is read-only");
  return true;
}

// "<target>.tmp-<suffix>", beside the target.
std::string TemporaryNameFor(const std::string& target, const std::string& suffix) {
  const std::string name = platform::FileNameOf(target);
  // The directory part as the target spells it, delimiter included.
  const std::string prefix = target.substr(0, target.size() - name.size());
  return prefix + name.substr(0, kMaxNameKept) + ".tmp-" + suffix;
}

}  // namespace

std::unique_ptr<AtomicReplace> AtomicReplace::Begin(const std::string& path,
                                                    const ReplaceOptions& options, std::FILE** file,
                                                    FileError* error) {
  platform::Env& env = platform::CurrentEnv();
  std::string target = path;
  FileInfo existing;
  if (options.replace_existing) {
    if (!env.ResolveWriteTarget(path, &target, error) || !env.GetInfo(target, &existing, error) ||
        !CheckTarget(target, existing, error)) {
      return nullptr;
    }
  }
  if (platform::FileNameOf(target).empty()) {
    Refuse(error, target, ErrorKind::kNotRegular, "names a directory, not a file");
    return nullptr;
  }

  platform::NewFileMode mode;
  mode.bits = 0666;
  const FileInfo* model = options.like;
  if (model == nullptr && existing.type == FileType::kRegular) model = &existing;
  if (model != nullptr) {
    mode.bits = model->mode;
    mode.exact = true;
    mode.copy_owner = true;
    mode.owner = model->owner;
    mode.group = model->group;
  }
  mode.bits &= options.bits_limit;
  // The object exists before its file does, so that nothing that can fail
  // (memory included) comes between creating the file and owning it.
  std::unique_ptr<AtomicReplace> replace(
      new AtomicReplace(std::move(target), std::string(), options));
  replace->pending_ = false;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string temporary = TemporaryNameFor(replace->target_, RandomSuffix());
    std::FILE* stream = env.CreateExclusive(temporary, mode, error);
    if (stream != nullptr) {
      replace->temporary_ = std::move(temporary);
      replace->pending_ = true;
      *file = stream;
      return replace;
    }
    if (error->kind != ErrorKind::kExists) return nullptr;
  }
  return nullptr;
}

AtomicReplace::AtomicReplace(std::string target, std::string temporary,
                             const ReplaceOptions& options)
    : target_(std::move(target)),
      temporary_(std::move(temporary)),
      replace_existing_(options.replace_existing),
      alternative_name_(options.alternative_name) {}

AtomicReplace::~AtomicReplace() {
  if (pending_) Discard();
}

void AtomicReplace::Discard() {
  pending_ = false;
  // Only the message of a failed removal needs memory; there is nobody to
  // tell.
  base::NoThrow(
      [&] {
        if (!platform::RemoveTemporary(platform::CurrentEnv(), temporary_, nullptr)) {
          leftover_ = temporary_;
        }
      },
      []() noexcept {});
}

bool AtomicReplace::Finish(std::FILE* file, bool commit) {
  platform::Env& env = platform::CurrentEnv();
  // Whatever fails, even the memory for a message, the handle is closed
  // exactly once and the temporary file goes unless it became the target.
  bool closed = false;
  const std::optional<bool> finished = base::NoThrow(
      [&]() -> std::optional<bool> {
        if (!commit) {
          FileError ignored;
          closed = true;
          env.CloseFile(file, temporary_, &ignored);
          Discard();
          return true;
        }
        FileError failure;
        bool complete = env.SyncFile(file, temporary_, &failure);
        FileError close_failure;
        closed = true;  // a close releases the handle whatever its result
        if (!env.CloseFile(file, temporary_, &close_failure) && complete) {
          complete = false;
          failure = close_failure;
        }
        if (complete && MoveIntoPlace(&failure)) {
          pending_ = false;
          // The text is on the disk under the target's name; a failed
          // directory sync only leaves the move itself to the file system's
          // own schedule, and a crash then still finds the old or the new
          // complete text.
          base::NoThrow([&] { env.SyncDirectoryOf(target_, &error_); }, []() noexcept {});
          return true;
        }
        error_ = failure;
        if (failure.kind == ErrorKind::kTargetGone) {
          // The old text is gone and the temporary file holds the only copy
          // of the new one: it stays, and the error names it.
          pending_ = false;
          return false;
        }
        return std::nullopt;
      },
      [&]() noexcept -> std::optional<bool> {
        error_.kind = ErrorKind::kTooLarge;
        error_.code = 0;
        base::Say(&error_.reason, base::kOutOfMemory);
        if (!closed) {
          base::NoThrow(
              [&] {
                FileError ignored;
                env.CloseFile(file, temporary_, &ignored);
              },
              []() noexcept {});
        }
        return std::nullopt;
      });
  if (finished.has_value()) return *finished;
  Discard();
  return false;
}

bool LinkReplace(const std::string& existing, const std::string& path, FileError* error,
                 std::string* leftover) {
  platform::Env& env = platform::CurrentEnv();
  FileInfo from;
  FileInfo to;
  if (!env.GetInfo(existing, &from, error) || !env.GetInfo(path, &to, error)) return false;
  if (to.type != FileType::kMissing && to.device == from.device && to.inode == from.inode) {
    return true;  // a move of one name of a file over another would do nothing
  }
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const std::string temporary = TemporaryNameFor(path, RandomSuffix());
    if (!env.LinkFile(existing, temporary, error)) {
      if (error->kind == ErrorKind::kExists) continue;
      return false;
    }
    const bool moved = env.MoveFile(temporary, path, true, error);
    // A move between two names of one file does nothing (POSIX rename): when
    // another writer gave `path` to the same file meanwhile, the temporary
    // name is still there, and goes now. After a real move it is gone, and
    // the removal finds nothing.
    if (!platform::RemoveTemporary(env, temporary, nullptr) && leftover != nullptr) {
      *leftover = temporary;
    }
    if (!moved) return false;
    // As after a write-out's move: a failed sync does not undo the name.
    FileError ignored;
    env.SyncDirectoryOf(path, &ignored);
    return true;
  }
  return false;
}

bool AtomicReplace::MoveIntoPlace(FileError* failure) {
  platform::Env& env = platform::CurrentEnv();
  if (replace_existing_) return env.MoveFile(temporary_, target_, true, failure);
  for (unsigned n = 2;; ++n) {
    if (MoveToFreeName(failure)) return true;
    if (failure->kind != ErrorKind::kExists || !alternative_name_ || n > kMaxAlternatives) {
      return false;
    }
    std::string next = alternative_name_(n);
    if (next.empty()) return false;
    target_ = std::move(next);
  }
}

bool AtomicReplace::MoveToFreeName(FileError* failure) {
  platform::Env& env = platform::CurrentEnv();
  if (env.MoveFile(temporary_, target_, false, failure)) {
    // The text is in place under its new name; the temporary name may still
    // name it too, and goes now.
    if (!platform::RemoveTemporary(env, temporary_, nullptr)) leftover_ = temporary_;
    return true;
  }
  if (failure->kind != ErrorKind::kNotSupported && failure->kind != ErrorKind::kAccessDenied) {
    return false;
  }
  // A file system without hard links (FAT, some network shares) cannot move
  // without replacing in one step: the name is looked at first, and moved to
  // while it is free. Another writer taking it in between is the one risk
  // left there.
  FileInfo existing;
  FileError ignored;
  if (!env.GetInfo(target_, &existing, &ignored)) return false;
  if (existing.type != FileType::kMissing) {
    failure->kind = ErrorKind::kExists;
    return false;
  }
  return env.MoveFile(temporary_, target_, true, failure);
}

bool LinkToFreeName(const std::string& existing, const std::string& path,
                    const std::function<std::string(unsigned n)>& alternative_name,
                    std::string* placed, FileError* error) {
  platform::Env& env = platform::CurrentEnv();
  std::string name = path;
  for (unsigned n = 2;; ++n) {
    // A link never replaces a name: it is made whole, or fails with kExists.
    if (env.LinkFile(existing, name, error)) {
      FileError ignored;
      env.SyncDirectoryOf(name, &ignored);
      *placed = std::move(name);
      return true;
    }
    if (error->kind != ErrorKind::kExists || !alternative_name || n > kMaxAlternatives) {
      return false;
    }
    name = alternative_name(n);
    if (name.empty()) return false;
  }
}

}  // namespace varez::files
