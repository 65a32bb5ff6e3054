// Copying an encrypted mapping file that is already under the write key: its
// bytes are then as good as a new encryption of its text, and copying them
// spares decrypting and encrypting the whole text again.
#ifndef VAREZ_OUTSIDE_FILES_WRITE_KEY_COPY_H
#define VAREZ_OUTSIDE_FILES_WRITE_KEY_COPY_H

#include <string>

namespace varez::files {

// True, with the file's bytes in *bytes, when the file at `path` is an
// encrypted container under the key that encrypted writes use now and it
// decrypts whole (a damaged container is never copied as it is). False, and
// *bytes empty, otherwise: plain, another key, damaged, unreadable.
bool ReadContainerUnderWriteKey(const char* path, std::string* bytes);

}  // namespace varez::files

#endif  // VAREZ_OUTSIDE_FILES_WRITE_KEY_COPY_H
