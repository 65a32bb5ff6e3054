// VAREZ::Write: the document's text made before any file is touched, a
// backup of the file at the path, then the text in its place.
#include "mapfile/writer.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "base/no_throw.h"
#include "mapfile/backup.h"
#include "mapfile/document_access.h"
#include "mapfile/format.h"
#include "mapfile/mapping_text.h"
#include "platform/env.h"
#include "platform/memory.h"
#include "streams/buffer_access.h"
#include "varez/outside/rirarav.h"
#include "varez/streams.h"

namespace varez::mapfile {
namespace {

// How long the text of a Write over a file is likely to be: about as long as
// the file, since it is mostly the same document written again (its version
// may take one digit more; a container is at most 72 bytes longer than its
// text). Zero when no regular file is there, or it cannot be looked at.
std::size_t SizeOfFileReplaced(const std::string& target) {
  platform::Env& env = platform::CurrentEnv();
  platform::FileError ignored;
  std::string file;
  platform::FileInfo info;
  if (!env.ResolveWriteTarget(target, &file, &ignored) || !env.GetInfo(file, &info, &ignored) ||
      info.type != platform::FileType::kRegular) {
    return 0;
  }
  constexpr std::uint64_t kLargest = std::numeric_limits<std::size_t>::max() / 2;
  return info.size < kLargest ? static_cast<std::size_t>(info.size) : 0;
}

// Hands the whole text to the stream's buffer at once, without a copy; the
// buffer's write position ends up behind it. The text's storage goes as it
// is, spare room included: trimming it would copy the text. The write-out
// takes the text from where it lies, the encrypted one a slice at a time,
// so that the text is held once until it is on the disk.
void PutText(roz_oefstream& stream, std::string text) {
  roz_encryptbuf* buffer = stream.rdbuf();
  buffer->str(std::move(text));
  buffer->pubseekoff(0, std::ios_base::end, std::ios_base::out);
}

// WriteDocument, letting std::bad_alloc through. All the memory it needs on
// the way to success is taken before the file is opened; after the open only
// the reports of failures ask for more.
bool WriteDocumentOrThrow(VAREZ& document, const char* path, bool keep_backup, bool encrypted,
                          WriteOutcome* outcome) {
  unsigned int& version = detail::DocumentAccess::Version(document);
  std::string target = path != nullptr ? path : "";
  DocumentText made(document);
  // Over a file, the text is made whole in one pass before any file is
  // touched. Otherwise it is measured first, so that a document that the
  // format cannot carry is refused before any file is touched, and made once
  // the file is open, through the lists' iterators, which stay where they
  // are until then.
  std::string text;
  bool made_whole = false;
  if (const std::size_t replaced = SizeOfFileReplaced(target); replaced > 0) {
    made_whole = made.MakeInOnePass(version + 1, replaced + kRoomBeyondTheFile, &text);
  }
  std::size_t size = 0;
  if (!made_whole) {
    std::string problem;
    if (!made.Measure(version + 1, RecordReading::kDirect, &size, &problem)) {
      outcome->Fail(WriteStep::kValue, std::string(), std::move(problem));
      return false;
    }
  }

  const std::string backup_name = detail::DocumentAccess::CreateBackupPath(document, target.data());
  BackupOutcome backup = BackUp(target, backup_name);
  outcome->backup_failure = std::move(backup.failure);
  if (backup.made) outcome->backup_path = backup.path;
  outcome->LeftBehind(backup.leftover);

  // The text's room is taken before the file is opened: out of memory then
  // leaves the file untouched (and once it is open, nothing below needs
  // memory until the text is in place).
  if (!made_whole) {
    text.reserve(size);
    // Tens of megabytes of new memory, written once from front to back.
    platform::AdviseWrittenWhole(text.data(), text.capacity());
  }
  roz_oefstream stream;
  const EQV_File_RetVal opened = QV_OpenFile(target.data(), EQV_OpenFile_Write, stream, encrypted);
  if (opened != EQV_File_Success) {
    outcome->FailFile(opened, detail::BufferAccess::LastError(*stream.rdbuf()));
    // A backup just made stays, apart from the file it backs up.
    if (backup.made) outcome->LeftBehind(SeparateBackup(target, backup.path));
    return false;
  }
  // Should anything below throw after all, the stream closes without its
  // text reaching the file: a stream destroyed on the way out would write it.
  struct DiscardUnlessClosed {
    roz_oefstream& stream;
    ~DiscardUnlessClosed() {
      if (stream.rdbuf()->is_open) stream.rdbuf()->mode = std::ios_base::in;
    }
  } discard{stream};
  ++version;
  if (made_whole) {
    made.LeaveIteratorsAtTheirEnd();
  } else if (!made.Fill(version, size, RecordReading::kDirect, true, text)) {
    // Nothing is written: the stream closes without its text reaching the
    // file, which stays as it was.
    stream.rdbuf()->mode = std::ios_base::in;
    QV_CloseFile(stream);
    outcome->Fail(WriteStep::kValue, std::string(), kChangedRecords);
    outcome->LeftBehind(detail::BufferAccess::LeftOver(*stream.rdbuf()));
    if (backup.made) outcome->LeftBehind(SeparateBackup(target, backup.path));
    return false;
  }
  made.Release();
  PutText(stream, std::move(text));
  const EQV_File_RetVal closed = QV_CloseFile(stream);
  outcome->LeftBehind(detail::BufferAccess::LeftOver(*stream.rdbuf()));
  if (closed != EQV_File_Success) {
    outcome->FailFile(closed, detail::BufferAccess::LastError(*stream.rdbuf()));
    if (backup.made) outcome->LeftBehind(SeparateBackup(target, backup.path));
    return false;
  }
  outcome->written = true;

  // The backup goes only once the new text is safely on the disk, and only
  // when this call made it.
  if (backup.made && !keep_backup && QV_DeleteFile(backup.path.data()) == EQV_File_Success) {
    outcome->backup_path.clear();
  }
  return true;
}

}  // namespace

bool WriteDocument(VAREZ& document, const char* path, bool keep_backup, bool encrypted,
                   WriteOutcome* outcome) {
  WriteOutcome ignored;
  if (outcome == nullptr) outcome = &ignored;
  *outcome = WriteOutcome();
  // Out of memory before the file was opened, or while a failure was being
  // reported: the file keeps its previous text.
  return base::NoThrow(
      [&] { return WriteDocumentOrThrow(document, path, keep_backup, encrypted, outcome); },
      [&]() noexcept { return outcome->FailForMemory(); });
}

}  // namespace varez::mapfile

bool VAREZ::Write(char* path, bool keepBackup, bool encrypted) {
  return varez::mapfile::WriteDocument(*this, path, keepBackup, encrypted, nullptr);
}
