// What a read found of an encrypted file's integrity record, and whether a
// read may go on without it.
//
// An encrypted text that holds a record besides its version ends with an
// integrity record ("CHK:" and 64 hexadecimal digits), the HMAC-SHA-256 of
// the text before it under a key derived from the file's key: a file whose
// record does not match is damaged, or was changed by someone without the
// key, and does not open. The record is no part of the document: the text a
// reader gets ends before it. docs/encrypted-container.md gives the record,
// its key and what it does and does not protect.
#ifndef VAREZ_INTEGRITY_H
#define VAREZ_INTEGRITY_H

namespace varez {

// The values are fixed.
enum class Integrity : int {
  // Plain text, or a file that did not open for another reason.
  kNotEncrypted = 0,
  // The encrypted text ends with a record that matches it: written whole,
  // under this key, by a writer that held it.
  kVerified = 1,
  // An encrypted text without a record, written by an older writer or by
  // another program: read as before, taken only when it looks like mapping
  // text (docs/encrypted-container.md).
  kNoRecord = 2,
  // The record does not match (or stands elsewhere than at the end, or is
  // damaged): the file did not open, or, read with IntegrityCheck::kIgnore,
  // what its text holds was read all the same.
  kFailed = 3
};

// Whether a read takes an encrypted file whose integrity record fails.
enum class IntegrityCheck : int {
  // It does not: the file is damaged (EQV_File_Damaged). Every read of the
  // library but those asked for kIgnore.
  kRequire = 0,
  // It takes the decrypted text before the record as it stands, to recover
  // what is left of a damaged file; the read tells Integrity::kFailed.
  kIgnore = 1
};

}  // namespace varez

#endif  // VAREZ_INTEGRITY_H
