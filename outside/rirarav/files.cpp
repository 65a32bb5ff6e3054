// QV_OpenFile, QV_CloseFile and QV_DeleteFile: attaching the streams to files.
// The file work itself is the core's: whole-file reads and the atomic replace
// (files/), the keys and the container (streams/), all over the platform
// seam.
#include <string>
#include <utility>

#include "files/file_text.h"
#include "files/output_file.h"
#include "platform/env.h"
#include "streams/buffer_access.h"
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
  varez::files::TextOrigin origin;
  const EQV_File_RetVal result = varez::files::LoadFileText(path, &text, &error, &origin);
  BufferAccess::SetLastError(buffer, error);
  BufferAccess::SetSource(buffer, origin.encrypted, origin.key_name);
  if (result != EQV_File_Success) return result;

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

  return varez::files::OpenReplacing(path, varez::files::ReplaceOptions(), encrypted, stream);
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
