// VAREZ::CopyMappingFile: the backup copy of a mapping file.
#include <string>
#include <utility>

#include "outside/files/write_key_copy.h"
#include "varez/document.h"
#include "varez/keys.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace {

// A source already encrypted under the write key is copied byte for byte: the
// result is what encrypting its text again would give, but for the IV.
bool CopyContainerAsItIs(char* source, char* destination, bool* copied) {
  std::string bytes;
  if (!varez::files::ReadContainerUnderWriteKey(source, &bytes)) return false;
  roz_oefstream output;
  bool opened = false;
  if (QV_OpenFile(destination, EQV_OpenFile_Write, output, false) == EQV_File_Success) {
    output.rdbuf()->str(std::move(bytes));
    opened = true;
  }
  *copied = QV_CloseFile(output) == EQV_File_Success && opened;
  return true;
}

}  // namespace

bool VAREZ::CopyMappingFile(char* source, char* destination) {
  bool copied = false;
  if (CopyContainerAsItIs(source, destination, &copied)) return copied;

  roz_iefstream input;
  roz_oefstream output;
  bool opened = false;
  if (QV_OpenFile(source, EQV_OpenFile_Read, input, true) == EQV_File_Success) {
    // Encrypted when a write key is configured; otherwise the source was
    // plain (an encrypted one does not open without its key), and so is the
    // copy, rather than no copy at all.
    const bool encrypt = varez::HasWriteKey();
    if (QV_OpenFile(destination, EQV_OpenFile_Write, output, encrypt) ==
        EQV_File_Success) {
      // The whole text, from the input's start, changes hands without a
      // copy: the input is not read again.
      output.rdbuf()->str(std::move(*input.rdbuf()).str());
      opened = true;
    }
  }
  // Both streams are closed in every case; each accepts being unattached.
  QV_CloseFile(input);
  const bool copied_text = QV_CloseFile(output) == EQV_File_Success;
  return opened && copied_text;
}
