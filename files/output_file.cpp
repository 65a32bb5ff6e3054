#include "files/output_file.h"

#include <memory>
#include <utility>

#include "streams/buffer_access.h"
#include "streams/keys/key_configuration.h"

namespace varez::files {

EQV_File_RetVal OpenReplacing(const std::string& path, const ReplaceOptions& options,
                              bool encrypted, roz_oefstream& stream) {
  roz_encryptbuf& buffer = *stream.rdbuf();
  // Without a key the open fails before anything is created on disk.
  std::shared_ptr<streams::keys::KeySet> keys;
  if (encrypted) {
    streams::keys::KeyState state = streams::keys::CurrentKeys();
    if (!state.keys) {
      platform::FileError error;
      error.kind = platform::ErrorKind::kOther;
      error.reason = state.error.empty() ? "no write key is configured"
                                         : "no write key is configured: " + state.error;
      detail::BufferAccess::SetLastError(buffer, error);
      return EQV_File_NoKey;
    }
    keys = std::move(state.keys);
  }
  // Nothing below the creation of the temporary file needs memory, so that
  // it is never left without its owner.
  std::string key_name = encrypted ? keys->write_key_name() : std::string();
  std::FILE* file = nullptr;
  platform::FileError error;
  std::unique_ptr<AtomicReplace> replace = AtomicReplace::Begin(path, options, &file, &error);
  detail::BufferAccess::SetLastError(buffer, error);
  if (!replace) return EQV_File_CannotOpen;

  buffer.str(std::string());
  buffer.is_open = true;
  buffer.file = file;
  buffer.mode = std::ios_base::out | std::ios_base::binary;
  buffer.encrypt = encrypted;
  buffer.key_name.swap(key_name);
  buffer.key_provider = encrypted ? keys->provider() : nullptr;
  detail::BufferAccess::Attach(buffer, std::move(replace), std::move(keys));
  stream.clear();
  return EQV_File_Success;
}

}  // namespace varez::files
