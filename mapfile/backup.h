// What VAREZ::Write asks of the backup beyond CopyMappingFile.
#ifndef VAREZ_MAPFILE_BACKUP_H
#define VAREZ_MAPFILE_BACKUP_H

#include <string>

namespace varez::mapfile {

// A backup may be a second name of the mapping file itself (CopyMappingFile
// links it where the bytes are what a copy would hold). Once the file has
// been replaced, the backup is the only name of the old file. After a write
// that left the file in place (it failed), this makes the backup a copy of
// its own, so that a change another program makes to the file in place
// cannot reach it. Nothing happens when the two are different files; when
// the copy cannot be made the backup stays the second name, which still
// holds the file's text.
void SeparateBackup(const std::string& path, const std::string& backup);

}  // namespace varez::mapfile

#endif  // VAREZ_MAPFILE_BACKUP_H
