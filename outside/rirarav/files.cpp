// QV_OpenFile, QV_CloseFile and QV_DeleteFile: attaching the streams to files.
// The file work itself is the core's: whole-file reads and the atomic replace
// (files/), the keys and the container (streams/), all over the platform
// seam.
#include <string>
#include <utility>

#include "base/no_throw.h"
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

// Notes, as far as memory allows, that `step` of the file at `path` found no
// memory.
void NoteOutOfMemory(roz_encryptbuf& buffer, varez::platform::Step step, const char* path,
                     const char* reason) noexcept {
  varez::base::NoThrow(
      [&] {
        FileError error;
        error.step = step;
        error.kind = varez::platform::ErrorKind::kTooLarge;
        error.path = path;
        error.reason = reason;
        BufferAccess::SetLastError(buffer, error);
      },
      []() noexcept {});
}

EQV_File_RetVal OpenForReading(char* path, roz_iefstream& stream) {
  roz_encryptbuf& buffer = *stream.rdbuf();
  if (!IsUsablePath(path)) {
    BufferAccess::SetLastError(buffer, NoPath());
    return EQV_File_CannotOpen;
  }

  std::string text;
  FileError error;
  varez::files::TextOrigin origin;
  const EQV_File_RetVal result = varez::files::LoadFileText(path, &text, &error, &origin);
  BufferAccess::SetLastError(buffer, error);
  BufferAccess::SetSource(buffer, origin.encrypted, origin.key_name, origin.integrity);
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

}  // namespace

// Running out of memory (a file too large for the address space, a key file
// read while memory is short) is a failure to open like any other: the
// stream stays unattached and no file is created.
EQV_File_RetVal QV_OpenFile(char* path, EQV_OpenFile_Options option, roz_iefstream& stream,
                            bool /*encrypted: the file's own header decides*/) {
  if (option != EQV_OpenFile_Read) return EQV_File_BadOption;
  if (stream.rdbuf()->is_open) return EQV_File_CannotOpen;
  return varez::base::NoThrow([&] { return OpenForReading(path, stream); },
                              [&]() noexcept {
                                NoteOutOfMemory(*stream.rdbuf(), varez::platform::Step::kRead, path,
                                                "is too large to hold in memory");
                                return EQV_File_CannotOpen;
                              });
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
  return varez::base::NoThrow(
      [&] {
        return varez::files::OpenReplacing(path, varez::files::ReplaceOptions(), encrypted, stream);
      },
      [&]() noexcept {
        NoteOutOfMemory(buffer, varez::platform::Step::kCreate, path, varez::base::kOutOfMemory);
        return EQV_File_CannotOpen;
      });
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
  // A stream whose insertions failed (out of memory while the text grew)
  // holds an incomplete text: it is thrown away and the file keeps its old
  // one.
  const bool incomplete = stream.bad();
  if (incomplete) buffer.mode = std::ios_base::openmode();
  buffer.close();
  if (incomplete) {
    NoteOutOfMemory(buffer, varez::platform::Step::kWrite, "",
                    "the text is incomplete: writing into the stream failed");
    return EQV_File_WriteFailed;
  }
  return buffer.last_close_succeeded() ? EQV_File_Success : EQV_File_WriteFailed;
}

EQV_File_RetVal QV_DeleteFile(char* path) {
  if (!IsUsablePath(path)) return EQV_File_CannotOpen;
  return varez::base::NoThrow(
      [&] {
        FileError ignored;
        return varez::platform::CurrentEnv().RemoveFile(path, &ignored) ? EQV_File_Success
                                                                        : EQV_File_CannotOpen;
      },
      // The message of a failed removal found no memory: the removal failed.
      []() noexcept { return EQV_File_CannotOpen; });
}
