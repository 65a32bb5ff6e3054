/*
 * Checks a key table, takes it over and computes one identifier per name, so that a file's
 * identifier leads to a position and the position to a name and key. Make is the one way in; after
 * it, table_ and ids_ stay parallel and unchanged. Key bytes are wiped when a table is refused and
 * when the set is destroyed.
 */
#include "streams/keys/key_set.h"

#include <cstring>
#include <utility>

#include "platform/crypto.h"
#include "streams/container_format.h"

namespace varez::streams::keys {
namespace {

std::string TableProblem(const roz_keytable& table) {
  // Checked first, since the loop below uses a position in names to index keys.
  if (table.names.size() != table.numbers.size() || table.names.size() != table.keys.size()) {
    return "the key table's names, numbers and keys differ in count";
  }
  if (table.names.empty()) return "the key table holds no key";
  for (std::size_t i = 0; i < table.names.size(); ++i) {
    const std::string entry = "key table entry " + std::to_string(i + 1) + ": ";
    if (table.names[i].empty()) return entry + "the name is empty";
    if (table.keys[i].size() != container::kKeySize) {
      return entry + "the key must be 16 bytes long";
    }
  }
  return std::string();
}

}  // namespace

std::shared_ptr<KeySet> KeySet::Make(roz_keytable table, std::string* error) {
  std::string problem = TableProblem(table);
  if (!problem.empty()) {
    for (std::vector<unsigned char>& key : table.keys) platform::SecureWipe(key.data(), key.size());
    *error = std::move(problem);
    return nullptr;
  }
  std::shared_ptr<KeySet> keys(new KeySet(std::move(table)));
  keys->ids_.resize(keys->table_.names.size());
  for (std::size_t i = 0; i < keys->ids_.size(); ++i) {
    if (!keys::MakeKeyId(keys->table_.names[i], keys->ids_[i])) {
      *error = "the key identifiers cannot be computed";
      // Letting go of the half-made set runs its destructor, which wipes the keys.
      return nullptr;
    }
  }
  return keys;
}

// provider_ holds the address of this object's own table_, so the set must not be copied.
KeySet::KeySet(roz_keytable table) : table_(std::move(table)), provider_{&table_} {}

KeySet::~KeySet() {
  for (std::vector<unsigned char>& key : table_.keys) platform::SecureWipe(key.data(), key.size());
}

long KeySet::Find(const unsigned char* id) const {
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    if (std::memcmp(ids_[i].data(), id, container::kKeyIdSize) == 0) return static_cast<long>(i);
  }
  return -1;
}

// The position is not checked: a -1 from Find must be caught by the caller first.
const std::string& KeySet::name(long position) const {
  return table_.names[static_cast<std::size_t>(position)];
}

const std::vector<unsigned char>& KeySet::key(long position) const {
  return table_.keys[static_cast<std::size_t>(position)];
}

}  // namespace varez::streams::keys
