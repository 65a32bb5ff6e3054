// The platform seam: every file operation the library makes goes through an
// Env, so that one interface has a POSIX and a Windows implementation
// (platform/posix/, platform/windows/) and tests can put a fake in their
// place that records every call and fails any chosen one.
//
// Paths are zero-terminated byte strings in UTF-8; the Windows implementation
// converts them to UTF-16 and calls the wide API, and takes both '\' and '/'
// as delimiters. Every operation reports a failure in a FileError naming the
// step, the path and the system's own reason, so that a message can say what
// failed where ("temp file board.map.tmp-1a2b: No space left on device").
//
// Threads: the implementations keep no state of their own; any thread may
// call them. SetEnvForTesting is not to be called while a file operation
// runs.
#ifndef VAREZ_PLATFORM_ENV_H
#define VAREZ_PLATFORM_ENV_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace varez::platform {

// The step of a file operation, as messages name it.
enum class Step {
  kInspect,        // looking at a path (stat)
  kRead,           // reading a whole file
  kResolve,        // following symbolic links to the file a write replaces
  kCreate,         // creating a new file (a temp file, a backup)
  kWrite,          // writing into it
  kFlush,          // pushing the written bytes to the disk
  kClose,          // closing it
  kReplace,        // moving it into place over the target, in one step
  kSyncDirectory,  // making the move itself durable
  kLink,           // linking a second name to an existing file
  kRemove,         // removing a file
};

// What the words of a message call the step: "temp file", "flush", ...
const char* StepName(Step step);

// The kind of failure, the same on every platform; the system's own code and
// text stay in FileError for the message.
enum class ErrorKind {
  kNone,
  kNotFound,      // no such file or directory
  kExists,        // a file of that name exists already
  kAccessDenied,  // no permission
  kReadOnly,      // the file or its file system may not be written
  kNoSpace,       // the disk (or a quota, or a size limit) is full
  kInUse,         // another program holds the file open (Windows)
  kNotRegular,    // a directory, a pipe, a device: not a plain file
  kTooLarge,      // too large to hold in memory
  kNotSupported,  // the file system cannot do it (a hard link on FAT)
  kCrossDevice,   // the two paths lie on different file systems
  kIo,            // the device failed
  kTargetGone,    // a replacing move removed the old target but could not
                  // put the new file in its place (Windows ReplaceFileW,
                  // used for EFS-encrypted files, halfway): the new text
                  // lies under the moved-from name
  kOther,
};

struct FileError {
  Step step = Step::kInspect;
  ErrorKind kind = ErrorKind::kNone;
  // errno on POSIX, GetLastError() on Windows; 0 when the library itself
  // refused (kind and reason say why).
  int code = 0;
  // The path the failed step worked on.
  std::string path;
  // The system's text for `code` ("No space left on device"), or the
  // library's own reason.
  std::string reason;

  // "<step> <path>: <reason>", e.g. "temp file board.map.tmp-1a2b: No space
  // left on device".
  std::string Describe() const;
};

enum class FileType { kMissing, kRegular, kDirectory, kOther };

// What a path names, as far as the write path needs to know it.
struct FileInfo {
  FileType type = FileType::kMissing;
  std::uint64_t size = 0;
  // The process may write the file (POSIX access(W_OK) with the effective
  // ids; on Windows: the read-only attribute is not set).
  bool writable = false;
  // Permission bits (07777) on POSIX; on Windows 0666, or 0444 when read-only.
  unsigned mode = 0;
  // Owner and group on POSIX; 0 on Windows.
  unsigned owner = 0;
  unsigned group = 0;
  // Which file this is: device and inode on POSIX, volume serial and file
  // index on Windows. Two paths with equal identities name one file.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // Last modification, in nanoseconds since the epoch (as precise as the
  // file system keeps it).
  std::int64_t modified_ns = 0;
  // How many names (hard links) the file has; 0 where the platform does not
  // tell. A backup is only ever a second name of a file that has one name
  // and whose replacement leaves it as it was.
  unsigned links = 0;
};

// How a new file's permissions are set.
struct NewFileMode {
  // Permission bits. With `exact` the file gets exactly these bits (it stands
  // in for a file that has them); otherwise these bits less the umask.
  unsigned bits = 0666;
  bool exact = false;
  // With `copy_owner`, the owner and group to give the file where the
  // process may (a privileged writer replacing another user's file; a member
  // of the group giving it the group); when the group cannot be given, the
  // file gets no group bits. Ignored on Windows.
  bool copy_owner = false;
  unsigned owner = 0;
  unsigned group = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // What `path` names. A missing path is no failure: true with type
  // kMissing. False (step kInspect) when the system cannot tell.
  virtual bool GetInfo(const std::string& path, FileInfo* info, FileError* error) = 0;

  // Replaces *bytes with the content of the plain file at `path`, at most
  // `limit` bytes of it. Never blocks on a pipe or a device: anything but a
  // regular file is refused (kNotRegular). A file too large for memory is
  // kTooLarge. On failure *bytes is empty.
  virtual bool ReadFile(const std::string& path, std::size_t limit, std::string* bytes,
                        FileError* error) = 0;

  // Replaces *bytes with at most `length` bytes of the plain file at `path`
  // from byte `offset` on (fewer at its end), with ReadFile's refusals. The
  // shared implementation reads the file up to the end of the range through
  // ReadFile; an Env may read the range alone.
  virtual bool ReadFileRange(const std::string& path, std::uint64_t offset, std::size_t length,
                             std::string* bytes, FileError* error);

  // The path that a write to `path` replaces: symbolic links at its last
  // component followed, so that a link stays and the file it points to is
  // replaced. `path` itself when it is no link (or on a platform without
  // links).
  virtual bool ResolveWriteTarget(const std::string& path, std::string* target,
                                  FileError* error) = 0;

  // Creates `path`, which must not exist yet (kExists otherwise), open for
  // writing in binary mode. Returns the stdio handle, or null.
  virtual std::FILE* CreateExclusive(const std::string& path, const NewFileMode& mode,
                                     FileError* error) = 0;

  // Pushes what was written to `file` (created at `path`) through stdio and
  // the system onto the disk (fflush, then fsync / FlushFileBuffers).
  virtual bool SyncFile(std::FILE* file, const std::string& path, FileError* error) = 0;

  // Closes `file` (created at `path`); the handle is released whatever the
  // result.
  virtual bool CloseFile(std::FILE* file, const std::string& path, FileError* error) = 0;

  // Moves `from` to `to` in one step, within one directory. With `replace`,
  // an existing `to` is replaced by one rename, so that `to` never goes
  // missing; on Windows `from` first takes on what the replaced file keeps
  // (its attributes, creation time, access list, owner; docs/windows.md).
  // Without, an existing `to` fails with kExists and nothing moves; on
  // success `from` may still name the file too (POSIX gives the new name as
  // a hard link, the one step that never replaces a file; Windows moves
  // it): the caller removes it with RemoveTemporary, as every temporary
  // name. A target that another program holds open is retried briefly
  // before kInUse. A replace that failed after the old target was removed
  // (Windows' ReplaceFileW, which an EFS-encrypted target takes, gave up
  // halfway and the move after it failed too) is kTargetGone: the error's
  // path is then `from`, which holds the new text and must be kept.
  virtual bool MoveFile(const std::string& from, const std::string& to, bool replace,
                        FileError* error) = 0;

  // Makes the entries of the directory that holds `path` durable after a
  // move (fsync of the directory on POSIX; nothing to do on Windows, where
  // the move itself is written through).
  virtual bool SyncDirectoryOf(const std::string& path, FileError* error) = 0;

  // Gives the file `existing` the second name `link` (a hard link), which
  // must not exist yet. kNotSupported where the file system has no links.
  virtual bool LinkFile(const std::string& existing, const std::string& link, FileError* error) = 0;

  // Removes the file at `path`.
  virtual bool RemoveFile(const std::string& path, FileError* error) = 0;
};

// Removes the temporary name `path` (a name the library made for a file of
// its own, which is not to stay), trying once more when the removal fails;
// a name that is gone already counts as removed. False, with the second
// failure in *error (when not null), when the name stays: the caller names
// it to whoever may delete it, since it holds a text.
bool RemoveTemporary(Env& env, const std::string& path, FileError* error);

// The platform's own implementation, which lives as long as the process.
Env& PlatformEnv();

// The Env in use: the platform's unless a test replaced it.
Env& CurrentEnv();

// Routes every later file operation through `env` (not owned); null goes
// back to the platform's. For tests.
void SetEnvForTesting(Env* env);

// The directory part of `path` up to its last delimiter ('/', and '\' on
// Windows), without it; "." when there is none.
std::string DirectoryOf(const std::string& path);

// The part of `path` after its last delimiter.
std::string FileNameOf(const std::string& path);

}  // namespace varez::platform

#endif  // VAREZ_PLATFORM_ENV_H
