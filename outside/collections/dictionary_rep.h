// The inside of QVS_Dictionary, shared by the dictionary and its iterator.
//
// Entries sit in one vector in insertion order, which is the walking order.
// A removed entry leaves a hole (a null key) until the holes outnumber the
// live entries, when the vector is compacted. Entries with the same hash value
// form one chain (a group); an open-addressing table maps each hash value to
// its group, so a lookup hashes once and compares only the keys whose hash
// value is the probe's.
#ifndef VAREZ_OUTSIDE_COLLECTIONS_DICTIONARY_REP_H
#define VAREZ_OUTSIDE_COLLECTIONS_DICTIONARY_REP_H

#include <cstdint>
#include <vector>

#include "varez/outside/vorridezo.h"

struct QVS_Dictionary::Rep {
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  struct Entry {
    QVS_Obj* key;  // null: removed
    QVS_Obj* value;
    std::uint32_t next;  // next entry of the same group, or kNone
  };
  struct Group {
    unsigned hash;
    unsigned digest;
    std::uint32_t head;  // first entry, or kNone when all were removed
    std::uint32_t tail;
  };

  // What places a key in the table: its hash value and its digest.
  struct Place {
    unsigned hash;
    unsigned digest;
  };

  explicit Rep(unsigned initial_size);

  Place place_of(const QVS_Obj* key) const {
    return Place{key->hash(), digest_of != nullptr ? digest_of(key) : 0u};
  }
  // The entry whose key equals `key` (at `place`), or kNone.
  std::uint32_t find_entry(const QVS_Obj* key, Place place) const;
  // Adds a new entry; the caller has made sure no equal key is held.
  void add_entry(QVS_Obj* key, QVS_Obj* value, Place place);
  // Makes entry `index` a hole and unlinks it from its group.
  void remove_entry(std::uint32_t index, Place place);
  // Rebuilds the index, dropping holes; entries keep their order.
  void compact();
  void clear();
  // The first live entry at or after `from`, or entries.size().
  std::uint32_t next_live(std::uint32_t from) const;

  std::vector<Entry> entries;
  std::vector<Group> groups;
  std::vector<std::uint32_t> slots;  // group index + 1; 0 is an empty slot
  std::uint32_t live = 0;
  std::uint32_t first_live = 0;  // no live entry before this index
  unsigned stamp = 0;            // changes whenever entries move
  QVS_KeyDigest digest_of = nullptr;

 private:
  std::uint32_t slot_of(Place place) const;
  std::uint32_t group_of(Place place) const;  // kNone when absent
  std::uint32_t add_group(Place place);
  void grow_slots();
};

#endif  // VAREZ_OUTSIDE_COLLECTIONS_DICTIONARY_REP_H
