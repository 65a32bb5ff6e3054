// VAREZ::Write: a backup of the file at the path, then the document's text
// in its place.
#include <string>
#include <utility>

#include "mapfile/text_writer.h"
#include "varez/document.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace {

// Hands the whole text to the stream's buffer at once, without a copy; the
// buffer's write position ends up behind it.
void PutText(roz_oefstream& stream, std::string text) {
  // Storage left over from growing the text stays with it through the
  // write-out; the encrypted write-out needs no buffer of its own beside it,
  // so that stays within the text and its cipher text without a copy here.
  roz_encryptbuf* buffer = stream.rdbuf();
  buffer->str(std::move(text));
  buffer->pubseekoff(0, std::ios_base::end, std::ios_base::out);
}

}  // namespace

bool VAREZ::Write(char* path, bool keepBackup, bool encrypted) {
  // The text is made first: a document that the format cannot carry is
  // refused before any file is touched.
  std::string text;
  if (!varez::mapfile::FormatMappingText(*this, m_version + 1, text)) {
    return false;
  }

  std::string backup_path = CreateBackupPath(path);
  const bool backed_up = CopyMappingFile(path, backup_path.data());

  roz_oefstream stream;
  if (QV_OpenFile(path, EQV_OpenFile_Write, stream, encrypted) !=
      EQV_File_Success) {
    return false;  // a backup just made stays
  }
  ++m_version;
  PutText(stream, std::move(text));
  const bool written = QV_CloseFile(stream) == EQV_File_Success;

  // The backup goes only once the new text is safely on the disk, and only
  // when this call made it.
  if (written && backed_up && !keepBackup) QV_DeleteFile(backup_path.data());
  return written;
}
