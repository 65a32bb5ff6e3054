/*
 * Loads the file, then narrows one flag through header, key and trial decryption, releasing the
 * bytes if any of them fails. The decrypted text serves only as proof; the caller receives the
 * container's own bytes.
 */
#include "outside/files/write_key_copy.h"

#include "outside/files/key_configuration.h"
#include "outside/files/read_file.h"
#include "streams/container_reader.h"

namespace varez::files {

bool ReadContainerUnderWriteKey(const char* path, std::string* bytes) {
  bytes->clear();
  const KeyState state = CurrentKeys();
  if (!state.keys || ReadWholeFile(path, bytes) != EQV_File_Success) return false;
  bool usable = container::HasHeader(*bytes) && container::HasWholeHeader(*bytes);
  if (usable) {
    const long position = state.keys->Find(container::KeyIdOf(*bytes));
    usable = position >= 0 &&
             state.keys->name(position) == state.keys->write_key_name();
    std::string plain;
    // The flag is tested first so that a position of -1 never reaches key().
    usable = usable && container::Decrypt(*bytes, state.keys->key(position).data(), &plain);
  }
  if (!usable) std::string().swap(*bytes);
  return usable;
}

}  // namespace varez::files
