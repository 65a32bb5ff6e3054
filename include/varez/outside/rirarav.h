// The infrastructure library: bounded string functions, quoting and
// tokenising, path delimiters, time, and opening and closing files on the
// library's streams.
//
// This header is the whole of what VAREZ asks of the infrastructure library.
// The build ships a stand-in that implements it; an environment that has the
// family's own library can put that in its place.
//
// Text is a zero-terminated byte string; no character set is converted.
// A null pointer passed where a string is read counts as the empty string.
//
// Threads: every function may be called from any thread at the same time;
// none keeps state between calls (QV_localtime fills the caller's struct and
// shares no static buffer). A stream passed to QV_OpenFile or QV_CloseFile
// belongs to one thread at a time, like any stream.
#ifndef VAREZ_OUTSIDE_RIRARAV_H
#define VAREZ_OUTSIDE_RIRARAV_H

#include <ctime>
#include <string>
#include <vector>

#include "varez/export.h"

class roz_iefstream;
class roz_oefstream;

// --- Strings ---------------------------------------------------------------

// Copies `src` into `dst`, at most size - 1 bytes, and always zero-terminates
// (nothing is written when size is 0). A longer source is cut, never
// overflowing. Returns 0 when the whole source fitted, 1 when it was cut.
VAREZ_EXPORT int QV_strcpy(char* dst, unsigned size, char* src);

// Byte-wise comparison: 0 exactly when the strings are equal, negative or
// positive as the first differing byte (taken unsigned) is smaller or larger.
VAREZ_EXPORT int QV_strcmp(char* a, char* b);

// The number of bytes before the terminator.
VAREZ_EXPORT unsigned QV_strlen(char* s);

// Fills `count` bytes of `dst` with `value` (as unsigned char); returns dst.
VAREZ_EXPORT char* QV_memset(char* dst, int value, unsigned count);

// --- Quoting and tokens ------------------------------------------------------
//
// Quoting rules, shared by the writer and the reader of mapping files:
// - QV_addQuotes encloses the text in double quotes (") and doubles every
//   double quote inside it: a"b becomes "a""b". An empty text gives "".
// - QV_getTokensUnderQuotes splits a text into tokens. Outside quotes, tokens
//   are separated by runs of blanks (space and tab). A double quote opens a
//   quoted stretch that runs to the next lone double quote; inside it, two
//   double quotes in a row stand for one double-quote character in the token,
//   and blanks are kept. A quoted stretch is one token without its quotes,
//   even when empty. Text directly joined to a quoted stretch (x"a b"y)
//   belongs to the same token (xa by). Every value QV_addQuotes makes comes
//   back unchanged as one token.
// - A quoted stretch that is not closed cannot be split: the result is false
//   and `tokens` is left empty.

// `text` in double quotes, with its double quotes doubled.
VAREZ_EXPORT std::string QV_addQuotes(const char* text);

// Replaces the content of `tokens` with the tokens of `text` (which is left
// unchanged). Returns false when the text cannot be split.
VAREZ_EXPORT bool QV_getTokensUnderQuotes(std::string& text, std::vector<std::string>& tokens);

// Turns the other platform's path delimiter into this platform's, in place:
// on Windows '/' becomes '\', elsewhere '\' becomes '/'. Never lengthens.
VAREZ_EXPORT void QV_FixPathDelimiters(char* path);

// --- Time --------------------------------------------------------------------

// Stores the current calendar time in *t (when t is not null) and returns it.
VAREZ_EXPORT long QV_time(long* t);

// Stores the local time of *t in *out. Returns 0 on success, -1 on failure
// (then *out is zero-filled).
VAREZ_EXPORT int QV_localtime(struct tm* out, const long* t);

// As C strftime, within `size` bytes; returns the number of bytes written
// without the terminator, 0 when the result did not fit.
VAREZ_EXPORT unsigned QV_strftime(char* buf, unsigned size, const char* format,
                                  const struct tm* tm);

// --- Files -------------------------------------------------------------------

enum EQV_OpenFile_Options {
  EQV_OpenFile_Read = 0,  // with an roz_iefstream
  EQV_OpenFile_Write = 1  // with an roz_oefstream
};

// EQV_File_Success is the only success; every other value is a failure.
enum EQV_File_RetVal {
  EQV_File_Success = 0,
  EQV_File_CannotOpen = 1,   // missing, unreadable, a directory, no such dir
  EQV_File_NoKey = 2,        // no configured key for this (encrypted) file
  EQV_File_Damaged = 3,      // an encrypted container that does not decrypt
  EQV_File_WriteFailed = 4,  // the text did not reach the disk on close
  EQV_File_NotOpen = 5,      // the stream was not attached
  EQV_File_BadOption = 6     // the option does not fit the stream
};

// Opens `path` on `stream`. The option must fit the stream (Read with an
// roz_iefstream, Write with an roz_oefstream), else EQV_File_BadOption.
//
// Reading: the stream's buffer receives the file's whole plain text and reads
// from its first character; no handle stays open, but the stream counts as
// attached until QV_CloseFile. A file that begins with the encrypted
// container's header words is decrypted, whatever `encrypted` says, and its
// integrity record checked and taken off (varez/integrity.h); any other file
// is plain text, whatever `encrypted` says. A carriage return directly before
// a line feed is dropped. Failures: EQV_File_CannotOpen (missing, unreadable,
// a directory, a pipe or a device: never waited on); EQV_File_NoKey (the
// header names no configured key); EQV_File_Damaged (header cut short or one
// byte of it changed, cipher text not whole blocks, bad padding, an integrity
// record that fails, or a decrypted text without one that is not mapping text
// as a writer writes it: another key under the same name, or damage; see
// docs/encrypted-container.md).
//
// Writing: the file at `path` is left as it is; the text written to the stream
// goes to a new temporary file in the same directory when the stream is
// closed, and replaces `path` only once it is on the disk (see QV_CloseFile).
// A symbolic link stays: the file it points to is replaced. An existing file's
// permission bits are kept. With `encrypted`, the text is written as the
// encrypted container under the configured write key (varez/keys.h), with
// its integrity record when it holds a factory part; without
// one the open fails (EQV_File_NoKey) before anything is created. A path that
// exists but may not be written, that names a directory or anything else but
// a regular file, whose directory does not exist or does not allow a new file
// in it, fails with EQV_File_CannotOpen.
//
// A stream that is already attached is refused (EQV_File_CannotOpen) and keeps
// its file. On any other failure the stream stays unattached.
VAREZ_EXPORT EQV_File_RetVal QV_OpenFile(char* path, EQV_OpenFile_Options option,
                                         roz_iefstream& stream, bool encrypted);
VAREZ_EXPORT EQV_File_RetVal QV_OpenFile(char* path, EQV_OpenFile_Options option,
                                         roz_oefstream& stream, bool encrypted);

// Detaches the stream; accepts a stream that is not attached (then
// EQV_File_NotOpen). For a write stream, EQV_File_Success means the whole text
// was written, flushed, synced to the disk and renamed over the target (the
// directory is synced afterwards as well; should that fail, the new text is in
// place all the same); on any failure the target keeps its previous content,
// no temporary file remains, and the result is EQV_File_WriteFailed. A write
// stream in its bad state (an insertion into it failed: out of memory) holds
// an incomplete text, which is thrown away: EQV_File_WriteFailed.
// Destroying an attached write stream does the same, without a report.
//
// None of these functions throws: running out of memory while a file is
// opened is EQV_File_CannotOpen (the stream stays unattached, nothing is
// created), while it is closed EQV_File_WriteFailed.
VAREZ_EXPORT EQV_File_RetVal QV_CloseFile(roz_iefstream& stream);
VAREZ_EXPORT EQV_File_RetVal QV_CloseFile(roz_oefstream& stream);

// Removes the file at `path`; EQV_File_CannotOpen when it could not.
VAREZ_EXPORT EQV_File_RetVal QV_DeleteFile(char* path);

#endif  // VAREZ_OUTSIDE_RIRARAV_H
