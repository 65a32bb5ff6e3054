// Writing mapping files with an account of how it went: written or not, the
// step that failed with the path it worked on and the system's reason, and
// the backup that was kept, so that a message can say
//   cannot write board.map: temp file board.map.tmp-1a2b3c4d5e6f: No space left on device
//   wrote board.map (backup board_20261223_101500.edm)
// Also the pieces a tool needs to write a mapping file elsewhere than in
// place (a new file, standard output): the text, and the bytes on disk.
//
// Permission bits (POSIX; Windows has only the read-only attribute): a file
// written in place keeps its own bits; a new file gets 0666 less the umask;
// a backup gets exactly the bits of the file it copies (and its group where
// the writer may give it; where not, no group bits). No file is ever given
// wider bits than those rules.
//
// Threads: as VAREZ::Write, one thread at a time per document; a WriteReport
// is used by one thread at a time.
#ifndef VAREZ_WRITE_REPORT_H
#define VAREZ_WRITE_REPORT_H

#include <cstddef>
#include <string>
#include <vector>

#include "varez/document.h"
#include "varez/export.h"

namespace varez {
namespace detail {
class WriteReportAccess;
}

// The step of a write that failed. The values are fixed.
enum class WriteStep : int {
  kNone = 0,      // nothing failed
  kValue = 1,     // a value the format cannot carry (a line feed or a
                  // carriage return, which would split its record), or a
                  // text that would not open again once encrypted: refused
                  // before any file was touched
  kTarget = 2,    // the path: a directory, a pipe or a device, read-only, in
                  // a directory that does not exist, a link that cannot be
                  // followed
  kKey = 3,       // an encrypted write without a usable write key
  kTempFile = 4,  // creating or writing the temporary file beside the target
  kFlush = 5,     // pushing the temporary file onto the disk
  kClose = 6,     // closing the temporary file
  kRename = 7     // moving the temporary file over the target
};

// What messages call the step: "value", "target", "key", "temp file",
// "flush", "close", "rename"; "" for kNone. Static storage.
VAREZ_EXPORT const char* WriteStepName(WriteStep step);

// The account of one write; filled by the functions below, which replace
// whatever it held.
class VAREZ_EXPORT WriteReport {
 public:
  // As before any write: not written, failed_step kNone, no backup.
  WriteReport();
  WriteReport(const WriteReport& other);
  WriteReport& operator=(const WriteReport& other);
  ~WriteReport();

  // True exactly when the new text is on the disk at the path.
  bool written() const;
  // The step that failed; kNone when written.
  WriteStep failed_step() const;
  // The path the failed step worked on (the temporary file, the target);
  // empty for kValue and kKey.
  const std::string& failed_path() const;
  // The system's own text for the failure ("No space left on device") or the
  // library's ("is a directory", "no write key is configured", "factory part
  // \"R1\": the path holds a line feed"); empty when written.
  const std::string& reason() const;
  // "<step> <path>: <reason>", e.g. "temp file /maps/board.map.tmp-1a2b3c4d5e6f:
  // No space left on device", or "<step>: <reason>" without a path; empty when
  // written.
  std::string message() const;

  // The backup file this write left on disk: the one kept with keep_backup,
  // or the one made before a write that then failed. Empty when none remains
  // (there was no file to back up, or the backup was deleted after success).
  const std::string& backup_path() const;
  // Why a file that was there got no backup (it could not be read, its key is
  // not configured, the backup could not be created); empty when it got one or
  // there was nothing to back up. A write goes on without a backup, as
  // VAREZ::Write does.
  const std::string& backup_failure() const;

  // The temporary files this write made and could not remove (each removal
  // was tried twice), which stay beside the file: "<name>.tmp-<12 hex
  // digits>" of the file or of its backup. The write's outcome is what
  // written() says all the same. After a successful write such a file holds
  // the previous text (the backup's copy); after a failed one the new text,
  // whole or in part. Delete them once no program is writing there
  // (docs/reliability.md). Empty when none stayed, as nearly always.
  const std::vector<std::string>& leftover_paths() const;

 private:
  friend class detail::WriteReportAccess;
  struct Rep;
  Rep* rep_;
};

// Does exactly what document.Write(path, keep_backup, encrypted) does and
// returns what it returns, with the account in `report`.
//
// What Write does, in order: it measures the whole text (refusing a value
// the format cannot carry, kValue); copies the file at `path`, if any, to a
// backup that never replaces an existing file (<name>_<time>.edm, or
// <name>_<time>_2.edm, _3, ... when that name is taken); opens `path`
// (refusing a directory, a pipe or a device); counts the version up and
// makes the text, which leaves the library lists' iterators behind their
// last part; puts the new text in place through a temporary file; and deletes the backup after
// success unless `keep_backup`. On any failure the file keeps its previous
// content, the version and the iterators stay as they were when the file
// could not be opened, and a backup made stays.
VAREZ_EXPORT bool WriteMappingFile(VAREZ& document, const char* path, bool keep_backup,
                                   bool encrypted, WriteReport& report);

// The text that a plain Write of the document would write now (with the
// document's version plus one), in *text; the document is not changed (its
// iterators do not move). False, with the reason in *reason (when not null)
// and *text empty, when a value holds a line break.
VAREZ_EXPORT bool FormatMappingText(VAREZ& document, std::string* text, std::string* reason);

// The bytes that a write of `size` bytes of mapping text puts on disk: the
// text itself, or with `encrypted` the encrypted container under the write
// key (a new random initialisation vector each time) of the text with its
// integrity record, when it holds a factory part (an integrity record it
// ends with, which a decryption by another program leaves, is replaced; a
// text without a line end at its end gets one before the record; see
// varez/integrity.h). False, with the reason in *reason (when not null) and
// *bytes empty, when an encrypted write has no usable write key, or the
// text would not open again once encrypted: it holds no factory part, so no
// record, and is not mapping text (it does not begin with a record, or holds
// a control byte).
VAREZ_EXPORT bool EncodeMappingText(const char* text, std::size_t size, bool encrypted,
                                    std::string* bytes, std::string* reason);

// Puts `size` bytes of mapping text at `path` in one step, as Write puts its
// text in place (a temporary file, flushed, moved over the target), plain or
// encrypted under the write key as EncodeMappingText encrypts it (refusing
// what it refuses); no backup. For output written from another mapping file
// (a decrypted, encrypted or imported copy). The new file's
// permission bits follow the rules above and are further limited: never
// more than those of the file at `permissions_of` (when not null: the file
// the text comes from), and never more than 0600 with `private_text` (text
// decrypted from an encrypted file). True when the text is in place.
VAREZ_EXPORT bool WriteMappingText(const char* path, const char* text, std::size_t size,
                                   bool encrypted, const char* permissions_of, bool private_text,
                                   WriteReport& report);

}  // namespace varez

#endif  // VAREZ_WRITE_REPORT_H
