// The C interface of VAREZ: plain C functions over the mapping document, its
// factory parts and library parts, the mapping files and the keys, for hosts
// of every compiler and language (C, C++ built with any compiler, C#,
// Delphi, Python). It sits beside the C++ classes of varez/varez.h, in the
// same shared library (libvarez.so, varez.dll), and is built on them: what a
// call does is what the classes do, with the differences said below.
//
// docs/c-interface.md has the whole contract with a complete host, the C++
// wrapper (varez/cwrap.hpp), and how to link with MinGW, with Microsoft's
// linker (varez.lib) and from other languages.
//
// Binary interface. Every function is `extern "C"`, cdecl (VAREZ_CALL), and
// exported under its plain name (no decoration on 32-bit Windows either).
// Rules that keep hosts working across versions of the library:
// - Functions are only ever added, never removed or changed; a changed
//   behaviour comes as a new function.
// - A struct that the interface passes begins with its size (`size` below,
//   set by whoever fills the struct): members are only ever added at its end,
//   and a reader looks only at members that the size covers.
// - Enumeration values and flags are fixed; new ones get new values.
// VAREZ_C_ABI_VERSION counts the additions; varez_c_abi_version() is that
// of the library that is loaded, never lower than the headers' for a host
// that runs with the library it was built against or a later one.
//
// Handles. varez_document is the host's: made by varez_document_new, freed
// by varez_document_free, which frees everything in it. varez_fpart (a
// factory part) and varez_libpart (a library part) are borrowed from their
// document: the host never frees them. A handle stays valid until the record
// it stands for is taken out of the document or the document is read again
// or freed; each function below says which handles it ends. Changes of
// fields, renaming (a renamed factory part's strings excepted), selection,
// writing and adding other records end none.
// Unlike the C++ classes, the document owns every record in it, library
// parts included: the host keeps no books.
//
// Strings are zero-terminated UTF-8 (the bytes are kept as given and not
// checked to be UTF-8); paths too, on Windows as well. A string that the
// library returns is the document's: it is valid as long as the record it
// belongs to, and it shows the field's new value after a change. A null
// handle gives a null string, a count of 0 and flags of 0.
//
// Values. Names, cell names, hints, vendor codes, series and subseries names
// hold at most VAREZ_NAME_MAX bytes, paths and generic paths
// VAREZ_PATH_MAX: a longer value is refused (VAREZ_ERR_TOO_LONG), never cut
// as the classes cut it. A value with a control byte other than tab (a line
// feed among them), which a mapping file cannot carry, is refused with
// VAREZ_ERR_BAD_VALUE. A null pointer passed for an optional text (a cell
// name, a path, a hint) counts as the empty string; a null name is
// VAREZ_ERR_INVALID_ARGUMENT.
//
// Errors. Every function that can fail returns a varez_status: VAREZ_OK, or
// the way it failed, with nothing changed. The reason in words, naming the
// file, the step and the system's reason as the varez tool prints them, is
// in varez_last_error() (per thread) after every failure, and also in
// varez_document_errmsg() after a failure of a call on a document or on one
// of its records. No C++ exception leaves the interface: running out of
// memory is VAREZ_ERR_NO_MEMORY. Nothing of the C runtime crosses it: no
// FILE*, no errno, and no memory for the host to free() (the library's heap
// is not the host's on Windows).
//
// Callbacks are VAREZ_CALL and must return normally: never throw a C++
// exception out of one, never longjmp out of one (the library's frames
// around the call would not be unwound: memory and locks would be lost).
// Return non-zero from a callback to stop its walk.
//
// Threads. The library starts none. A document and its records are used by
// one thread at a time (even reading moves state); distinct documents may be
// used by as many threads at once. The key functions, varez_check_file and
// varez_document_contains_quotes may be called from any thread. Each
// thread has its own varez_last_error().
#ifndef VAREZ_VAREZ_C_H
#define VAREZ_VAREZ_C_H

#include <stddef.h>
#include <stdint.h>

#include "varez/export.h"

// The interface's own version: see the rules above.
#define VAREZ_C_ABI_VERSION 2

// What every function of this header is: exported from the library.
#define VAREZ_C_API VAREZ_EXPORT

// The longest value of a field, in bytes, the terminator not counted.
#define VAREZ_NAME_MAX 99
#define VAREZ_PATH_MAX 511

// A key's bytes (AES-128), and the room of a key identifier in hexadecimal
// digits with its terminator.
#define VAREZ_KEY_SIZE 16
#define VAREZ_KEY_ID_HEX_SIZE 65

// Flags of varez_document_write.
// Keep the time-stamped copy of the previous file (varez_document_backup_path
// names it); without it, the copy is deleted once the new text is in place.
#define VAREZ_WRITE_KEEP_BACKUP 0x1u
// Write plain text, or the encrypted container under the write key. With
// neither, the file keeps its form: encrypted when the file there is
// encrypted, plain when it is plain or new. Both together are refused.
#define VAREZ_WRITE_PLAIN 0x2u
#define VAREZ_WRITE_ENCRYPTED 0x4u

// What a read found of an encrypted file's integrity record (the keyed
// "CHK:" line that ends an encrypted text; docs/encrypted-container.md), as
// varez_document_integrity gives it. The values are fixed.
// Plain text, or a document that has read no file.
#define VAREZ_INTEGRITY_NOT_ENCRYPTED 0
// The encrypted text ended with a record that matched it: written whole,
// under this key, by a writer that held the key.
#define VAREZ_INTEGRITY_VERIFIED 1
// An encrypted text without a record (an older writer's, or another
// program's): read as before, taken only when it looks like mapping text.
#define VAREZ_INTEGRITY_NO_RECORD 2

#ifdef __cplusplus
extern "C" {
#endif

typedef struct varez_document varez_document;
typedef struct varez_fpart varez_fpart;
typedef struct varez_libpart varez_libpart;

// The result of every function that can fail. The values are fixed.
typedef enum varez_status {
  VAREZ_OK = 0,
  // A null handle or pointer where one is needed, unknown flags, a buffer
  // too small, a key that is not VAREZ_KEY_SIZE bytes.
  VAREZ_ERR_INVALID_ARGUMENT = 1,
  // No factory part or library part of that name (and cell name).
  VAREZ_ERR_NOT_FOUND = 2,
  // A factory part, library part or key of that name is there already.
  VAREZ_ERR_EXISTS = 3,
  // A value longer than its field holds (VAREZ_NAME_MAX, VAREZ_PATH_MAX).
  VAREZ_ERR_TOO_LONG = 4,
  // A value with a byte that a mapping file cannot carry (a control byte
  // other than tab).
  VAREZ_ERR_BAD_VALUE = 5,
  // A file that cannot be read, written or made: missing, a directory, no
  // permission, a full disk. The message has the step and the system's
  // reason.
  VAREZ_ERR_IO = 6,
  // Not a mapping file: the reading stopped at a malformed record
  // (varez_document_error_line names its line).
  VAREZ_ERR_NOT_MAPPING = 7,
  // No key: the file is encrypted under a key that is not configured, or an
  // encrypted write has no write key.
  VAREZ_ERR_NO_KEY = 8,
  // The file does not decrypt under its key: another key of the same name,
  // or a damaged file.
  VAREZ_ERR_WRONG_KEY = 9,
  // A key file that cannot be used: a malformed line, no key in it.
  VAREZ_ERR_KEY_FILE = 10,
  VAREZ_ERR_NO_MEMORY = 11,
  // A fault of the library itself; the message says what.
  VAREZ_ERR_INTERNAL = 12
} varez_status;

// --- The library ---------------------------------------------------------------

// The loaded library's version, "MAJOR.MINOR.PATCH" (as varez/version.h).
VAREZ_C_API const char* VAREZ_CALL varez_version_string(void);
// VAREZ_C_ABI_VERSION of the loaded library.
VAREZ_C_API uint32_t VAREZ_CALL varez_c_abi_version(void);
// The enumerator's name, "VAREZ_OK", "VAREZ_ERR_NOT_FOUND", ...; "unknown"
// for any other value. Static storage.
VAREZ_C_API const char* VAREZ_CALL varez_status_name(varez_status status);
// The reason of the calling thread's last failure; "" before the first one.
// Valid until the thread's next failing call.
VAREZ_C_API const char* VAREZ_CALL varez_last_error(void);

// --- Documents -------------------------------------------------------------------

// A new, empty document (version 0) in *out. *out is null on failure.
VAREZ_C_API varez_status VAREZ_CALL varez_document_new(varez_document** out);
// Frees the document with every record in it; ends all its handles and
// strings. Accepts null.
VAREZ_C_API void VAREZ_CALL varez_document_free(varez_document* doc);

// Replaces the document's contents with the mapping file at `path`, plain or
// encrypted as the file is (encrypted files under the configured keys). Lines
// the reader skips (an unknown tag, a control byte) are no failure, as for
// the classes; varez_document_read_problems counts them and varez_check_file
// lists them. A file that names a factory part twice gives it once, in its
// first place, with the library parts of both (the classes write both).
// On success the document's handles and strings from before are ended. On
// failure the document is unchanged: VAREZ_ERR_IO (missing, unreadable, a
// directory), VAREZ_ERR_NO_KEY, VAREZ_ERR_WRONG_KEY, VAREZ_ERR_NOT_MAPPING
// (a malformed record; its line in varez_document_error_line).
VAREZ_C_API varez_status VAREZ_CALL varez_document_read(varez_document* doc, const char* path);

// Writes the document to `path` as Write of the classes does: the version
// counted up, the previous file kept as a time-stamped backup while the new
// text is put in place, a file that is never left half written. `flags`:
// VAREZ_WRITE_* above (0: the file's own form, no backup kept). On failure
// the file keeps its previous content: VAREZ_ERR_IO (the message names the
// step: target, temp file, flush, close, rename, and the system's reason; or,
// without a form asked for, the file's form cannot be told),
// VAREZ_ERR_NO_KEY (encrypted without a write key), VAREZ_ERR_BAD_VALUE,
// VAREZ_ERR_INVALID_ARGUMENT (unknown flags, or both forms),
// VAREZ_ERR_NO_MEMORY. The version is counted up once the file was opened,
// also when the write-out then failed (running short of memory almost
// always happens before: the text's memory is taken first).
// Ends no handle.
VAREZ_C_API varez_status VAREZ_CALL varez_document_write(varez_document* doc, const char* path,
                                                         uint32_t flags);
// The backup file that the last write left on disk (kept with
// VAREZ_WRITE_KEEP_BACKUP, or made before a write that failed); "" when none
// remains. Valid until the document's next write.
VAREZ_C_API const char* VAREZ_CALL varez_document_backup_path(const varez_document* doc);

// The document's version (the file's "Version:" record); 0 for a new one.
VAREZ_C_API uint32_t VAREZ_CALL varez_document_version(const varez_document* doc);
VAREZ_C_API varez_status VAREZ_CALL varez_document_set_version(varez_document* doc,
                                                               uint32_t version);

// The reason of the document's last failure; "" before the first one. Valid
// until the document's next failing call.
VAREZ_C_API const char* VAREZ_CALL varez_document_errmsg(const varez_document* doc);
// The line of the file that the document's last failure names (the malformed
// record of VAREZ_ERR_NOT_MAPPING); 0 when it names none.
VAREZ_C_API uint32_t VAREZ_CALL varez_document_error_line(const varez_document* doc);
// How many problems the last successful read found in its file (lines
// skipped, repeated parts, no version record; what varez_check_file lists);
// 0 for a new document.
VAREZ_C_API size_t VAREZ_CALL varez_document_read_problems(const varez_document* doc);
// What the last successful read found of its file's integrity record:
// VAREZ_INTEGRITY_* above; VAREZ_INTEGRITY_NOT_ENCRYPTED for a new document.
// A file whose record does not match does not read (VAREZ_ERR_WRONG_KEY,
// its message saying that the integrity check failed) and leaves this as it
// was. Since VAREZ_C_ABI_VERSION 2.
VAREZ_C_API int32_t VAREZ_CALL varez_document_integrity(const varez_document* doc);

// The quote check: whether the mapping file at `path` (plain or encrypted)
// holds its values in double quotes, as the library writes them. *quoted is 1
// or 0. VAREZ_ERR_NOT_FOUND when the file holds no record to look at (it is
// empty, holds only a version, or a line of more than 511 bytes comes
// first); VAREZ_ERR_IO, VAREZ_ERR_NO_KEY, VAREZ_ERR_WRONG_KEY as for a read.
// The file is only read.
VAREZ_C_API varez_status VAREZ_CALL varez_document_contains_quotes(const char* path, int* quoted);

// --- Checking a file -----------------------------------------------------------------

// One problem that the reader found in a file.
typedef struct varez_diagnostic {
  // sizeof(varez_diagnostic) as the library knows it.
  size_t size;
  // 1-based line; 0 when it concerns the text as a whole.
  uint32_t line;
  // 1-based byte column of the byte concerned (control bytes); 0 otherwise.
  uint32_t column;
  // The kind's fixed number and its name: "unknown-tag", "joined-tag",
  // "bad-version", "control-byte", "empty-block", "repeated-factory-part",
  // "repeated-library-part", "several-selected", "no-version",
  // "unfinished-text", "unclosed-quote", "wrong-value-count",
  // "value-too-long", "nothing-to-apply" (docs/tool.md).
  int32_t kind;
  const char* kind_name;
  // What is wrong and what the reader did, without the place.
  const char* message;
  // The whole line as `varez check` prints it: "PATH:LINE: message".
  const char* text;
  // 1 when the problem ended the reading (a malformed record), else 0.
  int32_t ends_reading;
  // How many problems the file has in all; only the first 1000 are reported.
  size_t total;
} varez_diagnostic;

// Called once per problem, in the order of the lines; the strings are valid
// during the call only. Return 0 to go on, non-zero to stop.
typedef int(VAREZ_CALL* varez_diagnostic_fn)(void* context, const varez_diagnostic* diagnostic);

// Reads the mapping file at `path` as varez_document_read would, without
// keeping it, and reports every problem to `fn` (may be null: only the
// result). VAREZ_OK when the reader takes the file (lines it skips are
// reported, not failures); VAREZ_ERR_NOT_MAPPING when a malformed record
// ended the reading (reported last but for whole-text problems);
// VAREZ_ERR_IO, VAREZ_ERR_NO_KEY, VAREZ_ERR_WRONG_KEY when the file did not
// open (nothing reported).
VAREZ_C_API varez_status VAREZ_CALL varez_check_file(const char* path, varez_diagnostic_fn fn,
                                                     void* context);

// --- Factory parts: walking and lookup --------------------------------------------------

// How many factory parts the document holds.
VAREZ_C_API size_t VAREZ_CALL varez_fpart_count(const varez_document* doc);
// The factory part at `index` (from 0, in the file's order, which is also the
// order of writing; added parts come last), or null when index >= count.
// Indexes move when a factory part is removed.
VAREZ_C_API varez_fpart* VAREZ_CALL varez_fpart_at(varez_document* doc, size_t index);
// The factory part with that name and cell name (null: ""), compared byte
// for byte, in *out; VAREZ_ERR_NOT_FOUND (*out null) when there is none.
VAREZ_C_API varez_status VAREZ_CALL varez_document_find(varez_document* doc, const char* name,
                                                        const char* cell, varez_fpart** out);

// A factory part's fields.
VAREZ_C_API const char* VAREZ_CALL varez_fpart_name(const varez_fpart* fp);
VAREZ_C_API const char* VAREZ_CALL varez_fpart_cell(const varez_fpart* fp);
VAREZ_C_API const char* VAREZ_CALL varez_fpart_path(const varez_fpart* fp);
// Free text kept with the factory part in memory; a mapping file does not
// carry it.
VAREZ_C_API const char* VAREZ_CALL varez_fpart_hint(const varez_fpart* fp);
// 1 or 0 (a file's "ALT:" record); a mapping file written does not carry it.
VAREZ_C_API int VAREZ_CALL varez_fpart_supports_alternate(const varez_fpart* fp);

// Its library parts: how many, the one at `index` (from 0, in the file's
// order; added parts last) or null when index >= count, the first selected
// one or null when none is, and the one of that name in *out
// (VAREZ_ERR_NOT_FOUND, *out null, when there is none).
VAREZ_C_API size_t VAREZ_CALL varez_libpart_count(const varez_fpart* fp);
VAREZ_C_API varez_libpart* VAREZ_CALL varez_libpart_at(varez_fpart* fp, size_t index);
VAREZ_C_API varez_libpart* VAREZ_CALL varez_fpart_selected(varez_fpart* fp);
VAREZ_C_API varez_status VAREZ_CALL varez_fpart_find_libpart(varez_fpart* fp, const char* name,
                                                             varez_libpart** out);

// A library part's fields. The series name is kept in memory only; a mapping
// file does not carry it. The flags are 1 or 0.
VAREZ_C_API const char* VAREZ_CALL varez_libpart_name(const varez_libpart* lp);
VAREZ_C_API const char* VAREZ_CALL varez_libpart_path(const varez_libpart* lp);
VAREZ_C_API const char* VAREZ_CALL varez_libpart_generic_path(const varez_libpart* lp);
VAREZ_C_API const char* VAREZ_CALL varez_libpart_vendor(const varez_libpart* lp);
VAREZ_C_API const char* VAREZ_CALL varez_libpart_series(const varez_libpart* lp);
VAREZ_C_API const char* VAREZ_CALL varez_libpart_subseries(const varez_libpart* lp);
VAREZ_C_API int VAREZ_CALL varez_libpart_is_selected(const varez_libpart* lp);
VAREZ_C_API int VAREZ_CALL varez_libpart_is_user(const varez_libpart* lp);
VAREZ_C_API int VAREZ_CALL varez_libpart_is_obsolete(const varez_libpart* lp);

// --- Changes ----------------------------------------------------------------------------

// Selects the library part `libpart_name` of the factory part (name, cell) and
// deselects the others; a null libpart_name deselects all. VAREZ_ERR_NOT_FOUND
// when there is no such factory part or library part (nothing changes: the
// classes would deselect all).
VAREZ_C_API varez_status VAREZ_CALL varez_document_select(varez_document* doc, const char* name,
                                                          const char* cell,
                                                          const char* libpart_name);

// Adds a factory part with no library parts at the end of the document; its
// handle in *out (when out is not null). VAREZ_ERR_EXISTS when the document
// holds one with that name and cell name.
VAREZ_C_API varez_status VAREZ_CALL varez_document_add_fpart(varez_document* doc, const char* name,
                                                             const char* cell, const char* path,
                                                             const char* hint,
                                                             int supports_alternate,
                                                             varez_fpart** out);
// Takes the factory part (name, cell) out of the document and frees it with
// its library parts; ends their handles and strings. VAREZ_ERR_NOT_FOUND
// when there is none.
VAREZ_C_API varez_status VAREZ_CALL varez_document_remove_fpart(varez_document* doc,
                                                                const char* name, const char* cell);
// Gives the factory part another name and cell name (null: ""); it keeps its
// place, its fields, its library parts and its handle. Its fields move to a
// new record: the strings it returned before end. VAREZ_ERR_EXISTS when
// another factory part has that identity.
VAREZ_C_API varez_status VAREZ_CALL varez_fpart_rename(varez_fpart* fp, const char* name,
                                                       const char* cell);
VAREZ_C_API varez_status VAREZ_CALL varez_fpart_set_path(varez_fpart* fp, const char* path);
VAREZ_C_API varez_status VAREZ_CALL varez_fpart_set_hint(varez_fpart* fp, const char* hint);
VAREZ_C_API varez_status VAREZ_CALL varez_fpart_set_supports_alternate(varez_fpart* fp,
                                                                       int supports_alternate);

// Adds a library part at the end of the factory part's list, with its path,
// subseries name (null or "": none, which a file holds as "NoSeries") and
// flags (non-zero: set); its handle in *out (when out is not null). No other
// part is deselected. VAREZ_ERR_EXISTS when the list holds one of that name.
VAREZ_C_API varez_status VAREZ_CALL varez_fpart_add_libpart(varez_fpart* fp, const char* name,
                                                            const char* path, const char* subseries,
                                                            int selected, int user, int obsolete,
                                                            varez_libpart** out);
// Takes the library part of that name out of the list and frees it; ends its
// handle and strings. VAREZ_ERR_NOT_FOUND when there is none.
VAREZ_C_API varez_status VAREZ_CALL varez_fpart_remove_libpart(varez_fpart* fp, const char* name);
// Gives the library part another name; it keeps its place, fields and handle.
// VAREZ_ERR_EXISTS when another part of the list has that name.
VAREZ_C_API varez_status VAREZ_CALL varez_libpart_rename(varez_libpart* lp, const char* name);
VAREZ_C_API varez_status VAREZ_CALL varez_libpart_set_path(varez_libpart* lp, const char* path);
VAREZ_C_API varez_status VAREZ_CALL varez_libpart_set_generic_path(varez_libpart* lp,
                                                                   const char* path);
VAREZ_C_API varez_status VAREZ_CALL varez_libpart_set_vendor(varez_libpart* lp, const char* vendor);
VAREZ_C_API varez_status VAREZ_CALL varez_libpart_set_series(varez_libpart* lp, const char* series);
VAREZ_C_API varez_status VAREZ_CALL varez_libpart_set_subseries(varez_libpart* lp,
                                                                const char* subseries);
// Sets this part's flag alone (varez_document_select selects one part and
// deselects the others).
VAREZ_C_API varez_status VAREZ_CALL varez_libpart_set_selected(varez_libpart* lp, int selected);
VAREZ_C_API varez_status VAREZ_CALL varez_libpart_set_user(varez_libpart* lp, int user);
VAREZ_C_API varez_status VAREZ_CALL varez_libpart_set_obsolete(varez_libpart* lp, int obsolete);

// --- Keys ----------------------------------------------------------------------------
//
// The process has one key configuration (docs/key-file.md): by default the
// key file that the environment variable VAREZ_KEY_FILE names; or a key file
// chosen with varez_use_key_file; or the keys the host adds with
// varez_add_key. The first key is the write key; every key is tried for
// reading. Key bytes never appear in a message.

// Takes the keys of the key file at `path`, in place of any other source.
// VAREZ_ERR_IO when the file cannot be read, VAREZ_ERR_KEY_FILE when it holds
// a malformed line or no key (the message names the line); no keys are
// configured after a failure.
VAREZ_C_API varez_status VAREZ_CALL varez_use_key_file(const char* path);
// Adds a key that the host holds: `name` (no white space or control byte)
// with VAREZ_KEY_SIZE bytes at `key` (`size` must be VAREZ_KEY_SIZE). The keys
// added since the last varez_use_key_file or varez_clear_keys are the
// configuration, in the order added (the first is the write key); they replace
// a key file. VAREZ_ERR_EXISTS when a key of that name was added already.
VAREZ_C_API varez_status VAREZ_CALL varez_add_key(const char* name, const unsigned char* key,
                                                  size_t size);
// Forgets the keys of varez_use_key_file and varez_add_key: the keys come from
// VAREZ_KEY_FILE again.
VAREZ_C_API void VAREZ_CALL varez_clear_keys(void);
// 1 when an encrypted write can be made now (a write key is configured).
VAREZ_C_API int VAREZ_CALL varez_has_write_key(void);
// The key identifier that files encrypted under `name` carry: 64 lower-case
// hexadecimal digits and a terminator into `buffer` of `size` bytes
// (at least VAREZ_KEY_ID_HEX_SIZE). It depends on the name alone.
VAREZ_C_API varez_status VAREZ_CALL varez_key_id_hex(const char* name, char* buffer, size_t size);

// Called once per configured key, in order (the write key first), with its
// name and identifier, never its bytes; the strings are valid during the
// call only. Return 0 to go on, non-zero to stop.
typedef int(VAREZ_CALL* varez_key_fn)(void* context, const char* name, const char* key_id_hex);
// Walks the configured keys. VAREZ_ERR_KEY_FILE when the source in use cannot
// be used (the message says why); no source at all is no failure (no call).
VAREZ_C_API varez_status VAREZ_CALL varez_each_key(varez_key_fn fn, void* context);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // VAREZ_VAREZ_C_H
