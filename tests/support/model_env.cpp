/*
 * Keeps a file system in memory and installs it as the library's Env, so that tests can inject
 * failures and see what a crash would leave on disk. Names lead to inode numbers, and each inode
 * holds its current bytes beside those last synced. Writes arrive through real stdio streams and
 * reach the model when stdio flushes them, while name changes take effect at once but stay pending
 * until their directory is synced. The crash states are put together from the durable names, the
 * pending changes and the synced bytes. Operations are logged in order, and a fault is chosen by
 * its position in that log.
 */
#include "model_env.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/env_common.h"

namespace varez_test {

using varez::platform::ErrorKind;
using varez::platform::FailErrno;
using varez::platform::FileError;
using varez::platform::FileInfo;
using varez::platform::FileType;
using varez::platform::NewFileMode;
using varez::platform::Step;

namespace {

// Masks the mode of new files unless the caller asks for exact bits.
constexpr unsigned kUmask = 022;

// `from` matters to moves and links, `size` to writes; other operations leave the defaults.
ModelOp Op(Step step, const std::string& path, const std::string& from = std::string(),
           std::size_t size = 0) {
  ModelOp op;
  op.step = step;
  op.path = path;
  op.from = from;
  op.size = size;
  return op;
}

// The directory part of a model path, without its last delimiter.
std::string DirectoryPart(const std::string& path) {
  // "/a/b" gives "/a", "/a" gives "/" and a bare "a" gives ".".
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// Where the handles of a C library without custom streams keep their bytes
// until the model takes them.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path candidate =
          base / ("varez-model-" + std::to_string(random()) + std::to_string(attempt));
      std::error_code error;
      // create_directory returns false without an error when the directory exists, so a name
      // already in use leads to another attempt and is never shared.
      if (std::filesystem::create_directory(candidate, error)) {
        path_ = candidate;
        return;
      }
    }
    throw std::runtime_error("cannot make a scratch directory for the model file system");
  }
  ~ScratchDirectory() {
    // The overload that takes an error code keeps a failed removal from throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string File(int number) const { return (path_ / std::to_string(number)).string(); }

 private:
  std::filesystem::path path_;
};

// Ties a stdio stream to its inode. On glibc the stream holds this object's address as its cookie,
// so the object must stay in place until the stream is closed; handles_ therefore owns it through
// a pointer.
struct ModelEnv::Handle {
  ModelEnv* env = nullptr;
  int inode = 0;
  std::string path;
  std::FILE* file = nullptr;
  // Scratch-file handles: how many of the scratch file's bytes the model
  // has taken, and whether a write failed (stdio would keep its error).
  std::size_t taken = 0;
  bool broken = false;
  int broken_code = 0;
};

#if defined(__GLIBC__)
namespace {

ssize_t CookieWrite(void* cookie, const char* data, std::size_t size) {
  auto* handle = static_cast<ModelEnv::Handle*>(cookie);
  int code = 0;
  const std::size_t taken = handle->env->Accept(handle->inode, data, size, &code);
  // A short count tells stdio that the write failed, and errno carries the cause to Flush, which
  // reads it after fflush.
  if (taken < size) {
    errno = code;
    return taken == 0 ? -1 : static_cast<ssize_t>(taken);
  }
  return static_cast<ssize_t>(taken);
}

// Nothing to release: the handle belongs to handles_, and CloseFile logs the close itself.
int CookieClose(void*) { return 0; }

}  // namespace
#endif

ModelEnv::ModelEnv() {
  directories_.insert("/");
  varez::platform::SetEnvForTesting(this);
}

ModelEnv::~ModelEnv() {
  varez::platform::SetEnvForTesting(nullptr);
  // Closing a stream can still push buffered bytes through Accept, so this has to happen here,
  // while the log and the inodes exist.
  for (std::unique_ptr<Handle>& handle : handles_) std::fclose(handle->file);
}

// Drops trailing delimiters but keeps a lone "/": "/a//" becomes "/a". Directories are stored and
// looked up in this form; file names are used as given.
std::string ModelEnv::Normal(const std::string& path) {
  std::string normal = path;
  while (normal.size() > 1 && (normal.back() == '/' || normal.back() == '\\')) normal.pop_back();
  return normal;
}

void ModelEnv::AddDirectory(const std::string& path) { directories_.insert(Normal(path)); }

// Sets up a file as if it had long been on disk: bytes synced, name durable, nothing logged or
// pending. An existing name moves to a new inode, and other links to the old one keep their bytes.
void ModelEnv::PutFile(const std::string& path, const std::string& bytes, unsigned mode) {
  const int number = next_inode_++;
  Inode& inode = inodes_[number];
  inode.data = bytes;
  inode.synced = bytes;
  inode.mode = mode;
  names_[path] = number;
  durable_names_[path] = number;
}

// Adds a hard link that is durable at once and not logged; an unknown `existing` is ignored.
void ModelEnv::AddName(const std::string& existing, const std::string& link) {
  const auto found = names_.find(existing);
  if (found == names_.end()) return;
  names_[link] = found->second;
  durable_names_[link] = found->second;
}

void ModelEnv::SetMode(const std::string& path, unsigned mode) {
  const auto found = names_.find(path);
  // The mode belongs to the inode, so every link to the file changes with it.
  if (found != names_.end()) inodes_[found->second].mode = mode;
}

// Fails the one operation at `index`, counted from 0 over the whole log, and replaces any earlier
// fault. `accepted` matters to writes: with 4 accepted, a write of 10 bytes stores 4 and then
// fails.
void ModelEnv::FailOperation(std::size_t index, int code, std::size_t accepted) {
  fault_ = [index, code, accepted](const ModelOp& op, std::size_t at, FileError* error,
                                   std::size_t* taken) {
    if (at != index) return false;
    FailErrno(error, op.step, op.path, code);
    if (taken != nullptr) *taken = std::min(accepted, op.size);
    return true;
  };
}

bool ModelEnv::Exists(const std::string& path) const { return names_.count(path) != 0; }

// A missing file and an empty one both give an empty string; Exists tells them apart.
std::string ModelEnv::Bytes(const std::string& path) const {
  const auto found = names_.find(path);
  return found == names_.end() ? std::string() : inodes_.at(found->second).data;
}

unsigned ModelEnv::Mode(const std::string& path) const {
  const auto found = names_.find(path);
  return found == names_.end() ? 0 : inodes_.at(found->second).mode;
}

std::vector<std::string> ModelEnv::Names(const std::string& directory) const {
  std::vector<std::string> names;
  const std::string wanted = Normal(directory);
  for (const auto& [path, inode] : names_) {
    // Files directly in the directory only: for "/a", the path "/a/x" gives "x" while "/a/b/x" is
    // left out. Directories are not listed.
    if (DirectoryPart(path) == wanted) names.push_back(path.substr(path.find_last_of("/\\") + 1));
  }
  return names;
}

// The view of the running process, unsynced bytes and names included.
DiskState ModelEnv::Files() const {
  DiskState files;
  for (const auto& [path, inode] : names_) files[path] = inodes_.at(inode).data;
  return files;
}

// One state for each point at which a crash could cut the pending name changes, applied in order:
// three changes give four states. Contents are always the synced bytes, so a file renamed into
// place before its data was synced shows up with its old or empty contents.
std::vector<DiskState> ModelEnv::CrashStates() const {
  std::vector<DiskState> states;
  std::map<std::string, int> names = durable_names_;
  for (std::size_t applied = 0;; ++applied) {
    DiskState state;
    for (const auto& [path, inode] : names) state[path] = inodes_.at(inode).synced;
    states.push_back(std::move(state));
    // Tested after the state is stored, so the result holds at least one state, the first with no
    // pending change applied and the last with all of them.
    if (applied == pending_.size()) break;
    const NameChange& change = pending_[applied];
    if (change.inode < 0) {
      names.erase(change.path);
    } else {
      names[change.path] = change.inode;
    }
  }
  return states;
}

DiskState ModelEnv::CrashStateWithAllNames() const { return CrashStates().back(); }

DiskState ModelEnv::DurableState() const { return CrashStates().front(); }

bool ModelEnv::Begin(ModelOp op, FileError* error, std::size_t* accepted) {
  // Logged before the fault is asked, so the fault sees the operation at its own index and a
  // failed operation still counts.
  ops_.push_back(std::move(op));
  if (!fault_) return false;
  FileError injected;
  std::size_t taken = 0;
  if (!fault_(ops_.back(), ops_.size() - 1, &injected, &taken)) return false;
  ops_.back().failed = true;
  if (error != nullptr) *error = injected;
  if (accepted != nullptr) *accepted = taken;
  return true;
}

void ModelEnv::End() {
  // Passes on the index of the newest operation, so something must have been logged before.
  if (observer_) observer_(ops_.size() - 1);
}

bool ModelEnv::Fail(Step step, const std::string& path, int code, FileError* error) {
  // Marks the newest operation, so callers log theirs first.
  if (!ops_.empty()) ops_.back().failed = true;
  return FailErrno(error, step, path, code);
}

// A negative inode removes the name. The change shows at once in names_ and is queued with its
// directory, which SyncDirectoryOf matches; the order of the queue is the order in which crash
// states apply it.
void ModelEnv::SetName(const std::string& path, int inode) {
  if (inode < 0) {
    names_.erase(path);
  } else {
    names_[path] = inode;
  }
  pending_.push_back(NameChange{DirectoryPart(path), path, inode});
}

std::size_t ModelEnv::Used() const {
  // A set, so that a 100-byte file with two names counts as 100 and not 200. Open handles are
  // included because a removed file keeps its space until it is closed.
  std::set<int> live;
  for (const auto& [path, inode] : names_) live.insert(inode);
  for (const std::unique_ptr<Handle>& handle : handles_) live.insert(handle->inode);
  std::size_t used = 0;
  for (int inode : live) used += inodes_.at(inode).data.size();
  return used;
}

ModelEnv::Handle* ModelEnv::Find(std::FILE* file) {
  for (std::unique_ptr<Handle>& handle : handles_) {
    if (handle->file == file) return handle.get();
  }
  return nullptr;
}

bool ModelEnv::GetInfo(const std::string& path, FileInfo* info, FileError* error) {
  *info = FileInfo();
  Scope scope(this);
  if (Begin(Op(Step::kInspect, path), error)) return false;
  if (directories_.count(Normal(path)) != 0) {
    info->type = FileType::kDirectory;
    info->mode = 0755;
    info->writable = true;
    return true;
  }
  const auto found = names_.find(path);
  // A missing file is not an error: the call succeeds and leaves *info at its defaults.
  if (found == names_.end()) return true;
  const Inode& inode = inodes_.at(found->second);
  info->type = FileType::kRegular;
  info->size = inode.data.size();
  info->mode = inode.mode;
  info->writable = (inode.mode & 0200) != 0;
  info->device = 1;
  info->inode = static_cast<std::uint64_t>(found->second);
  info->modified_ns = inode.modified;
  // The link count is not stored but counted from the names that lead to this inode.
  for (const auto& [name, number] : names_) info->links += number == found->second ? 1 : 0;
  return true;
}

bool ModelEnv::ReadFile(const std::string& path, std::size_t limit, std::string* bytes,
                        FileError* error) {
  bytes->clear();
  Scope scope(this);
  if (Begin(Op(Step::kRead, path), error)) return false;
  if (directories_.count(Normal(path)) != 0) {
    // Fail marks the operation as failed; the error is then rewritten, since this refusal is
    // reported by kind and reason and not as a system error.
    Fail(Step::kRead, path, EISDIR, error);
    if (error != nullptr) {
      error->kind = ErrorKind::kNotRegular;
      error->code = 0;
      error->reason = "is a directory, not a file";
    }
    return false;
  }
  const auto found = names_.find(path);
  if (found == names_.end()) return Fail(Step::kRead, path, ENOENT, error);
  const Inode& inode = inodes_.at(found->second);
  if ((inode.mode & 0400) == 0) return Fail(Step::kRead, path, EACCES, error);
  // A longer file is cut to `limit` and the call still succeeds: 10 bytes with a limit of 4 give
  // the first 4.
  bytes->assign(inode.data, 0, std::min(limit, inode.data.size()));
  return true;
}

bool ModelEnv::ResolveWriteTarget(const std::string& path, std::string* target, FileError* error) {
  Scope scope(this);
  if (Begin(Op(Step::kResolve, path), error)) return false;
  *target = path;
  return true;
}

std::FILE* ModelEnv::CreateExclusive(const std::string& path, const NewFileMode& mode,
                                     FileError* error) {
  Scope scope(this);
  if (Begin(Op(Step::kCreate, path), error)) return nullptr;
  // The parent must have been added before. Only "/" exists from the start, so a bare name needs
  // "." to be added as a directory.
  if (directories_.count(DirectoryPart(path)) == 0) {
    Fail(Step::kCreate, path, ENOENT, error);
    return nullptr;
  }
  if (names_.count(path) != 0 || directories_.count(Normal(path)) != 0) {
    Fail(Step::kCreate, path, EEXIST, error);
    return nullptr;
  }
  const int number = next_inode_++;
  auto handle = std::make_unique<Handle>();
  handle->env = this;
  handle->inode = number;
  handle->path = path;
#if defined(__GLIBC__)
  // Without a read function the stream can only be written; what stdio flushes goes to
  // CookieWrite.
  cookie_io_functions_t functions{};
  functions.write = CookieWrite;
  functions.close = CookieClose;
  handle->file = fopencookie(handle.get(), "wb", functions);
#else
  if (!scratch_) scratch_ = std::make_unique<ScratchDirectory>();
  // Opened for reading too, because Flush reads back what stdio has written.
  handle->file = std::fopen(scratch_->File(number).c_str(), "w+b");
#endif
  // Checked before the inode and the name are made, so a failed open leaves neither behind.
  if (handle->file == nullptr) {
    Fail(Step::kCreate, path, EMFILE, error);
    return nullptr;
  }
  Inode& inode = inodes_[number];
  // A requested 0666 becomes 0644 under the mask; exact bits are kept as they are.
  inode.mode = (mode.exact ? mode.bits : mode.bits & ~kUmask) & 07777;
  inode.modified = ++clock_;
  // The new name is still pending: until its directory is synced, a crash can lose it.
  SetName(path, number);
  std::FILE* file = handle->file;
  handles_.push_back(std::move(handle));
  return file;
}

// Takes bytes for the inode number `file` and returns how many were stored; on a short count *code
// says why.
std::size_t ModelEnv::Accept(int file, const char* data, std::size_t size, int* code) {
  std::string path;
  for (const std::unique_ptr<Handle>& handle : handles_) {
    if (handle->inode == file) path = handle->path;
  }
  Scope scope(this);
  FileError injected;
  std::size_t accepted = 0;
  const bool failed = Begin(Op(Step::kWrite, path, std::string(), size), &injected, &accepted);
  std::size_t room = size;
  const std::size_t used = Used();
  // The largest size_t means no limit. With a capacity of 100 and 95 in use, 5 bytes are left.
  if (capacity_ != static_cast<std::size_t>(-1)) room = used >= capacity_ ? 0 : capacity_ - used;
  std::size_t taken = size;
  *code = 0;
  if (failed) {
    taken = std::min(accepted, size);
    *code = injected.code != 0 ? injected.code : EIO;
  }
  // The space left also bounds a write that a fault cut short: if the fault accepts 8 bytes and 5
  // fit, 5 are stored and the error becomes ENOSPC.
  if (taken > room) {
    taken = room;
    *code = ENOSPC;
    ops_.back().failed = true;
  }
  Inode& inode = inodes_.at(file);
  // Only the current bytes grow; the synced copy waits for SyncFile.
  inode.data.append(data, taken);
  inode.modified = ++clock_;
  return taken;
}

bool ModelEnv::Flush(Handle& handle, const std::string& path, FileError* error) {
  // On glibc this call itself runs CookieWrite and so Accept; elsewhere it only fills the scratch
  // file, which is read below.
  if (std::fflush(handle.file) != 0) {
#if defined(__GLIBC__)
    const int code = errno != 0 ? errno : EIO;
#else
    const int code = EIO;
#endif
    return Fail(Step::kWrite, path, code, error);
  }
#if !defined(__GLIBC__)
  // Scratch file: take what stdio handed down since the last flush.
  if (handle.broken) return Fail(Step::kWrite, path, handle.broken_code, error);
  const long end = std::ftell(handle.file);
  if (end < 0) return Fail(Step::kWrite, path, EIO, error);
  // With 20 bytes taken and the end at 30, the 10 bytes from offset 20 are new.
  if (static_cast<std::size_t>(end) > handle.taken) {
    std::string fresh(static_cast<std::size_t>(end) - handle.taken, '\0');
    std::fseek(handle.file, static_cast<long>(handle.taken), SEEK_SET);
    const std::size_t got = std::fread(fresh.data(), 1, fresh.size(), handle.file);
    // Back to the end, so that the next write appends; stdio also requires a seek between reading
    // and writing.
    std::fseek(handle.file, 0, SEEK_END);
    fresh.resize(got);
    int code = 0;
    const std::size_t taken = Accept(handle.inode, fresh.data(), fresh.size(), &code);
    // Counts refused bytes too, so they are not offered again; `broken` makes later flushes fail
    // with the same code.
    handle.taken += fresh.size();
    if (taken < fresh.size()) {
      handle.broken = true;
      handle.broken_code = code;
      return Fail(Step::kWrite, path, code, error);
    }
  }
#endif
  return true;
}

bool ModelEnv::SyncFile(std::FILE* file, const std::string& path, FileError* error) {
  Handle* handle = Find(file);
  if (handle == nullptr) {
    Scope scope(this);
    // Logged directly and not through Begin, so no fault is consulted for an unknown stream.
    ops_.push_back(Op(Step::kFlush, path));
    return Fail(Step::kFlush, path, EBADF, error);
  }
  // What stdio holds goes down first, as write operations of its own.
  if (!Flush(*handle, path, error)) return false;
  Scope scope(this);
  if (Begin(Op(Step::kFlush, path), error)) return false;
  Inode& inode = inodes_.at(handle->inode);
  // From here on a crash keeps these bytes, though the name still needs SyncDirectoryOf.
  inode.synced = inode.data;
  return true;
}

bool ModelEnv::CloseFile(std::FILE* file, const std::string& path, FileError* error) {
  Handle* handle = Find(file);
  if (handle == nullptr) {
    Scope scope(this);
    ops_.push_back(Op(Step::kClose, path));
    return Fail(Step::kClose, path, EBADF, error);
  }
  FileError flush_error;
  // The result is held back, since the stream must be closed and its handle dropped even when the
  // flush failed.
  const bool flushed = Flush(*handle, path, &flush_error);
  // Before the erase below, because closing may still use the handle as the stream's cookie.
  std::fclose(handle->file);
  handles_.erase(
      std::find_if(handles_.begin(), handles_.end(),
                   [handle](const std::unique_ptr<Handle>& h) { return h.get() == handle; }));
  Scope scope(this);
  // An injected failure of the close is reported in preference to a failed flush.
  if (Begin(Op(Step::kClose, path), error)) return false;
  if (!flushed) return Fail(Step::kClose, path, flush_error.code, error);
  return true;
}

bool ModelEnv::MoveFile(const std::string& from, const std::string& to, bool replace,
                        FileError* error) {
  Scope scope(this);
  if (Begin(Op(Step::kReplace, to, from), error)) return false;
  const auto source = names_.find(from);
  if (source == names_.end()) return Fail(Step::kReplace, to, ENOENT, error);
  if (directories_.count(DirectoryPart(to)) == 0) return Fail(Step::kReplace, to, ENOENT, error);
  if (directories_.count(Normal(to)) != 0) return Fail(Step::kReplace, to, EISDIR, error);
  if (!replace && names_.count(to) != 0) return Fail(Step::kReplace, to, EEXIST, error);
  // Copied now, because removing the old name later invalidates the iterator.
  const int inode = source->second;
  // Two names of one file: the move does nothing and succeeds (POSIX).
  const auto existing = names_.find(to);
  if (existing != names_.end() && existing->second == inode) return true;
  // The new name is queued before the old one goes, so a crash state between the two changes shows
  // the file under both names and none shows it under neither.
  SetName(to, inode);
  // Without replacing, the model gives the new name as POSIX does, by a
  // link: the old name is the caller's to remove.
  if (replace) SetName(from, -1);
  return true;
}

bool ModelEnv::SyncDirectoryOf(const std::string& path, FileError* error) {
  Scope scope(this);
  if (Begin(Op(Step::kSyncDirectory, path), error)) return false;
  const std::string directory = DirectoryPart(path);
  std::vector<NameChange> others;
  // Only changes in this directory become durable, in their order; the others stay pending. A move
  // between directories thus needs both directories synced.
  for (const NameChange& change : pending_) {
    if (change.directory != directory) {
      others.push_back(change);
    } else if (change.inode < 0) {
      durable_names_.erase(change.path);
    } else {
      durable_names_[change.path] = change.inode;
    }
  }
  pending_ = std::move(others);
  return true;
}

bool ModelEnv::LinkFile(const std::string& existing, const std::string& link, FileError* error) {
  Scope scope(this);
  if (Begin(Op(Step::kLink, link, existing), error)) return false;
  const auto source = names_.find(existing);
  if (source == names_.end()) return Fail(Step::kLink, link, ENOENT, error);
  if (names_.count(link) != 0) return Fail(Step::kLink, link, EEXIST, error);
  // Both names share one inode, so bytes, mode and sync state are common to them.
  SetName(link, source->second);
  return true;
}

bool ModelEnv::RemoveFile(const std::string& path, FileError* error) {
  Scope scope(this);
  if (Begin(Op(Step::kRemove, path), error)) return false;
  if (directories_.count(Normal(path)) != 0) return Fail(Step::kRemove, path, EISDIR, error);
  if (names_.count(path) == 0) return Fail(Step::kRemove, path, ENOENT, error);
  // Any path containing the chosen text cannot be removed; an empty text turns this off.
  if (!failing_removals_.empty() && path.find(failing_removals_) != std::string::npos) {
    return Fail(Step::kRemove, path, removal_code_, error);
  }
  // Only the name goes. The inode stays, since open handles, other links and crash states may
  // still refer to it.
  SetName(path, -1);
  return true;
}

}  // namespace varez_test
