// QV_OpenFile, QV_CloseFile and QV_DeleteFile: attaching the streams to files.
// The file work itself is the core's: whole-file reads and the atomic replace
// (files/), the keys and the container (streams/), all over the platform
// seam.
#include <memory>
#include <string>
#include <utility>

#include "files/atomic_replace.h"
#include "files/file_text.h"
#include "platform/env.h"
#include "streams/buffer_access.h"
#include "streams/container.h"
#include "streams/keys/key_configuration.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace {

using varez::detail::BufferAccess;
using varez::platform::FileError;

bool IsUsablePath(const char* path) { return path != nullptr && path[0] != '\0'; }

FileError NoPath() {
  FileError error;
  error.step = varez::platform::Step::kInspect;
  error.kind = varez::platform::ErrorKind::kNotFound;
  error.reason = "no path was given";
  return error;
}

}  // namespace

EQV_File_RetVal QV_OpenFile(char* path, EQV_OpenFile_Options option, roz_iefstream& stream,
                            bool /*encrypted: the file's own header decides*/) {
  if (option != EQV_OpenFile_Read) return EQV_File_BadOption;
  roz_encryptbuf& buffer = *stream.rdbuf();
  if (buffer.is_open) return EQV_File_CannotOpen;
  if (!IsUsablePath(path)) {
    BufferAccess::SetLastError(buffer, NoPath());
    return EQV_File_CannotOpen;
  }

  std::string text;
  FileError error;
  EQV_File_RetVal result = varez::files::ReadWholeFile(path, &text, &error);
  BufferAccess::SetLastError(buffer, error);
  if (result != EQV_File_Success) return result;
  // Only an encrypted file needs the key configuration (and so the key file).
  varez::keys::KeyState keys;
  if (varez::container::HasHeader(text)) keys = varez::keys::CurrentKeys();
  result = varez::files::DecodeFileBytes(&text, keys.keys.get());
  if (result != EQV_File_Success) return result;
  varez::files::DropCarriageReturnsBeforeLineFeeds(text);

  buffer.str(std::move(text));
  // No handle is kept: the text is all there is to read. The buffer counts as
  // attached until QV_CloseFile, and close has nothing to write.
  buffer.is_open = true;
  buffer.file = nullptr;
  buffer.mode = std::ios_base::in;
  buffer.encrypt = false;
  buffer.key_name.clear();
  buffer.key_provider = nullptr;
  stream.clear();
  return EQV_File_Success;
}

EQV_File_RetVal QV_OpenFile(char* path, EQV_OpenFile_Options option, roz_oefstream& stream,
                            bool encrypted) {
  if (option != EQV_OpenFile_Write) return EQV_File_BadOption;
  roz_encryptbuf& buffer = *stream.rdbuf();
  if (buffer.is_open) return EQV_File_CannotOpen;
  if (!IsUsablePath(path)) {
    BufferAccess::SetLastError(buffer, NoPath());
    return EQV_File_CannotOpen;
  }

  // Without a key the open fails before anything is created on disk.
  std::shared_ptr<varez::keys::KeySet> keys;
  if (encrypted) {
    keys = varez::keys::CurrentKeys().keys;
    if (!keys) return EQV_File_NoKey;
  }
  std::FILE* file = nullptr;
  FileError error;
  std::unique_ptr<varez::files::AtomicReplace> replace =
      varez::files::AtomicReplace::Begin(path, varez::files::ReplaceOptions(), &file, &error);
  BufferAccess::SetLastError(buffer, error);
  if (!replace) return EQV_File_CannotOpen;

  buffer.str(std::string());
  buffer.is_open = true;
  buffer.file = file;
  buffer.mode = std::ios_base::out | std::ios_base::binary;
  buffer.encrypt = encrypted;
  buffer.key_name = encrypted ? keys->write_key_name() : std::string();
  buffer.key_provider = encrypted ? keys->provider() : nullptr;
  BufferAccess::Attach(buffer, std::move(replace), std::move(keys));
  stream.clear();
  return EQV_File_Success;
}

EQV_File_RetVal QV_CloseFile(roz_iefstream& stream) {
  roz_encryptbuf& buffer = *stream.rdbuf();
  if (!buffer.is_open) return EQV_File_NotOpen;
  buffer.close();
  return EQV_File_Success;
}

EQV_File_RetVal QV_CloseFile(roz_oefstream& stream) {
  roz_encryptbuf& buffer = *stream.rdbuf();
  if (!buffer.is_open) return EQV_File_NotOpen;
  buffer.close();
  return buffer.last_close_succeeded() ? EQV_File_Success : EQV_File_WriteFailed;
}

EQV_File_RetVal QV_DeleteFile(char* path) {
  if (!IsUsablePath(path)) return EQV_File_CannotOpen;
  FileError ignored;
  return varez::platform::CurrentEnv().RemoveFile(path, &ignored) ? EQV_File_Success
                                                                  : EQV_File_CannotOpen;
}
