// Where the keys for encrypted mapping files come from, and what a tool can
// ask about them.
//
// No key is built into the library. The process has one key configuration,
// used by QV_OpenFile (varez/outside/rirarav.h). It comes from one of three
// sources, the last one chosen winning:
// - By default, the key file named by the environment variable
//   VAREZ_KEY_FILE (unset or empty: no keys). The file is read when a key is
//   first needed and read again whenever the variable's value has changed
//   since; editing the file itself while the variable stays the same is not
//   noticed (set the variable again, or call ClearKeys).
// - A key file chosen by the host with UseKeyFile.
// - A table installed by the host with InstallKeyTable.
// ClearKeys goes back to the default.
//
// The first key of the configuration is the write key: encrypted files are
// written under it. For reading, every key is tried, matched by the key
// identifier in the file's header. A source that cannot be used (a key file
// that cannot be read, has a malformed line or holds no key; a table that is
// not usable) gives no keys at all, never part of them.
//
// Key file format (docs/key-file.md): text; blank lines and lines whose first
// non-blank character is '#' are ignored; every other line is a key name
// without white space, blanks, and exactly 32 hexadecimal digits (16 key
// bytes, either case). A name given twice keeps its first entry.
//
// None of these functions throws. Running out of memory is a failure like
// any other: UseKeyFile and InstallKeyTable then leave no keys configured, and
// the message says "out of memory" when there is room for it.
//
// Key bytes never appear in an error message. Messages about a key file name
// the file and, for a malformed line, its number and the reason.
//
// Threads: the functions may be called from any thread; the configuration is
// guarded by a lock. A stream opened for an encrypted write keeps the keys it
// was opened with until it is closed, whatever changes in between.
#ifndef VAREZ_KEYS_H
#define VAREZ_KEYS_H

#include <cstddef>
#include <string>
#include <vector>

#include "varez/export.h"
#include "varez/keytable.h"

namespace varez {

// Configures the keys of the key file at `path`, in place of VAREZ_KEY_FILE.
// False, with a message in *error (when error is not null) and no keys
// configured, when the file cannot be used.
VAREZ_EXPORT bool UseKeyFile(const char* path, std::string* error);

// Configures a copy of `table`; its first entry is the write key. The table
// must be usable, with non-empty names and 16-byte keys; otherwise false,
// with a message in *error (when not null), and no keys configured.
VAREZ_EXPORT bool InstallKeyTable(const roz_keytable& table, std::string* error);

// Forgets keys configured by UseKeyFile or InstallKeyTable: the keys come from
// VAREZ_KEY_FILE again (read anew when next needed).
VAREZ_EXPORT void ClearKeys();

// Whether an encrypted write can be opened now (a write key is configured).
VAREZ_EXPORT bool HasWriteKey();

// The 64 lower-case hexadecimal digits of the key identifier of `name` (null
// counts as the empty name), as encrypted files carry it in their header.
VAREZ_EXPORT std::string KeyIdHex(const char* name);

// What a file on disk is.
struct FileInfo {
  // The path names an existing file.
  bool exists;
  // The file begins with the encrypted container's header words.
  bool encrypted;
  // The key identifier in the header (64 lower-case hexadecimal digits); empty
  // when the file is not encrypted or too short to hold one.
  std::string key_id_hex;
  // A configured key has that identifier.
  bool key_known;
  // The name of that key; empty when none.
  std::string key_name;
};

// Looks at the beginning of the file at `path` (nothing is decrypted). A
// missing file is no failure: true with info->exists false. False, with a
// message in *error (when not null), when the path cannot be read (a
// directory, no permission) or info is null.
VAREZ_EXPORT bool InspectFile(const char* path, FileInfo* info, std::string* error);

// The same for a file's bytes already in memory (a file read once, from
// standard input): `size` bytes at `bytes`, of which only the first 56 are
// looked at. info->exists is true. False only when info is null.
VAREZ_EXPORT bool InspectBytes(const char* bytes, std::size_t size, FileInfo* info);

// A configured key as tools may show it: its name and the identifier that
// files under it carry. Never its bytes.
struct ConfiguredKey {
  std::string name;
  // 64 lower-case hexadecimal digits.
  std::string key_id_hex;
};

// The configured keys in their order (the write key first). True with an
// empty list when no source is set; false, with the reason in *error (when
// not null) and an empty list, when the source in use cannot be used or
// `keys` is null.
VAREZ_EXPORT bool ListConfiguredKeys(std::vector<ConfiguredKey>* keys, std::string* error);

// A new key line for a key file: `name`, a blank and 32 hexadecimal digits
// of 16 bytes from the system's strong random generator (OpenSSL on POSIX,
// the system's on Windows). False, with the reason in *error (when not
// null), when `name` cannot stand in a key file (empty, white space, a
// control byte, a trailing colon), when no random bytes can be had, or when
// `line` is null. The line holds a secret: write it to a private file only.
VAREZ_EXPORT bool MakeKeyLine(const char* name, std::string* line, std::string* error);

// True, with the reason in *error (when not null), when the key source in use
// (VAREZ_KEY_FILE, the file given to UseKeyFile, the table given to
// InstallKeyTable) is set but cannot be used; false when it is usable or
// nothing is set.
VAREZ_EXPORT bool KeyConfigurationError(std::string* error);

}  // namespace varez

#endif  // VAREZ_KEYS_H
