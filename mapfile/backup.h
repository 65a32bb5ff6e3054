// The backup a write makes of the file it replaces: where it goes and what
// it holds.
//
// Backup names: <directory><name without extension>_<local time>.edm, as
// VAREZ::CreateBackupPath gives it; when a file of that name exists, the
// first free one of <...>_<local time>_2.edm, _3.edm, ... A backup never
// replaces a file. It has the permission bits of the file it backs up: it is
// that file under a second name (a hard link) where its bytes are what the
// backup would hold, or a copy with the same bits.
#ifndef VAREZ_MAPFILE_BACKUP_H
#define VAREZ_MAPFILE_BACKUP_H

#include <string>

namespace varez::mapfile {

struct BackupOutcome {
  // A backup reached the disk, at `path`.
  bool made = false;
  std::string path;
  // Why the file at the source got no backup; empty when it got one, or when
  // there was no regular file to back up.
  std::string failure;
  // A temporary name of the backup that could not be removed (tried twice):
  // it stays, holding what the backup holds (or part of it, when the backup
  // failed). Empty when none stayed.
  std::string leftover;
};

// The n-th name (n >= 2) for a backup named `name`: "_<n>" before its last
// extension.
std::string NumberedBackupName(const std::string& name, unsigned n);

// Backs the file at `source` up under the new name `name`, or the next free
// numbered name; never replaces a file.
BackupOutcome BackUp(const std::string& source, const std::string& name);

// The same at `destination`, replacing a file there (VAREZ::CopyMappingFile).
// True when the backup reached the disk.
bool CopyAsBackup(const std::string& source, const std::string& destination);

// A backup may be a second name of the mapping file itself (where the bytes
// are what a copy would hold). Once the file has been replaced, the backup is
// the only name of the old file. After a write that left the file in place
// (it failed), this makes the backup a copy of its own, so that a change
// another program makes to the file in place cannot reach it. Nothing happens
// when the two are different files; when the copy cannot be made the backup
// stays the second name, which still holds the file's text. Returns the
// temporary name of the copy when it could not be removed (it holds the
// file's text), else empty.
std::string SeparateBackup(const std::string& path, const std::string& backup);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_BACKUP_H
