// VAREZ::CopyMappingFile: the backup copy of a mapping file.
#include <utility>

#include "varez/document.h"
#include "varez/keys.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

bool VAREZ::CopyMappingFile(char* source, char* destination) {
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
  const bool copied = QV_CloseFile(output) == EQV_File_Success;
  return opened && copied;
}
