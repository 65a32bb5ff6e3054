// An Env for tests that is a model file system in memory, so that the file
// work of the library can be checked step by step on every platform without
// touching a disk: what each operation does, what fails when a chosen one
// fails, and what a power loss at any moment would leave.
//
// The model keeps two views of every directory, as a real file system does:
// - the names and data the process sees now;
// - what is durable: the data a file had when it was last flushed to the
//   disk (SyncFile), and the names of a directory as they were when it was
//   last synced (SyncDirectoryOf). Creating, moving, linking and removing
//   change only the names the process sees until their directory is synced.
// A crash drops everything that is not durable. Name changes reach the disk
// in the order they were made, so the states a crash may leave are the
// durable names with any prefix of the pending name changes applied, each
// file holding the data it had when it was last synced (nothing, when it
// never was).
//
// Writes through the handles that CreateExclusive returns are operations of
// their own (step kWrite), counted and open to faults like any other. Where
// the C library lets a program make its own stdio streams (glibc), every
// write the stream hands down is seen as it happens; elsewhere the handle is a
// scratch file and the data is taken, as one write, when the handle is
// flushed or closed (so a write fault shows at the flush, as it would with a
// text that fits the stdio buffer).
//
// While it lives it is the library's Env. Not for use by several threads.
#ifndef VAREZ_TESTS_SUPPORT_MODEL_ENV_H
#define VAREZ_TESTS_SUPPORT_MODEL_ENV_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/env.h"

namespace varez_test {

// One operation as the model saw it.
struct ModelOp {
  varez::platform::Step step;
  // The path it worked on (for a move: the target).
  std::string path;
  // For a move or a link: the existing path.
  std::string from;
  // For a write: how many bytes were offered.
  std::size_t size = 0;
  // Whether it failed (injected, or as the model's own rules say).
  bool failed = false;
};

// A file system as a crash could leave it: path -> bytes.
using DiskState = std::map<std::string, std::string>;

class ModelEnv : public varez::platform::Env {
 public:
  // Decides, for each operation in turn (index counts every operation from
  // 0), whether it fails; true fills *error. For a write, *accepted may be
  // set to a number of bytes smaller than offered that are taken before the
  // failure (a short write); it starts at 0.
  using Fault = std::function<bool(const ModelOp& op, std::size_t index,
                                   varez::platform::FileError* error, std::size_t* accepted)>;

  // An empty file system with the directory "/" only. Installs itself as the
  // library's Env.
  ModelEnv();
  ~ModelEnv() override;
  ModelEnv(const ModelEnv&) = delete;
  ModelEnv& operator=(const ModelEnv&) = delete;

  // --- Setting up (durable at once, not recorded) ---------------------------
  void AddDirectory(const std::string& path);
  void PutFile(const std::string& path, const std::string& bytes, unsigned mode = 0644);
  // Gives the file `existing` the second name `link`, as another program
  // would (durable at once, not recorded).
  void AddName(const std::string& existing, const std::string& link);
  // The permission bits of `path`; the model's process may write a file only
  // when its owner write bit is set.
  void SetMode(const std::string& path, unsigned mode);

  // --- Faults ---------------------------------------------------------------
  void SetFault(Fault fault) { fault_ = std::move(fault); }
  // Fails the operation at `index` with the system's error `code` (kind as the
  // platform would map it); for a write, `accepted` bytes are taken first.
  void FailOperation(std::size_t index, int code, std::size_t accepted = 0);
  void ClearFaults() { fault_ = nullptr; }
  // From now on, besides any fault above, every removal of an existing name
  // that holds `marker` fails with `code`, as on a disk that fails them.
  void FailRemovals(const std::string& marker, int code) {
    failing_removals_ = marker;
    removal_code_ = code;
  }
  // The disk holds at most `bytes` of file data (that the process sees, or
  // that open handles hold); writes beyond fail with ENOSPC, taking what
  // fits. Removing files frees their room.
  void SetCapacity(std::size_t bytes) { capacity_ = bytes; }

  // --- What happened --------------------------------------------------------
  const std::vector<ModelOp>& ops() const { return ops_; }
  void ClearOps() { ops_.clear(); }
  // Called after every operation, with its index, once the model has done
  // it; a test can look at the crash states there.
  void SetObserver(std::function<void(std::size_t index)> observer) {
    observer_ = std::move(observer);
  }

  // --- The process's view ---------------------------------------------------
  bool Exists(const std::string& path) const;
  // The bytes of `path`; empty when it does not exist.
  std::string Bytes(const std::string& path) const;
  unsigned Mode(const std::string& path) const;
  // The names in directory `directory`, sorted.
  std::vector<std::string> Names(const std::string& directory) const;
  // Every file the process sees.
  DiskState Files() const;
  // How many handles CreateExclusive gave out that are not closed yet.
  std::size_t OpenHandles() const { return handles_.size(); }

  // --- What a crash now would leave -----------------------------------------
  std::vector<DiskState> CrashStates() const;
  // The state in which every pending name change has reached the disk but no
  // data beyond what was synced: the harshest for data written without a
  // flush.
  DiskState CrashStateWithAllNames() const;
  // What a crash now leaves when no pending name change reached the disk.
  DiskState DurableState() const;

  // --- Env ------------------------------------------------------------------
  bool GetInfo(const std::string& path, varez::platform::FileInfo* info,
               varez::platform::FileError* error) override;
  bool ReadFile(const std::string& path, std::size_t limit, std::string* bytes,
                varez::platform::FileError* error) override;
  bool ResolveWriteTarget(const std::string& path, std::string* target,
                          varez::platform::FileError* error) override;
  std::FILE* CreateExclusive(const std::string& path, const varez::platform::NewFileMode& mode,
                             varez::platform::FileError* error) override;
  bool SyncFile(std::FILE* file, const std::string& path,
                varez::platform::FileError* error) override;
  bool CloseFile(std::FILE* file, const std::string& path,
                 varez::platform::FileError* error) override;
  bool MoveFile(const std::string& from, const std::string& to, bool replace,
                varez::platform::FileError* error) override;
  bool SyncDirectoryOf(const std::string& path, varez::platform::FileError* error) override;
  bool LinkFile(const std::string& existing, const std::string& link,
                varez::platform::FileError* error) override;
  bool RemoveFile(const std::string& path, varez::platform::FileError* error) override;

  // Takes `size` bytes written through the handle of `file` into its data;
  // the number of bytes taken (all of them unless a fault or a full disk
  // says otherwise, with the system's error code in *code). For the handles'
  // stdio plumbing.
  std::size_t Accept(int file, const char* data, std::size_t size, int* code);
  struct Handle;

 private:
  struct Inode {
    std::string data;    // what the process reads
    std::string synced;  // what the disk holds
    unsigned mode = 0644;
    long long modified = 0;
  };
  // A change of a directory's names that has not reached the disk yet.
  struct NameChange {
    std::string directory;
    std::string path;  // the name set, or removed when inode is -1
    int inode = -1;
  };
  // Ends an operation: tells the observer once the operation is done.
  class Scope {
   public:
    explicit Scope(ModelEnv* env) : env_(env) {}
    ~Scope() { env_->End(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ModelEnv* env_;
  };

  // Records an operation; true when it is to fail (then *error is filled).
  bool Begin(ModelOp op, varez::platform::FileError* error, std::size_t* accepted = nullptr);
  void End();
  bool Fail(varez::platform::Step step, const std::string& path, int code,
            varez::platform::FileError* error);
  void SetName(const std::string& path, int inode);
  std::size_t Used() const;
  bool Flush(Handle& handle, const std::string& path, varez::platform::FileError* error);
  Handle* Find(std::FILE* file);
  static std::string Normal(const std::string& path);

  std::set<std::string> directories_;
  std::map<int, Inode> inodes_;
  std::map<std::string, int> names_;
  std::map<std::string, int> durable_names_;
  std::vector<NameChange> pending_;
  std::vector<std::unique_ptr<Handle>> handles_;
  int next_inode_ = 1;
  long long clock_ = 0;
  std::size_t capacity_ = static_cast<std::size_t>(-1);

  std::vector<ModelOp> ops_;
  Fault fault_;
  std::string failing_removals_;
  int removal_code_ = 0;
  std::function<void(std::size_t)> observer_;
  std::unique_ptr<class ScratchDirectory> scratch_;
};

}  // namespace varez_test

#endif  // VAREZ_TESTS_SUPPORT_MODEL_ENV_H
