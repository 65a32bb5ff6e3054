// Reading a mapping file with an account of what the reader made of it:
// every line that it skipped or could not take, each with its line, a kind
// and a message a user can act on, e.g.
//   board.map:42: "FPT:" needs exactly one value
//   board.map:7: unknown tag "FTP:" (did you mean "FPT:"?): the line is skipped
// and, when the file did not open, why (the system's reason, or the key).
//
// The reading functions fill the document exactly as VAREZ::Read does: the
// same result, the same records, the same version. They only add the
// account. Whether a text is acceptable is the caller's verdict, which
// ReadDiagnostics::Passes gives: lenient (what Read accepts) or strict (no
// problem at all).
//
// What no reader can tell: a text cut short exactly where a factory part's
// block ends reads as a complete, shorter file. A cut anywhere else leaves
// its mark (kUnfinishedText or a malformed record).
//
// The document's classes and their virtual tables are not touched.
//
// Threads: as VAREZ::Read, one thread at a time per document; a
// ReadDiagnostics is used by one thread at a time.
#ifndef VAREZ_DIAGNOSTICS_H
#define VAREZ_DIAGNOSTICS_H

#include <cstddef>
#include <string>

#include "varez/document.h"
#include "varez/export.h"
#include "varez/integrity.h"
#include "varez/outside/rirarav.h"
#include "varez/read_result.h"

namespace varez {
namespace detail {
class DiagnosticsAccess;
}

// What is wrong with a line, or with the text as a whole. The values are
// fixed: new kinds get new values, and no value is ever reused.
enum class DiagnosticKind : int {
  // Lines the reader skips; the reading goes on.
  kUnknownTag = 1,   // the first word is no tag ("FTP:", "fpt:", "REMARK")
  kJoinedTag = 2,    // a tag joined to its value without a blank ("FPT:\"A\"")
  kBadVersion = 3,   // a "Version:" record whose value is not a plain 32-bit
                     // decimal number (nothing, no digits, a sign, too large,
                     // text behind it); the message says what the version became
  kControlByte = 4,  // a zero byte or another control byte besides tab and
                     // carriage return (0x00-0x1f, 0x7f); a zero byte ends its
                     // line's content. `column` names the byte.

  // Records that are taken, but do not do what the text seems to say.
  kEmptyBlock = 5,           // a factory part's block without a "QVP:" record
                             // adds nothing to the document
  kRepeatedFactoryPart = 6,  // a block of a factory part named before: its
                             // library parts join the earlier block's
  kRepeatedLibraryPart = 7,  // a "QVP:" record of a part already in its list:
                             // it and its "QVP1:", "QVP2:", "VND:" records
                             // change nothing
  kSeveralSelected = 8,      // a factory part with more than one library part
                             // selected (reported once, at the second)

  // The text as a whole.
  kNoVersion = 9,         // no "Version:" record at all (line 0); the document
                          // keeps the version it had
  kUnfinishedText = 10,   // the text does not end with the empty line that every
                          // written mapping file ends with: it may have been cut
                          // short (at its last line)
  kIntegrityRecord = 11,  // an integrity record ("CHK:") in text that is read:
                          // it checks nothing there (plain text, e.g. decrypted
                          // by another program, or text in memory); only the
                          // record that ends an encrypted file's text is
                          // checked, and taken off, when the file is opened.
                          // The line is skipped

  // Malformed records: the reading ends at this line with EQV_RM_Failure,
  // and what was read before it stays in the document.
  kUnclosedQuote = 20,    // a quoted value that is not closed
  kWrongValueCount = 21,  // not the number of values the record takes
  kValueTooLong = 22,     // a value longer than the field it goes to
  kNothingToApply = 23    // "QVP:" before any "FPT:"; "QVP1:", "QVP2:",
                          // "VND:" before any "QVP:"; "ALT:" before the first
                          // factory part
};

// A short stable name of `kind` for machines and logs ("unknown-tag",
// "joined-tag", "bad-version", "control-byte", "empty-block",
// "repeated-factory-part", "repeated-library-part", "several-selected",
// "no-version", "unfinished-text", "integrity-record", "unclosed-quote",
// "wrong-value-count", "value-too-long", "nothing-to-apply"); "unknown" for
// any other value.
// The pointer is to static storage.
VAREZ_EXPORT const char* DiagnosticKindName(DiagnosticKind kind);

// Whether a diagnostic of `kind` ends the reading (the malformed records).
VAREZ_EXPORT bool DiagnosticEndsReading(DiagnosticKind kind);

struct Diagnostic {
  DiagnosticKind kind;
  // 1-based line of the text, counted by line feeds (a leading byte order
  // mark belongs to line 1); 0 when it concerns the text as a whole.
  unsigned line;
  // 1-based byte column of the byte concerned (kControlByte); 0 otherwise.
  unsigned column;
  // What is wrong and what the reader did, without file or line, e.g.
  // "\"FPT:\" needs exactly one value".
  std::string message;
};

// "PATH:LINE: message", "PATH:LINE:COLUMN: message" when there is a column,
// or "PATH: message" for line 0. A null or empty path leaves out "PATH:".
VAREZ_EXPORT std::string FormatDiagnostic(const char* path, const Diagnostic& diagnostic);

// How strict a verdict is.
enum class CheckMode : int {
  kLenient = 0,  // what Read accepts: the text opened and read to its end
  kStrict = 1    // that, and not a single diagnostic
};

// The account of one read. Filled by the reading functions below, which
// replace whatever it held.
class VAREZ_EXPORT ReadDiagnostics {
 public:
  // As before any read: result EQV_RM_Failure, open_result
  // EQV_File_NotOpen, no diagnostics.
  ReadDiagnostics();
  ReadDiagnostics(const ReadDiagnostics& other);
  ReadDiagnostics& operator=(const ReadDiagnostics& other);
  ~ReadDiagnostics();

  // What the read returned.
  EQV_RM_RetVal result() const;
  // EQV_File_Success when the file opened (always for text in memory);
  // otherwise why not: EQV_File_CannotOpen (missing, unreadable, not a
  // regular file), EQV_File_NoKey (encrypted under a key that is not
  // configured), EQV_File_Damaged (an encrypted file that is damaged, or
  // under another key of the same name, or whose integrity record fails).
  EQV_File_RetVal open_result() const;
  // Empty when the file opened; otherwise why it did not, for a user, without
  // the path: the system's reason ("Permission denied", "is not a regular
  // file (a pipe, a device or a socket)") or the container's ("encrypted
  // under a key that is not configured (key identifier 8655...; configured
  // keys: line-2024)", "does not decrypt to mapping text under the key
  // \"line-2024\": the key is wrong, or the file is damaged", "the integrity
  // check failed under the key \"line-2024\": its integrity record does not
  // match its text: the file is damaged or was changed"). Never holds key
  // bytes.
  const std::string& open_reason() const;

  // Whether the file was the encrypted container, and the name of the key
  // that opened it (empty when plain or not opened).
  bool encrypted() const;
  const std::string& key_name() const;
  // What the encrypted file's integrity record said (varez/integrity.h):
  // kVerified, kNoRecord (an older writer's file), or kFailed (the file did
  // not open, or was read with IntegrityCheck::kIgnore); kNotEncrypted for
  // plain text and files that did not open for another reason.
  Integrity integrity() const;

  // The diagnostics kept, in the order of their lines (line 0 last). At most
  // kMaxKept are kept; total() counts them all.
  std::size_t size() const;
  // The diagnostic at `index` (< size()).
  const Diagnostic& at(std::size_t index) const;
  std::size_t total() const;
  // The malformed record that ended the reading, or null.
  const Diagnostic* failure() const;

  // The verdict on the read: kLenient passes when the result is
  // EQV_RM_Success; kStrict when, in addition, total() is 0.
  bool Passes(CheckMode mode) const;

  enum { kMaxKept = 1000 };

 private:
  friend class detail::DiagnosticsAccess;
  struct Rep;
  Rep* rep_;
};

// Same effect as document.Read(path, encrypted), plus the account in
// `diagnostics`. Returns what Read returns. A path that names a directory,
// a pipe or a device is refused (EQV_File_CannotOpen), never waited on.
VAREZ_EXPORT EQV_RM_RetVal ReadMappingFile(VAREZ& document, const char* path, bool encrypted,
                                           ReadDiagnostics& diagnostics);

// The same over the `size` bytes of a whole mapping file held in memory (a
// file read once, from standard input): bytes that begin with the encrypted
// container's header are decrypted under the configured keys and checked as
// a file on disk is; a carriage return before a line feed is dropped. The
// document is emptied first when the bytes open, as by Read; when they do
// not, it is untouched and the result is EQV_RM_Failure.
VAREZ_EXPORT EQV_RM_RetVal ReadMappingBytes(VAREZ& document, const char* bytes, std::size_t size,
                                            ReadDiagnostics& diagnostics);
// The same, taking an encrypted file whose integrity record fails when
// `check` is IntegrityCheck::kIgnore: its decrypted text before the record,
// as it stands, is read (diagnostics.integrity() tells kFailed), so that what
// is left of a damaged file can be recovered.
VAREZ_EXPORT EQV_RM_RetVal ReadMappingBytes(VAREZ& document, const char* bytes, std::size_t size,
                                            ReadDiagnostics& diagnostics, IntegrityCheck check);

// The same over `size` bytes of mapping text as the reader gets it once a
// file is open: nothing is decrypted and no line end is changed. The
// document is emptied first. `text` need not be zero-terminated.
VAREZ_EXPORT EQV_RM_RetVal ReadMappingText(VAREZ& document, const char* text, std::size_t size,
                                           ReadDiagnostics& diagnostics);

// The plain text of the `size` bytes of a whole mapping file, as a read
// gets it: decrypted and checked when it is the encrypted container (its
// integrity record verified and taken off), a carriage return before a line
// feed dropped. EQV_File_Success with the text
// in *text; otherwise EQV_File_NoKey or EQV_File_Damaged, *text empty and,
// when `reason` is not null, why in *reason (as open_reason above).
VAREZ_EXPORT EQV_File_RetVal DecodeMappingBytes(const char* bytes, std::size_t size,
                                                std::string* text, std::string* reason);
// The same with the integrity `check` of ReadMappingBytes above; *integrity
// (when not null) receives what the integrity record said, also when the
// bytes did not open (kFailed when the record was why).
VAREZ_EXPORT EQV_File_RetVal DecodeMappingBytes(const char* bytes, std::size_t size,
                                                std::string* text, std::string* reason,
                                                IntegrityCheck check, Integrity* integrity);

// --- The first report, kept for the hosts built with it ----------------------

// Only the first malformed record of a read.
struct ReadReport {
  // What the read returned.
  EQV_RM_RetVal result;
  // How the file's open went: EQV_File_Success when it opened (and always
  // for text in memory); otherwise why it did not (cannot open, no key for
  // the encrypted file, damaged container).
  EQV_File_RetVal open_result;
  // 1-based line of the first malformed record; 0 when there is none (also
  // when the file did not open).
  unsigned line;
  // Empty on success; otherwise what failed, naming the record's tag and
  // the problem, e.g. "FPT:" needs exactly one value; or why the file did
  // not open.
  std::string reason;
};

// Same effect as document.Read(path, encrypted), plus the report. `report`
// may be null. Returns what Read returns.
VAREZ_EXPORT EQV_RM_RetVal ReadMappingFile(VAREZ& document, const char* path, bool encrypted,
                                           ReadReport* report);
// The same, for hosts built when the path was not const.
VAREZ_EXPORT EQV_RM_RetVal ReadMappingFile(VAREZ& document, char* path, bool encrypted,
                                           ReadReport* report);

// The same over `size` bytes of mapping text in memory, as ReadMappingText
// above. `report` may be null.
VAREZ_EXPORT EQV_RM_RetVal ReadMappingText(VAREZ& document, const char* text, std::size_t size,
                                           ReadReport* report);

}  // namespace varez

#endif  // VAREZ_DIAGNOSTICS_H
