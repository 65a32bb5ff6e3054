// Bringing a file's whole plain text into memory: read in one piece, and
// decrypted when it is the encrypted container under a configured key.
#ifndef VAREZ_OUTSIDE_FILES_READ_FILE_H
#define VAREZ_OUTSIDE_FILES_READ_FILE_H

#include <string>

#include "outside/files/key_set.h"
#include "varez/outside/rirarav.h"

namespace varez::files {

// Replaces *bytes with the whole content of the file at `path`.
// EQV_File_CannotOpen when it is missing, unreadable or a directory.
EQV_File_RetVal ReadWholeFile(const char* path, std::string* bytes);

// Turns the bytes of a file into its plain text, in place. Bytes without the
// container's header are plain text already. A container is decrypted under
// the first key of `keys` (may be null) whose identifier it carries:
// EQV_File_NoKey when none does, EQV_File_Damaged when the header is cut
// short or the cipher text does not decrypt. On failure *bytes is emptied.
EQV_File_RetVal DecodeFileBytes(std::string* bytes, const KeySet* keys);

}  // namespace varez::files

#endif  // VAREZ_OUTSIDE_FILES_READ_FILE_H
