/*
 * Finds a key by its name in a table and derives a name's identifier, with the provider passing
 * both requests on to the table it points at.
 */
#include "varez/keytable.h"

#include "streams/keys/key_id.h"

bool roz_keytable::find_key(const std::string& name, std::vector<unsigned char>& key) const {
  if (name.empty()) return false;
  key.clear();
  if (names.size() != numbers.size() || keys.size() != names.size() || names.empty()) {
    return false;
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Of entries with the same name the first wins, as in KeySet::Find.
    if (names[i] == name) {
      key = keys[i];
      return true;
    }
  }
  return false;
}

// Depends on the name alone: it need not be in the table, and an empty one is hashed too, though
// get_key_id refuses it.
bool roz_keytable::make_key_id(const std::string& name, std::vector<unsigned char>& id) const {
  id.clear();
  varez::streams::keys::KeyId digest{};
  if (!varez::streams::keys::MakeKeyId(name, digest)) return false;
  id.assign(digest.begin(), digest.end());
  return true;
}

bool roz_keyprovider::get_key(const std::string& name, std::vector<unsigned char>& key) const {
  if (table == nullptr || name.empty()) return false;
  key.clear();
  return table->find_key(name, key);
}

bool roz_keyprovider::get_key_id(const std::string& name, std::vector<unsigned char>& id) const {
  if (table == nullptr || name.empty()) return false;
  id.clear();
  return table->make_key_id(name, id);
}
