// Named 16-byte keys for encrypted mapping files, and the key identifier that
// an encrypted file carries in its header instead of the key.
//
// roz_keytable holds three parallel lists; position i of each describes the
// same key. A table is usable when the three lists have the same, non-zero
// length; any other table is legal to hold, but every lookup in it fails.
// Names are compared byte for byte (case-sensitive, no trimming); when a name
// repeats, the entry at the lowest position wins.
//
// roz_keyprovider is a thin handle over one table, which it borrows: the table
// must outlive every use of the provider, and must not change while a buffer
// that reaches it through a provider writes its text out.
//
// No key is built into the library: tables are filled by whoever owns them
// (see varez/keys.h for the ways a host configures keys).
//
// All operations are queries: they change no table, take no locks and report
// nothing beyond their bool. Outputs are overwritten.
// Running out of memory while a key or the identifier's message is copied is
// the standard library's std::bad_alloc, which these operations let through,
// as the standard containers they work on do.
//
// Threads: a table, and a provider over it, may be shared by any number of
// threads that look keys up at the same time, as long as none changes the
// table meanwhile (filling or changing a table is one thread's work).
#ifndef VAREZ_KEYTABLE_H
#define VAREZ_KEYTABLE_H

#include <stdint.h>

#include <string>
#include <vector>

#include "varez/export.h"

class VAREZ_EXPORT roz_keytable {
 public:
  // Key names.
  std::vector<std::string> names;
  // One number per key; the library reads only how many there are.
  std::vector<int32_t> numbers;
  // The key bytes, 16 per key (AES-128).
  std::vector<std::vector<unsigned char> > keys;

  // Copies into `key` the bytes of the first entry named exactly `name`.
  // False when the name is empty (then `key` is left untouched), when the
  // table is not usable or when no entry has the name (then `key` is empty).
  bool find_key(const std::string& name, std::vector<unsigned char>& key) const;

  // Computes into `id` the 32-byte identifier of `name`: SHA-256 applied twice
  // to a fixed 64-byte prefix, the name's bytes and one zero byte. It depends
  // on the name alone, never on the table; an empty name is accepted. False
  // (and `id` empty) only when the digest cannot be computed.
  bool make_key_id(const std::string& name, std::vector<unsigned char>& id) const;
};

// An aggregate, so that a host sets it up as `roz_keyprovider p = {&table};`
// (a provider declared without an initialiser holds an indeterminate
// pointer, like any aggregate).
class VAREZ_EXPORT roz_keyprovider {
 public:
  // The table answered from; may be null; not owned.
  const roz_keytable* table;

  // As table->find_key; false when there is no table or the name is empty
  // (then `key` is left untouched).
  bool get_key(const std::string& name, std::vector<unsigned char>& key) const;
  // As table->make_key_id; false when there is no table or the name is empty
  // (then `id` is left untouched).
  bool get_key_id(const std::string& name, std::vector<unsigned char>& id) const;
};

#endif  // VAREZ_KEYTABLE_H
