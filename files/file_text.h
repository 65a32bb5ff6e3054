// Bringing a file's whole plain text into memory: read in one piece through
// the platform seam, decrypted when it is the encrypted container under a
// configured key, with the line ends a Windows editor writes made single
// line feeds.
#ifndef VAREZ_FILES_FILE_TEXT_H
#define VAREZ_FILES_FILE_TEXT_H

#include <string>

#include "platform/env.h"
#include "streams/keys/key_set.h"
#include "varez/outside/rirarav.h"

namespace varez::files {

// Replaces *bytes with the whole content of the file at `path`.
// EQV_File_CannotOpen, with the reason in *error (when not null), when it
// is missing, unreadable, not a regular file or too large to hold.
EQV_File_RetVal ReadWholeFile(const std::string& path, std::string* bytes,
                              platform::FileError* error);

// Turns the bytes of a file into its plain text, in place. Bytes without the
// container's header are plain text already. A container is decrypted under
// the first key of `keys` (may be null) whose identifier it carries:
// EQV_File_NoKey when none does, EQV_File_Damaged when the header is cut
// short or the cipher text does not decrypt. On failure *bytes is emptied.
EQV_File_RetVal DecodeFileBytes(std::string* bytes, const keys::KeySet* keys);

// Drops every carriage return that stands directly before a line feed, in
// place; every other byte stays.
void DropCarriageReturnsBeforeLineFeeds(std::string& text);

}  // namespace varez::files

#endif  // VAREZ_FILES_FILE_TEXT_H
