// The file-system calls that a write-out through a temporary file makes, one
// virtual function each, so that tests can make any single step fail the way
// a full disk or a failing device would.
#ifndef VAREZ_OUTSIDE_FILES_FILE_OPS_H
#define VAREZ_OUTSIDE_FILES_FILE_OPS_H

#include <cstdio>

namespace varez::files {

class FileOps {
 public:
  virtual ~FileOps() = default;

  // Creates `path`, which must not exist yet, for reading and writing with
  // the permission bits `mode` (less the umask). A descriptor, or -1 with
  // errno set.
  virtual int CreateExclusive(const char* path, unsigned mode);
  // A binary stdio stream for writing over `fd`, which it then owns; null
  // with errno set on failure (`fd` stays open).
  virtual std::FILE* OpenStream(int fd);
  // fflush: 0 or EOF.
  virtual int Flush(std::FILE* file);
  // Moves the descriptor's data to the disk: 0 or -1.
  virtual int Sync(int fd);
  // fclose, releasing the handle whatever it returns: 0 or EOF.
  virtual int Close(std::FILE* file);
  // Replaces `to` with `from` in one step: 0 or -1.
  virtual int Rename(const char* from, const char* to);
  // Moves the directory's entries to the disk: 0 or -1.
  virtual int SyncDirectory(const char* directory);
  // Removes the file: 0 or -1.
  virtual int Remove(const char* path);
};

// The calls in use: the real ones unless a test replaced them.
FileOps& CurrentFileOps();

// Routes every later write-out through `ops` (not owned); null goes back to
// the real calls. For tests; not to be switched while a write-out runs.
void SetFileOpsForTesting(FileOps* ops);

}  // namespace varez::files

#endif  // VAREZ_OUTSIDE_FILES_FILE_OPS_H
