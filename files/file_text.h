// Bringing a file's whole plain text into memory: read in one piece through
// the platform seam, decrypted when it is the encrypted container under a
// configured key and accepted only when it is mapping text, with the line
// ends a Windows editor writes made single line feeds.
#ifndef VAREZ_FILES_FILE_TEXT_H
#define VAREZ_FILES_FILE_TEXT_H

#include <string>
#include <string_view>

#include "platform/env.h"
#include "streams/keys/key_set.h"
#include "varez/integrity.h"
#include "varez/outside/rirarav.h"

namespace varez::files {

// What a file's bytes turned out to be.
struct TextOrigin {
  // The bytes were the encrypted container.
  bool encrypted = false;
  // The key that decrypted them; empty when plain or not decrypted.
  std::string key_name;
  // What the check of the decrypted text's integrity record found.
  Integrity integrity = Integrity::kNotEncrypted;
};

// Replaces *bytes with the whole content of the file at `path`.
// EQV_File_CannotOpen, with the reason in *error (when not null), when it
// is missing, unreadable, not a regular file or too large to hold.
EQV_File_RetVal ReadWholeFile(const std::string& path, std::string* bytes,
                              platform::FileError* error);

// Whether `text` is mapping text as a writer of mapping files writes it: no
// zero byte and no other control byte besides tab, carriage return and line
// feed, and a first line (behind one UTF-8 byte order mark, if any) that is a
// record of the format: its first word, behind any white space as the reader
// skips it (a carriage return among it), is a tag. The empty text passes. A
// decrypted text without an integrity record that fails came from another
// key or a damaged file: CBC alone turns both into noise rather than an
// error.
bool IsMappingText(std::string_view text);

// Whether `text`, encrypted as every encrypted write seals it
// (container::PlanSeal), opens again: it takes an integrity record, or it
// is mapping text (IsMappingText) that holds nothing a record would be
// told by (container::LocateCheckRecord).
bool OpensOnceEncrypted(std::string_view text);

// Turns the bytes of a file into its plain text, in place. Bytes without the
// container's header are plain text already, except bytes that begin with
// seven of the header's eight bytes: a header with one byte changed, which
// no text begins with (EQV_File_Damaged). A container is decrypted under the
// first key of `keys` (may be null) whose identifier it carries:
// EQV_File_NoKey when none does; EQV_File_Damaged when the header is cut
// short or the cipher text does not decrypt. The decrypted text's integrity
// record (container::CheckRecordOf) decides the rest: a verified text is
// taken without the record's line; a failed one is EQV_File_Damaged, unless
// `check` is kIgnore (then it is taken without the record's line, as it
// stands); a text without a record is taken only when it is mapping text
// (IsMappingText), else EQV_File_Damaged. On failure *bytes is emptied and,
// when `reason` is not null, *reason says why for a user (never with key
// bytes). `origin` (may be null) is filled in every case.
EQV_File_RetVal DecodeFileBytes(std::string* bytes, const streams::keys::KeySet* keys,
                                TextOrigin* origin = nullptr, std::string* reason = nullptr,
                                IntegrityCheck check = IntegrityCheck::kRequire);

// Drops every carriage return that stands directly before a line feed, in
// place; every other byte stays.
void DropCarriageReturnsBeforeLineFeeds(std::string& text);

// The whole plain text of the file at `path` as a read gets it: read,
// decoded under the keys configured now (asked for only when the file is
// encrypted), line ends made single line feeds. On failure *text is empty and
// *error (when not null) names the step, the path and the reason.
EQV_File_RetVal LoadFileText(const std::string& path, std::string* text, platform::FileError* error,
                             TextOrigin* origin);

// The same over a file's bytes already in memory (taken over by the call),
// with the integrity `check` DecodeFileBytes takes. On failure *reason (when
// not null) says why.
EQV_File_RetVal LoadBytesText(std::string bytes, std::string* text, TextOrigin* origin,
                              std::string* reason, IntegrityCheck check = IntegrityCheck::kRequire);

}  // namespace varez::files

#endif  // VAREZ_FILES_FILE_TEXT_H
