// A configured set of keys, fixed once made: the table, a provider over it
// for the buffers that write under it, and the identifier of every entry for
// finding the key of a file being read.
#ifndef VAREZ_STREAMS_KEYS_KEY_SET_H
#define VAREZ_STREAMS_KEYS_KEY_SET_H

#include <memory>
#include <string>
#include <vector>

#include "streams/keys/key_id.h"
#include "varez/keytable.h"

namespace varez::streams::keys {

class KeySet {
 public:
  // A set over `table`, or null with the reason in *error when the table is
  // not usable: lists of different or zero length, an empty name, a key that
  // is not 16 bytes.
  static std::shared_ptr<KeySet> Make(roz_keytable table, std::string* error);

  KeySet(const KeySet&) = delete;
  KeySet& operator=(const KeySet&) = delete;
  // Wipes the key bytes.
  ~KeySet();

  // The first entry's name: encrypted files are written under it.
  const std::string& write_key_name() const { return table_.names.front(); }

  // The provider a writing buffer is given; it lives as long as the set.
  roz_keyprovider* provider() { return &provider_; }

  // The position of the first entry whose name has the identifier `id`
  // (kKeyIdSize bytes), or -1.
  long Find(const unsigned char* id) const;

  // How many entries there are, and the name and key at a position.
  long size() const { return static_cast<long>(ids_.size()); }
  const std::string& name(long position) const;
  const std::vector<unsigned char>& key(long position) const;

 private:
  explicit KeySet(roz_keytable table);

  roz_keytable table_;
  roz_keyprovider provider_;
  std::vector<keys::KeyId> ids_;
};

}  // namespace varez::streams::keys

#endif  // VAREZ_STREAMS_KEYS_KEY_SET_H
